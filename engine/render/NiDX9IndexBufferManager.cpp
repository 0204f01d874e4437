/*
 * Creates, checks and fills 16-bit index buffers on the graphics device. PackBuffer copies a
 * caller's indices into a buffer that the caller owns, while the two Resize methods generate
 * indices into buffers that this class owns. Both ways test a buffer with IsReusable and fall back
 * on CreateIndexBuffer. For the shared buffers PrepareTemp comes first, then LockTemp, the fill
 * and the unlock. The pointers that the Resize methods return carry no reference for the caller,
 * and a later resize or ReleaseBuffers can drop the buffer behind them.
 */
#include "engine/render/NiDX9IndexBufferManager.h"

#include "engine/render/NiDX9DebugChannel.h"

#include <array>
#include <cstring>

namespace {

constexpr const char* kLockFailedText = "NiDX9IndexBufferManager::PackBuffer> Failed to lock index buffer\n";

constexpr std::uint32_t kCornersPerQuad = 4;
// Two triangles over a quad's four corners.
constexpr std::array<std::uint16_t, 6> kQuadCorners = {0, 1, 2, 0, 2, 3};

// The memory must hold six indices per quad. Quad 2 starts at corner 8 and writes 8, 9, 10, 8, 10,
// 11.
void FillQuadIndices(std::uint16_t* pusIndices, std::uint32_t uiQuads) {
    for (std::uint32_t i = 0; i < uiQuads; ++i) {
        const auto usFirst = static_cast<std::uint16_t>(kCornersPerQuad * i);
        for (const std::uint16_t usCorner : kQuadCorners) {
            *pusIndices++ = static_cast<std::uint16_t>(usFirst + usCorner);
        }
    }
}

}  // namespace

NiDX9IndexBufferManager::NiDX9IndexBufferManager(gfx::GfxDevice* pkDevice)
    : m_spDevice(gfx::GfxPtr<gfx::GfxDevice>::Share(pkDevice)) {}

NiDX9IndexBufferManager::~NiDX9IndexBufferManager() { ReleaseBuffers(); }

gfx::GfxIndexBuffer* NiDX9IndexBufferManager::CreateIndexBuffer(std::uint32_t uiLength, std::uint32_t uiUsage,
                                                                std::uint32_t uiFormat, std::uint32_t uiPool,
                                                                gfx::GfxIndexBufferDesc* pkDesc) {
    gfx::GfxIndexBuffer* pkBuffer = nullptr;
    if (!m_spDevice || gfx::Failed(m_spDevice->CreateIndexBuffer(uiLength, uiUsage, uiFormat, uiPool, &pkBuffer)) ||
        !pkBuffer) {
        NiDX9DebugChannel::Output("NiDX9IndexBufferManager::CreateIndexBuffer FAILED");
        return nullptr;
    }
    if (pkDesc) pkBuffer->GetDesc(*pkDesc);
    return pkBuffer;
}

// Usage and pool must match exactly, while the size may be larger than needed. A null buffer or a
// failed description counts as not reusable, so callers can pass an empty pointer.
bool NiDX9IndexBufferManager::IsReusable(gfx::GfxIndexBuffer* pkBuffer, std::uint32_t uiBytes,
                                         std::uint32_t uiUsage, std::uint32_t uiPool) {
    gfx::GfxIndexBufferDesc kDesc;
    return pkBuffer && gfx::Succeeded(pkBuffer->GetDesc(kDesc)) && kDesc.m_uiFormat == gfx::kFormatIndex16 &&
           kDesc.m_uiType == gfx::kResourceIndexBuffer && kDesc.m_uiUsage == uiUsage && kDesc.m_uiPool == uiPool &&
           kDesc.m_uiSize >= uiBytes;
}

gfx::GfxIndexBuffer* NiDX9IndexBufferManager::PackBuffer(const std::uint16_t* pusIndices, std::uint32_t uiIndices,
                                                         std::uint32_t uiMaxIndices, gfx::GfxIndexBuffer* pkExisting,
                                                         std::uint32_t& ruiSize, std::uint32_t uiPool,
                                                         std::uint32_t uiUsage) {
    if (!m_spDevice || !pusIndices) return nullptr;
    // The active count never exceeds the buffer made for the full count.
    if (uiIndices > uiMaxIndices) uiMaxIndices = uiIndices;
    // Two bytes per index. With 30 active indices and a maximum of 36 the buffer needs 72 bytes,
    // but only the first 60 are locked and written below.
    const std::uint32_t uiBytes = uiMaxIndices * 2;
    gfx::GfxIndexBuffer* pkBuffer = pkExisting;
    bool bCreated = false;
    if (!IsReusable(pkExisting, uiBytes, uiUsage, uiPool)) {
        pkBuffer = CreateIndexBuffer(uiBytes, uiUsage, gfx::kFormatIndex16, uiPool);
        if (!pkBuffer) {
            NiDX9DebugChannel::Output("NiDX9IndexBufferManager::PackBuffer> Failed to create index buffer\n");
            return nullptr;
        }
        bCreated = true;
        // Written only for a new buffer; on reuse the caller's recorded size stays as it was.
        ruiSize = uiBytes;
    }
    // In Direct3D 9 a lock of size 0 means the whole buffer, so an empty list skips the lock and
    // returns the buffer unfilled.
    if (uiIndices != 0) {
        void* pvLocked = nullptr;
        if (gfx::Failed(pkBuffer->Lock(0, uiIndices * 2, &pvLocked, 0)) || !pvLocked) {
            NiDX9DebugChannel::Output(kLockFailedText);
            // Only a buffer made in this call is released here, since the reference to pkExisting
            // belongs to its owner.
            if (bCreated) pkBuffer->Release();
            return nullptr;
        }
        std::memcpy(pvLocked, pusIndices, uiIndices * 2);
        pkBuffer->Unlock();
    }
    return pkBuffer;
}

gfx::GfxIndexBuffer* NiDX9IndexBufferManager::PrepareTemp(gfx::GfxPtr<gfx::GfxIndexBuffer>& rspBuffer,
                                                          std::uint32_t& ruiSize, std::uint32_t uiBytes,
                                                          std::uint32_t uiUsage, std::uint32_t uiPool,
                                                          const char* pcFailureText, bool& rbReused) {
    rbReused = IsReusable(rspBuffer.Get(), uiBytes, uiUsage, uiPool);
    if (rbReused) return rspBuffer.Get();
    // The old buffer is let go before the new one is requested, so this class never holds both. If
    // creation fails, the pointer stays empty and the size becomes 0.
    rspBuffer.Reset();
    rspBuffer = gfx::GfxPtr<gfx::GfxIndexBuffer>::Adopt(
        CreateIndexBuffer(uiBytes, uiUsage, gfx::kFormatIndex16, uiPool));
    ruiSize = rspBuffer ? uiBytes : 0;
    if (!rspBuffer) NiDX9DebugChannel::Output(pcFailureText);
    return rspBuffer.Get();
}

std::uint16_t* NiDX9IndexBufferManager::LockTemp(gfx::GfxPtr<gfx::GfxIndexBuffer>& rspBuffer,
                                                 std::uint32_t& ruiSize) {
    void* pvLocked = nullptr;
    if (gfx::Failed(rspBuffer->Lock(0, 0, &pvLocked, 0)) || !pvLocked) {
        NiDX9DebugChannel::Output(kLockFailedText);
        rspBuffer->Unlock();
        // With the pointer empty, the next resize fails the reuse test and starts with a new
        // buffer.
        rspBuffer.Reset();
        ruiSize = 0;
        return nullptr;
    }
    return static_cast<std::uint16_t*>(pvLocked);
}

gfx::GfxIndexBuffer* NiDX9IndexBufferManager::ResizeTempPointConnectivity(std::uint32_t uiQuads, bool bRefill,
                                                                          std::uint32_t uiUsage,
                                                                          std::uint32_t uiPool) {
    if (!m_spDevice || uiQuads == 0) return nullptr;
    // Six indices of two bytes make 12 bytes per quad. The product is taken in 64 bits because
    // 357,913,942 quads would already wrap a 32-bit size.
    const std::uint64_t ulBytes = static_cast<std::uint64_t>(uiQuads) * 12;
    if (ulBytes > 0xFFFFFFFFu) return nullptr;
    bool bReused = false;
    if (!PrepareTemp(m_spPointBuffer, m_uiPointBufferSize, static_cast<std::uint32_t>(ulBytes), uiUsage, uiPool,
                     "NiDX9IndexBufferManager::ResizeTempPointConnectivity> Failed to create index buffer\n",
                     bReused)) {
        return nullptr;
    }
    // The contents depend only on each quad's position, so a buffer filled earlier for more quads
    // begins with exactly the indices needed now.
    if (bReused && !bRefill) return m_spPointBuffer.Get();
    std::uint16_t* pusIndices = LockTemp(m_spPointBuffer, m_uiPointBufferSize);
    if (!pusIndices) return nullptr;
    FillQuadIndices(pusIndices, uiQuads);
    m_spPointBuffer->Unlock();
    return m_spPointBuffer.Get();
}

gfx::GfxIndexBuffer* NiDX9IndexBufferManager::ResizeTempLineConnectivity(std::uint32_t uiVertices,
                                                                         const bool* pbFlags,
                                                                         std::uint32_t& ruiIndices,
                                                                         std::uint32_t uiUsage, std::uint32_t uiPool) {
    if (!m_spDevice || uiVertices == 0 || !pbFlags) return nullptr;
    // At worst all n flags are set, giving n segments of two indices, or 4n bytes; the formula
    // leaves four bytes more. Five vertices ask for 24 bytes and use at most 20.
    const std::uint64_t ulBytes = static_cast<std::uint64_t>(uiVertices) * 4 + 4;
    if (ulBytes > 0xFFFFFFFFu) return nullptr;
    bool bReused = false;
    if (!PrepareTemp(m_spLineBuffer, m_uiLineBufferSize, static_cast<std::uint32_t>(ulBytes), uiUsage, uiPool,
                     "NiDX9IndexBufferManager::ResizeTempLineConnectivity> Failed to create index buffer\n",
                     bReused)) {
        return nullptr;
    }
    std::uint16_t* pusIndices = LockTemp(m_spLineBuffer, m_uiLineBufferSize);
    if (!pusIndices) return nullptr;
    // Set only once the lock has succeeded, so after a null return the caller's count may still be
    // an old one.
    ruiIndices = 0;
    // Four vertices with flags 1, 1, 0, 1 give 0, 1, 1, 2 from this loop and 3, 0 from the closing
    // step, six indices in all. The bound is written as i + 1 so that the end vertex i + 1 stays
    // inside the list.
    for (std::uint32_t i = 0; i + 1 < uiVertices; ++i) {
        if (!pbFlags[i]) continue;
        pusIndices[ruiIndices++] = static_cast<std::uint16_t>(i);
        pusIndices[ruiIndices++] = static_cast<std::uint16_t>(i + 1);
    }
    if (pbFlags[uiVertices - 1]) {
        pusIndices[ruiIndices++] = static_cast<std::uint16_t>(uiVertices - 1);
        pusIndices[ruiIndices++] = 0;
    }
    m_spLineBuffer->Unlock();
    return m_spLineBuffer.Get();
}

// Direct3D 9 refuses a device reset while default-pool buffers exist, so these go first. The
// device reference is kept, and the next resize call makes the buffers again.
void NiDX9IndexBufferManager::ReleaseBuffers() {
    m_spPointBuffer.Reset();
    m_uiPointBufferSize = 0;
    m_spLineBuffer.Reset();
    m_uiLineBufferSize = 0;
}
