/*
 * Answers a Direct3D 9 style program's questions about adapters, modes, formats and caps from what
 * one OpenGL context reported. Create opens a headless probe context, copies its strings, limits
 * and extension support into the new system, then reads the desktop's modes through SDL or falls
 * back to fixed tables; the probe closes when Create returns. The later queries make no OpenGL
 * calls: they read those stored values and the format table. Queries that take a device type pass
 * through CheckAdapterAndType first, so its error wins over errors in the other arguments.
 * CreateDevice checks and adjusts the caller's parameters before GlDevice::Create does the work.
 */
#include "platform/gfx/gl/GlSystem.h"

#include "platform/PlatformSdl.h"
#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/gfx/gl/GlDevice.h"
#include "platform/gfx/gl/GlFormats.h"
#include "platform/window/PlatformWindowSdl.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace gfx {

namespace {

// A format outside this pair gets a mode count of 0 and an invalid call from the checks, even if
// the format table knows it.
constexpr std::uint32_t kDisplayFormats[] = {kFormatX8R8G8B8, kFormatR5G6B5};

// The format field stays 0 because EnumAdapterModes fills in the format the caller asked for.
constexpr GfxModeInfo kHeadlessModes[] = {
    {640, 480, 60, 0},   {800, 600, 60, 0},   {1024, 768, 60, 0},  {1280, 720, 60, 0},
    {1280, 1024, 60, 0}, {1600, 900, 60, 0},  {1920, 1080, 60, 0},
};
// Unlike the list above, this mode carries a format, since GetAdapterDisplayMode hands it out
// unchanged.
constexpr GfxModeInfo kHeadlessDisplayMode = {1920, 1080, 60, kFormatX8R8G8B8};

// The most the caps report, whatever larger value the driver gives.
constexpr std::uint32_t kMaxTextureExtent = 16384;
constexpr std::uint32_t kMaxUserClipPlanes = 6;
constexpr std::uint32_t kMaxSimultaneousTextures = 8;

constexpr std::uint32_t kMaxBackBuffers = 3;
// Masks out the other behaviour flags, so CreateDevice can compare what is left with each single
// flag.
constexpr std::uint32_t kVertexProcessingFlags =
    kCreateSoftwareVertexProcessing | kCreateHardwareVertexProcessing | kCreateMixedVertexProcessing;

// Fetches the names by index, because core profiles no longer have the single GL_EXTENSIONS
// string. Whole names are compared, so a longer name that merely starts with this one does not
// match. If the count query fails, count stays 0 and the answer is false.
bool HasExtension(const GlFunctions& gl, std::string_view name) {
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        // The null test must come first: comparing a string_view with a null pointer is undefined.
        if (extension && name == extension) {
            return true;
        }
    }
    return false;
}

// OpenGL writes nothing when a query fails, so an unknown name gives 0.
GLint Integer(const GlFunctions& gl, GLenum name) {
    GLint value = 0;
    gl.glGetIntegerv(name, &value);
    return value;
}

// Negative values become 0 before the cast; otherwise -1 would turn into 4294967295 and come out
// as the full limit. With a limit of 16384, a driver value of 32768 gives 16384 and 8192 stays
// 8192.
std::uint32_t AtMost(GLint value, std::uint32_t limit) {
    return std::min(static_cast<std::uint32_t>(std::max(value, 0)), limit);
}

// What the device offers, in the caps record's terms: the fixed-function stages it emulates,
// and the shader programs it translates (vertex 3.0, pixel 2.0).
GfxCaps MakeCaps(const GlFunctions& gl) {
    // Fields not assigned below keep the values of this fixed-function base record.
    GfxCaps caps = CapableFixedFunctionCaps(kDeviceTypeHal);
    caps.m_uiSrcBlendCaps = 0x7FFF;
    caps.m_uiDestBlendCaps = 0x7FFF;
    caps.m_uiVolumeTextureAddressCaps = caps.m_uiTextureAddressCaps;
    const auto maxTexture = AtMost(Integer(gl, GL_MAX_TEXTURE_SIZE), kMaxTextureExtent);
    caps.m_uiMaxTextureWidth = maxTexture;
    caps.m_uiMaxTextureHeight = maxTexture;
    caps.m_uiMaxVolumeExtent = AtMost(Integer(gl, GL_MAX_3D_TEXTURE_SIZE), kMaxTextureExtent);
    caps.m_uiMaxTextureRepeat = 8192;
    // A ratio equal to the longest side adds no limit of its own: at 16384, a 16384x1 texture is
    // still in range.
    caps.m_uiMaxTextureAspectRatio = maxTexture;
    // An anisotropy of 1 means no anisotropic filtering is offered.
    caps.m_uiMaxAnisotropy = 1;
    caps.m_fMaxVertexW = 1e10f;
    // OpenGL 3.3 guarantees at least 16 image units to a fragment shader, so in practice this
    // comes to 8.
    caps.m_uiMaxSimultaneousTextures = AtMost(Integer(gl, GL_MAX_TEXTURE_IMAGE_UNITS), kMaxSimultaneousTextures);
    caps.m_uiMaxUserClipPlanes = AtMost(Integer(gl, GL_MAX_CLIP_DISTANCES), kMaxUserClipPlanes);
    // The query returns the smallest and the largest size, in that order. The preset values leave
    // a maximum of 1 if it fails.
    GLfloat pointSizes[2] = {1.0f, 1.0f};
    gl.glGetFloatv(GL_POINT_SIZE_RANGE, pointSizes);
    caps.m_fMaxPointSize = pointSizes[1];
    caps.m_uiMaxPrimitiveCount = 0xFFFFFF;
    caps.m_uiMaxVertexIndex = 0xFFFFFF;
    caps.m_uiMaxStreams = AtMost(Integer(gl, GL_MAX_VERTEX_ATTRIBS), kMaxStreams);
    caps.m_uiNumSimultaneousRts = AtMost(Integer(gl, GL_MAX_DRAW_BUFFERS), kMaxRenderTargets);
    caps.m_uiVertexShaderVersion = VertexShaderVersion(3, 0);
    caps.m_uiPixelShaderVersion = PixelShaderVersion(2, 0);
    caps.m_uiMaxVertexShaderConst = 256;
    // Registers are full floats; nothing clamps them.
    caps.m_fPixelShader1xMaxValue = std::numeric_limits<float>::max();
    caps.m_kVs20Caps = {0, 24, 32, 4, 512};
    caps.m_kPs20Caps = {0, 0, 12, 0, 96};
    caps.m_uiMaxVShaderInstructionsExecuted = 65535;
    caps.m_uiMaxVertexShader30InstructionSlots = 512;
    return caps;
}

// Copies the driver's strings, because the context they come from closes at the end of Create.
// snprintf cuts long names to the field and still ends them with a zero; the fallbacks keep a null
// pointer away from "%s".
GfxAdapterInfo AdapterInfo(const GlFunctions& gl) {
    GfxAdapterInfo info{};
    const auto* renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
    std::snprintf(info.m_acDescription, kAdapterTextLength, "%s", renderer ? renderer : "OpenGL");
    std::snprintf(info.m_acDriver, kAdapterTextLength, "%s", version ? version : "");
    std::snprintf(info.m_acDeviceName, kAdapterNameLength, "OpenGL");
    return info;
}

// SDL gives a refresh rate of 0 when it does not know it, and that 0 is passed on.
GfxModeInfo ModeOf(const SDL_DisplayMode& mode, std::uint32_t format) {
    return {static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h),
            static_cast<std::uint32_t>(mode.refresh_rate), format};
}

// The desktop's current mode and its list of modes, keeping SDL video acquired when there
// is one. The dummy and offscreen drivers have no desktop worth listing.
bool ReadDesktopModes(GfxModeInfo& display, std::vector<GfxModeInfo>& modes) {
    // A true result leaves this acquisition held, and the destructor gives it back. Failures after
    // this point release it here, so the two calls stay paired.
    if (!platform::AcquireSdl(platform::kSdlVideo)) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_DisplayMode desktop{};
    // The driver name must be tested for null before strcmp reads it, and the desktop mode is
    // asked for last, once a real driver is known.
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
        SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        platform::ReleaseSdl(platform::kSdlVideo);
        return false;
    }
    // The desktop is reported as X8R8G8B8 whatever pixel format SDL names, so the format is one
    // that IsDisplayFormat accepts.
    display = ModeOf(desktop, kFormatX8R8G8B8);
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        // Modes SDL cannot describe or that have no area are skipped, so the list may be shorter
        // than count.
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            modes.push_back(ModeOf(mode, 0));
        }
    }
    return true;
}

// A number that names no format at all is a wrong call; a format the table lacks is merely
// not available.
bool IsFormat(std::uint32_t format) { return FindFormatInfo(format) != nullptr; }

}  // namespace

// Returns null before anything is allocated when the probe fails. The constructor is private,
// hence the plain new.
GlSystem* GlSystem::Create() {
    std::unique_ptr<GlContext> probe = GlContext::CreateHeadless();
    if (!probe) {
        return nullptr;
    }
    const GlFunctions& gl = probe->Gl();
    auto* system = new GlSystem();
    system->m_kAdapterInfo = AdapterInfo(gl);
    system->m_kCaps = MakeCaps(gl);
    // Capped at kMultisampleMax, so SamplesOf cannot give more samples than the largest
    // multisample type.
    system->m_uiMaxSamples = AtMost(Integer(gl, GL_MAX_SAMPLES), kMultisampleMax);
    system->m_bDriverS3tc = HasExtension(gl, "GL_EXT_texture_compression_s3tc");
    // Compressed uploads start on where the driver has them. m_bDriverS3tc keeps the driver's own
    // answer, so SetUploadsCompressed can turn them off and on again but cannot enable what the
    // driver lacks.
    system->m_bS3tc = system->m_bDriverS3tc;

    // The result is kept because it also tells the destructor whether SDL video is held.
    system->m_bDesktop = ReadDesktopModes(system->m_kDisplayMode, system->m_kModes);
    if (!system->m_bDesktop) {
        // ReadDesktopModes fails before it writes either output, so both are filled here.
        system->m_kModes.assign(std::begin(kHeadlessModes), std::end(kHeadlessModes));
        system->m_kDisplayMode = kHeadlessDisplayMode;
    }
    return system;
}

GlSystem::~GlSystem() {
    if (m_bDesktop) {
        platform::ReleaseSdl(platform::kSdlVideo);
    }
}

// A format missing from the OpenGL table supports nothing. One matching bit is enough; a caller
// that needs two uses together must ask twice, as CheckDepthStencilMatch does for its two formats.
bool GlSystem::Supports(std::uint32_t format, std::uint32_t uses) const {
    const GlFormat* entry = FindGlFormat(format);
    return entry && (entry->m_uiUses & uses) != 0;
}

// Apart from the two special types, a type's number is its sample count. With a maximum of 8, type
// 4 gives 4, type 16 gives 0, and the non-maskable type gives 8.
std::uint32_t GlSystem::SamplesOf(std::uint32_t multiSample) const {
    if (multiSample == kMultisampleNone) {
        return 1;
    }
    // Without this test, a maximum of 1 would make the non-maskable type look offered with a
    // single sample.
    if (m_uiMaxSamples < 2) {
        return 0;
    }
    if (multiSample == kMultisampleNonMaskable) {
        return m_uiMaxSamples;
    }
    return multiSample <= m_uiMaxSamples ? multiSample : 0;
}

bool GlSystem::IsDisplayFormat(std::uint32_t format) const {
    return std::find(std::begin(kDisplayFormats), std::end(kDisplayFormats), format) != std::end(kDisplayFormats);
}

// The adapter is tested before the type, so REF on adapter 1 is an invalid call, not merely
// unavailable.
GfxResult GlSystem::CheckAdapterAndType(std::uint32_t adapter, std::uint32_t deviceType) const {
    if (adapter != 0) {
        return kResultInvalidCall;
    }
    if (deviceType == kDeviceTypeRef) {
        return kResultNotAvailable;
    }
    return deviceType == kDeviceTypeHal ? kResultOk : kResultInvalidCall;
}

std::uint32_t GlSystem::GetAdapterCount() { return 1; }

GfxResult GlSystem::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t, GfxAdapterInfo& info) {
    if (adapter != 0) {
        return kResultInvalidCall;
    }
    info = m_kAdapterInfo;
    return kResultOk;
}

// An unsuitable adapter or format gives 0 rather than an error, so a loop up to this count makes
// no failing EnumAdapterModes call.
std::uint32_t GlSystem::GetAdapterModeCount(std::uint32_t adapter, std::uint32_t format) {
    return adapter == 0 && IsDisplayFormat(format) ? static_cast<std::uint32_t>(m_kModes.size()) : 0;
}

GfxResult GlSystem::EnumAdapterModes(std::uint32_t adapter, std::uint32_t format, std::uint32_t index, GfxModeInfo& mode) {
    // The checks run before the write, so a failed call leaves mode untouched.
    if (adapter != 0 || !IsDisplayFormat(format) || index >= m_kModes.size()) {
        return kResultInvalidCall;
    }
    mode = m_kModes[index];
    // Set on the caller's copy; the stored list stays free of a format and serves both display
    // formats.
    mode.m_uiFormat = format;
    return kResultOk;
}

GfxResult GlSystem::GetAdapterDisplayMode(std::uint32_t adapter, GfxModeInfo& mode) {
    if (adapter != 0) {
        return kResultInvalidCall;
    }
    mode = m_kDisplayMode;
    return kResultOk;
}

GfxResult GlSystem::CheckDeviceType(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t displayFormat,
                                    std::uint32_t backBufferFormat, bool) {
    const GfxResult result = CheckAdapterAndType(adapter, deviceType);
    if (Failed(result)) {
        return result;
    }
    if (!IsDisplayFormat(displayFormat) || !IsFormat(backBufferFormat)) {
        return kResultInvalidCall;
    }
    // The format is known by now, so a missing back buffer use means unavailable, not a wrong
    // call.
    return Supports(backBufferFormat, kGlUseBackBuffer) ? kResultOk : kResultNotAvailable;
}

// The resource type picks the basic use the format must have, and the usage bits then add demands.
// A format that can be sampled but not drawn to passes with usage 0 and is unavailable with
// kUsageRenderTarget.
GfxResult GlSystem::CheckDeviceFormat(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t adapterFormat,
                                      std::uint32_t usage, std::uint32_t resourceType, std::uint32_t format) {
    const GfxResult result = CheckAdapterAndType(adapter, deviceType);
    if (Failed(result)) {
        return result;
    }
    if (!IsDisplayFormat(adapterFormat) || !IsFormat(format)) {
        return kResultInvalidCall;
    }
    std::uint32_t uses = 0;
    switch (resourceType) {
    case kResourceSurface:
    case kResourceTexture: uses = kGlUseTexture; break;
    case kResourceCubeTexture: uses = kGlUseCubeTexture; break;
    case kResourceVolumeTexture: uses = kGlUseVolumeTexture; break;
    default: return kResultInvalidCall;
    }
    // A depth format need not be usable as a texture, so depth usage skips this test and is
    // decided by the last check.
    if (!Supports(format, uses) && !(usage & kUsageDepthStencil)) {
        return kResultNotAvailable;
    }
    if ((usage & kUsageRenderTarget) && !Supports(format, kGlUseRenderTarget)) {
        return kResultNotAvailable;
    }
    if (usage & kUsageDepthStencil) {
        // Depth buffers are plain surfaces here; depth textures are not offered.
        return resourceType == kResourceSurface && Supports(format, kGlUseDepthStencil) ? kResultOk : kResultNotAvailable;
    }
    return kResultOk;
}

GfxResult GlSystem::CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t deviceType,
                                               std::uint32_t surfaceFormat, bool, std::uint32_t multiSample,
                                               std::uint32_t* qualityLevels) {
    // Cleared before the checks, so each failing path leaves 0 quality levels.
    if (qualityLevels) {
        *qualityLevels = 0;
    }
    const GfxResult result = CheckAdapterAndType(adapter, deviceType);
    if (Failed(result)) {
        return result;
    }
    if (multiSample > kMultisampleMax || !IsFormat(surfaceFormat)) {
        return kResultInvalidCall;
    }
    // Either use will do here, since colour and depth surfaces can both be multisampled. A sample
    // count of 0 marks a type that is not offered.
    if (!Supports(surfaceFormat, kGlUseRenderTarget | kGlUseDepthStencil) || SamplesOf(multiSample) == 0) {
        return kResultNotAvailable;
    }
    // One level means that quality 0 is the sole valid choice.
    if (qualityLevels) {
        *qualityLevels = 1;
    }
    return kResultOk;
}

GfxResult GlSystem::CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t adapterFormat,
                                           std::uint32_t renderTargetFormat, std::uint32_t depthStencilFormat) {
    const GfxResult result = CheckAdapterAndType(adapter, deviceType);
    if (Failed(result)) {
        return result;
    }
    if (!IsDisplayFormat(adapterFormat) || !IsFormat(renderTargetFormat) || !IsFormat(depthStencilFormat)) {
        return kResultInvalidCall;
    }
    // A framebuffer object takes any renderable colour with any depth format.
    return Supports(renderTargetFormat, kGlUseRenderTarget) && Supports(depthStencilFormat, kGlUseDepthStencil)
               ? kResultOk
               : kResultNotAvailable;
}

GfxResult GlSystem::GetDeviceCaps(std::uint32_t adapter, std::uint32_t deviceType, GfxCaps& caps) {
    const GfxResult result = CheckAdapterAndType(adapter, deviceType);
    if (Failed(result)) {
        // A failed query still overwrites the caller's record, so nothing from an earlier call
        // stays in it.
        caps = GfxCaps{};
        return result;
    }
    caps = m_kCaps;
    return kResultOk;
}

GfxResult GlSystem::CreateDevice(std::uint32_t adapter, std::uint32_t deviceType, GfxWindowHandle focusWindow,
                                 std::uint32_t behaviourFlags, GfxPresentParams& params, GfxDevice** device) {
    if (!device) {
        return kResultInvalidCall;
    }
    *device = nullptr;
    const GfxResult result = CheckAdapterAndType(adapter, deviceType);
    if (Failed(result)) {
        return result;
    }
    // Exactly one kind of vertex processing.
    const std::uint32_t processing = behaviourFlags & kVertexProcessingFlags;
    // No flag, or two at once, equals none of the three values and is refused.
    if (processing != kCreateSoftwareVertexProcessing && processing != kCreateHardwareVertexProcessing &&
        processing != kCreateMixedVertexProcessing) {
        return kResultInvalidCall;
    }
    // The count is corrected to what may be made, so a caller can retry with it.
    if (params.m_uiBackBufferCount > kMaxBackBuffers) {
        // A request for 5 fails and leaves 3 in params. The flags were checked earlier, so a call
        // with bad flags leaves the count as it was.
        params.m_uiBackBufferCount = kMaxBackBuffers;
        return kResultInvalidCall;
    }
    // The fallback is written into the caller's params, which therefore name the window in use
    // afterwards.
    if (params.m_hDeviceWindow.IsNull()) {
        params.m_hDeviceWindow = focusWindow;
    }
    return GlDevice::Create(this, behaviourFlags, params, device);
}

}  // namespace gfx
