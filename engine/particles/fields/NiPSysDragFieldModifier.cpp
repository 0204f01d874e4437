#include "engine/particles/fields/NiPSysDragFieldModifier.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysDragFieldModifier, NiPSysFieldModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysDragFieldModifier);

void NiPSysDragFieldModifier::Advance(float fTime, NiPSysData* pkData) {
    Particles kParticles;
    if (m_fMagnitude == 0.0f || !m_pkFieldObj || !GetParticles(pkData, kParticles)) return;
    const NiXform kField = FieldTransform();
    const NiVec3 kCentre = kField.m_kTranslate;
    const float fMagnitude = m_fMagnitude;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    const float fMaxDistanceSqr = m_fMaxDistanceSqr;

    if (!m_bUseDirection && m_fAttenuation == 0.0f) {
        for (std::uint32_t i = 0; i < kParticles.uiCount; ++i) {
            if (bUseMaxDistance && (kParticles.pkPositions[i] - kCentre).SqrLength() > fMaxDistanceSqr) continue;
            NiParticleInfo& rkInfo = kParticles.pkInfos[i];
            const float fShare = (fTime - rkInfo.m_fLastUpdate) * fMagnitude;
            rkInfo.m_kVelocity = fShare < 1.0f ? rkInfo.m_kVelocity * (1.0f - fShare) : NiVec3::ZERO;
        }
        return;
    }

    // Without a usable direction every particle counts as moving along it (c = 1).
    NiVec3 kDirection;
    bool bAlongDirection = false;
    if (m_bUseDirection && m_kDirection != NiVec3::ZERO) {
        kDirection = kField.m_kRotate.MulVec(m_kDirection);
        bAlongDirection = Vector3Normalise(kDirection) != 0.0f;
    }
    const float fAttenuation = m_fAttenuation;
    const float fMaxDistance = m_fMaxDistance;
    const bool bNeedsDistance = bUseMaxDistance || fAttenuation != 0.0f;
    for (std::uint32_t i = 0; i < kParticles.uiCount; ++i) {
        NiParticleInfo& rkInfo = kParticles.pkInfos[i];
        const float fDelta = fTime - rkInfo.m_fLastUpdate;
        if (fDelta == 0.0f) continue;
        const float fDistance = bNeedsDistance ? std::sqrt((kParticles.pkPositions[i] - kCentre).SqrLength()) : 0.0f;
        if (bUseMaxDistance && fDistance > fMaxDistance) continue;
        float fAlong = 1.0f;
        if (bAlongDirection) {
            // The unit heading along the direction; none for a particle 1e-6 slow or slower.
            const float fSpeed = std::sqrt(rkInfo.m_kVelocity.SqrLength());
            fAlong = fSpeed > 1e-6f ? rkInfo.m_kVelocity.Dot(kDirection) / fSpeed : 0.0f;
        }
        const float fShare = fDelta * fMagnitude * fAlong / (fAttenuation * fDistance + 1.0f);
        if (fShare >= 1.0f) {
            rkInfo.m_kVelocity = NiVec3::ZERO;
        } else {
            rkInfo.m_kVelocity += rkInfo.m_kVelocity * -fShare;
        }
    }
}

void NiPSysDragFieldModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::ReadFromStream(kStream);
    kStream.ReadBool(m_bUseDirection);
    kStream.ReadValue(m_kDirection.x);
    kStream.ReadValue(m_kDirection.y);
    kStream.ReadValue(m_kDirection.z);
}

void NiPSysDragFieldModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::WriteToStream(kStream);
    kStream.WriteBool(m_bUseDirection);
    kStream.WriteValue(m_kDirection.x);
    kStream.WriteValue(m_kDirection.y);
    kStream.WriteValue(m_kDirection.z);
}

bool NiPSysDragFieldModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysFieldModifier::EqualsObject(pkOther)) return false;
    const auto* pkDrag = static_cast<const NiPSysDragFieldModifier*>(pkOther);
    return m_bUseDirection == pkDrag->m_bUseDirection && m_kDirection == pkDrag->m_kDirection;
}

void NiPSysDragFieldModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysFieldModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("Use Direction", m_bUseDirection));
    kLines.Add(NiDescribeValue("Direction", m_kDirection));
}

void NiPSysDragFieldModifier::FillClone(NiPSysDragFieldModifier* pkClone, NiCloneContext& kContext) {
    NiPSysFieldModifier::FillClone(pkClone, kContext);
    pkClone->m_bUseDirection = m_bUseDirection;
    pkClone->m_kDirection = m_kDirection;
}
