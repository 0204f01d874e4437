/*
 * Adds a triangle count to the geometry data and stores, compares and describes it. No index array
 * is held at this level, so the triangle queries give empty answers here. CheckIndices lets index
 * data be tested against the vertex count before use.
 */
#include "engine/core/geometry/NiTriBasedGeomData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiHighestIndex.h"
#include "engine/core/stream/NiObjectStream.h"


NI_IMPLEMENT_TYPE(NiTriBasedGeomData, NiGeometryData);

NiTriBasedGeomData::NiTriBasedGeomData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal,
                                       NiRgba* pkColor, NiVec2* pkTexture, std::uint16_t usNumTextureSets,
                                       std::uint16_t usNormalLayout, std::uint16_t usTriangles)
    : NiGeometryData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets, usNormalLayout),
      m_usTriangles(usTriangles) {}

// The count is fixed at this level: the request is ignored, and GetActiveTriangleCount keeps
// returning m_usTriangles.
void NiTriBasedGeomData::SetActiveTriangleCount(std::uint16_t) {}

std::uint16_t NiTriBasedGeomData::GetActiveTriangleCount() const {
    return m_usTriangles;
}

bool NiTriBasedGeomData::GetTriangleIndices(std::uint16_t, std::uint16_t&, std::uint16_t&, std::uint16_t&) const {
    // The index outputs are left unset, so callers must test the result before using them.
    return false;
}

void NiTriBasedGeomData::GetTriangleList(std::uint16_t& rusPrimitives, const std::uint16_t*& rpusStripLengths,
                                         const std::uint16_t*& rpusIndices, std::uint32_t& ruiIndexCount) const {
    // All four outputs are set, so a caller looping over the primitives does no passes and reads
    // neither null array.
    rusPrimitives = 0;
    rpusStripLengths = nullptr;
    rpusIndices = nullptr;
    ruiIndexCount = 0;
}

bool NiTriBasedGeomData::CheckIndices(NiObjectStream& kStream, const std::uint16_t* pusIndices,
                                      std::uint32_t uiCount) const {
    // An empty list has no highest index to compare, so it passes even for a mesh without
    // vertices.
    if (uiCount == 0) return true;
    const std::uint16_t usHighest = NiHighestIndex({pusIndices, uiCount});
    // Testing the highest index covers the rest: with 100 vertices, 99 passes and 100 is reported
    // as damage.
    if (usHighest >= GetVertexCount()) {
        kStream.ReportDamage("NIF file has a triangle index past the vertices of its mesh.");
        return false;
    }
    return true;
}

void NiTriBasedGeomData::ReadFromStream(NiObjectStream& kStream) {
    NiGeometryData::ReadFromStream(kStream);
    kStream.ReadValue(m_usTriangles);
}

void NiTriBasedGeomData::WriteToStream(NiObjectStream& kStream) {
    NiGeometryData::WriteToStream(kStream);
    kStream.WriteValue(m_usTriangles);
}

bool NiTriBasedGeomData::EqualsObject(const NiObject* pkOther) const {
    if (!NiGeometryData::EqualsObject(pkOther)) return false;
    return m_usTriangles == static_cast<const NiTriBasedGeomData*>(pkOther)->m_usTriangles;
}

void NiTriBasedGeomData::DescribeFields(NiDescription& kLines) const {
    NiGeometryData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUShort("m_usTriangles", m_usTriangles));
}
