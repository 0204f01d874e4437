#include "engine/core/effects/NiAmbientLight.h"

#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiAmbientLight, NiLight);

NiObject* NiAmbientLight::CreateObject() {
    return new NiAmbientLight();
}

NiObject* NiAmbientLight::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiAmbientLight();
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiAmbientLight::DescribeFields(NiDescription& kLines) const {
    NiLight::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
