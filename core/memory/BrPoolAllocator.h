#pragma once
// An allocator over a fixed region: one free list sorted by size (equal sizes newest first),
// entered through 18 power-of-two size bins, with in-place reallocation and a switch that
// turns the sorting off while masses of objects are freed.
//
// A request of bin b takes the best fitting block when bin b holds any block; when it is
// empty, the LARGEST block of the next non-empty bin above. Nothing else about the bins
// shows: an index of the list by finer size classes (one per granule below 4 KiB, then one
// per bin) finds the very block the walks of the bins would reach, without walking.
//
// Payloads and headers sit on 16-byte boundaries (requests are rounded up to a multiple of
// 16), so global new can be served from a pool.

#include "core/memory/BrAllocator.h"
#include "core/memory/BrBlockChain.h"

#include <bit>
#include <cstdint>

class BrPoolAllocator final : public BrAllocator {
public:
    static constexpr std::uint32_t kBinCount = 18;
    static constexpr std::uint32_t kGranule = 16;
    static constexpr std::uint32_t kExactSizeLimit = 4096;
    // Below kExactSizeLimit one index class per granule; from its bin up, one per bin.
    static constexpr std::uint32_t kGranuleClassCount = kExactSizeLimit / kGranule;
    static constexpr std::uint32_t kExactSizeLimitBin = std::bit_width(kExactSizeLimit) - 1;
    static constexpr std::uint32_t kClassCount = kGranuleClassCount + kBinCount - kExactSizeLimitBin;

    struct alignas(16) Block {
        Block* m_pkPreviousInMemory;
        Block* m_pkNextInMemory;
        Block* m_pkPreviousInList;
        Block* m_pkNextInList;
        std::uint32_t m_uiSize;
        std::uint8_t m_bInUse;
    };
    static constexpr std::uint32_t kHeaderSize = sizeof(Block);

    BrPoolAllocator(void* pvMemoryBase, std::uint32_t uiSize, const char* pcName);
    // Leaves the region readable again for whoever owns the memory next.
    ~BrPoolAllocator() override;

    void* Allocate(std::size_t uiSize) override;
    // Resizes in place where the neighbour allows; otherwise moves the contents. When no
    // block fits, null comes back and the old block stays as it was.
    void* Reallocate(void* pvMemory, std::size_t uiSize) override;
    // A pointer that is not a live block of this pool is refused with a message.
    void Free(void* pvMemory) override;
    void* AllocateCopy(std::size_t uiSize, const void* pvSource) override;
    void FreeCopy(void* pvMemory) override { Free(pvMemory); }
    std::uint32_t Reset() override;
    std::uint32_t GetUsedBytes() const override { return m_uiOverheadBytes + m_uiUsedBytes; }
    std::uint32_t GetFreeBytes() const override { return m_uiSize - m_uiOverheadBytes - m_uiUsedBytes; }
    std::uint32_t GetOverheadBytes() const override { return m_uiOverheadBytes; }

    // While suspended a freed block is pushed at the head of the free list; resuming sorts
    // the whole list again and rebuilds the bins.
    void SetBinsSuspended(bool bSuspended);
    bool AreBinsSuspended() const { return m_bBinsSuspended; }

    // floor(log2 n) for n >= 2, 0 for 0 and 1, at most 17.
    static constexpr std::uint32_t BinOfSize(std::uint32_t uiSize) {
        if (uiSize < 2) {
            return 0;
        }
        const std::uint32_t uiBin = 31 - static_cast<std::uint32_t>(std::countl_zero(uiSize));
        return uiBin < kBinCount ? uiBin : kBinCount - 1;
    }
    // The index class of a size: its granule count below 4 KiB, then one class per bin from
    // bin 12 up. Classes never straddle bins.
    static constexpr std::uint32_t ClassOfSize(std::uint32_t uiSize) {
        return uiSize < kExactSizeLimit ? uiSize / kGranule
                                        : kGranuleClassCount + BinOfSize(uiSize) - kExactSizeLimitBin;
    }

    // Read-outs for tests and debug pages.
    const Block* GetFreeListHead() const { return m_pkFreeHead; }
    const Block* GetAllocatedListHead() const { return m_pkAllocatedHead; }
    // The first (smallest) and last (largest) free block of a bin in list order; null when the
    // bin is empty or the bins are suspended.
    const Block* GetBinFirst(std::uint32_t uiBin) const;
    const Block* GetBinLast(std::uint32_t uiBin) const;
    static const Block* GetBlock(const void* pvPayload) {
        return reinterpret_cast<const Block*>(static_cast<const char*>(pvPayload) - kHeaderSize);
    }
    // Walks every block and checks the chains, lists and figures against each other.
    bool CheckConsistency() const;

private:
    static char* PayloadOf(Block* pkBlock) { return reinterpret_cast<char*>(pkBlock) + kHeaderSize; }

    void Format();
    Block* LiveBlockOf(void* pvMemory) const;
    void InsertFree(Block* pkBlock);
    void UnlinkFree(Block* pkBlock);
    void UnlinkAllocated(Block* pkBlock);
    void PushAllocated(Block* pkBlock);
    void SplitTail(Block* pkBlock, std::uint32_t uiKeep);
    // Reallocate's two steps that keep the block where it is: shrinking always can; growing
    // can when the block behind it is free and large enough (false, nothing changed, when not).
    void ShrinkInPlace(Block* pkBlock, std::uint32_t uiSize);
    bool GrowInPlace(Block* pkBlock, std::uint32_t uiSize);
    void SetClassFirst(std::uint32_t uiClass, Block* pkBlock);
    // The nearest class at or above / at or below uiClass that holds a block; kClassCount when
    // none.
    std::uint32_t FindClassAtOrAbove(std::uint32_t uiClass) const;
    std::uint32_t FindClassAtOrBelow(std::uint32_t uiClass) const;
    void ClearClasses();
    // The block an allocation of uiSize takes from the sorted list, or null.
    Block* FindBinnedFit(std::uint32_t uiSize) const;
    bool IsIndexed(const Block& kBlock) const;

    bool m_bBinsSuspended = false;
    std::uint32_t m_uiOverheadBytes = 0;
    Block* m_pkFreeHead = nullptr;
    Block* m_pkAllocatedHead = nullptr;
    Block* m_apkClassFirst[kClassCount] = {};
    Block* m_apkClassLast[kClassCount] = {};
    // Bit c set while class c holds a block: a request finds its first usable class at once.
    static constexpr std::uint32_t kMaskWords = (kClassCount + 63) / 64;
    std::uint64_t m_auiClassMask[kMaskWords] = {};
    BrBlockSpan m_kSpan;
};
