#include "tests/engine/core/geometry/GeometryTestObjects.h"

#include "engine/core/stream/NiObjectStream.h"

namespace geometry_test {

NI_IMPLEMENT_TYPE(TestGeometryData, NiGeometryData);

void RegisterCreators() {
    NiObjectStream::RegisterCreator("TestGeometryData", &TestGeometryData::Create);
}

}  // namespace geometry_test
