#include "engine/render/NiDX9ImmediateScratch.h"

void NiDX9ImmediateScratch::GrowScreenVertices(std::uint32_t uiVertices) {
    if (m_kScreenPositions.size() >= uiVertices) return;
    m_kScreenPositions.resize(uiVertices);
    m_kScreenColors.resize(uiVertices);
    m_kScreenTextures.resize(uiVertices);
}

bool NiDX9ImmediateScratch::GrowScreenIndices(std::uint32_t uiRectangles) {
    const std::size_t uiIndices = static_cast<std::size_t>(uiRectangles) * 6;
    if (m_kScreenIndices.size() >= uiIndices) return false;
    m_kScreenIndices.resize(uiIndices);
    for (std::uint32_t uiRect = 0; uiRect < uiRectangles; ++uiRect) {
        const auto usFirst = static_cast<std::uint16_t>(uiRect * 4);
        std::uint16_t* pusOut = &m_kScreenIndices[static_cast<std::size_t>(uiRect) * 6];
        pusOut[0] = usFirst;
        pusOut[1] = static_cast<std::uint16_t>(usFirst + 1);
        pusOut[2] = static_cast<std::uint16_t>(usFirst + 2);
        pusOut[3] = static_cast<std::uint16_t>(usFirst + 2);
        pusOut[4] = static_cast<std::uint16_t>(usFirst + 1);
        pusOut[5] = static_cast<std::uint16_t>(usFirst + 3);
    }
    return true;
}

bool* NiDX9ImmediateScratch::LineFlags(std::uint32_t uiVertices) {
    if (m_uiLineFlagCapacity < uiVertices) {
        m_pbLineFlags = std::make_unique<bool[]>(uiVertices);
        m_uiLineFlagCapacity = uiVertices;
    }
    return m_pbLineFlags.get();
}
