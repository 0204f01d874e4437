/*
 * Registers the ambient light type and describes it; its description adds only a header after the
 * base fields.
 */
#include "engine/core/effects/NiAmbientLight.h"

#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiAmbientLight, NiLight);
NI_IMPLEMENT_CREATE_AND_CLONE(NiAmbientLight);

void NiAmbientLight::DescribeFields(NiDescription& kLines) const {
    NiLight::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
