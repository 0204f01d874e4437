#include "engine/particles/fields/NiPSysTurbulenceFieldModifier.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiPSysTurbulenceFieldModifier, NiPSysFieldModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysTurbulenceFieldModifier);

void NiPSysTurbulenceFieldModifier::SetFrequency(float fValue) {
    m_fFrequency = fValue;
    m_fPeriod = fValue < 0.0001f ? SLOWEST_PERIOD : 1.0f / fValue;
}

void NiPSysTurbulenceFieldModifier::Advance(float fTime, NiPSysData* pkData) {
    // The gate runs first: a step inside the period is no kick even when the field could
    // not act anyway.
    if (m_fLastKickTime <= fTime && fTime < m_fLastKickTime + m_fPeriod) return;
    m_fLastKickTime = fTime;

    Particles kParticles;
    if (m_fMagnitude == 0.0f || !m_pkFieldObj || !GetParticles(pkData, kParticles)) return;
    const NiVec3 kCentre = FieldTransform().m_kTranslate;
    const float fMagnitude = m_fMagnitude;
    const float fAttenuation = m_fAttenuation;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    const float fMaxDistanceSqr = m_fMaxDistanceSqr;

    for (std::uint32_t i = 0; i < kParticles.uiCount; ++i) {
        float fKick = fMagnitude;
        if (fAttenuation == 0.0f) {
            if (bUseMaxDistance && (kParticles.pkPositions[i] - kCentre).SqrLength() > fMaxDistanceSqr) continue;
        } else {
            const float fDistance = (kParticles.pkPositions[i] - kCentre).Length();
            if (bUseMaxDistance && fDistance > m_fMaxDistance) continue;
            fKick /= fAttenuation * fDistance + 1.0f;
        }
        const float fX = DrawSigned();
        const float fY = DrawSigned();
        const float fZ = DrawSigned();
        kParticles.pkInfos[i].m_kVelocity += NiVec3(fX, fY, fZ) * fKick;
    }
}

void NiPSysTurbulenceFieldModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::ReadFromStream(kStream);
    float fFrequency = 0.0f;
    kStream.ReadValue(fFrequency);
    SetFrequency(fFrequency);
}

void NiPSysTurbulenceFieldModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::WriteToStream(kStream);
    kStream.WriteValue(m_fFrequency);
}

bool NiPSysTurbulenceFieldModifier::EqualsObject(const NiObject* pkOther) const {
    return NiPSysFieldModifier::EqualsObject(pkOther) &&
           m_fFrequency == static_cast<const NiPSysTurbulenceFieldModifier*>(pkOther)->m_fFrequency;
}

void NiPSysTurbulenceFieldModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysFieldModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("Frequency", m_fFrequency));
}

void NiPSysTurbulenceFieldModifier::FillClone(NiPSysTurbulenceFieldModifier* pkClone, NiCloneContext& kContext) {
    NiPSysFieldModifier::FillClone(pkClone, kContext);
    pkClone->SetFrequency(m_fFrequency);
}
