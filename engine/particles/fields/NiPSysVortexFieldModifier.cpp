#include "engine/particles/fields/NiPSysVortexFieldModifier.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysVortexFieldModifier, NiPSysFieldModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysVortexFieldModifier);

void NiPSysVortexFieldModifier::Advance(float fTime, NiPSysData* pkData) {
    Particles kParticles;
    if (m_fMagnitude == 0.0f || !m_pkFieldObj || m_kDirection == NiVec3::ZERO) return;
    if (!GetParticles(pkData, kParticles)) return;

    const NiXform kField = FieldTransform();
    const NiVec3 kCentre = kField.m_kTranslate;
    NiVec3 kAxis = kField.m_kRotate.MulVec(m_kDirection);
    Vector3Normalise(kAxis);
    const float fMagnitude = m_fMagnitude;
    const float fAttenuation = m_fAttenuation;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    const float fMaxDistance = m_fMaxDistance;

    for (std::uint32_t i = 0; i < kParticles.uiCount; ++i) {
        NiParticleInfo& rkInfo = kParticles.pkInfos[i];
        const float fDelta = fTime - rkInfo.m_fLastUpdate;
        if (fDelta == 0.0f) continue;
        const NiVec3 kRel = kParticles.pkPositions[i] - kCentre;
        const float fDistance = std::sqrt(kRel.SqrLength());
        if (fDistance == 0.0f || (bUseMaxDistance && fDistance > fMaxDistance)) continue;
        // The particle's offset from the axis, and the tangent of its circle (none on the
        // axis, where the cross product is 1e-6 long or shorter).
        const NiVec3 kOffset = kRel - kAxis * kAxis.Dot(kRel);
        const NiVec3 kTangent = kAxis.Cross(kOffset);
        const float fTangentLength = std::sqrt(kTangent.SqrLength());
        if (!(fTangentLength > 1e-6f)) continue;
        float fPush = fMagnitude * fDelta;
        if (fAttenuation != 0.0f) fPush /= Power(fDistance, fAttenuation);
        rkInfo.m_kVelocity += kTangent * (fPush / fTangentLength);
    }
}

void NiPSysVortexFieldModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::ReadFromStream(kStream);
    kStream.ReadValue(m_kDirection.x);
    kStream.ReadValue(m_kDirection.y);
    kStream.ReadValue(m_kDirection.z);
}

void NiPSysVortexFieldModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::WriteToStream(kStream);
    kStream.WriteValue(m_kDirection.x);
    kStream.WriteValue(m_kDirection.y);
    kStream.WriteValue(m_kDirection.z);
}

bool NiPSysVortexFieldModifier::EqualsObject(const NiObject* pkOther) const {
    return NiPSysFieldModifier::EqualsObject(pkOther) &&
           m_kDirection == static_cast<const NiPSysVortexFieldModifier*>(pkOther)->m_kDirection;
}

void NiPSysVortexFieldModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysFieldModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeValue("Direction", m_kDirection));
}

void NiPSysVortexFieldModifier::FillClone(NiPSysVortexFieldModifier* pkClone, NiCloneContext& kContext) {
    NiPSysFieldModifier::FillClone(pkClone, kContext);
    pkClone->m_kDirection = m_kDirection;
}
