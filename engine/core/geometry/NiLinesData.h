#pragma once
// Line sets: one connection flag per vertex, flag i non-zero joining vertex i to i + 1.

#include "engine/core/geometry/NiGeometryData.h"

class NiLinesData : public NiGeometryData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiLinesData() = default;
    // Takes the arrays over. Without flags the vertices are joined in separate pairs
    // (0-1, 2-3, ...).
    NiLinesData(std::uint16_t usVertices, NiVec3* pkVertex, NiRgba* pkColor, NiVec2* pkTexture,
                std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout, std::uint8_t* pkFlags);
    ~NiLinesData() override;

    std::uint8_t* GetFlags() const { return m_pkFlags; }
    // Takes the flags over (new[], one per vertex); the old ones are freed.
    void SetFlags(std::uint8_t* pkFlags);

    // Lines have no faces to take normals from.
    void RecomputeNormals() override {}

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    std::uint8_t* m_pkFlags = nullptr;
};
