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
    // maxima each take 32 indices a step, so that no step waits for the one before it. They
    // are four named values, not an array: GCC keeps an array indexed in a loop in memory,
    // and every step then waits on a store to the stack.
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    constexpr std::uint32_t kLanes = sizeof(Lanes) / sizeof(std::uint16_t);
    constexpr std::uint32_t kStep = 4 * kLanes;
    const auto Load = [pusIndices](std::uint32_t uiAt) {
        Lanes kIndices;
        std::memcpy(&kIndices, pusIndices + uiAt, sizeof(kIndices));
        return kIndices;
    };
    const auto Max = [](Lanes kA, Lanes kB) { return kA > kB ? kA : kB; };
    Lanes kHighest0 = {};
    Lanes kHighest1 = {};
    Lanes kHighest2 = {};
    Lanes kHighest3 = {};
    std::uint32_t i = 0;
    for (; i + kStep <= uiCount; i += kStep) {
        kHighest0 = Max(Load(i), kHighest0);
        kHighest1 = Max(Load(i + kLanes), kHighest1);
        kHighest2 = Max(Load(i + 2 * kLanes), kHighest2);
        kHighest3 = Max(Load(i + 3 * kLanes), kHighest3);
    }
    const Lanes kHighest = Max(Max(kHighest0, kHighest1), Max(kHighest2, kHighest3));
    std::uint16_t usHighest = 0;
    for (; i < uiCount; ++i) usHighest = std::max(usHighest, pusIndices[i]);
    for (std::uint32_t j = 0; j < kLanes; ++j) usHighest = std::max(usHighest, kHighest[j]);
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
