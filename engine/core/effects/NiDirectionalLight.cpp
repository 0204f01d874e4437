/*
 * Caches the light's world direction at each world update and carries it into clones.
 */
#include "engine/core/effects/NiDirectionalLight.h"

#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiDirectionalLight, NiLight);
NI_IMPLEMENT_CREATE_OBJECT(NiDirectionalLight);

void NiDirectionalLight::ComputeWorldTransform() {
    NiLight::ComputeWorldTransform();
    m_kWorldDir = GetWorldRotate().GetColumn(0);
    IncrementRevisionID();
}

NiObject* NiDirectionalLight::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiDirectionalLight();
    FillClone(pkClone, kContext);
    // FillClone is handed the base state only; without this line the clone would report +X until
    // its own next world update.
    pkClone->m_kWorldDir = m_kWorldDir;
    return pkClone;
}

void NiDirectionalLight::DescribeFields(NiDescription& kLines) const {
    NiLight::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
