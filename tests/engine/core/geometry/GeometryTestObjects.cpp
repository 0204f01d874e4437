/*
 * Supplies a geometry data type that streams can create by name, and the bytes of its two-vertex
 * file part with the fields that version v has.
 */
#include "tests/engine/core/geometry/GeometryTestObjects.h"

#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/engine/StreamTestSupport.h"

namespace geometry_test {

NI_IMPLEMENT_TYPE(TestGeometryData, NiGeometryData);

void RegisterCreators() {
    NiObjectStream::RegisterCreator("TestGeometryData", &TestGeometryData::Create);
}

test_support::NifBytes& GeometryPart(NifFile& kFile, std::uint32_t v) {
    test_support::NifBytes& kBytes = kFile.Begin(0);
    if (v >= 0x0A010072) kBytes.U32(0);
    kBytes.U16(2);
    if (v >= 0x0A000110) kBytes.U8(0).U8(0);
    kBytes.U8(1).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
    if (v >= 0x0A000002) kBytes.U16(0);
    kBytes.U8(0).F32(0).F32(0).F32(0).F32(1).U8(0);
    // The texture-set word is written once: here for older files, right after the positions for
    // newer ones.
    if (v < 0x0A000002) kBytes.U16(0);
    if (v >= 0x0500000A) kBytes.U16(0x4000);
    if (v >= 0x0A030007) kBytes.U32(test_support::nif::NONE);
    return kBytes;
}

}  // namespace geometry_test
