#pragma once
// What one display (adapter) format allows on one device type: for every framebuffer format
// the device can render to on it, which depth/stencil formats go with it, windowed and full
// screen, and with which multisample counts. Built once from the graphics system's answers.

#include "engine/render/NiDX9Formats.h"

#include <array>
#include <cstdint>
#include <map>

namespace gfx {
class GfxSystem;
}

// One slot per depth format of NiDX9Formats::kDepthFormats, the first nine for windowed use
// and the next nine for full screen.
class NiDX9TargetFormatInfo {
public:
    struct Slot {
        std::uint8_t m_ucUsable = 0;
        // Quality levels of the non-maskable multisample type.
        std::uint8_t m_ucQuality = 0;
        // Bit n-1 set when n samples work; bit 0 is the non-maskable type.
        std::uint16_t m_usMultisampleMask = 0;
    };
    static constexpr std::uint32_t kSlotCount = 2 * NiDX9Formats::kDepthFormatCount;

    Slot& GetSlot(bool windowed, std::uint32_t depthIndex) {
        return m_akSlots[(windowed ? 0 : NiDX9Formats::kDepthFormatCount) + depthIndex];
    }
    const Slot& GetSlot(bool windowed, std::uint32_t depthIndex) const {
        return m_akSlots[(windowed ? 0 : NiDX9Formats::kDepthFormatCount) + depthIndex];
    }

private:
    std::array<Slot, kSlotCount> m_akSlots = {};
};

class NiDX9DisplayFormatInfo {
public:
    // Asks `system` about every framebuffer format on `displayFormat`; a target format with no
    // usable depth format is not recorded.
    NiDX9DisplayFormatInfo(gfx::GfxSystem& system, std::uint32_t adapter, std::uint32_t deviceType,
                           std::uint32_t displayFormat, bool fullscreen, bool windowed);

    std::uint32_t GetDisplayFormat() const { return m_uiDisplayFormat; }
    bool IsWindowed() const { return m_bWindowed; }
    bool IsFullscreen() const { return m_bFullscreen; }
    // Null when the render-target format has no record.
    const NiDX9TargetFormatInfo* FindTargetFormat(std::uint32_t renderTargetFormat) const;

    // The full-screen depth format closest to the wish, 0 when none or no record: a later
    // format wins a tie, and a format only counts when neither difference grows.
    std::uint32_t ChooseDepthStencilFormat(std::uint32_t renderTargetFormat, std::uint32_t depthBits,
                                           std::uint32_t stencilBits) const;
    // The same with the display format as render-target format.
    std::uint32_t ChooseDepthStencilFormat(std::uint32_t depthBits, std::uint32_t stencilBits) const {
        return ChooseDepthStencilFormat(m_uiDisplayFormat, depthBits, stencilBits);
    }
    // Quality levels of the non-maskable type in that slot; 0 without a record.
    std::uint32_t GetMaxQuality(bool windowed, std::uint32_t renderTargetFormat, std::uint32_t depthFormat) const;
    // True for 0 samples; else whether that slot lists `samples`.
    bool SupportsMultisample(bool windowed, std::uint32_t samples, std::uint32_t renderTargetFormat,
                             std::uint32_t depthFormat) const;

private:
    const NiDX9TargetFormatInfo::Slot* FindSlot(bool windowed, std::uint32_t renderTargetFormat,
                                                std::uint32_t depthFormat) const;

    std::uint32_t m_uiDisplayFormat;
    bool m_bFullscreen;
    bool m_bWindowed;
    std::map<std::uint32_t, NiDX9TargetFormatInfo> m_kTargetFormats;
};
