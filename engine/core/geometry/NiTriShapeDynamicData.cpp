/*
 * Keeps a triangle list at full capacity while drawing only its leading part. The base class owns
 * the arrays and knows their full counts; two active counts here narrow what the renderer gets and
 * what the inherited normal computation covers. Both counts are saved after the base's data, so
 * that loading can check them against the full counts.
 */
#include "engine/core/geometry/NiTriShapeDynamicData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiTriShapeDynamicData, NiTriShapeData);
NI_IMPLEMENT_CREATE_OBJECT(NiTriShapeDynamicData);

NiTriShapeDynamicData::NiTriShapeDynamicData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal,
                                             NiRgba* pkColor, NiVec2* pkTexture, std::uint16_t usNumTextureSets,
                                             std::uint16_t usNormalLayout, std::uint16_t usTriangles,
                                             std::uint16_t* pusTriList, std::uint16_t usActiveVertices,
                                             std::uint16_t usActiveTriangles)
    : NiTriShapeData(usActiveVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets, usNormalLayout,
                     usActiveTriangles, pusTriList),
      m_usActiveVertices(usActiveVertices),
      m_usActiveTriangles(usActiveTriangles) {
    // The base was built with the active counts, so its setup saw only the vertices in use; the
    // full counts are put in afterwards.
    SetVertexCount(usVertices);
    // The pointer is the one already held, so SetTriangles keeps it and only raises the counts:
    // with 20 of 100 triangles active, the length goes from 60 to 300.
    SetTriangles(usTriangles, pusTriList);
}

void NiTriShapeDynamicData::GetTriangleList(std::uint16_t& rusPrimitives, const std::uint16_t*& rpusStripLengths,
                                            const std::uint16_t*& rpusIndices, std::uint32_t& ruiIndexCount) const {
    // Supplies the list pointer and the null strip lengths; the two counts it sets are then
    // replaced. With 5 active triangles the renderer gets 5 primitives and 15 indices.
    NiTriShapeData::GetTriangleList(rusPrimitives, rpusStripLengths, rpusIndices, ruiIndexCount);
    rusPrimitives = m_usActiveTriangles;
    ruiIndexCount = 3u * m_usActiveTriangles;
}

void NiTriShapeDynamicData::ReadFromStream(NiObjectStream& kStream) {
    NiTriShapeData::ReadFromStream(kStream);
    kStream.ReadValue(m_usActiveVertices);
    kStream.ReadValue(m_usActiveTriangles);
    // Must follow the base's read, which fills in the full counts. Active counts equal to the full
    // ones are accepted.
    if (m_usActiveVertices > GetVertexCount() || m_usActiveTriangles > GetTriangleCount()) {
        kStream.ReportDamage("NIF file has more active vertices or triangles than its mesh holds.");
    }
}

void NiTriShapeDynamicData::WriteToStream(NiObjectStream& kStream) {
    NiTriShapeData::WriteToStream(kStream);
    kStream.WriteValue(m_usActiveVertices);
    kStream.WriteValue(m_usActiveTriangles);
}

bool NiTriShapeDynamicData::EqualsObject(const NiObject* pkOther) const {
    if (!NiTriShapeData::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiTriShapeDynamicData*>(pkOther);
    // Two meshes with the same arrays still differ when they use different amounts of them.
    return m_usActiveVertices == pkData->m_usActiveVertices && m_usActiveTriangles == pkData->m_usActiveTriangles;
}

void NiTriShapeDynamicData::DescribeFields(NiDescription& kLines) const {
    NiTriShapeData::DescribeFields(kLines);
    kLines.Add(NiDescribeUShort("m_usActiveVertices", m_usActiveVertices));
    kLines.Add(NiDescribeUShort("m_usActiveTriangles", m_usActiveTriangles));
}
