#include "core/memory/BrHeapAllocator.h"

#include "core/containers/BrStringMap.h"
#include "core/memory/BrBlockChain.h"
#include "core/memory/BrMemoryPoison.h"
#include "platform/PlatformMessage.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// A block is split only when the rest holds a header and more than a few bytes.
constexpr std::uint32_t kSplitThreshold = BrHeapAllocator::kHeaderSize + 4;
// Fresh payloads and freed payloads carry these bytes, so stale reads stand out.
constexpr int kAllocatedFill = 0xCD;
constexpr int kFreedFill = 0xFD;
// The share map never grows its bucket table.
constexpr std::int32_t kShareMapNeverGrows = -1;

void ReportRefusedPointer(const char* pcName, const char* pcOperation, const void* pvMemory, const char* pcWhy) {
    char acMessage[192];
    std::snprintf(acMessage, sizeof(acMessage), "%s: %s of %p refused, %s\n", pcName, pcOperation, pvMemory, pcWhy);
    platform::DebugOutput(acMessage);
}

// Whether a listed copy that the share map matched with the uiSize bytes at pvSource (the same
// bytes but for the case of A-Z) holds the same text. A narrow text's only zero is its
// terminator, so it folds byte for byte. A block ending in a zero unit is UTF-16 text, where a
// byte of another case is the same letter only as the low byte of a unit whose high byte is
// zero: U+0141 and U+0161, or U+4100 and U+6100, differ as A and a do but are other letters.
bool SameText(const void* pvListed, const void* pvSource, std::size_t uiSize) {
    const auto* pucSource = static_cast<const unsigned char*>(pvSource);
    if (uiSize < 2 || uiSize % 2 != 0 || pucSource[uiSize - 2] != 0) {
        return true;
    }
    constexpr std::size_t uiLowByte = std::endian::native == std::endian::little ? 0 : 1;
    const auto* pucListed = static_cast<const unsigned char*>(pvListed);
    for (std::size_t i = 0; i < uiSize; ++i) {
        if (pucListed[i] != pucSource[i] && (i % 2 != uiLowByte || pucSource[i ^ 1] != 0)) {
            return false;
        }
    }
    return true;
}

}  // namespace

BrHeapAllocator::BrHeapAllocator(void* pvMemoryBase, std::uint32_t uiSize, const char* pcName)
    : BrAllocator(pvMemoryBase, uiSize, pcName), m_kSpan(BrBlockSpan::Of(pvMemoryBase, uiSize, kHeaderSize, kGranule)) {
    Format();
    CreateShareMap();
}

BrHeapAllocator::~BrHeapAllocator() {
    if (m_pkShareMap != nullptr) {
        m_pkShareMap->~ShareMap();
        ReleaseBlock(BlockOf(m_pkShareMap));
    }
    m_kSpan.Unpoison();
}

void BrHeapAllocator::Format() {
    m_pkFreeHead = nullptr;
    m_pkAllocatedHead = nullptr;
    m_pkShareMap = nullptr;
    m_uiAllocationCount = 0;
    m_uiUsedBytes = 0;
    m_uiOverheadBytes = m_uiSize;
    if (Block* pkBlock = BrFormatSpan<Block>(m_kSpan, kHeaderSize); pkBlock != nullptr) {
        m_uiOverheadBytes = m_uiSize - pkBlock->m_uiSize;
        InsertFree(pkBlock);
    }
}

// The share map and its buckets live in the heap itself; they count as overhead, not as
// allocations of the heap's users.
void BrHeapAllocator::CreateShareMap() {
    void* pvMap = Allocate(sizeof(ShareMap));
    if (pvMap == nullptr) {
        return;
    }
    m_pkShareMap = ::new (pvMap) ShareMap(this, this, kShareMapBuckets, kShareMapNeverGrows);
    // The map's own block, and the bucket block its constructor took when it got one.
    const Block* pkMapBlock = BlockOf(pvMap);
    std::uint32_t uiBlocks = 1;
    std::uint32_t uiPayloadBytes = pkMapBlock->m_uiSize;
    if (m_pkAllocatedHead != nullptr && m_pkAllocatedHead != pkMapBlock) {
        uiPayloadBytes += m_pkAllocatedHead->m_uiSize;
        ++uiBlocks;
    }
    m_uiAllocationCount -= uiBlocks;
    m_uiUsedBytes -= uiPayloadBytes;
    m_uiOverheadBytes += uiPayloadBytes;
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
    BrLinkListed(pkBlock, pkPrevious, pkWalk, m_pkFreeHead);
}

void BrHeapAllocator::UnlinkFree(Block* pkBlock) {
    BrUnlinkListed(pkBlock, m_pkFreeHead);
}

void* BrHeapAllocator::Allocate(std::size_t uiRequest) {
    const std::uint32_t uiSize = BrRoundRequest(uiRequest, kGranule);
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
        m_uiOverheadBytes += kHeaderSize;
        InsertFree(BrSplitTail(pkBlock, uiSize, kHeaderSize));
    }
    BrPushListed(pkBlock, m_pkAllocatedHead);
    pkBlock->m_uiTag = kAllocatedTag;
    ++m_uiAllocationCount;
    m_uiUsedBytes += pkBlock->m_uiSize;
    char* pcPayload = PayloadOf(pkBlock);
    BrUnpoisonMemory(pcPayload, pkBlock->m_uiSize);
    std::memset(pcPayload, kAllocatedFill, pkBlock->m_uiSize);
    return pcPayload;
}

BrHeapAllocator::Block* BrHeapAllocator::LiveBlockOf(const void* pvMemory) const {
    Block* pkBlock = BrFindLiveBlock<Block>(pvMemory, m_kSpan, kHeaderSize, kGranule);
    return pkBlock != nullptr && pkBlock->m_uiTag == kAllocatedTag ? pkBlock : nullptr;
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

BrHeapAllocator::Block* BrHeapAllocator::ReleaseBlock(Block* pkBlock) {
    --m_uiAllocationCount;
    m_uiUsedBytes -= pkBlock->m_uiSize;
    char* pcPayload = PayloadOf(pkBlock);
    std::memset(pcPayload, kFreedFill, pkBlock->m_uiSize);
    BrPoisonMemory(pcPayload, pkBlock->m_uiSize);
    BrUnlinkListed(pkBlock, m_pkAllocatedHead);
    pkBlock->m_bInUse = false;
    pkBlock->m_uiTag = 0;
    Block* pkFree = BrMergeFreeNeighbours(pkBlock, kHeaderSize, m_uiOverheadBytes,
                                          [this](Block* pkNeighbour) { UnlinkFree(pkNeighbour); });
    InsertFree(pkFree);
    return pkFree;
}

// Allocate took the first free block of its size; the block, joined again with any tail cut
// off it, goes back to that place rather than behind its equals as a freed block would.
void BrHeapAllocator::UndoAllocate(Block* pkBlock) {
    Block* pkFree = ReleaseBlock(pkBlock);
    UnlinkFree(pkFree);
    Block* pkPrevious = nullptr;
    Block* pkWalk = m_pkFreeHead;
    while (pkWalk != nullptr && pkWalk->m_uiSize < pkFree->m_uiSize) {
        pkPrevious = pkWalk;
        pkWalk = pkWalk->m_pkNextInList;
    }
    BrLinkListed(pkFree, pkPrevious, pkWalk, m_pkFreeHead);
}

void* BrHeapAllocator::AllocateCopy(std::size_t uiSize, const void* pvSource) {
    // Copying a shared copy of this heap is one more reference to it.
    if (Block* pkSource = LiveBlockOf(pvSource); pkSource != nullptr && pkSource->m_iShareCount > 0) {
        ++pkSource->m_iShareCount;
        return const_cast<void*>(pvSource);
    }
    // The share map's keys carry 32-bit lengths.
    if (uiSize > std::numeric_limits<std::uint32_t>::max()) {
        return nullptr;
    }
    const auto uiLength = static_cast<std::uint32_t>(uiSize);
    bool bListed = true;
    if (m_pkShareMap != nullptr) {
        if (Block** ppkFound = m_pkShareMap->Find(BrStringKey::Borrowed(pvSource, uiLength))) {
            if (SameText(PayloadOf(*ppkFound), pvSource, uiSize)) {
                ++(*ppkFound)->m_iShareCount;
                return PayloadOf(*ppkFound);
            }
            // The map keeps the listed copy; this one stays out of it.
            bListed = false;
        }
    }
    void* pvCopy = Allocate(uiSize);
    if (pvCopy == nullptr) {
        return nullptr;
    }
    Block* pkBlock = BlockOf(pvCopy);
    pkBlock->m_iShareCount = 1;
    pkBlock->m_bUnlisted = !bListed;
    if (uiSize != 0) {
        std::memcpy(pvCopy, pvSource, uiSize);
    }
    // Copies of this heap are compared by address, so a copy the map should list but cannot
    // (no room for its entry) is not made: a later equal copy would not find it.
    if (m_pkShareMap != nullptr && bListed &&
        !m_pkShareMap->Insert(BrStringKey::Borrowed(pvCopy, uiLength), pkBlock)) {
        pkBlock->m_iShareCount = -1;
        UndoAllocate(pkBlock);
        return nullptr;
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
    if (m_pkShareMap != nullptr && !pkBlock->m_bUnlisted) {
        m_pkShareMap->Remove(BrStringKey::Borrowed(pvMemory, pkBlock->m_uiRequestedSize));
    }
    pkBlock->m_iShareCount = -1;
    ReleaseBlock(pkBlock);
}

// The share map lived inside the region, so it is made anew rather than destroyed.
std::uint32_t BrHeapAllocator::Reset() {
    m_kSpan.Unpoison();
    Format();
    CreateShareMap();
    return 0;
}

std::uint32_t BrHeapAllocator::GetSharedCopyCount() const {
    return m_pkShareMap != nullptr ? m_pkShareMap->GetCount() : 0;
}

bool BrHeapAllocator::CheckConsistency() const {
    BrBlockTally kTally;
    const bool bChained = BrCheckBlockChain<Block>(m_kSpan, kHeaderSize, kTally, [](const Block& kBlock) {
        return !kBlock.m_bInUse || kBlock.m_uiTag == kAllocatedTag;
    });
    return bChained && BrCheckFreeList(m_pkFreeHead, true, kTally.m_uiFreeBlocks, [](const Block&) { return true; }) &&
           kTally.m_uiFreeBytes == GetFreeBytes();
}
