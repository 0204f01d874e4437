/*
 * Keeps one volume level as a single run of slices and hands out pointers into it under one lock
 * at a time. A box is checked as a rectangle plus a slice range, then turned into a byte offset;
 * the pitches describe the whole volume, whatever the box.
 */
#include "platform/gfx/GfxMemoryVolume.h"

#include "platform/gfx/GfxCodeTables.h"

namespace gfx {

namespace {

// Not empty, within the volume and on block boundaries, as a slice range over a rectangle.
bool IsBoxInsideVolume(const GfxBox& box, const GfxVolumeDesc& desc, const GfxFormatInfo& info) {
    // Checked before the rectangle takes the sides as signed numbers.
    if (box.m_uiRight > desc.m_uiWidth || box.m_uiBottom > desc.m_uiHeight) {
        return false;
    }
    const GfxRect face{static_cast<std::int32_t>(box.m_uiLeft), static_cast<std::int32_t>(box.m_uiTop),
                       static_cast<std::int32_t>(box.m_uiRight), static_cast<std::int32_t>(box.m_uiBottom)};
    // The rectangle test covers width, height and block boundaries; slices need only a non-empty
    // range, since blocks do not span depth here. Front 2 with back 2 is refused as empty.
    return IsRectInsideSurface(face, desc.m_uiWidth, desc.m_uiHeight, info) && box.m_uiFront < box.m_uiBack &&
           box.m_uiBack <= desc.m_uiDepth;
}

}  // namespace

GfxMemoryVolume::GfxMemoryVolume(const GfxVolumeDesc& desc) : m_kDesc(desc) {
    if (const GfxFormatInfo* info = FindFormatInfo(desc.m_uiFormat)) {
        m_uiRowPitch = info->RowBytes(desc.m_uiWidth);
        m_uiSlicePitch = m_uiRowPitch * info->BlockRows(desc.m_uiHeight);
        // The vector zeroes its new bytes, so a volume that was never written reads as zeros.
        m_kBytes.resize(static_cast<std::size_t>(m_uiSlicePitch) * desc.m_uiDepth);
    }
}

GfxResult GfxMemoryVolume::Lock(GfxLockedBox& locked, const GfxBox* box, std::uint32_t flags) {
    locked = {};
    const GfxFormatInfo* info = FindFormatInfo(m_kDesc.m_uiFormat);
    if (m_bLocked || !info || info->m_ucBlockBytes == 0) {
        return kResultInvalidCall;
    }
    const GfxBox whole{0, 0, m_kDesc.m_uiWidth, m_kDesc.m_uiHeight, 0, m_kDesc.m_uiDepth};
    const GfxBox& area = box ? *box : whole;
    if (!IsBoxInsideVolume(area, m_kDesc, *info)) {
        return kResultInvalidCall;
    }
    // With 4 x 4 slices of 4-byte pixels the row pitch is 16 and the slice pitch 64, so front 1,
    // top 2, left 3 starts at 64 + 32 + 12 = 108.
    const std::size_t offset = static_cast<std::size_t>(area.m_uiFront) * m_uiSlicePitch +
                               static_cast<std::size_t>(area.m_uiTop / info->m_ucBlockHeight) * m_uiRowPitch +
                               static_cast<std::size_t>(area.m_uiLeft / info->m_ucBlockWidth) * info->m_ucBlockBytes;
    locked.m_iRowPitch = static_cast<std::int32_t>(m_uiRowPitch);
    locked.m_iSlicePitch = static_cast<std::int32_t>(m_uiSlicePitch);
    locked.m_pvBits = m_kBytes.data() + offset;
    m_bLocked = true;
    m_uiLockFlags = flags;
    return kResultOk;
}

GfxResult GfxMemoryVolume::Unlock() {
    if (!m_bLocked) {
        return kResultInvalidCall;
    }
    m_bLocked = false;
    return kResultOk;
}

}  // namespace gfx
