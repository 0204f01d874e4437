/*
 * Takes a snapshot of one display adapter: its identifier, its modes and two device descriptions.
 * The constructor queries the graphics system for all of them, and a query that fails leaves a
 * blank value or skips a mode instead of stopping the build. The lookups afterwards read only the
 * stored records.
 */
#include "engine/render/NiDX9AdapterDesc.h"

#include "platform/gfx/GfxSystem.h"

#include <algorithm>

namespace {

constexpr std::size_t kInitialModeCapacity = 32;

bool HasFormatAndSize(const NiDX9ModeDesc& mode, std::uint32_t d3dFormat, std::uint32_t width, std::uint32_t height) {
    return mode.GetFormat() == d3dFormat && mode.GetWidth() == width && mode.GetHeight() == height;
}

}  // namespace

NiDX9AdapterDesc::NiDX9AdapterDesc(gfx::GfxSystem& system, std::uint32_t adapter,
                                   std::span<const std::uint32_t> displayFormats)
    : m_uiAdapter(adapter) {
    if (gfx::Failed(system.GetAdapterIdentifier(adapter, 0, m_kIdentifier))) m_kIdentifier = {};
    ListModes(system, displayFormats);
    gfx::GfxModeInfo desktop;
    // Without a readable desktop mode both device descriptions are still built, from a
    // value-initialised format.
    if (gfx::Failed(system.GetAdapterDisplayMode(adapter, desktop))) desktop = {};
    m_pkHalDevice = std::make_unique<NiDX9DeviceDesc>(system, adapter, gfx::kDeviceTypeHal, desktop.m_uiFormat,
                                                      displayFormats);
    m_pkRefDevice = std::make_unique<NiDX9DeviceDesc>(system, adapter, gfx::kDeviceTypeRef, desktop.m_uiFormat,
                                                      displayFormats);
}

void NiDX9AdapterDesc::ListModes(gfx::GfxSystem& system, std::span<const std::uint32_t> displayFormats) {
    m_kModes.reserve(kInitialModeCapacity);
    for (const std::uint32_t displayFormat : displayFormats) {
        if (displayFormat == gfx::kFormatUnknown) continue;
        const std::uint32_t modeCount = system.GetAdapterModeCount(m_uiAdapter, displayFormat);
        for (std::uint32_t index = 0; index < modeCount; ++index) {
            gfx::GfxModeInfo mode;
            if (gfx::Failed(system.EnumAdapterModes(m_uiAdapter, displayFormat, index, mode))) continue;
            // Modes that differ only in refresh rate share a record: 800x600 at 60 and at 75 in
            // one format gives one record with two rates. The pointer is used at once, since a
            // later emplace_back may move the records.
            NiDX9ModeDesc* record = FindMode(mode.m_uiFormat, mode.m_uiWidth, mode.m_uiHeight);
            if (!record) record = &m_kModes.emplace_back(mode.m_uiWidth, mode.m_uiHeight, mode.m_uiFormat);
            record->AddRefreshRate(mode.m_uiRefreshRate);
        }
    }
}

const NiDX9ModeDesc* NiDX9AdapterDesc::GetMode(std::uint32_t index) const {
    return index < m_kModes.size() ? &m_kModes[index] : nullptr;
}

// Any type other than HAL gets the REF description, so an unknown type does not give null.
const NiDX9DeviceDesc* NiDX9AdapterDesc::GetDevice(std::uint32_t deviceType) const {
    return deviceType == gfx::kDeviceTypeHal ? m_pkHalDevice.get() : m_pkRefDevice.get();
}

NiDX9ModeDesc* NiDX9AdapterDesc::FindMode(std::uint32_t d3dFormat, std::uint32_t width, std::uint32_t height) {
    const auto found = std::ranges::find_if(
        m_kModes, [&](const NiDX9ModeDesc& mode) { return HasFormatAndSize(mode, d3dFormat, width, height); });
    return found == m_kModes.end() ? nullptr : &*found;
}

const NiDX9ModeDesc* NiDX9AdapterDesc::FindClosestMode(std::uint32_t d3dFormat, std::uint32_t width,
                                                       std::uint32_t height, std::uint32_t& refreshRate) const {
    const NiDX9ModeDesc* found = nullptr;
    // Copied because refreshRate is overwritten on a match, and each match has to be measured
    // against the rate the caller asked for. Without a match refreshRate keeps its value.
    const std::uint32_t wanted = refreshRate;
    for (const NiDX9ModeDesc& mode : m_kModes) {
        if (HasFormatAndSize(mode, d3dFormat, width, height)) {
            found = &mode;
            refreshRate = mode.FindClosestRefreshRate(wanted);
        }
    }
    return found;
}
