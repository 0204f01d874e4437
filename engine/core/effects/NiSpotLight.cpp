/*
 * Keeps a spot light's cone values and a cached world direction. The direction is derived from the
 * world rotation, so it is cloned and described but neither streamed nor compared. A newly loaded
 * light therefore holds the default +X until its first world update.
 */
#include "engine/core/effects/NiSpotLight.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiSpotLight, NiPointLight);
NI_IMPLEMENT_CREATE_AND_CLONE(NiSpotLight);

void NiSpotLight::ComputeWorldTransform() {
    NiPointLight::ComputeWorldTransform();
    // Column 0 is where the rotation sends local +X: a quarter turn about Z makes it (0, 1, 0).
    // The base update must run first, or this would read the old rotation.
    m_kWorldDir = GetWorldRotate().GetColumn(0);
    IncrementRevisionID();
}

void NiSpotLight::FillClone(NiSpotLight* pkClone, NiCloneContext& kContext) {
    NiPointLight::FillClone(pkClone, kContext);
    pkClone->m_kWorldDir = m_kWorldDir;
    pkClone->m_fSpotAngle = m_fSpotAngle;
    pkClone->m_fSpotExponent = m_fSpotExponent;
}

void NiSpotLight::ReadFromStream(NiObjectStream& kStream) {
    NiPointLight::ReadFromStream(kStream);
    kStream.ReadValue(m_fSpotAngle);
    kStream.ReadValue(m_fSpotExponent);
}

void NiSpotLight::WriteToStream(NiObjectStream& kStream) {
    NiPointLight::WriteToStream(kStream);
    kStream.WriteValue(m_fSpotAngle);
    kStream.WriteValue(m_fSpotExponent);
}

bool NiSpotLight::EqualsObject(const NiObject* pkOther) const {
    if (!NiPointLight::EqualsObject(pkOther)) return false;
    const auto* pkSpot = static_cast<const NiSpotLight*>(pkOther);
    return m_fSpotAngle == pkSpot->m_fSpotAngle && m_fSpotExponent == pkSpot->m_fSpotExponent;
}

void NiSpotLight::DescribeFields(NiDescription& kLines) const {
    NiPointLight::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeVec3("m_kWorldDir", m_kWorldDir));
    kLines.Add(NiDescribeFloat("m_fSpotAngle", m_fSpotAngle));
    kLines.Add(NiDescribeFloat("m_fSpotExponent", m_fSpotExponent));
}
