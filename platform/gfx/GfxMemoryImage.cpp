/*
 * Keeps the pixels of one 2D image and hands out pointers into them under a single lock at a time.
 * The constructor sizes the storage from the format, Lock() turns a rectangle into an offset and
 * pitch, and Unlock() only clears the flag, so the area and flags of the last lock stay readable.
 */
#include "platform/gfx/GfxMemoryImage.h"

#include "platform/gfx/GfxCodeTables.h"

#include <algorithm>

namespace gfx {

GfxMemoryImage::GfxMemoryImage(const GfxSurfaceDesc& desc, bool lockable) : m_kDesc(desc), m_bLockable(lockable) {
    if (const GfxFormatInfo* info = FindFormatInfo(desc.m_uiFormat)) {
        m_uiPitch = info->RowBytes(desc.m_uiWidth);
        m_kBytes.resize(static_cast<std::size_t>(m_uiPitch) * info->BlockRows(desc.m_uiHeight));
    }
}

GfxImageBytes& GfxMemoryImage::DefinedBytes() const {
    if (!m_bDefined) {
        std::fill(m_kBytes.begin(), m_kBytes.end(), std::uint8_t{0});
        m_bDefined = true;
    }
    return m_kBytes;
}

GfxResult GfxMemoryImage::Lock(GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) {
    locked = {};
    const GfxFormatInfo* info = FindFormatInfo(m_kDesc.m_uiFormat);
    if (m_bLocked || !m_bLockable || !info || info->m_ucBlockBytes == 0) {
        return kResultInvalidCall;
    }
    const GfxRect whole{0, 0, static_cast<std::int32_t>(m_kDesc.m_uiWidth), static_cast<std::int32_t>(m_kDesc.m_uiHeight)};
    const GfxRect& area = rect ? *rect : whole;
    if (!IsRectInsideSurface(area, m_kDesc.m_uiWidth, m_kDesc.m_uiHeight, *info)) {
        return kResultInvalidCall;
    }
    // Pixel positions become block positions first. With 4 x 4 blocks of 8 bytes, left 8 and top 4
    // give one pitch plus 16 bytes.
    const std::size_t offset = static_cast<std::size_t>(area.m_iTop / info->m_ucBlockHeight) * m_uiPitch +
                               static_cast<std::size_t>(area.m_iLeft / info->m_ucBlockWidth) * info->m_ucBlockBytes;
    const bool overwritesAll = !rect && !(flags & kLockReadOnly);
    GfxImageBytes& bytes = overwritesAll ? m_kBytes : DefinedBytes();
    // Set only after DefinedBytes() has had its turn; set earlier, it would make that call skip
    // the zero fill.
    m_bDefined = true;
    locked.m_iPitch = static_cast<std::int32_t>(m_uiPitch);
    locked.m_pvBits = bytes.data() + offset;
    m_bLocked = true;
    m_kLockedArea = area;
    m_uiLockFlags = flags;
    return kResultOk;
}

GfxResult GfxMemoryImage::Unlock() {
    if (!m_bLocked) {
        return kResultInvalidCall;
    }
    m_bLocked = false;
    return kResultOk;
}

}  // namespace gfx
