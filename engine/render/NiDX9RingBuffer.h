#pragma once
// A default-pool, dynamic write-only vertex buffer written front to back: each reservation
// takes the space after the last one (a no-overwrite lock) until the end is reached, then
// starts again at 0 with a discard lock.

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxRefCounted.h"
#include "platform/gfx/GfxVertexBuffer.h"

#include <cstdint>

class NiDX9RingBuffer {
public:
    static constexpr std::uint32_t kInitialCapacity = 2048;

    NiDX9RingBuffer(gfx::GfxDevice* pkDevice, std::uint32_t uiKey, std::uint32_t uiFVF,
                    std::uint32_t uiCapacity = kInitialCapacity);

    // A multiple of 16 stays; any other size becomes its multiple of 16 below plus 32.
    static std::uint32_t RoundCapacity(std::uint32_t uiSize);

    // The buffer holding uiSize bytes at ruiOffset, locked with ruiLockFlags; a ring too
    // small grows (its buffer is made again). Null when no buffer can be made; a size no
    // buffer could hold is refused and the ring keeps its buffer.
    gfx::GfxVertexBuffer* Reserve(std::uint32_t uiSize, std::uint32_t& ruiOffset, std::uint32_t& ruiLockFlags,
                                  bool bDiscard, bool bSoftware);
    void ReleaseBuffer() { m_spVB.Reset(); }

    std::uint32_t GetKey() const { return m_uiKey; }
    std::uint32_t GetCapacity() const { return m_uiCapacity; }
    std::uint32_t GetPosition() const { return m_uiPosition; }
    gfx::GfxVertexBuffer* GetVB() const { return m_spVB.Get(); }

private:
    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
    std::uint32_t m_uiKey;
    std::uint32_t m_uiFVF;
    std::uint32_t m_uiCapacity;
    gfx::GfxPtr<gfx::GfxVertexBuffer> m_spVB;
    std::uint32_t m_uiPosition = 0;
};
