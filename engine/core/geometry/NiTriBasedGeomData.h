#pragma once
// Geometry data drawn as triangles: the base of indexed triangle lists and of strips.

#include "engine/core/geometry/NiGeometryData.h"

class NiTriBasedGeomData : public NiGeometryData {
public:
    NI_DECLARE_TYPE

    // File versions at which the triangle kinds' layouts changed.
    static constexpr std::uint32_t HAS_LIST_VERSION = 0x0A000111;  // 10.0.1.17

    NiTriBasedGeomData() = default;
    NiTriBasedGeomData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                       NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout,
                       std::uint16_t usTriangles);

    // --- Virtual operations, in slot order ------------------------------------------------

    // Nothing here; kinds with an active count store it.
    virtual void SetActiveTriangleCount(std::uint16_t usActive);
    virtual std::uint16_t GetActiveTriangleCount() const;
    // The three vertex indices of triangle `usTriangle`, wound as drawn; false (indices
    // untouched) for a triangle at or past the count, or when the indices are gone.
    virtual bool GetTriangleIndices(std::uint16_t usTriangle, std::uint16_t& ruiI0, std::uint16_t& ruiI1,
                                    std::uint16_t& ruiI2) const;
    // What the renderer draws: the primitive count, the strip lengths (null for a list),
    // the indices and how many of them.
    virtual void GetTriangleList(std::uint16_t& rusPrimitives, const std::uint16_t*& rpusStripLengths,
                                 const std::uint16_t*& rpusIndices, std::uint32_t& ruiIndexCount) const;

    std::uint16_t GetTriangleCount() const { return m_usTriangles; }
    void SetTriangleCount(std::uint16_t usTriangles) { m_usTriangles = usTriangles; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // Every index below the vertex count; otherwise the load is marked damaged.
    bool CheckIndices(NiObjectStream& kStream, const std::uint16_t* pusIndices, std::uint32_t uiCount) const;

    std::uint16_t m_usTriangles = 0;
};
