#pragma once
// A check shared by the allocators that chain their blocks in memory order.

#include "core/memory/BrMemoryPoison.h"

#include <cstddef>

// Whether pkBlock, the header in front of pcPayload, really starts a block of the region
// [pcStart, pcEnd). A pointer into the middle of a block can look like a header; the chain
// of neighbours in memory tells.
template <class Block>
bool BrIsChainedBlock(const Block* pkBlock, const char* pcPayload, const char* pcStart, const char* pcEnd,
                      std::size_t uiHeaderSize) {
    const char* pcAfter = pcPayload + pkBlock->m_uiSize;
    if (pkBlock->m_pkNextInMemory != nullptr ? reinterpret_cast<const char*>(pkBlock->m_pkNextInMemory) != pcAfter
                                              : pcAfter != pcEnd) {
        return false;
    }
    const Block* pkPrevious = pkBlock->m_pkPreviousInMemory;
    if (pkPrevious == nullptr) return reinterpret_cast<const char*>(pkBlock) == pcStart;
    return reinterpret_cast<const char*>(pkPrevious) >= pcStart &&
           reinterpret_cast<const char*>(pkPrevious) < reinterpret_cast<const char*>(pkBlock) &&
           BrIsMemoryReadable(pkPrevious, uiHeaderSize) && pkPrevious->m_pkNextInMemory == pkBlock;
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
