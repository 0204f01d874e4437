/*
 * Adds nothing to the triangle shape's behavior except its own type name in the field description.
 */
#include "engine/core/screen/NiScreenElements.h"

#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiScreenElements, NiTriShape);
NI_IMPLEMENT_CREATE_AND_CLONE(NiScreenElements);

void NiScreenElements::DescribeFields(NiDescription& kLines) const {
    NiTriShape::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
