/*
 * Holds the queue's less frequent steps: adding a block, opening the next run to take, and
 * emptying everything.
 */
#include "engine/core/stream/NiStreamLinkQueue.h"

#include <algorithm>

void NiStreamLinkQueue::Clear() {
    m_kBlocks.clear();
    m_kBlocks.shrink_to_fit();
    m_uiSize = 0;
    m_puiTake = nullptr;
    m_puiTakeEnd = nullptr;
    m_uiTakeEnd = 0;
}

void NiStreamLinkQueue::OpenTakeRun() {
    const std::size_t uiOffset = m_uiTakeEnd & kBlockMask;
    // With 20000 values queued, the first run covers 16384 and the second the remaining 3616.
    const std::size_t uiCount = std::min(kBlockSize - uiOffset, m_uiSize - m_uiTakeEnd);
    m_puiTake = m_kBlocks[m_uiTakeEnd >> kBlockShift].get() + uiOffset;
    m_puiTakeEnd = m_puiTake + uiCount;
    m_uiTakeEnd += uiCount;
}

void NiStreamLinkQueue::AddBlock() {
    // Left unset: every value is written before it can be taken.
    m_kBlocks.emplace_back(new std::uint32_t[kBlockSize]);
}
