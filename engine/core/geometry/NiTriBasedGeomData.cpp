#include "engine/core/geometry/NiTriBasedGeomData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstring>

NI_IMPLEMENT_TYPE(NiTriBasedGeomData, NiGeometryData);

NiTriBasedGeomData::NiTriBasedGeomData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal,
                                       NiRgba* pkColor, NiVec2* pkTexture, std::uint16_t usNumTextureSets,
                                       std::uint16_t usNormalLayout, std::uint16_t usTriangles)
    : NiGeometryData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets, usNormalLayout),
      m_usTriangles(usTriangles) {}

void NiTriBasedGeomData::SetActiveTriangleCount(std::uint16_t) {}

std::uint16_t NiTriBasedGeomData::GetActiveTriangleCount() const {
    return m_usTriangles;
}

bool NiTriBasedGeomData::GetTriangleIndices(std::uint16_t, std::uint16_t&, std::uint16_t&, std::uint16_t&) const {
    return false;
}

void NiTriBasedGeomData::GetTriangleList(std::uint16_t& rusPrimitives, const std::uint16_t*& rpusStripLengths,
                                         const std::uint16_t*& rpusIndices, std::uint32_t& ruiIndexCount) const {
    rusPrimitives = 0;
    rpusStripLengths = nullptr;
    rpusIndices = nullptr;
    ruiIndexCount = 0;
}

bool NiTriBasedGeomData::CheckIndices(NiObjectStream& kStream, const std::uint16_t* pusIndices,
                                      std::uint32_t uiCount) const {
    if (uiCount == 0) return true;
    // The highest index, found without stopping early. Four registers of eight running
    // maxima each take 32 indices a step, so that no step waits for the one before it.
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    constexpr std::uint32_t kLanes = sizeof(Lanes) / sizeof(std::uint16_t);
    constexpr std::uint32_t kRegisters = 4;
    Lanes akHighest[kRegisters] = {};
    std::uint32_t i = 0;
    for (; i + kLanes * kRegisters <= uiCount; i += kLanes * kRegisters) {
        for (std::uint32_t r = 0; r < kRegisters; ++r) {
            Lanes kIndices;
            std::memcpy(&kIndices, pusIndices + i + r * kLanes, sizeof(kIndices));
            akHighest[r] = kIndices > akHighest[r] ? kIndices : akHighest[r];
        }
    }
    std::uint16_t usHighest = 0;
    for (; i < uiCount; ++i) usHighest = std::max(usHighest, pusIndices[i]);
    for (const Lanes& kRegister : akHighest) {
        for (std::uint32_t j = 0; j < kLanes; ++j) usHighest = std::max(usHighest, kRegister[j]);
    }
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
