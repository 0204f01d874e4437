/*
 * Keeps one joining flag per vertex beside the base class's arrays and carries the flags through
 * loading, saving and comparison. The flag array has no length of its own, so its size must match
 * GetVertexCount().
 */
#include "engine/core/geometry/NiLinesData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstring>

NI_IMPLEMENT_TYPE(NiLinesData, NiGeometryData);
NI_IMPLEMENT_CREATE_OBJECT(NiLinesData);

NiLinesData::NiLinesData(std::uint16_t usVertices, NiVec3* pkVertex, NiRgba* pkColor, NiVec2* pkTexture,
                         std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout, std::uint8_t* pkFlags)
    : NiGeometryData(usVertices, pkVertex, nullptr, pkColor, pkTexture, usNumTextureSets, usNormalLayout),
      m_pkFlags(pkFlags) {
    // Four vertices without flags get 1, 0, 1, 0, which joins 0-1 and 2-3 but not 1-2.
    if (!m_pkFlags && usVertices) {
        m_pkFlags = new std::uint8_t[usVertices];
        for (std::uint16_t i = 0; i < usVertices; ++i) m_pkFlags[i] = i % 2 == 0 ? 1 : 0;
    }
}

NiLinesData::~NiLinesData() {
    delete[] m_pkFlags;
}

void NiLinesData::SetFlags(std::uint8_t* pkFlags) {
    // Passing the current array again must not free it, since it stays in use.
    if (pkFlags != m_pkFlags) delete[] m_pkFlags;
    m_pkFlags = pkFlags;
}

void NiLinesData::ReadFromStream(NiObjectStream& kStream) {
    // Dropped before the base reads a new vertex count; an early return below then leaves null,
    // not flags of the old length.
    SetFlags(nullptr);
    NiGeometryData::ReadFromStream(kStream);
    const std::uint16_t usVertices = GetVertexCount();
    if (usVertices == 0 || !kStream.CheckCount(usVertices, 1)) return;
    m_pkFlags = new std::uint8_t[usVertices];
    kStream.ReadArray(m_pkFlags, usVertices);
}

void NiLinesData::WriteToStream(NiObjectStream& kStream) {
    NiGeometryData::WriteToStream(kStream);
    const std::uint16_t usVertices = GetVertexCount();
    // The flags are always in the file; data without them writes every pair unjoined.
    if (m_pkFlags) {
        kStream.WriteArray(m_pkFlags, usVertices);
    } else {
        for (std::uint16_t i = 0; i < usVertices; ++i) kStream.WriteValue(std::uint8_t{0});
    }
}

bool NiLinesData::EqualsObject(const NiObject* pkOther) const {
    if (!NiGeometryData::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiLinesData*>(pkOther);
    // With either side null the pointers are equal just when both are. The memcmp relies on the
    // base comparison having matched the vertex counts.
    if (!m_pkFlags || !pkData->m_pkFlags) return m_pkFlags == pkData->m_pkFlags;
    return std::memcmp(m_pkFlags, pkData->m_pkFlags, GetVertexCount()) == 0;
}

void NiLinesData::DescribeFields(NiDescription& kLines) const {
    NiGeometryData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribePointer("m_pkFlags", m_pkFlags));
}
