/*
 * Gives a triangle shape over screen geometry data its own runtime type, leaving storage of the
 * data to NiTriShape.
 */
#include "engine/core/screen/NiScreenGeometry.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/screen/NiScreenGeometryData.h"

NI_IMPLEMENT_TYPE(NiScreenGeometry, NiTriShape);
NI_IMPLEMENT_CREATE_AND_CLONE(NiScreenGeometry);

NiScreenGeometry::NiScreenGeometry(NiScreenGeometryData* pkData) : NiTriShape(pkData) {}

void NiScreenGeometry::DescribeFields(NiDescription& kLines) const {
    // Base lines go first, so this type's header follows them.
    NiTriShape::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
