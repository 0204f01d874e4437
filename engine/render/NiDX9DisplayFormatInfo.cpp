/*
 * Records which render-target, depth and multisample combinations work on one display format, and
 * answers lookups from that record. The constructor does all the querying, narrowing step by step:
 * first the target format, then each depth format with it, then each sample count. Results go into
 * a map keyed by the Direct3D target format, with a windowed and a full-screen slot per depth
 * format. The map does not change after construction, so the const lookups can hand out pointers
 * into it for as long as the object lives.
 */
#include "engine/render/NiDX9DisplayFormatInfo.h"

#include "platform/gfx/GfxSystem.h"

#include <cstdlib>

using namespace NiDX9Formats;

NiDX9DisplayFormatInfo::NiDX9DisplayFormatInfo(gfx::GfxSystem& system, std::uint32_t adapter,
                                               std::uint32_t deviceType, std::uint32_t displayFormat,
                                               bool fullscreen, bool windowed)
    : m_uiDisplayFormat(displayFormat), m_bFullscreen(fullscreen), m_bWindowed(windowed) {
    // Framebuffer codes start at 1; 0 is kept for "no format" in the choosers.
    for (std::uint32_t code = 1; code <= kFramebufferFormatCount; ++code) {
        const std::uint32_t target = FramebufferFormatToD3D(code);
        if (gfx::Failed(system.CheckDeviceFormat(adapter, deviceType, displayFormat, gfx::kUsageRenderTarget,
                                                 gfx::kResourceSurface, target))) {
            continue;
        }
        NiDX9TargetFormatInfo info;
        bool anyDepth = false;
        for (std::uint32_t index = 0; index < kDepthFormatCount; ++index) {
            const std::uint32_t depth = kDepthFormats[index];
            // The depth format must exist on the device and also pair with this target; failing
            // either leaves both its slots at zero.
            if (gfx::Failed(system.CheckDeviceFormat(adapter, deviceType, displayFormat, gfx::kUsageDepthStencil,
                                                     gfx::kResourceSurface, depth)) ||
                gfx::Failed(system.CheckDepthStencilMatch(adapter, deviceType, displayFormat, target, depth))) {
                continue;
            }
            anyDepth = true;
            for (const bool slotWindowed : {true, false}) {
                NiDX9TargetFormatInfo::Slot& slot = info.GetSlot(slotWindowed, index);
                // Usability comes from the display format's own flags, so a depth format that
                // matches may still be unusable in one of the two modes.
                slot.m_ucUsable = slotWindowed ? windowed : fullscreen;
                for (std::uint32_t samples = 1; samples <= gfx::kMultisampleMax; ++samples) {
                    std::uint32_t qualities = 0;
                    if (gfx::Failed(system.CheckDeviceMultiSampleType(adapter, deviceType, depth, slotWindowed,
                                                                      samples, &qualities))) {
                        continue;
                    }
                    // 4 samples set bit 3, which is the value 8; a refused count leaves its bit
                    // clear.
                    slot.m_usMultisampleMask |= static_cast<std::uint16_t>(1u << (samples - 1));
                    if (samples == 1) slot.m_ucQuality = static_cast<std::uint8_t>(qualities);
                }
            }
        }
        if (anyDepth) m_kTargetFormats.emplace(target, info);
    }
}

const NiDX9TargetFormatInfo* NiDX9DisplayFormatInfo::FindTargetFormat(std::uint32_t renderTargetFormat) const {
    const auto found = m_kTargetFormats.find(renderTargetFormat);
    return found == m_kTargetFormats.end() ? nullptr : &found->second;
}

// Each accepted format tightens both limits for those after it. For a wish of 24 depth and 8
// stencil bits the limits start at 24 and 8; a 16/0 format lowers them to 8 and 8, a 24/8 format
// to 0 and 0, and a later 24/0 format is refused for its stencil difference of 8. A wish for no
// stencil starts that limit at 0, so formats with stencil bits never qualify.
std::uint32_t NiDX9DisplayFormatInfo::ChooseDepthStencilFormat(std::uint32_t renderTargetFormat,
                                                               std::uint32_t depthBits,
                                                               std::uint32_t stencilBits) const {
    const NiDX9TargetFormatInfo* target = FindTargetFormat(renderTargetFormat);
    if (!target) return 0;
    // Subtracts the smaller from the larger, as an unsigned result below zero would wrap to a huge
    // distance.
    const auto difference = [](std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; };
    // The best starts as a format of no depth and no stencil bits.
    std::uint32_t bestDepth = difference(depthBits, 0);
    std::uint32_t bestStencil = difference(stencilBits, 0);
    std::uint32_t chosen = 0;
    for (std::uint32_t index = 0; index < kDepthFormatCount; ++index) {
        if (!target->GetSlot(false, index).m_ucUsable) continue;
        std::uint32_t depth = 0;
        std::uint32_t stencil = 0;
        D3DFormatDepthStencilBits(kDepthFormats[index], depth, stencil);
        const std::uint32_t depthDifference = difference(depthBits, depth);
        const std::uint32_t stencilDifference = difference(stencilBits, stencil);
        if (depthDifference <= bestDepth && stencilDifference <= bestStencil) {
            bestDepth = depthDifference;
            bestStencil = stencilDifference;
            chosen = kDepthFormats[index];
        }
    }
    return chosen;
}

const NiDX9TargetFormatInfo::Slot* NiDX9DisplayFormatInfo::FindSlot(bool windowed, std::uint32_t renderTargetFormat,
                                                                    std::uint32_t depthFormat) const {
    const NiDX9TargetFormatInfo* target = FindTargetFormat(renderTargetFormat);
    const std::uint32_t index = D3DDepthFormatIndex(depthFormat);
    // The index needs its bound checked here: a windowed index past the depth formats would land
    // in the full-screen half of the slots. A slot that is found may still be an unusable one.
    if (!target || index >= kDepthFormatCount) return nullptr;
    return &target->GetSlot(windowed, index);
}

std::uint32_t NiDX9DisplayFormatInfo::GetMaxQuality(bool windowed, std::uint32_t renderTargetFormat,
                                                    std::uint32_t depthFormat) const {
    const NiDX9TargetFormatInfo::Slot* slot = FindSlot(windowed, renderTargetFormat, depthFormat);
    // A result of 0 can mean a missing record or a slot with no quality levels.
    return slot ? slot->m_ucQuality : 0u;
}

bool NiDX9DisplayFormatInfo::SupportsMultisample(bool windowed, std::uint32_t samples,
                                                 std::uint32_t renderTargetFormat, std::uint32_t depthFormat) const {
    const NiDX9TargetFormatInfo::Slot* slot = FindSlot(windowed, renderTargetFormat, depthFormat);
    if (!slot) return false;
    // Answered before the mask test, where samples - 1 would wrap round. It holds for a slot of
    // any state, usable or not.
    if (samples == 0) return true;
    // The range test comes first so that a large count never reaches the shift.
    return samples <= gfx::kMultisampleMax && (slot->m_usMultisampleMask & (1u << (samples - 1))) != 0;
}
