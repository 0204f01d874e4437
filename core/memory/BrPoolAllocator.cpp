#include "core/memory/BrPoolAllocator.h"

#include "core/memory/BrBlockChain.h"
#include "core/memory/BrMemoryPoison.h"
#include "platform/PlatformMessage.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kSplitThreshold = BrPoolAllocator::kHeaderSize + 4;

// The index classes a bin spans. Free blocks are never smaller than one granule, so class 0
// (below one granule, bins 0 to 3) stays empty.
constexpr auto kBinClasses = [] {
    struct {
        std::uint32_t m_auiFirst[BrPoolAllocator::kBinCount];
        std::uint32_t m_auiLast[BrPoolAllocator::kBinCount];
    } kClasses{};
    for (std::uint32_t uiBin = 0; uiBin < BrPoolAllocator::kBinCount; ++uiBin) {
        kClasses.m_auiFirst[uiBin] = BrPoolAllocator::ClassOfSize(std::uint32_t(1) << uiBin);
        kClasses.m_auiLast[uiBin] = uiBin + 1 == BrPoolAllocator::kBinCount
                                        ? BrPoolAllocator::kClassCount - 1
                                        : BrPoolAllocator::ClassOfSize((std::uint32_t(2) << uiBin) - 1);
    }
    return kClasses;
}();

std::uint32_t FirstClassOfBin(std::uint32_t uiBin) {
    return kBinClasses.m_auiFirst[uiBin];
}

std::uint32_t LastClassOfBin(std::uint32_t uiBin) {
    return kBinClasses.m_auiLast[uiBin];
}

std::uint32_t BinOfClass(std::uint32_t uiClass) {
    return uiClass < BrPoolAllocator::kGranuleClassCount
               ? BrPoolAllocator::BinOfSize(uiClass * BrPoolAllocator::kGranule)
               : BrPoolAllocator::kExactSizeLimitBin + uiClass - BrPoolAllocator::kGranuleClassCount;
}

void ReportRefusedPointer(const char* pcName, const char* pcOperation, const void* pvMemory) {
    char acMessage[192];
    std::snprintf(acMessage, sizeof(acMessage), "%s: %s of %p refused, not a live block of this pool\n",
                  pcName, pcOperation, pvMemory);
    platform::DebugOutput(acMessage);
}

}  // namespace

BrPoolAllocator::BrPoolAllocator(void* pvMemoryBase, std::uint32_t uiSize, const char* pcName)
    : BrAllocator(pvMemoryBase, uiSize, pcName), m_kSpan(BrBlockSpan::Of(pvMemoryBase, uiSize, kHeaderSize, kGranule)) {
    Format();
}

BrPoolAllocator::~BrPoolAllocator() {
    m_kSpan.Unpoison();
}

void BrPoolAllocator::ClearClasses() {
    std::memset(m_apkClassFirst, 0, sizeof(m_apkClassFirst));
    std::memset(m_apkClassLast, 0, sizeof(m_apkClassLast));
    std::memset(m_auiClassMask, 0, sizeof(m_auiClassMask));
}

void BrPoolAllocator::Format() {
    m_pkFreeHead = nullptr;
    m_pkAllocatedHead = nullptr;
    ClearClasses();
    m_uiAllocationCount = 0;
    m_uiUsedBytes = 0;
    // Bytes lost to alignment at both ends count as overhead, so the free figure is exactly
    // what the free blocks hold.
    m_uiOverheadBytes = m_uiSize;
    if (Block* pkBlock = BrFormatSpan<Block>(m_kSpan, kHeaderSize); pkBlock != nullptr) {
        m_uiOverheadBytes = m_uiSize - pkBlock->m_uiSize;
        InsertFree(pkBlock);
    }
}

void BrPoolAllocator::SetClassFirst(std::uint32_t uiClass, Block* pkBlock) {
    m_apkClassFirst[uiClass] = pkBlock;
    const std::uint64_t uiBit = std::uint64_t(1) << (uiClass % 64);
    if (pkBlock != nullptr) {
        m_auiClassMask[uiClass / 64] |= uiBit;
    } else {
        m_auiClassMask[uiClass / 64] &= ~uiBit;
    }
}

std::uint32_t BrPoolAllocator::FindClassAtOrAbove(std::uint32_t uiClass) const {
    std::uint32_t uiWord = uiClass / 64;
    std::uint64_t uiBits = m_auiClassMask[uiWord] & (~std::uint64_t(0) << (uiClass % 64));
    while (uiBits == 0) {
        if (++uiWord == kMaskWords) {
            return kClassCount;
        }
        uiBits = m_auiClassMask[uiWord];
    }
    return uiWord * 64 + static_cast<std::uint32_t>(std::countr_zero(uiBits));
}

std::uint32_t BrPoolAllocator::FindClassAtOrBelow(std::uint32_t uiClass) const {
    std::uint32_t uiWord = uiClass / 64;
    std::uint64_t uiBits = m_auiClassMask[uiWord] & (~std::uint64_t(0) >> (63 - uiClass % 64));
    while (uiBits == 0) {
        if (uiWord == 0) {
            return kClassCount;
        }
        uiBits = m_auiClassMask[--uiWord];
    }
    return uiWord * 64 + 63 - static_cast<std::uint32_t>(std::countl_zero(uiBits));
}

const BrPoolAllocator::Block* BrPoolAllocator::GetBinFirst(std::uint32_t uiBin) const {
    const std::uint32_t uiClass = FindClassAtOrAbove(FirstClassOfBin(uiBin));
    return uiClass <= LastClassOfBin(uiBin) ? m_apkClassFirst[uiClass] : nullptr;
}

const BrPoolAllocator::Block* BrPoolAllocator::GetBinLast(std::uint32_t uiBin) const {
    const std::uint32_t uiClass = FindClassAtOrBelow(LastClassOfBin(uiBin));
    return uiClass < kClassCount && uiClass >= FirstClassOfBin(uiBin) ? m_apkClassLast[uiClass] : nullptr;
}

void BrPoolAllocator::InsertFree(Block* pkBlock) {
    pkBlock->m_bInUse = false;
    if (m_bBinsSuspended) {
        BrPushListed(pkBlock, m_pkFreeHead);
        return;
    }
    const std::uint32_t uiSize = pkBlock->m_uiSize;
    const std::uint32_t uiClass = ClassOfSize(uiSize);
    // The block goes before the first listed block of at least its size, so equal sizes
    // come out newest first. Only the power-of-two classes hold mixed sizes and need a walk.
    Block* pkPrevious = nullptr;
    Block* pkWalk = m_apkClassFirst[uiClass];
    if (pkWalk != nullptr) {
        pkPrevious = pkWalk->m_pkPreviousInList;
        while (pkWalk != nullptr && pkWalk->m_uiSize < uiSize) {
            pkPrevious = pkWalk;
            pkWalk = pkWalk->m_pkNextInList;
        }
    } else if (const std::uint32_t uiAbove = FindClassAtOrAbove(uiClass + 1); uiAbove < kClassCount) {
        pkWalk = m_apkClassFirst[uiAbove];
        pkPrevious = pkWalk->m_pkPreviousInList;
    } else if (const std::uint32_t uiBelow = uiClass > 0 ? FindClassAtOrBelow(uiClass - 1) : kClassCount;
               uiBelow < kClassCount) {
        pkPrevious = m_apkClassLast[uiBelow];
    }
    BrLinkListed(pkBlock, pkPrevious, pkWalk, m_pkFreeHead);
    const bool bClassWasEmpty = m_apkClassFirst[uiClass] == nullptr;
    if (bClassWasEmpty || pkWalk == m_apkClassFirst[uiClass]) {
        SetClassFirst(uiClass, pkBlock);
    }
    if (bClassWasEmpty || pkPrevious == m_apkClassLast[uiClass]) {
        m_apkClassLast[uiClass] = pkBlock;
    }
}

void BrPoolAllocator::UnlinkFree(Block* pkBlock) {
    if (!m_bBinsSuspended) {
        // A class's blocks are contiguous in the list, so a neighbour is of the block's class
        // exactly when the block does not end the class on that side: the index tells it
        // without reading the neighbours' headers.
        const std::uint32_t uiClass = ClassOfSize(pkBlock->m_uiSize);
        const bool bFirst = m_apkClassFirst[uiClass] == pkBlock;
        const bool bLast = m_apkClassLast[uiClass] == pkBlock;
        if (bFirst) {
            SetClassFirst(uiClass, bLast ? nullptr : pkBlock->m_pkNextInList);
        }
        if (bLast) {
            m_apkClassLast[uiClass] = bFirst ? nullptr : pkBlock->m_pkPreviousInList;
        }
    }
    BrUnlinkListed(pkBlock, m_pkFreeHead);
}

void BrPoolAllocator::UnlinkAllocated(Block* pkBlock) {
    BrUnlinkListed(pkBlock, m_pkAllocatedHead);
}

void BrPoolAllocator::PushAllocated(Block* pkBlock) {
    pkBlock->m_bInUse = true;
    BrPushListed(pkBlock, m_pkAllocatedHead);
}

// The block keeps uiKeep bytes; the rest becomes a free block right after them.
void BrPoolAllocator::SplitTail(Block* pkBlock, std::uint32_t uiKeep) {
    m_uiOverheadBytes += kHeaderSize;
    InsertFree(BrSplitTail(pkBlock, uiKeep, kHeaderSize));
}

BrPoolAllocator::Block* BrPoolAllocator::FindBinnedFit(std::uint32_t uiSize) const {
    const std::uint32_t uiBin = BinOfSize(uiSize);
    // The smallest listed block that fits: the first of the lowest class at or above the
    // request's that holds any, past the smaller blocks of a class that holds more than one
    // size. Most requests find it in their own bin, and a walk from the bin's first block
    // stops at it, so one search of the class mask serves them.
    const std::uint32_t uiClass = FindClassAtOrAbove(ClassOfSize(uiSize));
    if (uiClass == kClassCount) {
        return nullptr;
    }
    if (uiClass > LastClassOfBin(uiBin) && FindClassAtOrAbove(FirstClassOfBin(uiBin)) == uiClass) {
        // The request's own bin is empty (smaller blocks of it would have been found first):
        // the largest block of the next bin holding any, which fits whole since that bin
        // starts above the request.
        return m_apkClassLast[FindClassAtOrBelow(LastClassOfBin(BinOfClass(uiClass)))];
    }
    // Within the bin, or past a bin that holds only smaller blocks, where the walk from its
    // first block goes on to the first block above it.
    Block* pkBlock = m_apkClassFirst[uiClass];
    while (pkBlock != nullptr && pkBlock->m_uiSize < uiSize) {
        pkBlock = pkBlock->m_pkNextInList;
    }
    return pkBlock;
}

void* BrPoolAllocator::Allocate(std::size_t uiRequest) {
    const std::uint32_t uiSize = BrRoundRequest(uiRequest, kGranule);
    if (uiSize == 0) {
        return nullptr;
    }
    Block* pkBlock = nullptr;
    if (m_bBinsSuspended) {
        // The list is in no order: the first block that fits.
        pkBlock = m_pkFreeHead;
        while (pkBlock != nullptr && pkBlock->m_uiSize < uiSize) {
            pkBlock = pkBlock->m_pkNextInList;
        }
    } else {
        pkBlock = FindBinnedFit(uiSize);
    }
    if (pkBlock == nullptr) {
        return nullptr;
    }
    UnlinkFree(pkBlock);
    if (pkBlock->m_uiSize - uiSize > kSplitThreshold) {
        SplitTail(pkBlock, uiSize);
    }
    PushAllocated(pkBlock);
    ++m_uiAllocationCount;
    m_uiUsedBytes += pkBlock->m_uiSize;
    char* pcPayload = PayloadOf(pkBlock);
    BrUnpoisonMemory(pcPayload, pkBlock->m_uiSize);
    std::memset(pcPayload, 0xCD, pkBlock->m_uiSize);
    return pcPayload;
}

BrPoolAllocator::Block* BrPoolAllocator::LiveBlockOf(void* pvMemory) const {
    return BrFindLiveBlock<Block>(pvMemory, m_kSpan, kHeaderSize, kGranule);
}

void BrPoolAllocator::Free(void* pvMemory) {
    if (pvMemory == nullptr) {
        return;
    }
    Block* pkBlock = LiveBlockOf(pvMemory);
    if (pkBlock == nullptr) {
        ReportRefusedPointer(m_acName, "Free", pvMemory);
        return;
    }
    --m_uiAllocationCount;
    m_uiUsedBytes -= pkBlock->m_uiSize;
    std::memset(pvMemory, 0xFD, pkBlock->m_uiSize);
    BrPoisonMemory(pvMemory, pkBlock->m_uiSize);
    UnlinkAllocated(pkBlock);
    pkBlock->m_bInUse = false;
    InsertFree(BrMergeFreeNeighbours(pkBlock, kHeaderSize, m_uiOverheadBytes,
                                     [this](Block* pkNeighbour) { UnlinkFree(pkNeighbour); }));
}

// The block keeps uiSize bytes: a free block behind it takes the rest, else a new free block
// does where the rest is large enough for one; otherwise the block stays as it is.
void BrPoolAllocator::ShrinkInPlace(Block* pkBlock, std::uint32_t uiSize) {
    const std::uint32_t uiOldSize = pkBlock->m_uiSize;
    const std::uint32_t uiShrink = uiOldSize - uiSize;
    Block* pkNext = pkBlock->m_pkNextInMemory;
    if (pkNext != nullptr && !pkNext->m_bInUse) {
        // The free neighbour's header moves down and takes the freed bytes.
        UnlinkFree(pkNext);
        Block kMoved = *pkNext;
        auto* pkMoved = reinterpret_cast<Block*>(PayloadOf(pkBlock) + uiSize);
        *pkMoved = kMoved;
        pkMoved->m_uiSize += uiShrink;
        pkMoved->m_pkPreviousInMemory = pkBlock;
        if (pkMoved->m_pkNextInMemory != nullptr) {
            pkMoved->m_pkNextInMemory->m_pkPreviousInMemory = pkMoved;
        }
        pkBlock->m_pkNextInMemory = pkMoved;
        pkBlock->m_uiSize = uiSize;
        BrPoisonMemory(PayloadOf(pkMoved), uiShrink);
        InsertFree(pkMoved);
    } else if (uiShrink > kSplitThreshold) {
        SplitTail(pkBlock, uiSize);
        BrPoisonMemory(PayloadOf(pkBlock->m_pkNextInMemory), pkBlock->m_pkNextInMemory->m_uiSize);
    } else {
        return;
    }
    m_uiUsedBytes -= uiOldSize - pkBlock->m_uiSize;
}

bool BrPoolAllocator::GrowInPlace(Block* pkBlock, std::uint32_t uiSize) {
    const std::uint32_t uiOldSize = pkBlock->m_uiSize;
    const std::uint32_t uiGrow = uiSize - uiOldSize;
    Block* pkNext = pkBlock->m_pkNextInMemory;
    if (pkNext == nullptr || pkNext->m_bInUse || pkNext->m_uiSize < uiGrow) {
        return false;
    }
    UnlinkFree(pkNext);
    if (pkNext->m_uiSize - uiGrow > kSplitThreshold) {
        // The free neighbour's header moves up and keeps what the block does not take.
        Block kMoved = *pkNext;
        auto* pkMoved = reinterpret_cast<Block*>(reinterpret_cast<char*>(pkNext) + uiGrow);
        BrUnpoisonMemory(pkMoved, kHeaderSize);
        *pkMoved = kMoved;
        pkMoved->m_uiSize -= uiGrow;
        if (pkMoved->m_pkNextInMemory != nullptr) {
            pkMoved->m_pkNextInMemory->m_pkPreviousInMemory = pkMoved;
        }
        pkBlock->m_pkNextInMemory = pkMoved;
        pkBlock->m_uiSize = uiSize;
        InsertFree(pkMoved);
    } else {
        BrJoinNextBlock(pkBlock, kHeaderSize);
        m_uiOverheadBytes -= kHeaderSize;
    }
    BrUnpoisonMemory(PayloadOf(pkBlock) + uiOldSize, pkBlock->m_uiSize - uiOldSize);
    m_uiUsedBytes += pkBlock->m_uiSize - uiOldSize;
    return true;
}

void* BrPoolAllocator::Reallocate(void* pvMemory, std::size_t uiRequest) {
    if (pvMemory == nullptr) {
        return Allocate(uiRequest);
    }
    if (uiRequest == 0) {
        Free(pvMemory);
        return nullptr;
    }
    Block* pkBlock = LiveBlockOf(pvMemory);
    if (pkBlock == nullptr) {
        ReportRefusedPointer(m_acName, "Reallocate", pvMemory);
        return nullptr;
    }
    const std::uint32_t uiSize = BrRoundRequest(uiRequest, kGranule);
    if (uiSize == 0) {
        return nullptr;
    }
    if (uiSize == pkBlock->m_uiSize) {
        return pvMemory;
    }
    if (uiSize < pkBlock->m_uiSize) {
        ShrinkInPlace(pkBlock, uiSize);
        return pvMemory;
    }
    if (GrowInPlace(pkBlock, uiSize)) {
        return pvMemory;
    }
    // Moved: the old block is freed only once the new one holds the contents.
    const std::uint32_t uiOldSize = pkBlock->m_uiSize;
    void* pvMoved = Allocate(uiSize);
    if (pvMoved == nullptr) {
        return nullptr;
    }
    std::memcpy(pvMoved, pvMemory, uiOldSize);
    Free(pvMemory);
    return pvMoved;
}

void* BrPoolAllocator::AllocateCopy(std::size_t uiSize, const void* pvSource) {
    void* pvCopy = Allocate(uiSize);
    if (pvCopy != nullptr && uiSize != 0) {
        std::memcpy(pvCopy, pvSource, uiSize);
    }
    return pvCopy;
}

std::uint32_t BrPoolAllocator::Reset() {
    m_kSpan.Unpoison();
    Format();
    return 0;
}

void BrPoolAllocator::SetBinsSuspended(bool bSuspended) {
    if (bSuspended == m_bBinsSuspended) {
        return;
    }
    m_bBinsSuspended = bSuspended;
    if (bSuspended) {
        // The bins mean nothing while the list is unsorted.
        ClearClasses();
        return;
    }
    Block* pkBlock = m_pkFreeHead;
    m_pkFreeHead = nullptr;
    while (pkBlock != nullptr) {
        Block* pkNext = pkBlock->m_pkNextInList;
        InsertFree(pkBlock);
        pkBlock = pkNext;
    }
}

// Whether a block of the sorted list is the first or last of its class and bin exactly when
// the index says so.
bool BrPoolAllocator::IsIndexed(const Block& kBlock) const {
    const Block* pkPrevious = kBlock.m_pkPreviousInList;
    const Block* pkNext = kBlock.m_pkNextInList;
    const std::uint32_t uiClass = ClassOfSize(kBlock.m_uiSize);
    const std::uint32_t uiBin = BinOfSize(kBlock.m_uiSize);
    const bool bFirstOfClass = pkPrevious == nullptr || ClassOfSize(pkPrevious->m_uiSize) != uiClass;
    const bool bLastOfClass = pkNext == nullptr || ClassOfSize(pkNext->m_uiSize) != uiClass;
    const bool bFirstOfBin = pkPrevious == nullptr || BinOfSize(pkPrevious->m_uiSize) != uiBin;
    const bool bLastOfBin = pkNext == nullptr || BinOfSize(pkNext->m_uiSize) != uiBin;
    return bFirstOfClass == (m_apkClassFirst[uiClass] == &kBlock) &&
           bLastOfClass == (m_apkClassLast[uiClass] == &kBlock) && bFirstOfBin == (GetBinFirst(uiBin) == &kBlock) &&
           bLastOfBin == (GetBinLast(uiBin) == &kBlock);
}

bool BrPoolAllocator::CheckConsistency() const {
    BrBlockTally kTally;
    if (!BrCheckBlockChain<Block>(m_kSpan, kHeaderSize, kTally, [](const Block&) { return true; })) {
        return false;
    }
    const bool bSorted = !m_bBinsSuspended;
    const bool bListed = BrCheckFreeList(m_pkFreeHead, bSorted, kTally.m_uiFreeBlocks,
                                         [&](const Block& kBlock) { return !bSorted || IsIndexed(kBlock); });
    return bListed && BrCountListed(m_pkAllocatedHead, kTally.m_uiUsedBlocks) == kTally.m_uiUsedBlocks &&
           kTally.m_uiUsedBlocks == m_uiAllocationCount && kTally.m_uiUsedBytes == m_uiUsedBytes &&
           kTally.m_uiFreeBytes == GetFreeBytes() &&
           m_uiOverheadBytes == m_uiSize - kTally.m_uiFreeBytes - kTally.m_uiUsedBytes;
}
