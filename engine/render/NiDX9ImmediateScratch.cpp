/*
 * Keeps reusable processor-side arrays and hands out raw pointers into them. The vertex arrays
 * grow together, and the index list is filled as it grows. Growth can move the storage, so callers
 * fetch their pointers after growing, not before.
 */
#include "engine/render/NiDX9ImmediateScratch.h"

#include <array>

namespace {

constexpr std::uint32_t kCornersPerRectangle = 4;
// Two triangles over a rectangle's four corners.
constexpr std::array<std::uint16_t, 6> kRectangleCorners = {0, 1, 2, 2, 1, 3};

}  // namespace

void NiDX9ImmediateScratch::GrowScreenVertices(std::uint32_t uiVertices) {
    // The size of the position array stands for all three, which are resized nowhere else.
    if (m_kScreenPositions.size() >= uiVertices) return;
    m_kScreenPositions.resize(uiVertices);
    m_kScreenColors.resize(uiVertices);
    m_kScreenTextures.resize(uiVertices);
}

bool NiDX9ImmediateScratch::GrowScreenIndices(std::uint32_t uiRectangles) {
    const std::size_t uiIndices = static_cast<std::size_t>(uiRectangles) * kRectangleCorners.size();
    if (m_kScreenIndices.size() >= uiIndices) return false;
    m_kScreenIndices.resize(uiIndices);
    for (std::uint32_t uiRect = 0; uiRect < uiRectangles; ++uiRect) {
        const auto usFirst = static_cast<std::uint16_t>(uiRect * kCornersPerRectangle);
        std::uint16_t* pusOut = &m_kScreenIndices[static_cast<std::size_t>(uiRect) * kRectangleCorners.size()];
        for (const std::uint16_t usCorner : kRectangleCorners) {
            *pusOut++ = static_cast<std::uint16_t>(usFirst + usCorner);
        }
    }
    return true;
}

bool* NiDX9ImmediateScratch::LineFlags(std::uint32_t uiVertices) {
    if (m_uiLineFlagCapacity < uiVertices) {
        // The new block starts all false and replaces the old one, so earlier flags and pointers
        // are gone. A request that fits gets the old block with its old flags.
        m_pbLineFlags = std::make_unique<bool[]>(uiVertices);
        m_uiLineFlagCapacity = uiVertices;
    }
    return m_pbLineFlags.get();
}
