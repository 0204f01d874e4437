/*
 * Recycles action records through a last-in, first-out free list, adding a block twice the size of
 * the last when it runs empty.
 */
#include "shell/input/NiActionDataPool.h"

NiActionData* NiActionDataPool::Take() {
    if (m_kFree.empty()) {
        const std::uint32_t uiSize = m_uiNextBlockSize;
        // Each block is its own allocation, so growing the list leaves records already handed out
        // where they are.
        m_kBlocks.push_back(std::make_unique<NiActionData[]>(uiSize));
        NiActionData* pkBlock = m_kBlocks.back().get();
        // Handed out from the front of the block first.
        for (std::uint32_t i = uiSize; i > 0; --i) m_kFree.push_back(&pkBlock[i - 1]);
        m_uiCapacity += uiSize;
        m_uiNextBlockSize = uiSize * 2;
    }
    NiActionData* pkData = m_kFree.back();
    m_kFree.pop_back();
    *pkData = NiActionData();
    return pkData;
}

// A record must come back only once, or two later takes would share it.
void NiActionDataPool::Return(NiActionData* pkData) {
    if (pkData != nullptr) m_kFree.push_back(pkData);
}
