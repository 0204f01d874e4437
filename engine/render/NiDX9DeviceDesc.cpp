/*
 * Gathers what one device type on an adapter can do, then answers format choices from that record.
 * The constructor reads the caps first and only then lists the display formats, asking the
 * graphics system about each mode. The choosers afterwards work on the stored list alone, whose
 * order decides which of several fitting formats wins.
 */
#include "engine/render/NiDX9DeviceDesc.h"

#include "platform/gfx/GfxSystem.h"

#include <algorithm>

NiDX9DeviceDesc::NiDX9DeviceDesc(gfx::GfxSystem& system, std::uint32_t adapter, std::uint32_t deviceType,
                                 std::uint32_t desktopFormat, std::span<const std::uint32_t> displayFormats)
    : m_uiDeviceType(deviceType) {
    if (gfx::Failed(system.GetDeviceCaps(adapter, deviceType, m_kCaps))) {
        // Discards whatever the failed call left behind; the early return also leaves the format
        // list empty, so both choosers return 0.
        m_kCaps = {};
        return;
    }
    ListDisplayFormats(system, adapter, desktopFormat, displayFormats);
    // Must follow the listing: the desktop format is looked up among the records just made, and
    // without one windowed rendering counts as unavailable.
    const NiDX9DisplayFormatInfo* desktop = FindDisplayFormat(desktopFormat);
    m_bWindowedOnDesktop = desktop && desktop->IsWindowed();
}

void NiDX9DeviceDesc::ListDisplayFormats(gfx::GfxSystem& system, std::uint32_t adapter, std::uint32_t desktopFormat,
                                         std::span<const std::uint32_t> displayFormats) {
    // A format that has a display mode is usable full screen.
    constexpr bool kFullscreen = true;
    for (const std::uint32_t displayFormat : displayFormats) {
        if (displayFormat == gfx::kFormatUnknown) continue;
        const std::uint32_t modeCount = system.GetAdapterModeCount(adapter, displayFormat);
        for (std::uint32_t mode = 0; mode < modeCount; ++mode) {
            gfx::GfxModeInfo info;
            if (gfx::Failed(system.EnumAdapterModes(adapter, displayFormat, mode, info))) continue;
            const bool windowed =
                gfx::Succeeded(system.CheckDeviceType(adapter, m_uiDeviceType, desktopFormat, info.m_uiFormat, true));
            // Many modes share one format, differing in size or refresh rate, so only the first
            // makes a record and runs its long series of device queries.
            if (FindDisplayFormat(info.m_uiFormat)) continue;
            m_kDisplayFormats.push_back(std::make_unique<NiDX9DisplayFormatInfo>(
                system, adapter, m_uiDeviceType, info.m_uiFormat, kFullscreen, windowed));
        }
    }
}

const NiDX9DisplayFormatInfo* NiDX9DeviceDesc::GetDisplayFormat(std::uint32_t index) const {
    // The record belongs to this description, so the pointer must not outlive it.
    return index < m_kDisplayFormats.size() ? m_kDisplayFormats[index].get() : nullptr;
}

const NiDX9DisplayFormatInfo* NiDX9DeviceDesc::FindDisplayFormat(std::uint32_t displayFormat) const {
    const auto found = std::ranges::find(m_kDisplayFormats, displayFormat,
                                         [](const auto& info) { return info->GetDisplayFormat(); });
    return found == m_kDisplayFormats.end() ? nullptr : found->get();
}

// Windowed use ignores the bit count.
std::uint32_t NiDX9DeviceDesc::ChooseFramebufferFormat(bool windowed, std::uint32_t bits) const {
    for (const auto& info : m_kDisplayFormats) {
        const bool fits =
            windowed ? info->IsWindowed()
                     : info->IsFullscreen() &&
                           NiDX9Formats::D3DFormatBits(info->GetDisplayFormat()) == static_cast<std::int32_t>(bits);
        if (fits) return NiDX9Formats::D3DToFramebufferFormat(info->GetDisplayFormat());
    }
    return 0;
}

std::uint32_t NiDX9DeviceDesc::ChooseDepthStencilFormat(std::uint32_t displayFormat, std::uint32_t renderTargetFormat,
                                                        std::uint32_t depthBits, std::uint32_t stencilBits) const {
    if (stencilBits == 1) {
        // 15 depth bits and 1 stencil bit together fill a 16-bit format.
        depthBits = depthBits <= 16 ? 15 : 24;
    } else if (stencilBits != 0) {
        // A wish for 32 depth and 4 stencil bits, for example, becomes 24 and 8.
        depthBits = 24;
        stencilBits = 8;
    }
    const NiDX9DisplayFormatInfo* info = FindDisplayFormat(displayFormat);
    return info ? info->ChooseDepthStencilFormat(renderTargetFormat, depthBits, stencilBits) : 0u;
}
