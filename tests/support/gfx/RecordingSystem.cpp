/*
 * Plays the part of the graphics system from tables in memory. Each query writes its line to
 * m_kLog before checking its arguments, so refused calls show up as well. The constructor sets up
 * one adapter and two device types, and a device type without an entry in m_kCaps is turned down
 * by every call that takes one. Where a hook function is set, it replaces the default answer, but
 * only after the basic checks pass. CreateDevice builds the device and remembers it in
 * m_pkLastDevice until ForgetDevice clears it.
 */
#include "tests/support/gfx/RecordingSystem.h"

#include "platform/gfx/GfxCodeTables.h"
#include "tests/support/gfx/RecordingDevice.h"

#include <cstdio>
#include <cstring>

namespace test_support {

using namespace gfx;

namespace {

// Used for flag words; the other numbers in the log are decimal.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// Formats, device types and counts go through here, so the log shows a format as its number, not
// its name.
std::string Num(std::uint64_t value) { return std::to_string(value); }

}  // namespace

// The caller receives a raw pointer and gives it up with Release, as the fixture does in its
// tear-down.
RecordingSystem* RecordingSystem::Create() { return new RecordingSystem(); }

// Each call of the factory adds a reference for whoever receives the system. The stored function
// holds only a bare pointer and no reference of its own, so it must not be called once the system
// is gone.
void RecordingSystem::ServeFromFactory() {
    gfx::SetSystemFactory([this]() -> gfx::GfxSystem* {
        AddRef();
        return this;
    });
}

// Takes the normal CreateDevice path, so it leaves a log line and obeys scripted results. The out
// pointer is written without a test and must not be null; after a failure it receives null.
GfxResult RecordingSystem::CreateSmallDevice(std::uint32_t behaviourFlags, RecordingDevice** device) {
    GfxPresentParams params;
    params.m_uiBackBufferWidth = 16;
    params.m_uiBackBufferHeight = 16;
    params.m_uiBackBufferFormat = kFormatX8R8G8B8;
    params.m_uiBackBufferCount = 1;
    GfxDevice* made = nullptr;
    const GfxResult result = CreateDevice(0, kDeviceTypeHal, {}, behaviourFlags, params, &made);
    *device = static_cast<RecordingDevice*>(made);
    return result;
}

// Sets up one adapter with six modes: three sizes in each of two formats. The display mode equals
// one of them, 1024x768 in X8R8G8B8.
RecordingSystem::RecordingSystem() {
    RecordingAdapter adapter;
    std::snprintf(adapter.m_kInfo.m_acDescription, sizeof(adapter.m_kInfo.m_acDescription), "Recording Adapter");
    std::snprintf(adapter.m_kInfo.m_acDriver, sizeof(adapter.m_kInfo.m_acDriver), "recording");
    adapter.m_kDisplayMode = {1024, 768, 60, kFormatX8R8G8B8};
    for (const std::uint32_t format : {kFormatX8R8G8B8, kFormatR5G6B5}) {
        adapter.m_kModes.push_back({640, 480, 60, format});
        adapter.m_kModes.push_back({800, 600, 60, format});
        adapter.m_kModes.push_back({1024, 768, 60, format});
    }
    m_kAdapters.push_back(adapter);
    m_kCaps[kDeviceTypeHal] = CapableCaps(kDeviceTypeHal);
    m_kCaps[kDeviceTypeRef] = CapableCaps(kDeviceTypeRef);
}

RecordingSystem::~RecordingSystem() = default;

// Starts from the fixed-function capabilities and overwrites just the shader fields, to describe a
// device with version 2.0 vertex and pixel shaders.
GfxCaps RecordingSystem::CapableCaps(std::uint32_t deviceType) {
    GfxCaps caps = CapableFixedFunctionCaps(deviceType);
    caps.m_uiVertexShaderVersion = VertexShaderVersion(2, 0);
    caps.m_uiMaxVertexShaderConst = 256;
    caps.m_uiPixelShaderVersion = PixelShaderVersion(2, 0);
    caps.m_fPixelShader1xMaxValue = 8.0f;
    caps.m_kVs20Caps.m_iDynamicFlowControlDepth = 24;
    caps.m_kVs20Caps.m_iNumTemps = 12;
    caps.m_kVs20Caps.m_iStaticFlowControlDepth = 4;
    caps.m_kPs20Caps.m_iDynamicFlowControlDepth = 24;
    caps.m_kPs20Caps.m_iNumTemps = 12;
    caps.m_kPs20Caps.m_iStaticFlowControlDepth = 4;
    caps.m_kPs20Caps.m_iNumInstructionSlots = 96;
    return caps;
}

// Returns copies and leaves the log as it is. The match is on the start of the line only, so
// "CheckDevice" picks up three different calls; adding the name's end and the opening bracket
// narrows it to one.
std::vector<std::string> RecordingSystem::LogLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : m_kLog) {
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    }
    return lines;
}

// The comparison matters when several devices were made: forgetting an older one must not drop the
// pointer to the newest.
void RecordingSystem::ForgetDevice(RecordingDevice* device) {
    if (m_pkLastDevice == device) m_pkLastDevice = nullptr;
}

std::uint32_t RecordingSystem::GetAdapterCount() {
    m_kLog.push_back("GetAdapterCount()");
    return static_cast<std::uint32_t>(m_kAdapters.size());
}

// For an unknown adapter, info keeps its old contents. The flags are logged and have no other
// effect.
GfxResult RecordingSystem::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, GfxAdapterInfo& info) {
    m_kLog.push_back("GetAdapterIdentifier(" + Num(adapter) + ", " + Hex(flags) + ")");
    if (!ValidAdapter(adapter)) return kResultInvalidCall;
    info = m_kAdapters[adapter].m_kInfo;
    return kResultOk;
}

// An unknown adapter and a format without modes both give 0, so the count alone does not tell them
// apart.
std::uint32_t RecordingSystem::GetAdapterModeCount(std::uint32_t adapter, std::uint32_t format) {
    m_kLog.push_back("GetAdapterModeCount(" + Num(adapter) + ", " + Num(format) + ")");
    if (!ValidAdapter(adapter)) return 0;
    std::uint32_t count = 0;
    for (const GfxModeInfo& mode : m_kAdapters[adapter].m_kModes) count += mode.m_uiFormat == format ? 1 : 0;
    return count;
}

// The index counts only modes of the requested format, so valid values run from 0 to one less than
// GetAdapterModeCount returns.
GfxResult RecordingSystem::EnumAdapterModes(std::uint32_t adapter, std::uint32_t format, std::uint32_t index,
                                            GfxModeInfo& mode) {
    m_kLog.push_back("EnumAdapterModes(" + Num(adapter) + ", " + Num(format) + ", " + Num(index) + ")");
    if (!ValidAdapter(adapter)) return kResultInvalidCall;
    std::uint32_t seen = 0;
    for (const GfxModeInfo& candidate : m_kAdapters[adapter].m_kModes) {
        // The format test comes first, so seen grows only on a match. For R5G6B5 and index 1, the
        // three X8R8G8B8 modes are passed over, 640x480 raises seen to 1, and 800x600 is returned.
        if (candidate.m_uiFormat == format && seen++ == index) {
            mode = candidate;
            return kResultOk;
        }
    }
    return kResultInvalidCall;
}

GfxResult RecordingSystem::GetAdapterDisplayMode(std::uint32_t adapter, GfxModeInfo& mode) {
    m_kLog.push_back("GetAdapterDisplayMode(" + Num(adapter) + ")");
    if (!ValidAdapter(adapter)) return kResultInvalidCall;
    mode = m_kAdapters[adapter].m_kDisplayMode;
    return kResultOk;
}

GfxResult RecordingSystem::CheckDeviceType(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t displayFormat,
                                           std::uint32_t backBufferFormat, bool windowed) {
    m_kLog.push_back("CheckDeviceType(" + Num(adapter) + ", " + Num(deviceType) + ", " + Num(displayFormat) + ", " +
                     Num(backBufferFormat) + ", " + Num(windowed ? 1 : 0) + ")");
    if (!ValidAdapter(adapter) || !m_kCaps.count(deviceType)) return kResultInvalidCall;
    if (!FindFormatInfo(displayFormat) || !FindFormatInfo(backBufferFormat)) return kResultInvalidCall;
    // The hook is not told the adapter, so its answer holds for all of them.
    if (m_kCheckDeviceType) return m_kCheckDeviceType(deviceType, displayFormat, backBufferFormat, windowed);
    return kResultOk;
}

GfxResult RecordingSystem::CheckDeviceFormat(std::uint32_t adapter, std::uint32_t deviceType,
                                             std::uint32_t adapterFormat, std::uint32_t usage,
                                             std::uint32_t resourceType, std::uint32_t format) {
    m_kLog.push_back("CheckDeviceFormat(" + Num(adapter) + ", " + Num(deviceType) + ", " + Num(adapterFormat) + ", " +
                     Hex(usage) + ", " + Num(resourceType) + ", " + Num(format) + ")");
    if (!ValidAdapter(adapter) || !m_kCaps.count(deviceType)) return kResultInvalidCall;
    const GfxFormatInfo* info = FindFormatInfo(format);
    if (!info || !FindFormatInfo(adapterFormat)) return kResultInvalidCall;
    if (m_kCheckDeviceFormat) return m_kCheckDeviceFormat(deviceType, adapterFormat, usage, resourceType, format);
    // A format that is known but has no block size is reported as not available, whatever the
    // usage.
    if (info->m_ucBlockBytes == 0) return kResultNotAvailable;
    const bool depthUsage = (usage & kUsageDepthStencil) != 0;
    // Format and usage must agree in both directions: a depth format without the depth usage is
    // turned down, and so is a colour format with it. The resource type plays no part in this
    // default.
    return info->m_bDepthStencil == depthUsage ? kResultOk : kResultNotAvailable;
}

GfxResult RecordingSystem::CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t deviceType,
                                                      std::uint32_t surfaceFormat, bool windowed,
                                                      std::uint32_t multiSample, std::uint32_t* qualityLevels) {
    m_kLog.push_back("CheckDeviceMultiSampleType(" + Num(adapter) + ", " + Num(deviceType) + ", " + Num(surfaceFormat) +
                     ", " + Num(windowed ? 1 : 0) + ", " + Num(multiSample) + ")");
    // Cleared first, so each failing return leaves a count of 0.
    if (qualityLevels) *qualityLevels = 0;
    if (!ValidAdapter(adapter) || !m_kCaps.count(deviceType) || multiSample > kMultisampleMax ||
        !FindFormatInfo(surfaceFormat)) {
        return kResultInvalidCall;
    }
    // No multisampling needs no entry in the table and reports one quality level. Other types are
    // available only if m_kMultisampleQualities lists them.
    if (multiSample == kMultisampleNone) {
        if (qualityLevels) *qualityLevels = 1;
        return kResultOk;
    }
    const auto found = m_kMultisampleQualities.find(multiSample);
    if (found == m_kMultisampleQualities.end()) return kResultNotAvailable;
    if (qualityLevels) *qualityLevels = found->second;
    return kResultOk;
}

// The adapter format is only logged; it is neither checked nor passed to the hook.
GfxResult RecordingSystem::CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t deviceType,
                                                  std::uint32_t adapterFormat, std::uint32_t renderTargetFormat,
                                                  std::uint32_t depthStencilFormat) {
    m_kLog.push_back("CheckDepthStencilMatch(" + Num(adapter) + ", " + Num(deviceType) + ", " + Num(adapterFormat) + ", " +
                     Num(renderTargetFormat) + ", " + Num(depthStencilFormat) + ")");
    if (!ValidAdapter(adapter) || !m_kCaps.count(deviceType)) return kResultInvalidCall;
    const GfxFormatInfo* depth = FindFormatInfo(depthStencilFormat);
    if (!depth || !FindFormatInfo(renderTargetFormat)) return kResultInvalidCall;
    if (m_kCheckDepthStencilMatch) return m_kCheckDepthStencilMatch(deviceType, renderTargetFormat, depthStencilFormat);
    return depth->m_bDepthStencil ? kResultOk : kResultNotAvailable;
}

GfxResult RecordingSystem::GetDeviceCaps(std::uint32_t adapter, std::uint32_t deviceType, GfxCaps& caps) {
    m_kLog.push_back("GetDeviceCaps(" + Num(adapter) + ", " + Num(deviceType) + ")");
    const auto found = m_kCaps.find(deviceType);
    // A bad adapter gives "not available" here, where the check methods answer with an invalid
    // call.
    if (!ValidAdapter(adapter) || found == m_kCaps.end()) return kResultNotAvailable;
    caps = found->second;
    // The table is kept per device type, so the adapter number has to be filled into the copy on
    // each call.
    caps.m_uiAdapterOrdinal = adapter;
    return kResultOk;
}

GfxResult RecordingSystem::CreateDevice(std::uint32_t adapter, std::uint32_t deviceType, GfxWindowHandle focusWindow,
                                        std::uint32_t behaviourFlags, GfxPresentParams& params, GfxDevice** device) {
    m_kLog.push_back("CreateDevice(" + Num(adapter) + ", " + Num(deviceType) + ", " + Num(focusWindow.m_uiValue) + ", " +
                     Hex(behaviourFlags) + ", " + Num(params.m_uiBackBufferWidth) + ", " +
                     Num(params.m_uiBackBufferHeight) + ", " + Num(params.m_uiBackBufferFormat) + ", " +
                     Num(params.m_uiBackBufferCount) + ", " + Num(params.m_uiMultiSampleType) + ")");
    if (!device) return kResultInvalidCall;
    *device = nullptr;
    const auto caps = m_kCaps.find(deviceType);
    if (!ValidAdapter(adapter) || caps == m_kCaps.end()) return kResultInvalidCall;
    // An entry applies only to this exact pair of device type and flags. A stored success does not
    // shorten the call; the checks below still run.
    const auto scripted = m_kCreateResults.find({deviceType, behaviourFlags});
    if (scripted != m_kCreateResults.end() && Failed(scripted->second)) return scripted->second;
    // Lowers the count in the caller's parameters and still fails, so that a second try with the
    // same structure gets past this check. With a limit of 3, a request for 5 fails and comes back
    // as 3.
    if (params.m_uiBackBufferCount > m_uiMaxBackBuffers) {
        params.m_uiBackBufferCount = m_uiMaxBackBuffers;
        return kResultInvalidCall;
    }
    const GfxFormatInfo* color = FindFormatInfo(params.m_uiBackBufferFormat);
    const GfxFormatInfo* depth = FindFormatInfo(params.m_uiAutoDepthStencilFormat);
    // An unknown back buffer format is let through, while a depth format there is refused. The
    // depth format counts only if the automatic depth buffer is switched on.
    if ((params.m_uiBackBufferFormat != kFormatUnknown && (!color || color->m_bDepthStencil)) ||
        (params.m_bEnableAutoDepthStencil && (!depth || !depth->m_bDepthStencil)) ||
        params.m_uiMultiSampleType > kMultisampleMax) {
        return kResultInvalidCall;
    }
    GfxCaps deviceCaps = caps->second;
    deviceCaps.m_uiAdapterOrdinal = adapter;
    auto* made = new RecordingDevice(this, deviceType, behaviourFlags, params, deviceCaps);
    // Hands the device's own parameters back, so the caller sees the values the device holds after
    // construction.
    params = made->GetPresentParams();
    // No reference is added here, so this pointer does not keep the device alive.
    m_pkLastDevice = made;
    *device = made;
    return kResultOk;
}

}  // namespace test_support
