/*
 * Looks up a triangle's corner positions by asking the geometry data for three indices and
 * pointing into its vertex array.
 */
#include "engine/core/geometry/NiTriBasedGeom.h"

#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiTriBasedGeom, NiGeometry);

bool NiTriBasedGeom::GetTriangleVertices(std::uint16_t usTriangle, NiVec3*& rpkP0, NiVec3*& rpkP1,
                                         NiVec3*& rpkP2) const {
    const NiTriBasedGeomData* pkData = NiDynamicCast<NiTriBasedGeomData>(GetModelData());
    std::uint16_t ausIndex[3];
    if (!pkData || !pkData->GetVertices() ||
        !pkData->GetTriangleIndices(usTriangle, ausIndex[0], ausIndex[1], ausIndex[2])) {
        return false;
    }
    // The results point into the data's own array: writing through them changes the mesh, and they
    // last only as long as that array.
    NiVec3* pkVertex = pkData->GetVertices();
    rpkP0 = &pkVertex[ausIndex[0]];
    rpkP1 = &pkVertex[ausIndex[1]];
    rpkP2 = &pkVertex[ausIndex[2]];
    return true;
}

void NiTriBasedGeom::DescribeFields(NiDescription& kLines) const {
    NiGeometry::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
