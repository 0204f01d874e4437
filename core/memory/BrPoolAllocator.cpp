#include "core/memory/BrPoolAllocator.h"

#include "core/memory/BrBlockChain.h"
#include "core/memory/BrMemoryPoison.h"
#include "platform/PlatformMessage.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kSplitThreshold = BrPoolAllocator::kHeaderSize + 4;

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

std::uint32_t BrPoolAllocator::BinOfSize(std::uint32_t uiSize) {
    if (uiSize < 2) {
        return 0;
    }
    const std::uint32_t uiBin = 31 - static_cast<std::uint32_t>(std::countl_zero(uiSize));
    return uiBin < kBinCount ? uiBin : kBinCount - 1;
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

std::uint32_t BrPoolAllocator::FindClassFrom(std::uint32_t uiClass) const {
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

std::uint32_t BrPoolAllocator::FindClassBelow(std::uint32_t uiClass) const {
    std::uint32_t uiWord = uiClass / 64;
    std::uint64_t uiBits = m_auiClassMask[uiWord] & ((std::uint64_t(1) << (uiClass % 64)) - 1);
    while (uiBits == 0) {
        if (uiWord == 0) {
            return kClassCount;
        }
        uiBits = m_auiClassMask[--uiWord];
    }
    return uiWord * 64 + 63 - static_cast<std::uint32_t>(std::countl_zero(uiBits));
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
    } else if (const std::uint32_t uiAbove = FindClassFrom(uiClass + 1); uiAbove < kClassCount) {
        pkWalk = m_apkClassFirst[uiAbove];
        pkPrevious = pkWalk->m_pkPreviousInList;
    } else if (const std::uint32_t uiBelow = FindClassBelow(uiClass); uiBelow < kClassCount) {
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
        const std::uint32_t uiClass = ClassOfSize(pkBlock->m_uiSize);
        if (m_apkClassFirst[uiClass] == pkBlock) {
            Block* pkNext = pkBlock->m_pkNextInList;
            SetClassFirst(uiClass, pkNext != nullptr && ClassOfSize(pkNext->m_uiSize) == uiClass ? pkNext : nullptr);
        }
        if (m_apkClassLast[uiClass] == pkBlock) {
            Block* pkPrevious = pkBlock->m_pkPreviousInList;
            m_apkClassLast[uiClass] =
                pkPrevious != nullptr && ClassOfSize(pkPrevious->m_uiSize) == uiClass ? pkPrevious : nullptr;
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

void* BrPoolAllocator::Allocate(std::size_t uiRequest) {
    const std::uint32_t uiSize = BrRoundRequest(uiRequest, kGranule);
    if (uiSize == 0) {
        return nullptr;
    }
    Block* pkBlock = m_pkFreeHead;
    if (!m_bBinsSuspended) {
        // Every block of a higher class fits; inside the request's own class the walk finds
        // the smallest that does. Either way the result is the best fit.
        const std::uint32_t uiClass = FindClassFrom(ClassOfSize(uiSize));
        if (uiClass == kClassCount) {
            return nullptr;
        }
        pkBlock = m_apkClassFirst[uiClass];
    }
    while (pkBlock != nullptr && pkBlock->m_uiSize < uiSize) {
        pkBlock = pkBlock->m_pkNextInList;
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
    const std::uint32_t uiOldSize = pkBlock->m_uiSize;
    if (uiSize == uiOldSize) {
        return pvMemory;
    }
    Block* pkNext = pkBlock->m_pkNextInMemory;
    const bool bNextFree = pkNext != nullptr && !pkNext->m_bInUse;

    if (uiSize < uiOldSize) {
        const std::uint32_t uiShrink = uiOldSize - uiSize;
        if (bNextFree) {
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
            return pvMemory;
        }
        m_uiUsedBytes -= uiOldSize - pkBlock->m_uiSize;
        return pvMemory;
    }

    const std::uint32_t uiGrow = uiSize - uiOldSize;
    if (bNextFree && pkNext->m_uiSize >= uiGrow) {
        UnlinkFree(pkNext);
        if (pkNext->m_uiSize - uiGrow > kSplitThreshold) {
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
        return pvMemory;
    }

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

bool BrPoolAllocator::CheckConsistency() const {
    std::uint64_t uiFreeBytes = 0;
    std::uint64_t uiUsedBytes = 0;
    std::uint32_t uiFreeBlocks = 0;
    std::uint32_t uiUsedBlocks = 0;
    std::uint32_t uiBlocks = 0;
    const bool bChained = BrCheckBlockChain<Block>(m_kSpan, kHeaderSize, [&](const Block& kBlock) {
        if (kBlock.m_bInUse) {
            ++uiUsedBlocks;
            uiUsedBytes += kBlock.m_uiSize;
        } else {
            ++uiFreeBlocks;
            uiFreeBytes += kBlock.m_uiSize;
        }
        ++uiBlocks;
        return true;
    });
    if (!bChained) {
        return false;
    }
    std::uint32_t uiListed = 0;
    std::uint32_t uiLastSize = 0;
    for (const Block* pkBlock = m_pkFreeHead; pkBlock != nullptr; pkBlock = pkBlock->m_pkNextInList) {
        if (pkBlock->m_bInUse || (!m_bBinsSuspended && pkBlock->m_uiSize < uiLastSize)) {
            return false;
        }
        if (!m_bBinsSuspended) {
            const std::uint32_t uiClass = ClassOfSize(pkBlock->m_uiSize);
            const bool bFirstOfClass = pkBlock->m_pkPreviousInList == nullptr ||
                                       ClassOfSize(pkBlock->m_pkPreviousInList->m_uiSize) != uiClass;
            const bool bLastOfClass = pkBlock->m_pkNextInList == nullptr ||
                                      ClassOfSize(pkBlock->m_pkNextInList->m_uiSize) != uiClass;
            if (bFirstOfClass != (m_apkClassFirst[uiClass] == pkBlock) ||
                bLastOfClass != (m_apkClassLast[uiClass] == pkBlock)) {
                return false;
            }
        }
        uiLastSize = pkBlock->m_uiSize;
        ++uiListed;
    }
    std::uint32_t uiAllocated = 0;
    for (const Block* pkBlock = m_pkAllocatedHead; pkBlock != nullptr; pkBlock = pkBlock->m_pkNextInList) {
        ++uiAllocated;
    }
    return uiListed == uiFreeBlocks && uiAllocated == uiUsedBlocks && uiUsedBlocks == m_uiAllocationCount &&
           uiUsedBytes == m_uiUsedBytes && uiFreeBytes == GetFreeBytes() &&
           m_uiOverheadBytes == m_uiSize - uiFreeBytes - uiUsedBytes && uiBlocks == uiFreeBlocks + uiUsedBlocks;
}
