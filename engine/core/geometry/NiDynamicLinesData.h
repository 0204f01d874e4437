#pragma once
// Line sets of which only the first vertices are drawn: the debug overlay fills a fixed
// array and draws what it used. Written to files as plain line data.

#include "engine/core/geometry/NiLinesData.h"

class NiDynamicLinesData : public NiLinesData {
public:
    NiDynamicLinesData(std::uint16_t usVertices, NiVec3* pkVertex, NiRgba* pkColor, NiVec2* pkTexture,
                       std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout, std::uint8_t* pkFlags,
                       std::uint16_t usActiveVertices)
        : NiLinesData(usVertices, pkVertex, pkColor, pkTexture, usNumTextureSets, usNormalLayout, pkFlags),
          m_usActiveVertices(usActiveVertices) {}

    // Stored unchanged, even above the vertex count: the caller keeps it within.
    void SetActiveVertexCount(std::uint16_t usActive) override { m_usActiveVertices = usActive; }
    std::uint16_t GetActiveVertexCount() const override { return m_usActiveVertices; }

private:
    std::uint16_t m_usActiveVertices;
};
