#pragma once
// One 2D image in memory with its lock state: the pixels of a level, in the format's own
// layout (rows of blocks for compressed formats), and the lock rules every device keeps.
// The recording device keeps its pixels here; the OpenGL device stages its uploads here.

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <vector>

namespace gfx {

class GfxMemoryImage {
public:
    GfxMemoryImage(const GfxSurfaceDesc& desc, bool lockable);

    const GfxSurfaceDesc& Desc() const { return m_kDesc; }
    // Bytes of one row of pixels (one row of blocks for compressed formats).
    std::uint32_t Pitch() const { return m_uiPitch; }
    std::vector<std::uint8_t>& Bytes() { return m_kBytes; }
    const std::vector<std::uint8_t>& Bytes() const { return m_kBytes; }
    bool IsLocked() const { return m_bLocked; }
    // The rectangle of the last lock (the whole image when locked without one).
    const GfxRect& LockedArea() const { return m_kLockedArea; }
    std::uint32_t LockFlags() const { return m_uiLockFlags; }

    // A second lock, an image that does not lock, or a rectangle outside it (or off block
    // boundaries) is refused with kResultInvalidCall.
    GfxResult Lock(GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags);
    GfxResult Unlock();

private:
    GfxSurfaceDesc m_kDesc;
    bool m_bLockable;
    std::uint32_t m_uiPitch = 0;
    std::vector<std::uint8_t> m_kBytes;
    bool m_bLocked = false;
    GfxRect m_kLockedArea;
    std::uint32_t m_uiLockFlags = 0;
};

}  // namespace gfx
