/*
 * Adds to each live particle's velocity a push along one direction, turned with the field object
 * and scaled by the time since that particle's last update. Advance uses a plain loop when
 * distance has no effect, and otherwise works block by block through the base's column helpers.
 * The direction is held as given and at unit length; streams, comparison and copies carry only the
 * given one, and SetDirection derives the other.
 */
#include "engine/particles/fields/NiPSysGravityFieldModifier.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysGravityFieldModifier, NiPSysFieldModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysGravityFieldModifier);

// Both forms must change together, since the two paths of Advance read different ones: (0, -2, 0)
// is kept as it is and gives the unit direction (0, -1, 0).
void NiPSysGravityFieldModifier::SetDirection(const NiVec3& kDirection) {
    m_kDirection = kDirection;
    m_kUnitDirection = kDirection;
    Vector3Normalise(m_kUnitDirection);
}

void NiPSysGravityFieldModifier::Advance(float fTime, NiPSysData* pkData) {
    Particles kParticles;
    // These checks must precede FieldTransform, which dereferences the field object.
    if (m_fMagnitude == 0.0f || !m_pkFieldObj || !GetParticles(pkData, kParticles)) return;
    const NiXform kField = FieldTransform();

    if (!m_bUseMaxDistance && m_fAttenuation == 0.0f) {
        // Normalising after the turn leaves the magnitude alone to set the strength: direction (0,
        // -2, 0), no rotation, magnitude 10 and 0.5 s since the last update add (0, -5, 0).
        NiVec3 kPull = kField.m_kRotate.MulVec(m_kDirection);
        Vector3Normalise(kPull);
        kPull = kPull * m_fMagnitude;
        // A particle updated at t gains pull x 0.
        for (std::uint32_t i = 0; i < kParticles.uiCount; ++i) {
            NiParticleInfo& rkInfo = kParticles.pkInfos[i];
            rkInfo.m_kVelocity += kPull * (fTime - rkInfo.m_fLastUpdate);
        }
        return;
    }

    const NiVec3 kCentre = kField.m_kTranslate;
    const NiVec3 kPull = kField.m_kRotate.MulVec(m_kUnitDirection);
    const float fPullX = kPull.x;
    const float fPullY = kPull.y;
    const float fPullZ = kPull.z;
    const float fMagnitude = m_fMagnitude;
    // The block holds squared distances, so half the exponent gives the same power without a root:
    // attenuation 2 at distance 3 is 9^1 = 9.
    const float fHalfAttenuation = m_fAttenuation * 0.5f;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    const float fMaxDistanceSqr = m_fMaxDistanceSqr;
    Block kBlock;
    float afBase[Block::SIZE];
    float afPower[Block::SIZE];
    float afAddX[Block::SIZE];
    float afAddY[Block::SIZE];
    float afAddZ[Block::SIZE];
    std::int32_t aiKeep[Block::SIZE];
    for (std::uint32_t uiFirst = 0; uiFirst < kParticles.uiCount; uiFirst += Block::SIZE) {
        LoadBlock(kParticles, uiFirst, kCentre, fTime, kBlock);
        const std::uint32_t uiCount = kBlock.uiCount;
        // With magnitude 18, 0.5 s and attenuation 2, the push is 9 / 9 = 1 at distance 3, but
        // stays 9 at distance 0.5, where the divisor is held at 1.
        AttenuatedPushes(kBlock, fMagnitude, fHalfAttenuation, 1.0f, afBase, afPower);
        for (std::uint32_t j = 0; j < uiCount; ++j) {
            aiKeep[j] = ActsOn(kBlock, j, bUseMaxDistance, fMaxDistanceSqr);
            // Computed for skipped particles too, which keeps the loop free of branches; aiKeep
            // then holds those results back from the velocities.
            afAddX[j] = fPullX * afPower[j];
            afAddY[j] = fPullY * afPower[j];
            afAddZ[j] = fPullZ * afPower[j];
        }
        AddToVelocities(kParticles, kBlock, afAddX, afAddY, afAddZ, aiKeep);
    }
}

void NiPSysGravityFieldModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::ReadFromStream(kStream);
    NiVec3 kDirection;
    kStream.ReadValue(kDirection.x);
    kStream.ReadValue(kDirection.y);
    kStream.ReadValue(kDirection.z);
    SetDirection(kDirection);
}

void NiPSysGravityFieldModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::WriteToStream(kStream);
    kStream.WriteValue(m_kDirection.x);
    kStream.WriteValue(m_kDirection.y);
    kStream.WriteValue(m_kDirection.z);
}

bool NiPSysGravityFieldModifier::EqualsObject(const NiObject* pkOther) const {
    // The base comparison must stay first: the cast is valid only for an object of this type.
    return NiPSysFieldModifier::EqualsObject(pkOther) &&
           m_kDirection == static_cast<const NiPSysGravityFieldModifier*>(pkOther)->m_kDirection;
}

void NiPSysGravityFieldModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysFieldModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeValue("Direction", m_kDirection));
}

void NiPSysGravityFieldModifier::FillClone(NiPSysGravityFieldModifier* pkClone, NiCloneContext& kContext) {
    NiPSysFieldModifier::FillClone(pkClone, kContext);
    pkClone->SetDirection(m_kDirection);
}
