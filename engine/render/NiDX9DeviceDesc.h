#pragma once
// One device type (HAL or REF) on one adapter: its caps and, per display format, what it can
// render to. A description whose caps could not be read is kept but unusable.

#include "engine/render/NiDX9DisplayFormatInfo.h"
#include "platform/gfx/GfxCaps.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class NiDX9DeviceDesc {
public:
    NiDX9DeviceDesc(gfx::GfxSystem& system, std::uint32_t adapter, std::uint32_t deviceType,
                    std::uint32_t desktopFormat, std::span<const std::uint32_t> displayFormats);

    std::uint32_t GetDeviceType() const { return m_uiDeviceType; }
    bool IsUsable() const { return m_kCaps.m_uiDeviceType != 0; }
    const gfx::GfxCaps& GetCaps() const { return m_kCaps; }
    bool CanRenderWindowed() const { return m_bWindowedOnDesktop; }
    std::uint32_t GetDisplayFormatCount() const { return static_cast<std::uint32_t>(m_kDisplayFormats.size()); }
    const NiDX9DisplayFormatInfo* GetDisplayFormat(std::uint32_t index) const;
    // The first record of that display format, or null.
    const NiDX9DisplayFormatInfo* FindDisplayFormat(std::uint32_t displayFormat) const;

    // The framebuffer code of the first record usable windowed (windowed) or full screen with
    // exactly `bits` bits per pixel; 0 when none.
    std::uint32_t ChooseFramebufferFormat(bool windowed, std::uint32_t bits) const;
    // Stencil 0 keeps the depth wish, stencil 1 asks for 15 (up to 16 depth bits) or 24 depth
    // bits, any other stencil wish for 24 depth and 8 stencil bits; 0 when nothing matches.
    std::uint32_t ChooseDepthStencilFormat(std::uint32_t displayFormat, std::uint32_t renderTargetFormat,
                                           std::uint32_t depthBits, std::uint32_t stencilBits) const;

private:
    // One record per format that has display modes, with whether it renders windowed on the
    // desktop format.
    void ListDisplayFormats(gfx::GfxSystem& system, std::uint32_t adapter, std::uint32_t desktopFormat,
                            std::span<const std::uint32_t> displayFormats);

    std::uint32_t m_uiDeviceType;
    gfx::GfxCaps m_kCaps;
    std::vector<std::unique_ptr<NiDX9DisplayFormatInfo>> m_kDisplayFormats;
    bool m_bWindowedOnDesktop = false;
};
