/*
 * Hands out consecutive byte ranges of one vertex buffer, which is created on the first
 * reservation and again after it grows or is released. Reserve settles the capacity, then the
 * buffer, then the position, and tells the caller which flags to lock with; it locks nothing
 * itself.
 */
#include "engine/render/NiDX9RingBuffer.h"

NiDX9RingBuffer::NiDX9RingBuffer(gfx::GfxDevice* pkDevice, std::uint32_t uiKey, std::uint32_t uiFVF,
                                 std::uint32_t uiCapacity)
    : m_spDevice(gfx::GfxPtr<gfx::GfxDevice>::Share(pkDevice)), m_uiKey(uiKey), m_uiFVF(uiFVF), m_uiCapacity(uiCapacity) {}

std::uint32_t NiDX9RingBuffer::RoundCapacity(std::uint32_t uiSize) {
    // For example 4096 stays, while 4100 becomes 4096 + 32 = 4128.
    return (uiSize % 16 == 0) ? uiSize : (uiSize & ~15u) + 32;
}

gfx::GfxVertexBuffer* NiDX9RingBuffer::Reserve(std::uint32_t uiSize, std::uint32_t& ruiOffset,
                                                std::uint32_t& ruiLockFlags, bool bDiscard, bool bSoftware) {
    if (m_uiCapacity < uiSize) {
        const std::uint32_t uiCapacity = RoundCapacity(uiSize);
        // Rounding past the 32-bit range wraps to a capacity below the size: no buffer holds it.
        if (uiCapacity < uiSize) return nullptr;
        m_spVB.Reset();
        m_uiCapacity = uiCapacity;
    }
    if (!m_spVB) {
        const std::uint32_t uiUsage = gfx::kUsageDynamic | gfx::kUsageWriteOnly |
                                      (bSoftware ? gfx::kUsageSoftwareProcessing : 0u);
        if (!m_spDevice || gfx::Failed(m_spDevice->CreateVertexBuffer(m_uiCapacity, uiUsage, m_uiFVF,
                                                                      gfx::kPoolDefault, m_spVB.Receive()))) {
            m_spVB.Reset();
            return nullptr;
        }
        m_uiPosition = 0;
    }
    // The position never passes the capacity, so the subtraction cannot wrap. With 2048 bytes and
    // position 2000, a request for 100 starts again at 0.
    if (bDiscard || m_uiCapacity - m_uiPosition < uiSize) {
        ruiOffset = 0;
        m_uiPosition = uiSize;
        ruiLockFlags = gfx::kLockDiscard;
    } else {
        ruiOffset = m_uiPosition;
        m_uiPosition += uiSize;
        ruiLockFlags = gfx::kLockNoOverwrite;
    }
    // A fresh buffer passes through the no-overwrite branch at position 0, yet still needs the
    // discard lock.
    if (ruiOffset == 0) ruiLockFlags = gfx::kLockDiscard;
    return m_spVB.Get();
}
