#pragma once
// One 2D image in memory with its lock state: the pixels of a level, in the format's own
// layout (rows of blocks for compressed formats), and the lock rules every device keeps.
// The recording device keeps its pixels here; the OpenGL device stages its uploads here.
//
// A new image's bytes are undefined, as a new texture's are, until written: the first lock of
// the whole image for writing hands them out as they are (the caller fills the level, so a
// zero fill would be a wasted pass); any other first use (a read-only or partial lock,
// Bytes()) zero-fills them first, so what can be read is never left over from another image.

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace gfx {

// Allocates like std::allocator but leaves elements default-initialised: resize() does not
// zero bytes that are about to be overwritten.
template <class T>
struct GfxUninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = GfxUninitialisedAllocator<U>;
    };
    GfxUninitialisedAllocator() = default;
    template <class U>
    GfxUninitialisedAllocator(const GfxUninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using GfxImageBytes = std::vector<std::uint8_t, GfxUninitialisedAllocator<std::uint8_t>>;

class GfxMemoryImage {
public:
    GfxMemoryImage(const GfxSurfaceDesc& desc, bool lockable);

    const GfxSurfaceDesc& Desc() const { return m_kDesc; }
    // Bytes of one row of pixels (one row of blocks for compressed formats).
    std::uint32_t Pitch() const { return m_uiPitch; }
    std::size_t ByteCount() const { return m_kBytes.size(); }
    // The pixels, zero-filled first if nothing defined them yet.
    GfxImageBytes& Bytes() { return DefinedBytes(); }
    const GfxImageBytes& Bytes() const { return DefinedBytes(); }
    bool IsLocked() const { return m_bLocked; }
    // The rectangle of the last lock (the whole image when locked without one).
    const GfxRect& LockedArea() const { return m_kLockedArea; }
    std::uint32_t LockFlags() const { return m_uiLockFlags; }

    // A second lock, an image that does not lock, or a rectangle outside it (or off block
    // boundaries) is refused with kResultInvalidCall.
    GfxResult Lock(GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags);
    GfxResult Unlock();

private:
    GfxImageBytes& DefinedBytes() const;

    GfxSurfaceDesc m_kDesc;
    bool m_bLockable;
    std::uint32_t m_uiPitch = 0;
    // Mutable: reading an image that was never written defines it (as zeros).
    mutable GfxImageBytes m_kBytes;
    mutable bool m_bDefined = false;
    bool m_bLocked = false;
    GfxRect m_kLockedArea;
    std::uint32_t m_uiLockFlags = 0;
};

}  // namespace gfx
