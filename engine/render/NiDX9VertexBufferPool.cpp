/*
 * Cuts vertex streams out of larger device buffers. Allocate takes a fitting block off the list or
 * makes one, lets the block cut the region, and lists it again if enough room is left at its end.
 * The list is kept sorted by that end space, so a block whose end space changes is taken out and
 * inserted anew. Free does the same and gives up a wholly free block at once. Block and stream
 * records come from free lists shared by the process, not from the pool itself.
 */
#include "engine/render/NiDX9VertexBufferPool.h"

#include <algorithm>

NiDX9VertexBufferPool::NiDX9VertexBufferPool(gfx::GfxDevice* pkDevice, std::uint32_t uiKey, std::uint32_t uiFVF,
                                             std::uint32_t uiFlags)
    : m_spDevice(gfx::GfxPtr<gfx::GfxDevice>::Share(pkDevice)),
      m_uiKey(uiKey),
      m_uiFVF(uiFVF),
      m_uiFlags(uiFlags),
      m_uiUsage(gfx::kUsageWriteOnly | ((uiFlags & FLAG_SOFTWARE) ? gfx::kUsageSoftwareProcessing : 0u)) {}

NiDX9VertexBufferPool::~NiDX9VertexBufferPool() {
    m_kListed.clear();
    // ReturnBlock takes the block out of m_kBlocks, which is what ends this loop. It does not
    // touch the list of blocks with room, hence the clear above.
    while (!m_kBlocks.empty()) {
        NiDX9VertexBufferBlock* pkBlock = m_kBlocks.back();
        for (NiDX9VertexStream*& rpkRegion : pkBlock->m_kRegions) {
            if (!rpkRegion) continue;
            // The geometry still points at the record: it keeps it, without a buffer.
            rpkRegion->m_spVB.Reset();
            rpkRegion->m_pkBlock = nullptr;
            rpkRegion = nullptr;
        }
        ReturnBlock(pkBlock);
    }
}

NiDX9RecordFreeList<NiDX9VertexStream>& NiDX9VertexBufferPool::RegionRecords() {
    static NiDX9RecordFreeList<NiDX9VertexStream> s_kRecords;
    return s_kRecords;
}

NiDX9RecordFreeList<NiDX9VertexBufferBlock>& NiDX9VertexBufferPool::BlockRecords() {
    static NiDX9RecordFreeList<NiDX9VertexBufferBlock> s_kRecords;
    return s_kRecords;
}

void NiDX9VertexBufferPool::CleanUpRecords() {
    RegionRecords().Clear();
    BlockRecords().Clear();
}

// With bNewBlock the search is skipped, but the rest of the new block is still listed for later
// requests. A size of 0 or a failed buffer creation gives null.
NiDX9VertexStream* NiDX9VertexBufferPool::Allocate(std::uint32_t uiSize, bool bNewBlock) {
    if (uiSize == 0) return nullptr;
    NiDX9VertexBufferBlock* pkBlock = bNewBlock ? nullptr : TakeBestFit(uiSize);
    if (!pkBlock) {
        pkBlock = CreateBlock(uiSize);
        if (!pkBlock) return nullptr;
    }
    NiDX9VertexStream* pkRegion = pkBlock->Allocate(uiSize);
    if (pkBlock->GetEndSpace() > kListThreshold) ListBlock(pkBlock);
    return pkRegion;
}

void NiDX9VertexBufferPool::Free(NiDX9VertexBufferBlock* pkBlock, std::uint32_t uiRegionIndex) {
    if (!pkBlock || pkBlock->m_pkPool != this) return;
    const std::uint32_t uiEndSpace = pkBlock->GetEndSpace();
    pkBlock->Free(uiRegionIndex);
    // Unchanged end space means the block's place in the sorted list still holds.
    if (pkBlock->GetEndSpace() == uiEndSpace) return;
    UnlistBlock(pkBlock);
    if (pkBlock->IsEntirelyFree()) {
        ReturnBlock(pkBlock);
    } else {
        ListBlock(pkBlock);
    }
}

NiDX9VertexBufferBlock* NiDX9VertexBufferPool::TakeBestFit(std::uint32_t uiSize) {
    // The list is ascending, so the first fit is the tightest: with 200, 900 and 4000 bytes
    // listed, a request for 500 takes 900. The block is unlisted because the caller is about to
    // change its end space.
    for (auto it = m_kListed.begin(); it != m_kListed.end(); ++it) {
        if ((*it)->GetEndSpace() >= uiSize) {
            NiDX9VertexBufferBlock* pkBlock = *it;
            m_kListed.erase(it);
            return pkBlock;
        }
    }
    return nullptr;
}

NiDX9VertexBufferBlock* NiDX9VertexBufferPool::CreateBlock(std::uint32_t uiSize) {
    // A request for 300 bytes makes a block of 65536, one for 100000 a block of 100000.
    if (!(m_uiFlags & FLAG_EXACT_SIZE)) uiSize = std::max(uiSize, kBlockSize);
    gfx::GfxPtr<gfx::GfxVertexBuffer> spVB;
    if (!m_spDevice ||
        gfx::Failed(m_spDevice->CreateVertexBuffer(uiSize, m_uiUsage, m_uiFVF, m_uiMemoryPool, spVB.Receive()))) {
        return nullptr;
    }
    NiDX9VertexBufferBlock* pkBlock = BlockRecords().Take();
    pkBlock->m_pkPool = this;
    pkBlock->m_uiIndex = static_cast<std::uint32_t>(m_kBlocks.size());
    pkBlock->m_spVB = std::move(spVB);
    pkBlock->m_uiCapacity = uiSize;
    pkBlock->m_uiFVF = m_uiFVF;
    pkBlock->m_uiFlags = m_uiFlags;
    pkBlock->m_uiUsage = m_uiUsage;
    pkBlock->m_uiMemoryPool = m_uiMemoryPool;
    pkBlock->m_uiEndMark = 0;
    pkBlock->m_uiEndSpace = uiSize;
    pkBlock->m_uiTotalFree = uiSize;
    m_kBlocks.push_back(pkBlock);
    return pkBlock;
}

void NiDX9VertexBufferPool::ListBlock(NiDX9VertexBufferBlock* pkBlock) {
    auto it = std::find_if(m_kListed.begin(), m_kListed.end(), [pkBlock](const NiDX9VertexBufferBlock* pkListed) {
        return pkListed->GetEndSpace() > pkBlock->GetEndSpace();
    });
    m_kListed.insert(it, pkBlock);
}

void NiDX9VertexBufferPool::UnlistBlock(NiDX9VertexBufferBlock* pkBlock) {
    auto it = std::find(m_kListed.begin(), m_kListed.end(), pkBlock);
    if (it != m_kListed.end()) m_kListed.erase(it);
}

void NiDX9VertexBufferPool::ReturnBlock(NiDX9VertexBufferBlock* pkBlock) {
    const std::uint32_t uiIndex = pkBlock->m_uiIndex;
    if (uiIndex < m_kBlocks.size() && m_kBlocks[uiIndex] == pkBlock) {
        // The last block fills the gap and learns its new index; if the block is itself the last,
        // this changes nothing before the pop.
        m_kBlocks[uiIndex] = m_kBlocks.back();
        m_kBlocks[uiIndex]->m_uiIndex = uiIndex;
        m_kBlocks.pop_back();
    }
    BlockRecords().Give(pkBlock);
}
