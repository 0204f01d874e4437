#include "engine/core/stream/NiStreamLinkQueue.h"

#include <algorithm>

std::uint32_t NiStreamLinkQueue::Extend(std::uint32_t uiCount, std::uint32_t*& rpuiValues) {
    rpuiValues = nullptr;
    if (uiCount == 0) return 0;
    if ((m_uiSize & kBlockMask) == 0) AddBlock();
    const std::size_t uiOffset = m_uiSize & kBlockMask;
    const auto uiAdded = static_cast<std::uint32_t>(std::min<std::size_t>(uiCount, kBlockSize - uiOffset));
    rpuiValues = m_kBlocks.back().get() + uiOffset;
    m_uiSize += uiAdded;
    return uiAdded;
}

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
    const std::size_t uiCount = std::min(kBlockSize - uiOffset, m_uiSize - m_uiTakeEnd);
    m_puiTake = m_kBlocks[m_uiTakeEnd >> kBlockShift].get() + uiOffset;
    m_puiTakeEnd = m_puiTake + uiCount;
    m_uiTakeEnd += uiCount;
}

void NiStreamLinkQueue::AddBlock() {
    // Left unset: every value is written before it can be taken.
    m_kBlocks.emplace_back(new std::uint32_t[kBlockSize]);
}
