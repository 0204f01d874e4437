/*
 * Adds a dimmer and three colours to the dynamic effect, and reads, writes, compares, describes
 * and copies them. Each method runs its base version first, so base data come first in the stream
 * and in the description.
 */
#include "engine/core/effects/NiLight.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiDescribeEnum.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/stream/NiStreamMath.h"

NI_IMPLEMENT_TYPE(NiLight, NiDynamicEffect);

NiLight::~NiLight() {
    // Runs before the base destructor detaches the nodes, while the light's own members still
    // exist.
    NiRenderer::DropEffectDataOf(this);
}

// The fields have no version test or tags, so their order must match WriteToStream exactly.
void NiLight::ReadFromStream(NiObjectStream& kStream) {
    NiDynamicEffect::ReadFromStream(kStream);
    kStream.ReadValue(m_fDimmer);
    NiStreamLoad(kStream, m_kAmb);
    NiStreamLoad(kStream, m_kDiff);
    NiStreamLoad(kStream, m_kSpec);
}

void NiLight::WriteToStream(NiObjectStream& kStream) {
    NiDynamicEffect::WriteToStream(kStream);
    kStream.WriteValue(m_fDimmer);
    NiStreamSave(kStream, m_kAmb);
    NiStreamSave(kStream, m_kDiff);
    NiStreamSave(kStream, m_kSpec);
}

bool NiLight::EqualsObject(const NiObject* pkOther) const {
    if (!NiDynamicEffect::EqualsObject(pkOther)) return false;
    const auto* pkLight = static_cast<const NiLight*>(pkOther);
    // The dimmer is compared exactly, without tolerance; a NaN dimmer makes a light unequal even
    // to itself.
    return m_fDimmer == pkLight->m_fDimmer && m_kAmb == pkLight->m_kAmb && m_kDiff == pkLight->m_kDiff &&
           m_kSpec == pkLight->m_kSpec;
}

void NiLight::DescribeFields(NiDescription& kLines) const {
    NiDynamicEffect::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("m_fDimmer", m_fDimmer));
    kLines.Add(NiDescribeRgb("m_kAmb", m_kAmb));
    kLines.Add(NiDescribeRgb("m_kDiff", m_kDiff));
    kLines.Add(NiDescribeRgb("m_kSpec", m_kSpec));
}

void NiLight::FillClone(NiLight* pkClone, NiCloneContext& kContext) {
    NiDynamicEffect::FillClone(pkClone, kContext);
    pkClone->m_fDimmer = m_fDimmer;
    pkClone->m_kAmb = m_kAmb;
    pkClone->m_kDiff = m_kDiff;
    pkClone->m_kSpec = m_kSpec;
}
