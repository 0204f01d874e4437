#pragma once
// A triangle list of which only the first vertices and triangles are in use: arrays sized
// for the most the owner will need, active counts for what it draws now.

#include "engine/core/geometry/NiTriShapeData.h"

class NiTriShapeDynamicData : public NiTriShapeData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiTriShapeDynamicData() = default;
    // The bound is fitted over the active vertices only.
    NiTriShapeDynamicData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                          NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout,
                          std::uint16_t usTriangles, std::uint16_t* pusTriList, std::uint16_t usActiveVertices,
                          std::uint16_t usActiveTriangles);

    // Stored unchanged: the caller keeps them within the vertex and triangle counts.
    void SetActiveVertexCount(std::uint16_t usActive) override { m_usActiveVertices = usActive; }
    std::uint16_t GetActiveVertexCount() const override { return m_usActiveVertices; }
    void SetActiveTriangleCount(std::uint16_t usActive) override { m_usActiveTriangles = usActive; }
    std::uint16_t GetActiveTriangleCount() const override { return m_usActiveTriangles; }
    void GetTriangleList(std::uint16_t& rusPrimitives, const std::uint16_t*& rpusStripLengths,
                         const std::uint16_t*& rpusIndices, std::uint32_t& ruiIndexCount) const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    std::uint16_t m_usActiveVertices = 0;
    std::uint16_t m_usActiveTriangles = 0;
};
