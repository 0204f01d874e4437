#pragma once
// Triangle strips: strip s of length L holds L - 2 triangles, triangle k made of entries
// k, k + 1 and k + 2 with the first two swapped for odd k, so that every triangle keeps one
// winding. Strips that repeat an index (degenerate triangles) join strips into one; such
// triangles are numbered like any other.
//
// Queries of triangle t mostly come in ascending order (the skin partitioner and the
// leaf's triangle-vertex query walk them all), so the data keeps a cursor on the strip of
// the last answer and walks on from there: a full walk is linear, not quadratic.

#include "engine/core/geometry/NiTriBasedGeomData.h"

class NiTriStripsData : public NiTriBasedGeomData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiTriStripsData() = default;
    // Takes the strip lengths and the concatenated strips over (new[]); the triangle count
    // must be the sum of the lengths less two per strip.
    NiTriStripsData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                    NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout,
                    std::uint16_t usTriangles, std::uint16_t usStrips, std::uint16_t* pusStripLengths,
                    std::uint16_t* pusStripLists);
    ~NiTriStripsData() override;

    std::uint16_t GetStripCount() const { return m_usStrips; }
    std::uint16_t* GetStripLengths() const { return m_pusStripLengths; }
    std::uint16_t* GetStripLists() const { return m_pusStripLists; }
    // Entries of all strips together: two per strip plus one per triangle.
    std::uint32_t GetStripListLength() const { return 2u * m_usStrips + m_usTriangles; }
    // Each old array that differs is given up; the triangle count stays as it was.
    void ReplaceStripData(std::uint16_t usStrips, std::uint16_t* pusStripLengths, std::uint16_t* pusStripLists);

    // --- NiGeometryData and NiTriBasedGeomData --------------------------------------------

    // Smooth normals over every triangle of every strip, skipping degenerate ones.
    void RecomputeNormals() override;
    bool GetTriangleIndices(std::uint16_t usTriangle, std::uint16_t& rusI0, std::uint16_t& rusI1,
                            std::uint16_t& rusI2) const override;
    void GetTriangleList(std::uint16_t& rusPrimitives, const std::uint16_t*& rpusStripLengths,
                         const std::uint16_t*& rpusIndices, std::uint32_t& ruiIndexCount) const override;

    // --- NiObject -----------------------------------------------------------------------

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    std::uint32_t GetGroupBlockSize() const override;

private:
    static constexpr std::uint32_t GROUP_STRIP_LENGTHS = GROUP_KIND_FIRST;
    static constexpr std::uint32_t GROUP_STRIP_LISTS = GROUP_KIND_FIRST << 1;

    void ResetCursor() const;

    std::uint16_t m_usStrips = 0;
    std::uint16_t* m_pusStripLengths = nullptr;
    std::uint16_t* m_pusStripLists = nullptr;

    // The strip holding the last triangle asked for: its index, the entry it starts at and
    // the number of its first triangle.
    mutable std::uint16_t m_usCursorStrip = 0;
    mutable std::uint32_t m_uiCursorEntry = 0;
    mutable std::uint32_t m_uiCursorFirstTriangle = 0;
};
