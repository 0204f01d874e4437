#pragma once
// What the renderer did this frame, counted as it draws: primitive batches, their
// triangles, texture stages set to another texture and texture stages emptied because
// their texture was released. The render statistics page shows the counts of the frame
// just drawn and then sets them to 0.

#include <cstdint>

struct BrRenderCounters {
    std::uint32_t m_uiDrawCalls = 0;
    std::uint32_t m_uiTriangles = 0;
    std::uint32_t m_uiTextureBinds = 0;
    std::uint32_t m_uiTextureClears = 0;

    void AddDrawCall(std::uint32_t uiTriangles) {
        ++m_uiDrawCalls;
        m_uiTriangles += uiTriangles;
    }
    void AddTextureBind() { ++m_uiTextureBinds; }
    void AddTextureClear() { ++m_uiTextureClears; }
    void Reset() { *this = BrRenderCounters(); }
};

extern BrRenderCounters g_kRenderCounters;
