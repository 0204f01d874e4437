/*
 * Spawns child particles from a parent particle that may belong to another system. SpawnParticles
 * decides whether the parent spawns and how often, then calls SpawnParticle once per child. That
 * method brings the parent's position and velocity into this modifier's own system, takes a free
 * slot, aims the child with SpawnFrame and fills in its fields. The regular step does nothing, so
 * children come only from calls to these two methods. The methods after them carry the same eight
 * parameters through load, save, comparison, description and cloning, so a new parameter has to be
 * added to each of them.
 */
#include "engine/particles/modifiers/NiPSysSpawnModifier.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysSpawnModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysSpawnModifier);

namespace {

// The turn that carries the local z axis onto the parent's velocity V (length s), or its
// transpose, chosen by the side on which the random direction d falls. W is the cross
// product matrix of (z x V) up to sign; c is used only where V has a horizontal part.
NiMat33 SpawnFrame(const NiVec3& kV, float fSpeed, const NiVec3& kDirection) {
    // Below this |D| the velocity counts as vertical (or zero): no turn, or a half turn
    // for a velocity pointing down.
    constexpr float kVerticalLimit = 0.0001f;
    // For a direction straight along z, which is what a direction chaos of 0 gives, D works out to
    // -(Vx*Vx + Vy*Vy). That is negative for any velocity with a horizontal part, so an untilted
    // child takes the D < 0 form.
    const NiVec3 kX = kDirection.Cross(kV);
    const float fD = kX.x * kV.y - kX.y * kV.x;
    // A velocity without a horizontal part makes D zero, so this return also keeps the later
    // divisions by Vx*Vx + Vy*Vy and by the speed away from zero.
    if (fD <= kVerticalLimit && fD >= -kVerticalLimit) {
        return kV.z < 0.0f ? NiMat33(-1, 0, 0, 0, -1, 0, 0, 0, -1) : NiMat33::IDENTITY;
    }
    const NiMat33 kW(0, 0, -kV.x, 0, 0, -kV.y, kV.x, kV.y, 0);
    const NiMat33 kWW = kW * kW;
    // With V = (3, 0, 4), s = 5 and d = (0, 0, 1), D is -9 and c is 1/9. The third column of the
    // result is then (0.6, 0, 0.8), which is V / s.
    const float fC = (fSpeed - kV.z) / (kV.x * kV.x + kV.y * kV.y);
    const float fSign = fD > 0.0f ? 1.0f : -1.0f;
    NiMat33 kM;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // D > 0: I + (W + cWW) / s; D < 0: I - (W - cWW) / s.
            const float fTerm = (fSign * kW.GetEntry(i, j) + fC * kWW.GetEntry(i, j)) / fSpeed;
            kM.SetEntry(i, j, (i == j ? 1.0f : 0.0f) + fTerm);
        }
    }
    return kM;
}

// Min plus the spread (max - min) x fUnit rounded to the nearest whole, at least one.
std::uint16_t SpawnCount(std::uint16_t usMin, std::uint16_t usMax, float fUnit) {
    // For 2 to 5 children and a draw of 0.6 the spread is 1.8: the whole part adds 1, the fraction
    // 0.8 adds another, and the count is 4. A fraction of exactly 0.5 is dropped.
    const float fSpread = static_cast<float>(static_cast<std::int32_t>(usMax) - static_cast<std::int32_t>(usMin)) * fUnit;
    const auto usCount = static_cast<std::uint16_t>(usMin + static_cast<std::int32_t>(fSpread) +
                                                    (std::fmod(fSpread, 1.0f) > 0.5f ? 1 : 0));
    return usCount == 0 ? 1 : usCount;
}

// The child takes its parent's colour, radius, size and rotation where both data keep them.
void InheritAppearance(const NiPSysData& kParent, std::uint16_t usParent, NiPSysData& rkChild,
                       std::uint16_t usChild) {
    // An array that only one side keeps is skipped, and the child's slot then stays as AddParticle
    // left it.
    if (kParent.GetColors() && rkChild.GetColors()) rkChild.GetColors()[usChild] = kParent.GetColors()[usParent];
    if (kParent.GetRadii() && rkChild.GetRadii()) rkChild.GetRadii()[usChild] = kParent.GetRadii()[usParent];
    if (kParent.GetSizes() && rkChild.GetSizes()) rkChild.GetSizes()[usChild] = kParent.GetSizes()[usParent];
    if (kParent.GetRotationAngles() && rkChild.GetRotationAngles()) {
        rkChild.GetRotationAngles()[usChild] = kParent.GetRotationAngles()[usParent];
        // A speed is only taken with its angle.
        if (kParent.GetRotationSpeeds() && rkChild.GetRotationSpeeds()) {
            rkChild.GetRotationSpeeds()[usChild] = kParent.GetRotationSpeeds()[usParent];
        }
    }
    if (kParent.GetRotationAxes() && rkChild.GetRotationAxes()) {
        rkChild.GetRotationAxes()[usChild] = kParent.GetRotationAxes()[usParent];
    }
}

}  // namespace

void NiPSysSpawnModifier::Advance(float, NiPSysData*) {}

void NiPSysSpawnModifier::SpawnParticles(float fTime, float fEventTime, std::uint16_t usParent,
                                         NiParticleSystem* pkParentSystem) {
    const NiPSysData* pkParentData = pkParentSystem ? pkParentSystem->GetPSysData() : nullptr;
    if (!pkParentData || !pkParentData->GetParticleInfo() || usParent >= pkParentData->GetVertexCount()) return;
    // A child gets its parent's generation plus one, so this test ends the chain. With the default
    // limit of 1, particles of generation 0 spawn and their children do not.
    if (pkParentData->GetParticleInfo()[usParent].m_usGeneration >= m_usNumSpawnGenerations) return;
    // The percentage is a fraction compared directly with the draw: 0.25 lets draws up to 0.25
    // through, and 1.0 lets through every draw that is not above 1.
    if (DrawUnit() > m_fPercentageSpawned) return;

    const std::uint16_t usCount = SpawnCount(m_usMinNumToSpawn, m_usMaxNumToSpawn, DrawUnit());
    for (std::uint32_t i = 0; i < usCount; ++i) SpawnParticle(fTime, fEventTime, usParent, pkParentSystem);
}

void NiPSysSpawnModifier::SpawnParticle(float fTime, float fEventTime, std::uint16_t usParent,
                                        NiParticleSystem* pkParentSystem) {
    // The child goes into the data of m_pkSystem, while the parent is read from the system passed
    // in. The two may be the same.
    NiPSysData* pkData = m_pkSystem ? m_pkSystem->GetPSysData() : nullptr;
    const NiPSysData* pkParentData = pkParentSystem ? pkParentSystem->GetPSysData() : nullptr;
    if (!pkData || !pkParentData || !pkData->GetParticleInfo() || !pkData->GetVertices() ||
        !pkParentData->GetParticleInfo() || !pkParentData->GetVertices() || usParent >= pkParentData->GetVertexCount()) {
        return;
    }
    const NiParticleInfo& rkParent = pkParentData->GetParticleInfo()[usParent];
    // Position and velocity are taken as copies, because they may be rewritten into the child's
    // space while the parent must stay unchanged.
    NiVec3 kPosition = pkParentData->GetVertices()[usParent];
    NiVec3 kVelocity = rkParent.m_kVelocity;
    // Particles of another system are converted from its space to world space and then into this
    // system's space. The velocity passes through the rotations only, so the distance between the
    // two systems does not leak into it.
    if (pkParentSystem != m_pkSystem) {
        const NiXform kToOwn = m_pkSystem->GetWorldTransform().Invert();
        const NiXform& kParentWorld = pkParentSystem->GetWorldTransform();
        kPosition = kToOwn.Apply(kParentWorld.Apply(kPosition));
        kVelocity = kToOwn.m_kRotate.MulVec(kParentWorld.m_kRotate.MulVec(kVelocity));
    }

    // The slot is taken only after all inputs have been checked, since a later return would leave
    // a half-filled particle behind.
    const std::uint16_t usChild = pkData->AddParticle();
    if (usChild == NiPSysData::INVALID_PARTICLE) return;

    const float fParentSpeed = kVelocity.Length();
    // The chaos scales the speed by a factor starting at 1: with a parent speed of 10, a chaos of
    // 0.5 and a draw of 0.4, the child gets 12.
    const float fSpeed = (m_fSpawnSpeedChaos * DrawUnit() + 1.0f) * fParentSpeed;
    // The tilt away from the local z axis, in radians: a chaos of 0.5 and a draw of 0.5 give a
    // quarter of pi, or 45 degrees. The planar angle then picks the side around that axis.
    const float fDeclination = m_fSpawnDirChaos * DrawUnit() * NiPi;
    const float fPlanarAngle = DrawUnit() * (2.0f * NiPi);
    const float fSinDeclination = std::sin(fDeclination);
    const NiVec3 kDirection(fSinDeclination * std::cos(fPlanarAngle), fSinDeclination * std::sin(fPlanarAngle),
                            std::cos(fDeclination));
    // The frame divides by the length of the velocity it is given, so it needs the parent's speed
    // here and not the scaled one.
    const NiMat33 kFrame = SpawnFrame(kVelocity, fParentSpeed, kDirection);

    NiParticleInfo& rkChild = pkData->GetParticleInfo()[usChild];
    // The direction has length 1, so the scaled speed sets the child's speed. A parent at rest
    // gives a child at rest, whatever the chaos values are.
    rkChild.m_kVelocity = kFrame.MulVec(kDirection) * fSpeed;
    // The event may lie inside the current step, so the child is already that old: an event at 1.9
    // handled at 2.0 gives an age of 0.1.
    rkChild.m_fAge = fTime - fEventTime;
    // The variation is the full width of the range, centred on the life span: 5 with a variation
    // of 2 and a draw of 0.25 gives 4.5.
    rkChild.m_fLifeSpan = (DrawUnit() - 0.5f) * m_fLifeSpanVar + m_fLifeSpan;
    rkChild.m_usGeneration = static_cast<std::uint16_t>(rkParent.m_usGeneration + 1);
    pkData->GetVertices()[usChild] = kPosition;
    InheritAppearance(*pkParentData, usParent, *pkData, usChild);
    // This equals the event time apart from rounding, so age and last update describe the same
    // moment of birth.
    rkChild.m_fLastUpdate = fTime - rkChild.m_fAge;
    // Comes last so that the system prepares a particle whose fields above are all set.
    m_pkSystem->InitializeNewParticle(usChild);
}

// The order of the reads and the width of each member are the file form, so they must stay in step
// with WriteToStream.
void NiPSysSpawnModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadValue(m_usNumSpawnGenerations);
    kStream.ReadValue(m_fPercentageSpawned);
    kStream.ReadValue(m_usMinNumToSpawn);
    kStream.ReadValue(m_usMaxNumToSpawn);
    kStream.ReadValue(m_fSpawnSpeedChaos);
    kStream.ReadValue(m_fSpawnDirChaos);
    kStream.ReadValue(m_fLifeSpan);
    kStream.ReadValue(m_fLifeSpanVar);
}

void NiPSysSpawnModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteValue(m_usNumSpawnGenerations);
    kStream.WriteValue(m_fPercentageSpawned);
    kStream.WriteValue(m_usMinNumToSpawn);
    kStream.WriteValue(m_usMaxNumToSpawn);
    kStream.WriteValue(m_fSpawnSpeedChaos);
    kStream.WriteValue(m_fSpawnDirChaos);
    kStream.WriteValue(m_fLifeSpan);
    kStream.WriteValue(m_fLifeSpanVar);
}

bool NiPSysSpawnModifier::EqualsObject(const NiObject* pkOther) const {
    // The cast below is unchecked and relies on the base comparison to turn away objects of
    // another type. The floats are compared exactly, without a tolerance.
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto* pkSpawn = static_cast<const NiPSysSpawnModifier*>(pkOther);
    return m_usNumSpawnGenerations == pkSpawn->m_usNumSpawnGenerations &&
           m_fPercentageSpawned == pkSpawn->m_fPercentageSpawned && m_usMinNumToSpawn == pkSpawn->m_usMinNumToSpawn &&
           m_usMaxNumToSpawn == pkSpawn->m_usMaxNumToSpawn && m_fSpawnSpeedChaos == pkSpawn->m_fSpawnSpeedChaos &&
           m_fSpawnDirChaos == pkSpawn->m_fSpawnDirChaos && m_fLifeSpan == pkSpawn->m_fLifeSpan &&
           m_fLifeSpanVar == pkSpawn->m_fLifeSpanVar;
}

void NiPSysSpawnModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUShort("Num Spawn Generations", m_usNumSpawnGenerations));
    kLines.Add(NiDescribeFloat("Percentage Spawned", m_fPercentageSpawned));
    kLines.Add(NiDescribeUShort("Min Num to Spawn", m_usMinNumToSpawn));
    kLines.Add(NiDescribeUShort("Max Num to Spawn", m_usMaxNumToSpawn));
    kLines.Add(NiDescribeFloat("Spawn Speed Chaos", m_fSpawnSpeedChaos));
    kLines.Add(NiDescribeFloat("Spawn Dir Chaos", m_fSpawnDirChaos));
    kLines.Add(NiDescribeFloat("Life Span", m_fLifeSpan));
    kLines.Add(NiDescribeFloat("Life Span Variation", m_fLifeSpanVar));
}

void NiPSysSpawnModifier::FillClone(NiPSysSpawnModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    pkClone->m_usNumSpawnGenerations = m_usNumSpawnGenerations;
    pkClone->m_fPercentageSpawned = m_fPercentageSpawned;
    pkClone->m_usMinNumToSpawn = m_usMinNumToSpawn;
    pkClone->m_usMaxNumToSpawn = m_usMaxNumToSpawn;
    pkClone->m_fSpawnSpeedChaos = m_fSpawnSpeedChaos;
    pkClone->m_fSpawnDirChaos = m_fSpawnDirChaos;
    pkClone->m_fLifeSpan = m_fLifeSpan;
    pkClone->m_fLifeSpanVar = m_fLifeSpanVar;
}
