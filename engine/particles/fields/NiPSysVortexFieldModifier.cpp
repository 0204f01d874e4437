/*
 * Pushes particles round an axis that turns with the field object. For each block, Advance takes
 * the distances from the field's position, has Tangents work out the direction and length of each
 * particle's circular path, and folds magnitude, elapsed time, attenuation and the tangent's
 * length into one factor. That factor scales the tangents, and a mask decides which of them reach
 * the velocities. The direction is stored as given and normalised at each step, so no derived copy
 * has to be kept in line.
 */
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
    // A zero direction has no unit form, so it must be turned away before the axis is normalised.
    if (m_fMagnitude == 0.0f || !m_pkFieldObj || m_kDirection == NiVec3::ZERO) return;
    if (!GetParticles(pkData, kParticles)) return;

    const NiXform kField = FieldTransform();
    const NiVec3 kCentre = kField.m_kTranslate;
    NiVec3 kAxis = kField.m_kRotate.MulVec(m_kDirection);
    // Tangents needs a unit axis: its projection and the lengths it returns would be wrong for any
    // other.
    Vector3Normalise(kAxis);
    const float fMagnitude = m_fMagnitude;
    const float fAttenuation = m_fAttenuation;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    const float fMaxDistance = m_fMaxDistance;

    Block kBlock;
    float afDistance[Block::SIZE];
    float afBase[Block::SIZE];
    float afPower[Block::SIZE];
    float afTangentX[Block::SIZE];
    float afTangentY[Block::SIZE];
    float afTangentZ[Block::SIZE];
    float afTangentLength[Block::SIZE];
    std::int32_t aiKeep[Block::SIZE];
    for (std::uint32_t uiFirst = 0; uiFirst < kParticles.uiCount; uiFirst += Block::SIZE) {
        LoadBlock(kParticles, uiFirst, kCentre, fTime, kBlock);
        const std::uint32_t uiCount = kBlock.uiCount;
        // The roots serve both the attenuation and the reach test, which is why the plain maximum
        // distance is used here rather than its square.
        SquareRoots(kBlock.afDistanceSqr, afDistance, uiCount);
        Tangents(kBlock, kAxis, afTangentX, afTangentY, afTangentZ, afTangentLength);
        if (fAttenuation != 0.0f) {
            // 1 where the particle is skipped, so the power stays in range.
            for (std::uint32_t j = 0; j < uiCount; ++j) afBase[j] = afDistance[j] == 0.0f ? 1.0f : afDistance[j];
            // The bases are distances, not squares, so the attenuation is not halved as in the
            // gravity and radial kinds.
            Powers(afBase, fAttenuation, afPower, uiCount);
            for (std::uint32_t j = 0; j < uiCount; ++j) {
                // Dividing by the tangent's length here makes the tangent a unit vector once
                // multiplied: magnitude 10, 0.1 s, attenuation 1, distance 5 and a tangent 4 long
                // give 1 / 5 / 4 = 0.05, so a push 0.2 long. The divisor has no floor of 1, so the
                // push grows close to the field: attenuation 2 at distance 0.5 makes it four times
                // as strong.
                afPower[j] = fMagnitude * kBlock.afDelta[j] / afPower[j] / afTangentLength[j];
            }
        } else {
            for (std::uint32_t j = 0; j < uiCount; ++j) {
                afPower[j] = fMagnitude * kBlock.afDelta[j] / afTangentLength[j];
            }
        }
        // A particle on the axis (a tangent 1e-6 long or shorter) is not pushed.
        for (std::uint32_t j = 0; j < uiCount; ++j) {
            const float fDistance = afDistance[j];
            // The single & evaluates every test without a branch. The mask is also what keeps the
            // infinities or NaNs from a zero tangent length out of the velocities.
            aiKeep[j] = (kBlock.afDelta[j] != 0.0f) & (fDistance != 0.0f) &
                        !(bUseMaxDistance & (fDistance > fMaxDistance)) & (afTangentLength[j] > 1e-6f);
            afTangentX[j] *= afPower[j];
            afTangentY[j] *= afPower[j];
            afTangentZ[j] *= afPower[j];
        }
        AddToVelocities(kParticles, kBlock, afTangentX, afTangentY, afTangentZ, aiKeep);
    }
}

// For axis (0, 0, 1) and a particle at (3, 0, 4) from the centre, the part along the axis is 4,
// the offset from the axis (3, 0, 0) and the tangent (0, 3, 0), with length 3.
void NiPSysVortexFieldModifier::Tangents(const Block& kBlock, const NiVec3& kAxis, float* pfX, float* pfY,
                                         float* pfZ, float* pfLengths) {
    const float fAxisX = kAxis.x;
    const float fAxisY = kAxis.y;
    const float fAxisZ = kAxis.z;
    const std::uint32_t uiCount = kBlock.uiCount;
    float afLengthSqr[Block::SIZE];
    for (std::uint32_t j = 0; j < uiCount; ++j) {
        const float fX = kBlock.afX[j];
        const float fY = kBlock.afY[j];
        const float fZ = kBlock.afZ[j];
        // The dot product is the distance along the axis; taking that part away leaves the offset
        // at right angles to it.
        const float fAlong = fAxisX * fX + fAxisY * fY + fAxisZ * fZ;
        const float fOffsetX = fX - fAxisX * fAlong;
        const float fOffsetY = fY - fAxisY * fAlong;
        const float fOffsetZ = fZ - fAxisZ * fAlong;
        // The cross product of a unit axis with an offset at right angles to it is as long as that
        // offset, so the length returned is the particle's distance from the axis.
        const float fTangentX = fAxisY * fOffsetZ - fAxisZ * fOffsetY;
        const float fTangentY = fAxisZ * fOffsetX - fAxisX * fOffsetZ;
        const float fTangentZ = fAxisX * fOffsetY - fAxisY * fOffsetX;
        pfX[j] = fTangentX;
        pfY[j] = fTangentY;
        pfZ[j] = fTangentZ;
        afLengthSqr[j] = fTangentX * fTangentX + fTangentY * fTangentY + fTangentZ * fTangentZ;
    }
    SquareRoots(afLengthSqr, pfLengths, uiCount);
}

void NiPSysVortexFieldModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::ReadFromStream(kStream);
    // Read straight into the field, as nothing is derived from it.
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
    // The cast relies on the base comparison having run first.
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
