#include "engine/render/NiDX9VertexBufferBlock.h"

#include "engine/render/NiDX9VertexBufferPool.h"

#include <algorithm>

NiDX9VertexStream* NiDX9VertexBufferBlock::Allocate(std::uint32_t uiSize) {
    if (m_uiEndSpace < uiSize) return nullptr;
    NiDX9VertexStream* pkRegion = NiDX9VertexBufferPool::RegionRecords().Take();
    pkRegion->m_pkBlock = this;
    pkRegion->m_spVB = m_spVB;
    pkRegion->m_uiOffset = m_uiEndMark;
    pkRegion->m_uiSize = uiSize;
    m_uiEndMark += uiSize;
    m_uiEndSpace -= uiSize;
    m_uiTotalFree -= uiSize;

    // The first empty slot, else a new one at the end.
    auto itSlot = std::find(m_kRegions.begin(), m_kRegions.end(), nullptr);
    if (itSlot == m_kRegions.end()) itSlot = m_kRegions.insert(m_kRegions.end(), nullptr);
    *itSlot = pkRegion;
    pkRegion->m_uiRegionIndex = static_cast<std::uint32_t>(itSlot - m_kRegions.begin());
    return pkRegion;
}

void NiDX9VertexBufferBlock::Free(std::uint32_t uiRegionIndex) {
    if (uiRegionIndex >= m_kRegions.size() || !m_kRegions[uiRegionIndex]) return;
    NiDX9VertexStream* pkRegion = m_kRegions[uiRegionIndex];
    m_kRegions[uiRegionIndex] = nullptr;
    if (uiRegionIndex + 1 == m_kRegions.size()) m_kRegions.pop_back();

    if (pkRegion->m_uiOffset + pkRegion->m_uiSize == m_uiEndMark) {
        // Every live region counts, not only those in lower slots: slots are reused, so a
        // region in a lower slot can lie above the freed one.
        std::uint32_t uiEnd = 0;
        for (const NiDX9VertexStream* pkLive : m_kRegions) {
            if (pkLive) uiEnd = std::max(uiEnd, pkLive->m_uiOffset + pkLive->m_uiSize);
        }
        m_uiEndMark = uiEnd;
        m_uiEndSpace = m_uiCapacity - m_uiEndMark;
    }
    m_uiTotalFree += pkRegion->m_uiSize;
    NiDX9VertexBufferPool::RegionRecords().Give(pkRegion);
}
