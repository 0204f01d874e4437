/*
 * Takes a share of each particle's velocity away at every step. Advance hands the case without
 * direction or attenuation to AdvanceUniform, a single loop; the other cases go block by block,
 * where the share starts as time since the last update times magnitude, is scaled by
 * ScaleByHeading when there is a usable direction, and is divided by a term that grows with
 * distance. The direction is stored as given, and Advance turns and normalises it anew at each
 * step, so nothing derived has to be kept up to date.
 */
#include "engine/particles/fields/NiPSysDragFieldModifier.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysDragFieldModifier, NiPSysFieldModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysDragFieldModifier);

// A worked share: magnitude 2 and 0.1 since the last update give 0.2; attenuation 0.5 at distance
// 2 divides by 0.5 x 2 + 1 = 2, so 0.1 is taken and 0.9 of the velocity stays. Moving straight
// against the direction turns that into -0.1, and the speed grows to 1.1 times.
void NiPSysDragFieldModifier::Advance(float fTime, NiPSysData* pkData) {
    Particles kParticles;
    if (m_fMagnitude == 0.0f || !m_pkFieldObj || !GetParticles(pkData, kParticles)) return;
    const NiXform kField = FieldTransform();
    const NiVec3 kCentre = kField.m_kTranslate;
    if (!m_bUseDirection && m_fAttenuation == 0.0f) {
        AdvanceUniform(fTime, kParticles, kCentre);
        return;
    }

    // Without a usable direction every particle counts as moving along it (c = 1).
    NiVec3 kDirection;
    // Stays false for a zero direction, and ScaleByHeading is then skipped, since it needs a unit
    // vector.
    bool bAlongDirection = false;
    if (m_bUseDirection && m_kDirection != NiVec3::ZERO) {
        kDirection = kField.m_kRotate.MulVec(m_kDirection);
        bAlongDirection = Vector3Normalise(kDirection) != 0.0f;
    }
    const float fMagnitude = m_fMagnitude;
    const float fAttenuation = m_fAttenuation;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    const float fMaxDistance = m_fMaxDistance;
    const bool bNeedsDistance = bUseMaxDistance || fAttenuation != 0.0f;
    Block kBlock;
    float afDistance[Block::SIZE];
    float afShare[Block::SIZE];
    for (std::uint32_t uiFirst = 0; uiFirst < kParticles.uiCount; uiFirst += Block::SIZE) {
        LoadBlock(kParticles, uiFirst, kCentre, fTime, kBlock);
        const std::uint32_t uiCount = kBlock.uiCount;
        if (bNeedsDistance) {
            SquareRoots(kBlock.afDistanceSqr, afDistance, uiCount);
        } else {
            // Attenuation is zero here, so the divisor below comes to 1. The fill still matters:
            // that line reads the array, and an unset value could be a NaN that survives the
            // multiplication by zero.
            std::fill(afDistance, afDistance + uiCount, 0.0f);
        }
        // The share of the velocity taken, before the direction.
        for (std::uint32_t j = 0; j < uiCount; ++j) afShare[j] = kBlock.afDelta[j] * fMagnitude;
        if (bAlongDirection) ScaleByHeading(kParticles, kBlock, kDirection, afShare);
        for (std::uint32_t j = 0; j < uiCount; ++j) afShare[j] /= fAttenuation * afDistance[j] + 1.0f;

        NiParticleInfo* pkInfos = kParticles.pkInfos + uiFirst;
        for (std::uint32_t j = 0; j < uiCount; ++j) {
            // Shares were computed for the whole block; particles out of reach are only left out
            // here, at the write.
            if (kBlock.afDelta[j] == 0.0f || (bUseMaxDistance && afDistance[j] > fMaxDistance)) continue;
            NiVec3& rkVelocity = pkInfos[j].m_kVelocity;
            const float fShare = afShare[j];
            // Stopping at zero keeps a long step or a large magnitude from reversing the particle.
            if (fShare >= 1.0f) {
                rkVelocity = NiVec3::ZERO;
            } else {
                rkVelocity += rkVelocity * -fShare;
            }
        }
    }
}

// With magnitude 4, a particle last updated 0.1 ago keeps 1 - 0.4 = 0.6 of its velocity; one last
// updated 0.3 ago has a share of 1.2 and stops. Reach is tested on squared distances, so no square
// root is needed.
void NiPSysDragFieldModifier::AdvanceUniform(float fTime, const Particles& kParticles, const NiVec3& kCentre) const {
    const float fMagnitude = m_fMagnitude;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    const float fMaxDistanceSqr = m_fMaxDistanceSqr;
    for (std::uint32_t i = 0; i < kParticles.uiCount; ++i) {
        if (bUseMaxDistance && (kParticles.pkPositions[i] - kCentre).SqrLength() > fMaxDistanceSqr) continue;
        NiParticleInfo& rkInfo = kParticles.pkInfos[i];
        const float fShare = (fTime - rkInfo.m_fLastUpdate) * fMagnitude;
        rkInfo.m_kVelocity = fShare < 1.0f ? rkInfo.m_kVelocity * (1.0f - fShare) : NiVec3::ZERO;
    }
}

// Multiplies into pfShares, so the caller must have filled it first. The cosine is the dot product
// over the speed: a velocity of (3, 4, 0) against (1, 0, 0) gives 3 / 5 = 0.6. This holds only
// while kDirection has length 1.
void NiPSysDragFieldModifier::ScaleByHeading(const Particles& kParticles, const Block& kBlock,
                                             const NiVec3& kDirection, float* pfShares) {
    const std::uint32_t uiCount = kBlock.uiCount;
    const float fDirectionX = kDirection.x;
    const float fDirectionY = kDirection.y;
    const float fDirectionZ = kDirection.z;
    float afVelocityX[Block::SIZE];
    float afVelocityY[Block::SIZE];
    float afVelocityZ[Block::SIZE];
    float afSpeedSqr[Block::SIZE];
    float afSpeed[Block::SIZE];
    LoadVelocities(kParticles, kBlock, afVelocityX, afVelocityY, afVelocityZ);
    for (std::uint32_t j = 0; j < uiCount; ++j) {
        afSpeedSqr[j] =
            afVelocityX[j] * afVelocityX[j] + afVelocityY[j] * afVelocityY[j] + afVelocityZ[j] * afVelocityZ[j];
    }
    SquareRoots(afSpeedSqr, afSpeed, uiCount);
    for (std::uint32_t j = 0; j < uiCount; ++j) {
        const float fDot = afVelocityX[j] * fDirectionX + afVelocityY[j] * fDirectionY + afVelocityZ[j] * fDirectionZ;
        // The quotient is worked out even for a particle at rest, where it is 0 / 0; the speed
        // test decides whether it counts.
        pfShares[j] *= ValueOrZero(afSpeed[j] > 1e-6f, fDot / afSpeed[j]);
    }
}

// The direction is read as it was written, without normalising, so a file read and written again
// keeps its length.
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

// Directions are compared even when neither modifier uses them, and by their raw values: (1, 0, 0)
// and (2, 0, 0) differ although they act alike.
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

// Both values are plain settings that Advance reads afresh, so copying them is enough and no
// derived state needs rebuilding.
void NiPSysDragFieldModifier::FillClone(NiPSysDragFieldModifier* pkClone, NiCloneContext& kContext) {
    NiPSysFieldModifier::FillClone(pkClone, kContext);
    pkClone->m_bUseDirection = m_bUseDirection;
    pkClone->m_kDirection = m_kDirection;
}
