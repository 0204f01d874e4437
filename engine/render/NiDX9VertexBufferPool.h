#pragma once
// The blocks of one vertex-format key in a shared geometry group. A region goes into the
// listed block with the least space at its end that still fits (blocks with 128 bytes or
// less at the end are not listed), else into a new block of 65536 bytes, or of exactly the
// size asked when that is more.

#include "engine/render/NiDX9RecordFreeList.h"
#include "engine/render/NiDX9VertexBufferBlock.h"
#include "platform/gfx/GfxDevice.h"

#include <cstdint>
#include <vector>

class NiDX9VertexBufferPool {
public:
    // Flag bits.
    static constexpr std::uint32_t FLAG_SOFTWARE = 0x80000000u;
    // Blocks exactly as large as asked, never raised to the block size.
    static constexpr std::uint32_t FLAG_EXACT_SIZE = 0x10000000u;
    static constexpr std::uint32_t kBlockSize = 65536;
    static constexpr std::uint32_t kListThreshold = 128;

    // Blocks are created with uiFVF (the key may carry bits that are no FVF bits).
    NiDX9VertexBufferPool(gfx::GfxDevice* pkDevice, std::uint32_t uiKey, std::uint32_t uiFVF, std::uint32_t uiFlags);
    // Every block goes back; regions still held by geometry lose their buffer and block.
    ~NiDX9VertexBufferPool();
    NiDX9VertexBufferPool(const NiDX9VertexBufferPool&) = delete;
    NiDX9VertexBufferPool& operator=(const NiDX9VertexBufferPool&) = delete;

    // A region of uiSize bytes; bNewBlock asks for a block of its own. Null when no buffer
    // can be made.
    NiDX9VertexStream* Allocate(std::uint32_t uiSize, bool bNewBlock);
    void Free(NiDX9VertexBufferBlock* pkBlock, std::uint32_t uiRegionIndex);

    std::uint32_t GetKey() const { return m_uiKey; }
    std::uint32_t GetUsage() const { return m_uiUsage; }
    const std::vector<NiDX9VertexBufferBlock*>& GetBlocks() const { return m_kBlocks; }
    // Listed blocks, least space at the end first.
    const std::vector<NiDX9VertexBufferBlock*>& GetListedBlocks() const { return m_kListed; }

    // Records shared by every pool of the process.
    static NiDX9RecordFreeList<NiDX9VertexStream>& RegionRecords();
    static NiDX9RecordFreeList<NiDX9VertexBufferBlock>& BlockRecords();
    // Deletes the free records of both lists (the group manager's end).
    static void CleanUpRecords();

private:
    NiDX9VertexBufferBlock* TakeBestFit(std::uint32_t uiSize);
    NiDX9VertexBufferBlock* CreateBlock(std::uint32_t uiSize);
    void ListBlock(NiDX9VertexBufferBlock* pkBlock);
    void UnlistBlock(NiDX9VertexBufferBlock* pkBlock);
    // Out of the block array, its buffer released, its record back on the list.
    void ReturnBlock(NiDX9VertexBufferBlock* pkBlock);

    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
    std::uint32_t m_uiKey;
    std::uint32_t m_uiFVF;
    std::uint32_t m_uiFlags;
    std::uint32_t m_uiUsage;
    std::uint32_t m_uiMemoryPool = gfx::kPoolManaged;
    std::vector<NiDX9VertexBufferBlock*> m_kBlocks;
    std::vector<NiDX9VertexBufferBlock*> m_kListed;
};
