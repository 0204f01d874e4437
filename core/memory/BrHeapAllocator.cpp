#include "core/memory/BrHeapAllocator.h"

#include "core/containers/BrStringMap.h"
#include "core/memory/BrBlockChain.h"
#include "core/memory/BrMemoryPoison.h"
#include "platform/PlatformMessage.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kSplitThreshold = BrHeapAllocator::kHeaderSize + 4;

std::uint32_t RoundRequest(std::size_t uiSize) {
    if (uiSize > 0xFFFFFFFFull - (BrHeapAllocator::kGranule - 1)) {
        return 0;
    }
    const auto uiRounded = static_cast<std::uint32_t>((uiSize + BrHeapAllocator::kGranule - 1) &
                                                      ~std::size_t(BrHeapAllocator::kGranule - 1));
    return uiRounded == 0 ? BrHeapAllocator::kGranule : uiRounded;
}

void ReportRefusedPointer(const char* pcName, const char* pcOperation, const void* pvMemory, const char* pcWhy) {
    char acMessage[192];
    std::snprintf(acMessage, sizeof(acMessage), "%s: %s of %p refused, %s\n", pcName, pcOperation, pvMemory, pcWhy);
    platform::DebugOutput(acMessage);
}

}  // namespace

BrHeapAllocator::BrHeapAllocator(void* pvMemoryBase, std::uint32_t uiSize, const char* pcName)
    : BrAllocator(pvMemoryBase, uiSize, pcName) {
    const auto uiBase = reinterpret_cast<std::uintptr_t>(pvMemoryBase);
    const std::uintptr_t uiStart = (uiBase + kGranule - 1) & ~std::uintptr_t(kGranule - 1);
    const std::uintptr_t uiEnd = (uiBase + uiSize) & ~std::uintptr_t(kGranule - 1);
    if (pvMemoryBase != nullptr && uiEnd > uiStart) {
        m_pcStart = reinterpret_cast<char*>(uiStart);
        m_pcEnd = reinterpret_cast<char*>(uiEnd);
    }
    Format();
    CreateShareMap();
}

BrHeapAllocator::~BrHeapAllocator() {
    if (m_pkShareMap != nullptr) {
        m_pkShareMap->~ShareMap();
        ReleaseBlock(BlockOf(m_pkShareMap));
    }
    if (m_pcStart != nullptr) {
        BrUnpoisonMemory(m_pcStart, static_cast<std::size_t>(m_pcEnd - m_pcStart));
    }
}

void BrHeapAllocator::Format() {
    m_pkFreeHead = nullptr;
    m_pkAllocatedHead = nullptr;
    m_pkShareMap = nullptr;
    m_uiAllocationCount = 0;
    m_uiUsedBytes = 0;
    m_uiOverheadBytes = m_uiSize;
    if (m_pcStart == nullptr || static_cast<std::size_t>(m_pcEnd - m_pcStart) < kHeaderSize + kGranule) {
        return;
    }
    BrUnpoisonMemory(m_pcStart, kHeaderSize);
    auto* pkBlock = reinterpret_cast<Block*>(m_pcStart);
    *pkBlock = Block{};
    pkBlock->m_uiSize = static_cast<std::uint32_t>(m_pcEnd - m_pcStart) - kHeaderSize;
    m_uiOverheadBytes = m_uiSize - pkBlock->m_uiSize;
    // Memory never handed out stays readable: poisoning a whole fresh region would cost
    // its size in shadow writes. Freed payloads are what use-after-free checks need.
    InsertFree(pkBlock);
}

// The share map and its buckets live in the heap itself; they count as overhead, not as
// allocations of the heap's users.
void BrHeapAllocator::CreateShareMap() {
    void* pvMap = Allocate(sizeof(ShareMap));
    if (pvMap == nullptr) {
        return;
    }
    m_pkShareMap = ::new (pvMap) ShareMap(this, this, kShareMapBuckets, -1);
    const std::uint32_t uiMapBytes = GetBlock(pvMap)->m_uiSize + kHeaderSize;
    std::uint32_t uiBucketBytes = 0;
    std::uint32_t uiBlocks = 1;
    if (m_pkAllocatedHead != nullptr && m_pkAllocatedHead != BlockOf(pvMap)) {
        uiBucketBytes = m_pkAllocatedHead->m_uiSize + kHeaderSize;
        ++uiBlocks;
    }
    m_uiAllocationCount -= uiBlocks;
    m_uiUsedBytes -= uiMapBytes + uiBucketBytes - uiBlocks * kHeaderSize;
    m_uiOverheadBytes += uiMapBytes + uiBucketBytes - uiBlocks * kHeaderSize;
}

void BrHeapAllocator::InsertFree(Block* pkBlock) {
    pkBlock->m_uiTag = 0;
    pkBlock->m_bInUse = false;
    // Equal sizes stay in the order they were freed: the earliest freed is taken first.
    Block* pkPrevious = nullptr;
    Block* pkWalk = m_pkFreeHead;
    while (pkWalk != nullptr && pkWalk->m_uiSize <= pkBlock->m_uiSize) {
        pkPrevious = pkWalk;
        pkWalk = pkWalk->m_pkNextInList;
    }
    pkBlock->m_pkPreviousInList = pkPrevious;
    pkBlock->m_pkNextInList = pkWalk;
    if (pkPrevious != nullptr) {
        pkPrevious->m_pkNextInList = pkBlock;
    } else {
        m_pkFreeHead = pkBlock;
    }
    if (pkWalk != nullptr) {
        pkWalk->m_pkPreviousInList = pkBlock;
    }
}

void BrHeapAllocator::UnlinkFree(Block* pkBlock) {
    if (pkBlock->m_pkPreviousInList != nullptr) {
        pkBlock->m_pkPreviousInList->m_pkNextInList = pkBlock->m_pkNextInList;
    } else {
        m_pkFreeHead = pkBlock->m_pkNextInList;
    }
    if (pkBlock->m_pkNextInList != nullptr) {
        pkBlock->m_pkNextInList->m_pkPreviousInList = pkBlock->m_pkPreviousInList;
    }
    pkBlock->m_pkPreviousInList = nullptr;
    pkBlock->m_pkNextInList = nullptr;
}

void* BrHeapAllocator::Allocate(std::size_t uiRequest) {
    const std::uint32_t uiSize = RoundRequest(uiRequest);
    if (uiSize == 0) {
        return nullptr;
    }
    Block* pkBlock = m_pkFreeHead;
    while (pkBlock != nullptr && pkBlock->m_uiSize < uiSize) {
        pkBlock = pkBlock->m_pkNextInList;
    }
    if (pkBlock == nullptr) {
        return nullptr;
    }
    UnlinkFree(pkBlock);
    pkBlock->m_bInUse = true;
    pkBlock->m_iShareCount = -1;
    pkBlock->m_uiRequestedSize = static_cast<std::uint32_t>(uiRequest);
    if (pkBlock->m_uiSize - uiSize > kSplitThreshold) {
        auto* pkTail = reinterpret_cast<Block*>(PayloadOf(pkBlock) + uiSize);
        BrUnpoisonMemory(pkTail, kHeaderSize);
        *pkTail = Block{};
        pkTail->m_uiSize = pkBlock->m_uiSize - uiSize - kHeaderSize;
        pkTail->m_pkPreviousInMemory = pkBlock;
        pkTail->m_pkNextInMemory = pkBlock->m_pkNextInMemory;
        if (pkTail->m_pkNextInMemory != nullptr) {
            pkTail->m_pkNextInMemory->m_pkPreviousInMemory = pkTail;
        }
        pkBlock->m_pkNextInMemory = pkTail;
        pkBlock->m_uiSize = uiSize;
        m_uiOverheadBytes += kHeaderSize;
        InsertFree(pkTail);
    }
    pkBlock->m_pkPreviousInList = nullptr;
    pkBlock->m_pkNextInList = m_pkAllocatedHead;
    if (m_pkAllocatedHead != nullptr) {
        m_pkAllocatedHead->m_pkPreviousInList = pkBlock;
    }
    m_pkAllocatedHead = pkBlock;
    pkBlock->m_uiTag = kAllocatedTag;
    ++m_uiAllocationCount;
    m_uiUsedBytes += pkBlock->m_uiSize;
    char* pcPayload = PayloadOf(pkBlock);
    BrUnpoisonMemory(pcPayload, pkBlock->m_uiSize);
    std::memset(pcPayload, 0xCD, pkBlock->m_uiSize);
    return pcPayload;
}

BrHeapAllocator::Block* BrHeapAllocator::LiveBlockOf(const void* pvMemory) const {
    const auto* pcPayload = static_cast<const char*>(pvMemory);
    if (m_pcStart == nullptr || pcPayload < m_pcStart + kHeaderSize || pcPayload >= m_pcEnd ||
        (reinterpret_cast<std::uintptr_t>(pcPayload) & (kGranule - 1)) != 0) {
        return nullptr;
    }
    Block* pkBlock = BlockOf(pvMemory);
    if (!BrIsMemoryReadable(pkBlock, kHeaderSize) || pkBlock->m_uiTag != kAllocatedTag || !pkBlock->m_bInUse ||
        pkBlock->m_uiSize > static_cast<std::size_t>(m_pcEnd - pcPayload)) {
        return nullptr;
    }
    return BrIsChainedBlock(pkBlock, pcPayload, m_pcStart, m_pcEnd, kHeaderSize) ? pkBlock : nullptr;
}

void BrHeapAllocator::Free(void* pvMemory) {
    if (pvMemory == nullptr) {
        return;
    }
    Block* pkBlock = LiveBlockOf(pvMemory);
    if (pkBlock == nullptr) {
        ReportRefusedPointer(m_acName, "Free", pvMemory, "not a live block of this heap");
        return;
    }
    if (pkBlock->m_iShareCount > 0) {
        ReportRefusedPointer(m_acName, "Free", pvMemory, "a shared copy goes back through FreeCopy");
        return;
    }
    ReleaseBlock(pkBlock);
}

void BrHeapAllocator::ReleaseBlock(Block* pkBlock) {
    --m_uiAllocationCount;
    m_uiUsedBytes -= pkBlock->m_uiSize;
    char* pcPayload = PayloadOf(pkBlock);
    std::memset(pcPayload, 0xFD, pkBlock->m_uiSize);
    BrPoisonMemory(pcPayload, pkBlock->m_uiSize);
    if (pkBlock->m_pkPreviousInList != nullptr) {
        pkBlock->m_pkPreviousInList->m_pkNextInList = pkBlock->m_pkNextInList;
    } else {
        m_pkAllocatedHead = pkBlock->m_pkNextInList;
    }
    if (pkBlock->m_pkNextInList != nullptr) {
        pkBlock->m_pkNextInList->m_pkPreviousInList = pkBlock->m_pkPreviousInList;
    }
    pkBlock->m_pkPreviousInList = nullptr;
    pkBlock->m_pkNextInList = nullptr;
    pkBlock->m_bInUse = false;
    pkBlock->m_uiTag = 0;

    Block* pkPrevious = pkBlock->m_pkPreviousInMemory;
    if (pkPrevious != nullptr && !pkPrevious->m_bInUse) {
        UnlinkFree(pkPrevious);
        BrJoinNextBlock(pkPrevious, kHeaderSize);
        m_uiOverheadBytes -= kHeaderSize;
        BrPoisonMemory(pkBlock, kHeaderSize);
        pkBlock = pkPrevious;
    }
    Block* pkNext = pkBlock->m_pkNextInMemory;
    if (pkNext != nullptr && !pkNext->m_bInUse) {
        UnlinkFree(pkNext);
        BrJoinNextBlock(pkBlock, kHeaderSize);
        m_uiOverheadBytes -= kHeaderSize;
        BrPoisonMemory(pkNext, kHeaderSize);
    }
    InsertFree(pkBlock);
}

void* BrHeapAllocator::AllocateCopy(std::size_t uiSize, const void* pvSource) {
    // Copying a shared copy of this heap is one more reference to it.
    if (Block* pkSource = LiveBlockOf(pvSource); pkSource != nullptr && pkSource->m_iShareCount > 0) {
        ++pkSource->m_iShareCount;
        return const_cast<void*>(pvSource);
    }
    if (uiSize > 0xFFFFFFFFull) {
        return nullptr;
    }
    const auto uiLength = static_cast<std::uint32_t>(uiSize);
    if (m_pkShareMap != nullptr) {
        if (Block** ppkFound = m_pkShareMap->Find(BrStringKey::Borrowed(pvSource, uiLength))) {
            ++(*ppkFound)->m_iShareCount;
            return PayloadOf(*ppkFound);
        }
    }
    void* pvCopy = Allocate(uiSize);
    if (pvCopy == nullptr) {
        return nullptr;
    }
    Block* pkBlock = BlockOf(pvCopy);
    pkBlock->m_iShareCount = 1;
    if (uiSize != 0) {
        std::memcpy(pvCopy, pvSource, uiSize);
    }
    if (m_pkShareMap != nullptr) {
        m_pkShareMap->Insert(BrStringKey::Borrowed(pvCopy, uiLength), pkBlock);
    }
    return pvCopy;
}

void BrHeapAllocator::FreeCopy(void* pvMemory) {
    if (pvMemory == nullptr) {
        return;
    }
    Block* pkBlock = LiveBlockOf(pvMemory);
    if (pkBlock == nullptr || pkBlock->m_iShareCount < 1) {
        ReportRefusedPointer(m_acName, "FreeCopy", pvMemory, "not a shared copy of this heap");
        return;
    }
    if (pkBlock->m_iShareCount > 1) {
        --pkBlock->m_iShareCount;
        return;
    }
    if (m_pkShareMap != nullptr) {
        m_pkShareMap->Remove(BrStringKey::Borrowed(pvMemory, pkBlock->m_uiRequestedSize));
    }
    pkBlock->m_iShareCount = -1;
    ReleaseBlock(pkBlock);
}

// The share map lived inside the region, so it is made anew rather than destroyed.
std::uint32_t BrHeapAllocator::Reset() {
    if (m_pcStart != nullptr) {
        BrUnpoisonMemory(m_pcStart, static_cast<std::size_t>(m_pcEnd - m_pcStart));
    }
    Format();
    CreateShareMap();
    return 0;
}

std::uint32_t BrHeapAllocator::GetSharedCopyCount() const {
    return m_pkShareMap != nullptr ? m_pkShareMap->GetCount() : 0;
}

bool BrHeapAllocator::CheckConsistency() const {
    std::uint32_t uiFreeBlocks = 0;
    const Block* pkPrevious = nullptr;
    std::uint64_t uiFreeBytes = 0;
    for (auto* pkBlock = reinterpret_cast<const Block*>(m_pcStart); pkBlock != nullptr && m_pcStart != nullptr;
         pkBlock = pkBlock->m_pkNextInMemory) {
        if (pkBlock->m_pkPreviousInMemory != pkPrevious) {
            return false;
        }
        const char* pcEndOfBlock = reinterpret_cast<const char*>(pkBlock) + kHeaderSize + pkBlock->m_uiSize;
        if (pkBlock->m_pkNextInMemory != nullptr ? pcEndOfBlock != reinterpret_cast<const char*>(pkBlock->m_pkNextInMemory)
                                                 : pcEndOfBlock != m_pcEnd) {
            return false;
        }
        if (!pkBlock->m_bInUse) {
            if (pkPrevious != nullptr && !pkPrevious->m_bInUse) {
                return false;
            }
            ++uiFreeBlocks;
            uiFreeBytes += pkBlock->m_uiSize;
        } else if (pkBlock->m_uiTag != kAllocatedTag) {
            return false;
        }
        pkPrevious = pkBlock;
    }
    std::uint32_t uiListed = 0;
    std::uint32_t uiLastSize = 0;
    for (const Block* pkBlock = m_pkFreeHead; pkBlock != nullptr; pkBlock = pkBlock->m_pkNextInList) {
        if (pkBlock->m_bInUse || pkBlock->m_uiSize < uiLastSize) {
            return false;
        }
        uiLastSize = pkBlock->m_uiSize;
        ++uiListed;
    }
    return uiListed == uiFreeBlocks && uiFreeBytes == GetFreeBytes();
}
