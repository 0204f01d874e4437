/*
 * Carries a point light's three attenuation factors through cloning, streaming, comparison and
 * description, each time after the base light's own fields. The stream holds them in the order
 * constant, linear, quadratic, so the reader and the writer must change together. A world
 * transform update also raises the revision, so a moved light can be told from its earlier state.
 */
#include "engine/core/effects/NiPointLight.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiPointLight, NiLight);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPointLight);

void NiPointLight::ComputeWorldTransform() {
    NiLight::ComputeWorldTransform();
    IncrementRevisionID();
}

void NiPointLight::FillClone(NiPointLight* pkClone, NiCloneContext& kContext) {
    NiLight::FillClone(pkClone, kContext);
    pkClone->m_fAtten0 = m_fAtten0;
    pkClone->m_fAtten1 = m_fAtten1;
    pkClone->m_fAtten2 = m_fAtten2;
}

void NiPointLight::ReadFromStream(NiObjectStream& kStream) {
    NiLight::ReadFromStream(kStream);
    kStream.ReadValue(m_fAtten0);
    kStream.ReadValue(m_fAtten1);
    kStream.ReadValue(m_fAtten2);
}

void NiPointLight::WriteToStream(NiObjectStream& kStream) {
    NiLight::WriteToStream(kStream);
    kStream.WriteValue(m_fAtten0);
    kStream.WriteValue(m_fAtten1);
    kStream.WriteValue(m_fAtten2);
}

bool NiPointLight::EqualsObject(const NiObject* pkOther) const {
    if (!NiLight::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having turned away objects of another type, so it
    // must stay after that test. The floats are compared exactly, without tolerance.
    const auto* pkPoint = static_cast<const NiPointLight*>(pkOther);
    return m_fAtten0 == pkPoint->m_fAtten0 && m_fAtten1 == pkPoint->m_fAtten1 && m_fAtten2 == pkPoint->m_fAtten2;
}

void NiPointLight::DescribeFields(NiDescription& kLines) const {
    NiLight::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("m_fAtten0", m_fAtten0));
    kLines.Add(NiDescribeFloat("m_fAtten1", m_fAtten1));
    kLines.Add(NiDescribeFloat("m_fAtten2", m_fAtten2));
}
