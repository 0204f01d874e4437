#pragma once
// The block chain shared by the allocators that carve a fixed region into blocks: each block
// is a header followed by its payload, and the headers are linked in memory order. The
// allocators differ in how they keep their free blocks; splitting, joining, recognising and
// checking blocks is the same for all of them.
//
// A Block type has m_pkPreviousInMemory, m_pkNextInMemory, m_uiSize (payload bytes) and
// m_bInUse.

#include "core/memory/BrMemoryPoison.h"

#include <cstddef>
#include <cstdint>

// The granule-aligned part [m_pcStart, m_pcEnd) of an allocator's region; both null when not
// even one block of a header and a granule fits in it.
struct BrBlockSpan {
    char* m_pcStart = nullptr;
    char* m_pcEnd = nullptr;

    static BrBlockSpan Of(void* pvMemoryBase, std::uint32_t uiSize, std::size_t uiHeaderSize,
                          std::uint32_t uiGranule) {
        const auto uiBase = reinterpret_cast<std::uintptr_t>(pvMemoryBase);
        const std::uintptr_t uiStart = (uiBase + uiGranule - 1) & ~std::uintptr_t(uiGranule - 1);
        const std::uintptr_t uiEnd = (uiBase + uiSize) & ~std::uintptr_t(uiGranule - 1);
        if (pvMemoryBase == nullptr || uiEnd <= uiStart || uiEnd - uiStart < uiHeaderSize + uiGranule) {
            return {};
        }
        return {reinterpret_cast<char*>(uiStart), reinterpret_cast<char*>(uiEnd)};
    }

    std::size_t GetSize() const { return static_cast<std::size_t>(m_pcEnd - m_pcStart); }

    // Leaves the whole span readable again, for a reset or for whoever owns the memory next.
    void Unpoison() const {
        if (m_pcStart != nullptr) {
            BrUnpoisonMemory(m_pcStart, GetSize());
        }
    }
};

// A request rounded up to the granule (a zero request takes one granule); 0 when the rounded
// size cannot be represented.
inline std::uint32_t BrRoundRequest(std::size_t uiSize, std::uint32_t uiGranule) {
    if (uiSize > 0xFFFFFFFFull - (uiGranule - 1)) {
        return 0;
    }
    const auto uiRounded = static_cast<std::uint32_t>((uiSize + uiGranule - 1) & ~std::size_t(uiGranule - 1));
    return uiRounded == 0 ? uiGranule : uiRounded;
}

// One free block over the whole span, or null for an empty span.
template <class Block>
Block* BrFormatSpan(const BrBlockSpan& kSpan, std::size_t uiHeaderSize) {
    if (kSpan.m_pcStart == nullptr) {
        return nullptr;
    }
    BrUnpoisonMemory(kSpan.m_pcStart, uiHeaderSize);
    auto* pkBlock = reinterpret_cast<Block*>(kSpan.m_pcStart);
    *pkBlock = Block{};
    pkBlock->m_uiSize = static_cast<std::uint32_t>(kSpan.GetSize() - uiHeaderSize);
    // Memory never handed out stays readable: poisoning a whole fresh region would cost
    // its size in shadow writes. Freed payloads are what use-after-free checks need.
    return pkBlock;
}

// Cuts pkBlock after uiKeep payload bytes; the rest becomes a new free block chained after
// it, which is returned. Entering it into a free list is the caller's part.
template <class Block>
Block* BrSplitTail(Block* pkBlock, std::uint32_t uiKeep, std::size_t uiHeaderSize) {
    auto* pkTail = reinterpret_cast<Block*>(reinterpret_cast<char*>(pkBlock) + uiHeaderSize + uiKeep);
    BrUnpoisonMemory(pkTail, uiHeaderSize);
    *pkTail = Block{};
    pkTail->m_uiSize = static_cast<std::uint32_t>(pkBlock->m_uiSize - uiKeep - uiHeaderSize);
    pkTail->m_pkPreviousInMemory = pkBlock;
    pkTail->m_pkNextInMemory = pkBlock->m_pkNextInMemory;
    if (pkTail->m_pkNextInMemory != nullptr) {
        pkTail->m_pkNextInMemory->m_pkPreviousInMemory = pkTail;
    }
    pkBlock->m_pkNextInMemory = pkTail;
    pkBlock->m_uiSize = uiKeep;
    return pkTail;
}

// Joins the block after pkBlock in memory into pkBlock: its header and payload become
// pkBlock's payload. Unlinking it from any free list is the caller's part.
template <class Block>
void BrJoinNextBlock(Block* pkBlock, std::size_t uiHeaderSize) {
    Block* pkNext = pkBlock->m_pkNextInMemory;
    pkBlock->m_uiSize += static_cast<decltype(pkBlock->m_uiSize)>(pkNext->m_uiSize + uiHeaderSize);
    pkBlock->m_pkNextInMemory = pkNext->m_pkNextInMemory;
    if (pkNext->m_pkNextInMemory != nullptr) pkNext->m_pkNextInMemory->m_pkPreviousInMemory = pkBlock;
}

// Merges a block just freed with its free neighbours in memory, taking them out of their
// free list through fnUnlinkFree, and answers the block that holds the merged space. Each
// header given up is poisoned and taken off uiOverheadBytes.
template <class Block, class UnlinkFree>
Block* BrMergeFreeNeighbours(Block* pkBlock, std::size_t uiHeaderSize, std::uint32_t& uiOverheadBytes,
                             UnlinkFree&& fnUnlinkFree) {
    Block* pkPrevious = pkBlock->m_pkPreviousInMemory;
    if (pkPrevious != nullptr && !pkPrevious->m_bInUse) {
        fnUnlinkFree(pkPrevious);
        BrJoinNextBlock(pkPrevious, uiHeaderSize);
        uiOverheadBytes -= static_cast<std::uint32_t>(uiHeaderSize);
        BrPoisonMemory(pkBlock, uiHeaderSize);
        pkBlock = pkPrevious;
    }
    Block* pkNext = pkBlock->m_pkNextInMemory;
    if (pkNext != nullptr && !pkNext->m_bInUse) {
        fnUnlinkFree(pkNext);
        BrJoinNextBlock(pkBlock, uiHeaderSize);
        uiOverheadBytes -= static_cast<std::uint32_t>(uiHeaderSize);
        BrPoisonMemory(pkNext, uiHeaderSize);
    }
    return pkBlock;
}

// Whether pkBlock, the header in front of pcPayload, really starts a block of the span. A
// pointer into the middle of a block can look like a header; the chain of neighbours in
// memory tells.
template <class Block>
bool BrIsChainedBlock(const Block* pkBlock, const char* pcPayload, const BrBlockSpan& kSpan,
                      std::size_t uiHeaderSize) {
    const char* pcAfter = pcPayload + pkBlock->m_uiSize;
    if (pkBlock->m_pkNextInMemory != nullptr ? reinterpret_cast<const char*>(pkBlock->m_pkNextInMemory) != pcAfter
                                              : pcAfter != kSpan.m_pcEnd) {
        return false;
    }
    const Block* pkPrevious = pkBlock->m_pkPreviousInMemory;
    if (pkPrevious == nullptr) return reinterpret_cast<const char*>(pkBlock) == kSpan.m_pcStart;
    return reinterpret_cast<const char*>(pkPrevious) >= kSpan.m_pcStart &&
           reinterpret_cast<const char*>(pkPrevious) < reinterpret_cast<const char*>(pkBlock) &&
           BrIsMemoryReadable(pkPrevious, uiHeaderSize) && pkPrevious->m_pkNextInMemory == pkBlock;
}

// The live block whose payload is pvMemory, or null for any pointer that is not one: outside
// the span, off the granule, freed, or pointing into the middle of a block.
template <class Block>
Block* BrFindLiveBlock(const void* pvMemory, const BrBlockSpan& kSpan, std::size_t uiHeaderSize,
                       std::uint32_t uiGranule) {
    const auto* pcPayload = static_cast<const char*>(pvMemory);
    if (kSpan.m_pcStart == nullptr || pcPayload < kSpan.m_pcStart + uiHeaderSize || pcPayload >= kSpan.m_pcEnd ||
        (reinterpret_cast<std::uintptr_t>(pcPayload) & (uiGranule - 1)) != 0) {
        return nullptr;
    }
    auto* pkBlock = reinterpret_cast<Block*>(const_cast<char*>(pcPayload) - uiHeaderSize);
    if (!BrIsMemoryReadable(pkBlock, uiHeaderSize) || !pkBlock->m_bInUse ||
        pkBlock->m_uiSize > static_cast<std::size_t>(kSpan.m_pcEnd - pcPayload)) {
        return nullptr;
    }
    return BrIsChainedBlock(pkBlock, pcPayload, kSpan, uiHeaderSize) ? pkBlock : nullptr;
}

// What a chain walk counts: the free and the allocated blocks and their payload bytes.
struct BrBlockTally {
    std::uint32_t m_uiFreeBlocks = 0;
    std::uint32_t m_uiUsedBlocks = 0;
    std::uint64_t m_uiFreeBytes = 0;
    std::uint64_t m_uiUsedBytes = 0;
};

// Walks the chain in memory order, checking that the links agree both ways, that the blocks
// tile the span exactly and that no two free blocks sit side by side (they would have been
// merged), and counts the blocks into kTally; fnVisit sees each block and may fail the walk
// by answering false.
template <class Block, class Visit>
bool BrCheckBlockChain(const BrBlockSpan& kSpan, std::size_t uiHeaderSize, BrBlockTally& kTally, Visit&& fnVisit) {
    kTally = {};
    if (kSpan.m_pcStart == nullptr) {
        return true;
    }
    const Block* pkPrevious = nullptr;
    for (auto* pkBlock = reinterpret_cast<const Block*>(kSpan.m_pcStart); pkBlock != nullptr;
         pkBlock = pkBlock->m_pkNextInMemory) {
        if (pkBlock->m_pkPreviousInMemory != pkPrevious) {
            return false;
        }
        const char* pcEndOfBlock = reinterpret_cast<const char*>(pkBlock) + uiHeaderSize + pkBlock->m_uiSize;
        if (pkBlock->m_pkNextInMemory != nullptr ? pcEndOfBlock != reinterpret_cast<const char*>(pkBlock->m_pkNextInMemory)
                                                 : pcEndOfBlock != kSpan.m_pcEnd) {
            return false;
        }
        if (!pkBlock->m_bInUse && pkPrevious != nullptr && !pkPrevious->m_bInUse) {
            return false;
        }
        if (!fnVisit(*pkBlock)) {
            return false;
        }
        if (pkBlock->m_bInUse) {
            ++kTally.m_uiUsedBlocks;
            kTally.m_uiUsedBytes += pkBlock->m_uiSize;
        } else {
            ++kTally.m_uiFreeBlocks;
            kTally.m_uiFreeBytes += pkBlock->m_uiSize;
        }
        pkPrevious = pkBlock;
    }
    return true;
}

// Walks a free list from its head, checking that every listed block is free, that the links
// agree both ways and, when bSorted, that no block is smaller than the one before it; fnVisit
// sees each block and may fail the walk. True when all holds and the list holds exactly the
// uiFreeBlocks free blocks of the chain (so a cycle or a lost block fails too).
template <class Block, class Visit>
bool BrCheckFreeList(const Block* pkHead, bool bSorted, std::uint32_t uiFreeBlocks, Visit&& fnVisit) {
    std::uint32_t uiListed = 0;
    const Block* pkPrevious = nullptr;
    for (const Block* pkBlock = pkHead; pkBlock != nullptr; pkBlock = pkBlock->m_pkNextInList) {
        if (++uiListed > uiFreeBlocks || pkBlock->m_bInUse || pkBlock->m_pkPreviousInList != pkPrevious ||
            (bSorted && pkPrevious != nullptr && pkBlock->m_uiSize < pkPrevious->m_uiSize) || !fnVisit(*pkBlock)) {
            return false;
        }
        pkPrevious = pkBlock;
    }
    return uiListed == uiFreeBlocks;
}

// The number of blocks of a list, or uiLimit + 1 when it holds more than uiLimit (a cycle).
template <class Block>
std::uint32_t BrCountListed(const Block* pkHead, std::uint32_t uiLimit) {
    std::uint32_t uiCount = 0;
    for (const Block* pkBlock = pkHead; pkBlock != nullptr && uiCount <= uiLimit; pkBlock = pkBlock->m_pkNextInList) {
        ++uiCount;
    }
    return uiCount;
}

// The free and allocated lists run through m_pkPreviousInList and m_pkNextInList, headed by
// a pointer of the allocator's.

// Links pkBlock between pkPrevious and pkNext (either may be null; a null pkPrevious makes
// it the head).
template <class Block>
void BrLinkListed(Block* pkBlock, Block* pkPrevious, Block* pkNext, Block*& pkHead) {
    pkBlock->m_pkPreviousInList = pkPrevious;
    pkBlock->m_pkNextInList = pkNext;
    if (pkPrevious != nullptr) {
        pkPrevious->m_pkNextInList = pkBlock;
    } else {
        pkHead = pkBlock;
    }
    if (pkNext != nullptr) {
        pkNext->m_pkPreviousInList = pkBlock;
    }
}

// Puts pkBlock at the head of the list.
template <class Block>
void BrPushListed(Block* pkBlock, Block*& pkHead) {
    BrLinkListed(pkBlock, static_cast<Block*>(nullptr), pkHead, pkHead);
}

template <class Block>
void BrUnlinkListed(Block* pkBlock, Block*& pkHead) {
    if (pkBlock->m_pkPreviousInList != nullptr) {
        pkBlock->m_pkPreviousInList->m_pkNextInList = pkBlock->m_pkNextInList;
    } else {
        pkHead = pkBlock->m_pkNextInList;
    }
    if (pkBlock->m_pkNextInList != nullptr) {
        pkBlock->m_pkNextInList->m_pkPreviousInList = pkBlock->m_pkPreviousInList;
    }
    pkBlock->m_pkPreviousInList = nullptr;
    pkBlock->m_pkNextInList = nullptr;
}
