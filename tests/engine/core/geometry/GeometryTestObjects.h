#pragma once
// Fixtures of the geometry tests: a concrete data kind for the abstract geometry data, and
// a builder of NIF files around hand-written object bytes.

#include "engine/core/geometry/NiGeometryData.h"

#include "tests/support/NifBytes.h"
#include "tests/support/NifFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace geometry_test {

// Geometry data with no primitives of its own; counts its normal recomputations.
class TestGeometryData : public NiGeometryData {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new TestGeometryData(); }

    TestGeometryData() = default;
    TestGeometryData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                     NiVec2* pkTexture, std::uint16_t usSets, std::uint16_t usLayout)
        : NiGeometryData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usSets, usLayout) {}

    void RecomputeNormals() override { ++m_uiRecomputeCount; }

    std::uint32_t m_uiRecomputeCount = 0;
};

void RegisterCreators();

using test_support::NifFile;

// Object 0 of the file begun with the geometry-data part of two particles at positions
// (1,2,3) and (4,5,6) as version v stores it, consistency "STATIC".
test_support::NifBytes& GeometryPart(NifFile& kFile, std::uint32_t v);

}  // namespace geometry_test
