#pragma once
// Fixtures of the geometry tests: a concrete data kind for the abstract geometry data, and
// a builder of NIF files around hand-written object bytes.

#include "engine/core/geometry/NiGeometryData.h"

#include "tests/support/NifBytes.h"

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

// The framing of a file of `uiVersion` whose objects have the given classes, in order,
// with the given block-allocation groups. Files without a class table name each object's
// class before it (`Begin`); the writer's own files are laid out by `bWriterHeader`.
class NifFile {
public:
    NifFile(std::uint32_t uiVersion, const std::vector<std::string>& kClasses,
            const std::vector<std::uint32_t>& kGroupSizes = {}, bool bWriterHeader = false);

    // The start of object `uiIndex`: its class name in the oldest files, its group index
    // (`uiGroup`) in the versions whose objects begin with one.
    test_support::NifBytes& Begin(std::uint32_t uiIndex, std::uint32_t uiGroup = 0);
    // One top-level object: the first.
    test_support::NifBytes& End() { return m_kBytes.U32(1).U32(0); }
    test_support::NifBytes& Bytes() { return m_kBytes; }

private:
    std::uint32_t m_uiVersion;
    std::vector<std::string> m_kClasses;
    test_support::NifBytes m_kBytes;
};

}  // namespace geometry_test
