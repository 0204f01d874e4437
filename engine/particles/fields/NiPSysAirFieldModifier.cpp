/*
 * Accelerates particles toward the velocity of air blown by a field object. Advance picks one of
 * two paths: a simple loop when attenuation, inherited velocity and spread are all off, otherwise
 * block-wise work on stack arrays using the base class's helpers. Both paths blow along the unit
 * direction that SetDirection derives, and once past their early exits they record the field's
 * position and time, from which InheritedVelocity measures the field's own motion at the next
 * step. Streaming, comparison and cloning carry the parameters but leave that recorded motion out.
 */
#include "engine/particles/fields/NiPSysAirFieldModifier.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysAirFieldModifier, NiPSysFieldModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysAirFieldModifier);

namespace {
// The value the recorded position starts with. InheritedVelocity tests for it, so that the first
// step doesn't measure a huge jump from it to the real position.
const NiVec3 kNotSeen(NiPSysAirFieldModifier::NOT_SEEN, NiPSysAirFieldModifier::NOT_SEEN,
                      NiPSysAirFieldModifier::NOT_SEEN);
// A spreading field pushes no particle nearer to it than this.
constexpr float kMinSpreadDistance = 1e-6f;
}  // namespace

// Keeps the direction as given for streaming, comparison and cloning, beside a normalised copy for
// blowing: (0, 3, 4) is kept together with (0, 0.6, 0.8). The fallback axis is opposite to the
// (-1, 0, 0) a new modifier starts with. Code that writes m_kDirection directly would leave the
// two out of step.
void NiPSysAirFieldModifier::SetDirection(const NiVec3& kDirection) {
    m_kDirection = kDirection;
    m_kUnitDirection = kDirection;
    if (Vector3Normalise(m_kUnitDirection) == 0.0f) m_kUnitDirection = NiVec3(1.0f, 0.0f, 0.0f);
}

// Without a field object or active particles the step ends before anything is recorded, so the
// next velocity measured for the field spans the longer gap.
void NiPSysAirFieldModifier::Advance(float fTime, NiPSysData* pkData) {
    Particles kParticles;
    if (!m_pkFieldObj || !GetParticles(pkData, kParticles)) return;
    // A nonzero attenuation alone selects the full path, even without a max distance; bFades is
    // then false there and the push stays whole.
    if (m_fAttenuation == 0.0f && m_fInheritVelocity == 0.0f && !m_bEnableSpread) {
        AdvancePlain(fTime, kParticles);
    } else {
        AdvanceFull(fTime, kParticles);
    }
}

NiVec3 NiPSysAirFieldModifier::AirDirection(const NiXform& kField) const {
    return m_bInheritRotation ? kField.m_kRotate.MulVec(m_kUnitDirection) : m_kUnitDirection;
}

// Takes the displacement since the recorded step, divides it by the time passed and scales it by
// the inherit factor. A field that moved 2 along x in 0.1 with a factor of 0.5 gives 2 x (0.5 /
// 0.1) = 10 along x.
NiVec3 NiPSysAirFieldModifier::InheritedVelocity(const NiVec3& kCentre, float fTime) {
    NiVec3 kVelocity;
    // The last test keeps a repeated step at the same time from dividing by zero.
    if (m_kLastFieldPosition != kNotSeen && m_fLastFieldTime != NOT_SEEN && m_fLastFieldTime != fTime) {
        kVelocity = (kCentre - m_kLastFieldPosition) * (m_fInheritVelocity / (fTime - m_fLastFieldTime));
    }
    // Must come after the difference is taken, or the displacement would be zero. It runs on the
    // first step too, which is what gives the second one something to measure from.
    m_kLastFieldPosition = kCentre;
    m_fLastFieldTime = fTime;
    return kVelocity;
}

// The push is a fixed share of the air velocity, not of the gap to it. With air at 10, friction
// 0.5 and 0.1 since the particle's last update, a slower particle gains 10 x 0.5 x 0.1 = 0.5 along
// the air.
void NiPSysAirFieldModifier::AdvancePlain(float fTime, const Particles& kParticles) {
    if (m_fMagnitude == 0.0f) return;
    const NiXform kField = FieldTransform();
    const NiVec3 kCentre = kField.m_kTranslate;
    // Recorded although this path doesn't use it: if inherited velocity is switched on later, the
    // first full step measures from here rather than from an older position.
    m_kLastFieldPosition = kCentre;
    m_fLastFieldTime = fTime;
    const NiVec3 kAir = AirDirection(kField) * m_fMagnitude;
    const NiVec3 kPush = kAir * m_fAirFriction;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    const float fMaxDistanceSqr = m_fMaxDistanceSqr;

    for (std::uint32_t i = 0; i < kParticles.uiCount; ++i) {
        NiParticleInfo& rkInfo = kParticles.pkInfos[i];
        const float fDelta = fTime - rkInfo.m_fLastUpdate;
        if (fDelta == 0.0f) continue;
        // Squared distances spare a square root per particle. One exactly at the max distance is
        // still pushed.
        if (bUseMaxDistance && (kParticles.pkPositions[i] - kCentre).SqrLength() > fMaxDistanceSqr) continue;
        // Only a particle slower than the air along the air's direction.
        if (kAir.Dot(rkInfo.m_kVelocity - kAir) < 0.0f) rkInfo.m_kVelocity += kPush * fDelta;
    }
}

// Works in stages on one block at a time: load, mark the particles to act on, build a target
// velocity for each, drop those already fast enough, scale the targets into pushes, then add them.
void NiPSysAirFieldModifier::AdvanceFull(float fTime, const Particles& kParticles) {
    const NiXform kField = FieldTransform();
    const NiVec3 kCentre = kField.m_kTranslate;
    // InheritedVelocity also records the field's position, so it must run exactly once per step
    // and before the return below.
    const NiVec3 kAir = AirDirection(kField) * m_fMagnitude + InheritedVelocity(kCentre, fTime);
    if (kAir == NiVec3::ZERO) return;
    NiVec3 kAirDirection = kAir;
    // Normalises in place and returns the former length, so speed and direction are split here for
    // the cone test and the outward targets.
    const float fAirSpeed = Vector3Normalise(kAirDirection);
    const bool bSpread = m_bEnableSpread;
    // The cone's half angle as a cosine: a spread of 0.5 is 45 degrees, about 0.707, and a spread
    // of 0 leaves only the axis itself.
    const float fCosLimit = bSpread ? std::cos(m_fSpread * NiHalfPi) : 0.0f;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    const float fMaxDistance = m_fMaxDistance;
    const float fMaxDistanceSqr = m_fMaxDistanceSqr;
    // The push fades to nothing at the max distance; without one it is whole everywhere.
    const bool bFades = bUseMaxDistance && m_fAttenuation != 0.0f && fMaxDistance != 0.0f;
    const float fAttenuation = m_fAttenuation;
    const float fAirFriction = m_fAirFriction;

    Block kBlock;
    float afDistance[Block::SIZE];
    float afVelocityX[Block::SIZE];
    float afVelocityY[Block::SIZE];
    float afVelocityZ[Block::SIZE];
    float afTargetX[Block::SIZE];
    float afTargetY[Block::SIZE];
    float afTargetZ[Block::SIZE];
    float afBase[Block::SIZE];
    float afFade[Block::SIZE];
    std::int32_t aiKeep[Block::SIZE];
    for (std::uint32_t uiFirst = 0; uiFirst < kParticles.uiCount; uiFirst += Block::SIZE) {
        LoadBlock(kParticles, uiFirst, kCentre, fTime, kBlock);
        LoadVelocities(kParticles, kBlock, afVelocityX, afVelocityY, afVelocityZ);
        const std::uint32_t uiCount = kBlock.uiCount;
        // The distances are filled only when the spread or the fade will read them; otherwise the
        // array stays unset.
        if (bSpread || bFades) SquareRoots(kBlock.afDistanceSqr, afDistance, uiCount);
        for (std::uint32_t j = 0; j < uiCount; ++j) {
            // The first of up to three tests. The later ones only clear an entry with &=, so a
            // particle rejected here stays rejected.
            aiKeep[j] = ActsOn(kBlock, j, bUseMaxDistance, fMaxDistanceSqr);
        }
        if (bSpread) {
            // Outward from the field at the air speed, inside the cone only (nowhere for a
            // particle too near the field to have a direction from it).
            for (std::uint32_t j = 0; j < uiCount; ++j) {
                const float fDistance = afDistance[j];
                // May be infinite at the field's position; bAway keeps that result out of the
                // outward direction.
                const float fInverse = 1.0f / fDistance;
                const bool bAway = fDistance > kMinSpreadDistance;
                const float fOutwardX = ValueOrZero(bAway, kBlock.afX[j] * fInverse);
                const float fOutwardY = ValueOrZero(bAway, kBlock.afY[j] * fInverse);
                const float fOutwardZ = ValueOrZero(bAway, kBlock.afZ[j] * fInverse);
                const float fCos =
                    kAirDirection.x * fOutwardX + kAirDirection.y * fOutwardY + kAirDirection.z * fOutwardZ;
                // A particle exactly on the cone's edge is kept. One too near the field has a zero
                // target, which the speed test below drops in any case.
                aiKeep[j] &= !(fCosLimit > fCos);
                afTargetX[j] = fOutwardX * fAirSpeed;
                afTargetY[j] = fOutwardY * fAirSpeed;
                afTargetZ[j] = fOutwardZ * fAirSpeed;
            }
        } else {
            std::fill(afTargetX, afTargetX + uiCount, kAir.x);
            std::fill(afTargetY, afTargetY + uiCount, kAir.y);
            std::fill(afTargetZ, afTargetZ + uiCount, kAir.z);
        }
        // Only a particle slower than the target along the target's direction.
        for (std::uint32_t j = 0; j < uiCount; ++j) {
            // The sign tells whether the velocity's part along the target falls short of the
            // target. For a target of (10, 0, 0), a velocity of (4, 7, 0) gives 10 x (4 - 10) =
            // -60 and is pushed, while (12, 0, 0) gives 20 and is left alone. Sideways motion has
            // no influence.
            const float fAhead = afTargetX[j] * (afVelocityX[j] - afTargetX[j]) +
                                 afTargetY[j] * (afVelocityY[j] - afTargetY[j]) +
                                 afTargetZ[j] * (afVelocityZ[j] - afTargetZ[j]);
            aiKeep[j] &= fAhead < 0.0f;
        }
        if (bFades) {
            // The push fades to nothing at the max distance (1 where the particle is
            // skipped, so the power stays in range).
            for (std::uint32_t j = 0; j < uiCount; ++j) {
                // At distance 4 of a max of 10 the base is 0.6, and an attenuation of 2 makes the
                // fade 0.36.
                afBase[j] = 1.0f - (aiKeep[j] ? afDistance[j] : 0.0f) / fMaxDistance;
            }
            Powers(afBase, fAttenuation, afFade, uiCount);
            for (std::uint32_t j = 0; j < uiCount; ++j) afFade[j] = fAirFriction * (kBlock.afDelta[j] * afFade[j]);
        } else {
            for (std::uint32_t j = 0; j < uiCount; ++j) afFade[j] = fAirFriction * kBlock.afDelta[j];
        }
        // From here on the target arrays hold pushes, no longer velocities, so the speed test has
        // to come before this.
        for (std::uint32_t j = 0; j < uiCount; ++j) {
            afTargetX[j] *= afFade[j];
            afTargetY[j] *= afFade[j];
            afTargetZ[j] *= afFade[j];
        }
        AddToVelocities(kParticles, kBlock, afTargetX, afTargetY, afTargetZ, aiKeep);
    }
}

void NiPSysAirFieldModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::ReadFromStream(kStream);
    NiVec3 kDirection;
    kStream.ReadValue(kDirection.x);
    kStream.ReadValue(kDirection.y);
    kStream.ReadValue(kDirection.z);
    // Goes through the setter because the unit direction isn't in the stream and has to be
    // rebuilt.
    SetDirection(kDirection);
    kStream.ReadValue(m_fAirFriction);
    kStream.ReadValue(m_fInheritVelocity);
    kStream.ReadBool(m_bInheritRotation);
    kStream.ReadBool(m_bComponentOnly);
    kStream.ReadBool(m_bEnableSpread);
    kStream.ReadValue(m_fSpread);
}

// Order and widths must match ReadFromStream field by field.
void NiPSysAirFieldModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::WriteToStream(kStream);
    kStream.WriteValue(m_kDirection.x);
    kStream.WriteValue(m_kDirection.y);
    kStream.WriteValue(m_kDirection.z);
    kStream.WriteValue(m_fAirFriction);
    kStream.WriteValue(m_fInheritVelocity);
    kStream.WriteBool(m_bInheritRotation);
    kStream.WriteBool(m_bComponentOnly);
    kStream.WriteBool(m_bEnableSpread);
    kStream.WriteValue(m_fSpread);
}

// The cast needs the base comparison to have turned away objects of another type. The unit
// direction is left out because it follows from the direction, and the recorded motion because it
// is not a parameter.
bool NiPSysAirFieldModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysFieldModifier::EqualsObject(pkOther)) return false;
    const auto* pkAir = static_cast<const NiPSysAirFieldModifier*>(pkOther);
    return m_kDirection == pkAir->m_kDirection && m_fAirFriction == pkAir->m_fAirFriction &&
           m_fInheritVelocity == pkAir->m_fInheritVelocity && m_bInheritRotation == pkAir->m_bInheritRotation &&
           m_bComponentOnly == pkAir->m_bComponentOnly && m_bEnableSpread == pkAir->m_bEnableSpread &&
           m_fSpread == pkAir->m_fSpread;
}

void NiPSysAirFieldModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysFieldModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeValue("Direction", m_kDirection));
    kLines.Add(NiDescribeValue("Unit Direction", m_kUnitDirection));
    kLines.Add(NiDescribeFloat("AirFriction", m_fAirFriction));
    kLines.Add(NiDescribeFloat("Inherit Velocity", m_fInheritVelocity));
    kLines.Add(NiDescribeBool("Inherit Rotation", m_bInheritRotation));
    kLines.Add(NiDescribeBool("Component Only", m_bComponentOnly));
    kLines.Add(NiDescribeBool("Enable Spread", m_bEnableSpread));
    kLines.Add(NiDescribeFloat("Spread", m_fSpread));
}

// The recorded position and time are deliberately not passed on, so a new clone doesn't inherit a
// jump from where the original's field was.
void NiPSysAirFieldModifier::FillClone(NiPSysAirFieldModifier* pkClone, NiCloneContext& kContext) {
    NiPSysFieldModifier::FillClone(pkClone, kContext);
    pkClone->SetDirection(m_kDirection);
    pkClone->m_fAirFriction = m_fAirFriction;
    pkClone->m_fInheritVelocity = m_fInheritVelocity;
    pkClone->m_bInheritRotation = m_bInheritRotation;
    pkClone->m_bComponentOnly = m_bComponentOnly;
    pkClone->m_bEnableSpread = m_bEnableSpread;
    pkClone->m_fSpread = m_fSpread;
}
