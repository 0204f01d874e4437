#pragma once
// Arrays the renderer builds particles, lines and screen textures from on the processor.
// They only grow, so drawing does not allocate once they have reached their size; the
// screen-texture index list is rewritten only when it grows, since its contents depend on
// nothing but its length.

#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiDX9ImmediateScratch {
public:
    // Room for uiVertices screen vertices in each of the three arrays.
    void GrowScreenVertices(std::uint32_t uiVertices);
    NiVec2* GetScreenPositions() { return m_kScreenPositions.data(); }
    NiRgba* GetScreenColors() { return m_kScreenColors.data(); }
    NiVec2* GetScreenTextures() { return m_kScreenTextures.data(); }
    std::uint32_t GetScreenVertexCapacity() const { return static_cast<std::uint32_t>(m_kScreenPositions.size()); }

    // Six indices per rectangle: o, o+1, o+2, o+2, o+1, o+3 with o = 4 × the rectangle.
    // True when the list grew (and was rewritten).
    bool GrowScreenIndices(std::uint32_t uiRectangles);
    const std::uint16_t* GetScreenIndices() const { return m_kScreenIndices.data(); }

    // One connect flag per line vertex, as the index-buffer manager reads them.
    bool* LineFlags(std::uint32_t uiVertices);

private:
    std::vector<NiVec2> m_kScreenPositions;
    std::vector<NiRgba> m_kScreenColors;
    std::vector<NiVec2> m_kScreenTextures;
    std::vector<std::uint16_t> m_kScreenIndices;
    std::unique_ptr<bool[]> m_pbLineFlags;
    std::uint32_t m_uiLineFlagCapacity = 0;
};
