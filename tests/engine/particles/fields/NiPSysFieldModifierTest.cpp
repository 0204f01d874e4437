/*
 * Checks how particle force fields change velocities, and how the fields survive saving, copying
 * and comparing. Most force tests place a field object through a ParticleRig, add one field, add
 * particles with a position, a velocity and a last update time, call Advance once and compare the
 * velocity with a hand-worked value. The step length is the time given to Advance minus the
 * particle's last update time. The turbulence tests instead replay the random numbers from the
 * same seed, so the order of draws matters there. Others hold large systems against lone particles
 * and batched helpers against single calls.
 */
#include "engine/particles/fields/NiPSysAirFieldModifier.h"
#include "engine/particles/fields/NiPSysDragFieldModifier.h"
#include "engine/particles/fields/NiPSysGravityFieldModifier.h"
#include "engine/particles/fields/NiPSysRadialFieldModifier.h"
#include "engine/particles/fields/NiPSysTurbulenceFieldModifier.h"
#include "engine/particles/fields/NiPSysVortexFieldModifier.h"

#include "core/random/RandomNumber.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/particles/ParticleRig.h"
#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using particle_test::AddLiveParticles;
using particle_test::DescribeFrom;
using particle_test::ExpectVec;
using particle_test::HandRandom;
using particle_test::kQuarterTurnX;
using particle_test::kQuarterTurnZ;
using particle_test::ParticleRig;
using particle_test::ParticleSpec;
using NiPSysFieldModifierTest = particle_test::ParticleTest;

// Shared settings of one field case: attenuation, max distance (used when positive), the
// particle's position and the velocity expected after one step.
struct FieldCase {
    const char* pcWhat;
    float fAttenuation;
    float fMaxDistance;
    NiVec3 kPosition;
    NiVec3 kExpected;
};

// A field's attenuation and max distance, the distance used when positive.
void SetRange(NiPSysFieldModifier& kField, float fAttenuation, float fMaxDistance) {
    kField.SetAttenuation(fAttenuation);
    // A 0 in a table's max distance column therefore means no limit, not a limit of 0.
    kField.SetUseMaxDistance(fMaxDistance > 0.0f);
    kField.SetMaxDistance(fMaxDistance);
}

// The push follows the cross product of the axis and the particle's offset from the field, brought
// to length 1, times magnitude, dt and 1 / distance^attenuation. For the particle at (1, 3, 0) the
// offset is (0, 2, 0), z cross y is -x, and 1 / 2^2 leaves 0.25, so the velocity becomes (-0.25,
// 0, 0). On the axis the product is zero and there is no direction to push in.
TEST_F(NiPSysFieldModifierTest, VortexPushesAlongTheCircleRoundItsAxis) {
    // Field at (1, 1, 0), axis z, magnitude 2, dt 0.5: a push of 1 at distance 1.
    const FieldCase kCases[] = {
        {"beside the axis", 0, 0, {2, 1, 0}, {0, 1, 0}},
        {"above the field's plane", 0, 0, {2, 1, 7}, {0, 1, 0}},
        {"on the axis", 0, 0, {1, 1, 5}, {0, 0, 0}},
        {"at the field's position", 1, 0, {1, 1, 0}, {0, 0, 0}},
        {"attenuation 2 at distance 2", 2, 0, {1, 3, 0}, {-0.25f, 0, 0}},
        {"at the max distance", 0, 2, {1, -1, 0}, {1, 0, 0}},
        {"beyond the max distance", 0, 2, {4, 1, 0}, {0, 0, 0}},
        {"beyond the max distance, attenuated", 3, 2, {4, 1, 0}, {0, 0, 0}},
    };
    // A new rig for each row keeps the velocity of one case out of the next.
    for (const FieldCase& kCase : kCases) {
        ParticleRig kRig;
        // The field stands off the origin, so a push computed from the particle's position instead
        // of its offset from the field would give wrong results.
        kRig.Place(NiXform(NiMat33::IDENTITY, NiVec3(1, 1, 0), 1.0f));
        auto* pkVortex = kRig.Add(new NiPSysVortexFieldModifier("Vortex", 0));
        pkVortex->SetFieldObj(kRig.spObject);
        pkVortex->SetMagnitude(2.0f);
        pkVortex->SetDirection(NiVec3(0, 0, 1));
        SetRange(*pkVortex, kCase.fAttenuation, kCase.fMaxDistance);
        // The last value, 1.0, is the time the particle was last updated; Advance to 1.5 makes dt
        // 0.5.
        AddLiveParticles(kRig.Data(), {{kCase.kPosition, {}, 0, 10, 1.0f}});
        pkVortex->Advance(1.5f, &kRig.Data());
        ExpectVec(kRig.Velocity(0), kCase.kExpected);
    }

    // The axis turns with the field object: z becomes -y, and (1, 0, 0) is pushed along z.
    ParticleRig kRig;
    // With the axis at -y, the product of -y and x is +z, which gives the expected (0, 0, 1).
    kRig.Place(NiXform(kQuarterTurnX, NiVec3(0, 0, 0), 1.0f));
    auto* pkVortex = kRig.Add(new NiPSysVortexFieldModifier("Vortex", 0));
    pkVortex->SetFieldObj(kRig.spObject);
    pkVortex->SetMagnitude(2.0f);
    // The length 3 must not scale the push: the expected speed is still 2 x 0.5 = 1.
    pkVortex->SetDirection(NiVec3(0, 0, 3));
    AddLiveParticles(kRig.Data(), {{{1, 0, 0}, {}, 0, 10, 1.0f}, {{1, 0, 0}, {}, 0, 10, 1.5f}});
    pkVortex->Advance(1.5f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), NiVec3(0, 0, 1));
    // A particle already updated at t is left alone.
    ExpectVec(kRig.Velocity(1), NiVec3(0, 0, 0), 0.0f);
}

// Takes away one precondition at a time and expects the velocity to stay exactly as it was. The
// steps build on each other: the magnitude set in the second stays in force for the third, so that
// the missing axis is the only thing left to stop the vortex.
TEST_F(NiPSysFieldModifierTest, FieldsWithoutObjectMagnitudeOrAxisDoNothing) {
    ParticleRig kRig;
    auto* pkVortex = kRig.Add(new NiPSysVortexFieldModifier("Vortex", 0));
    auto* pkGravity = kRig.Add(new NiPSysGravityFieldModifier("Gravity", 1));
    auto* pkDrag = kRig.Add(new NiPSysDragFieldModifier("Drag", 2));
    auto* pkRadial = kRig.Add(new NiPSysRadialFieldModifier("Radial", 3));
    auto* pkTurbulence = kRig.Add(new NiPSysTurbulenceFieldModifier("Turbulence", 4));
    const std::vector<NiPSysFieldModifier*> kFields{pkVortex, pkGravity, pkDrag, pkRadial, pkTurbulence};
    pkVortex->SetDirection(NiVec3(0, 0, 1));
    // The particle has to be moving, since a drag on a particle at rest would change nothing even
    // if it acted.
    AddLiveParticles(kRig.Data(), {{{1, 0, 0}, {1, 2, 3}, 0, 10, 0.0f}});
    float fTime = 0.0f;
    auto StepAll = [&]() {
        // The clock moves on before the fields run, so the time passed to them is later than the
        // particle's update time of 0 and an unchanged velocity is not the result of an empty
        // step.
        fTime += 1.0f;
        for (NiPSysFieldModifier* pkField : kFields) pkField->Advance(fTime, &kRig.Data());
        ExpectVec(kRig.Velocity(0), NiVec3(1, 2, 3), 0.0f);
    };
    // Magnitude 0 (the default).
    for (NiPSysFieldModifier* pkField : kFields) pkField->SetFieldObj(kRig.spObject);
    StepAll();
    // No field object.
    for (NiPSysFieldModifier* pkField : kFields) {
        // The magnitude is set in the same pass that removes the object, so that the null object
        // alone has to stop the field.
        pkField->SetMagnitude(1.0f);
        pkField->SetFieldObj(nullptr);
    }
    StepAll();
    // A vortex without an axis.
    pkVortex->SetFieldObj(kRig.spObject);
    // The vortex has its object and magnitude back here, while the other fields still have no
    // object.
    pkVortex->SetDirection(NiVec3(0, 0, 0));
    StepAll();
}

// The change of velocity is direction x magnitude x dt, added to what the particle had. The steps
// are 0.5 and 0.25, so the pulls are 9.8 x 0.5 = 4.9 and 9.8 x 0.25 = 2.45.
TEST_F(NiPSysFieldModifierTest, GravityFieldPullsAlongItsTurnedDirection) {
    // Direction (0, -1, 0) turned a quarter about z points along x; magnitude 9.8.
    ParticleRig kRig;
    kRig.Place(NiXform(kQuarterTurnZ, NiVec3(0, 5, 0), 1.0f));
    auto* pkGravity = kRig.Add(new NiPSysGravityFieldModifier("Gravity", 0));
    pkGravity->SetFieldObj(kRig.spObject);
    pkGravity->SetMagnitude(9.8f);
    // The test sets no direction, so this pins the default that the expected values below rest on.
    EXPECT_EQ(pkGravity->GetDirection(), NiVec3(0, -1, 0));
    // The second particle is far from the field and already moves along y: without attenuation the
    // distance must not weaken the pull, and the y part must be kept.
    AddLiveParticles(kRig.Data(), {{{0, 0, 0}, {}, 0, 10, 0.5f}, {{50, 50, 50}, {0, 1, 0}, 0, 10, 0.75f}});
    pkGravity->Advance(1.0f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), NiVec3(4.9f, 0, 0));
    ExpectVec(kRig.Velocity(1), NiVec3(2.45f, 1, 0));

    // The unit direction follows a direction of any length.
    pkGravity->SetDirection(NiVec3(0, 0, -3));
    // SetDirection has to renew the derived unit vector at once, without waiting for an Advance.
    EXPECT_EQ(pkGravity->GetUnitDirection(), NiVec3(0, 0, -1));
}

// The share of the pull is 1 / distance^attenuation, held to at most 1, and 0 beyond the max
// distance. At distance 2 with attenuation 2 it is 1 / 4, at distance 4 with attenuation 1 also 1
// / 4. At distance 0 the power would divide by zero, so the whole pull is expected there.
TEST_F(NiPSysFieldModifierTest, AttenuatedGravityIsWholeUpToDistanceOneAndFallsWithItsPower) {
    struct Case {
        const char* pcWhat;
        float fAttenuation;
        float fMaxDistance;
        float fDistance;
        // The part of the full pull expected to be left, from 0 to 1.
        float fShare;
    };
    const Case kCases[] = {
        {"at the field", 2, 0, 0.0f, 1.0f},
        {"inside distance 1", 2, 0, 0.5f, 1.0f},
        {"at distance 1", 2, 0, 1.0f, 1.0f},
        {"at distance 2", 2, 0, 2.0f, 0.25f},
        {"attenuation 1 at distance 4", 1, 0, 4.0f, 0.25f},
        {"inside the max distance", 0, 3, 2.5f, 1.0f},
        {"beyond the max distance", 2, 3, 3.5f, 0.0f},
    };
    for (const Case& kCase : kCases) {
        ParticleRig kRig;
        kRig.Place(NiXform(kQuarterTurnZ, NiVec3(0, 0, 0), 1.0f));
        auto* pkGravity = kRig.Add(new NiPSysGravityFieldModifier("Gravity", 0));
        pkGravity->SetFieldObj(kRig.spObject);
        pkGravity->SetMagnitude(4.0f);
        SetRange(*pkGravity, kCase.fAttenuation, kCase.fMaxDistance);
        // The distance is laid along z, at right angles to the pull along x, so a mix-up between
        // the offset and the direction would show in the wrong component.
        AddLiveParticles(kRig.Data(), {{{0, 0, kCase.fDistance}, {}, 0, 10, 0.0f}});
        pkGravity->Advance(0.5f, &kRig.Data());
        // The whole pull is magnitude 4 x dt 0.5 = 2. At distance 2 with attenuation 2 this gives
        // 2 x 0.25 = 0.5 along x.
        ExpectVec(kRig.Velocity(0), NiVec3(2.0f * kCase.fShare, 0, 0));
    }
}

// The share removed is magnitude x dt / (attenuation x distance + 1), held to at most 1 so that a
// long step stops a particle instead of turning it round. For attenuation 0.25 at distance 4 it is
// 2 x 0.25 / (1 + 1) = 0.25, and 6 becomes 4.5. For attenuation 1 at distance 2 it is 0.5 / 3, and
// 6 becomes 5.
TEST_F(NiPSysFieldModifierTest, DragFieldRemovesItsShareOfTheVelocity) {
    struct Case {
        const char* pcWhat;
        float fDistance;
        // The step length: the time from the particle's last update to the Advance. A 0 makes a
        // particle that is already up to date.
        float fDelta;
        float fAttenuation;
        float fMaxDistance;
        bool bUseDirection;
        NiVec3 kDirection;
        NiVec3 kVelocity;
        NiVec3 kExpected;
    };
    // Magnitude 2, straight above the field; the field turns x into y.
    const Case kCases[] = {
        {"dt 0.25 halves", 1, 0.25f, 0, 0, false, {}, {4, 0, 2}, {2, 0, 1}},
        {"dt 0.5 stops", 1, 0.5f, 0, 0, false, {}, {4, 0, 2}, {0, 0, 0}},
        {"dt 1 stops without reversing", 1, 1.0f, 0, 0, false, {}, {4, 0, 2}, {0, 0, 0}},
        {"updated at t", 1, 0.0f, 1, 0, true, {0, 1, 0}, {4, 0, 2}, {4, 0, 2}},
        {"inside the max distance", 1, 0.25f, 0, 1.5f, false, {}, {4, 0, 2}, {2, 0, 1}},
        {"beyond the max distance", 1, 0.25f, 0, 0.5f, false, {}, {4, 0, 2}, {4, 0, 2}},
        {"attenuation 1 at distance 1", 1, 0.25f, 1, 0, false, {}, {4, 0, 0}, {3, 0, 0}},
        {"attenuation 1 at distance 2", 2, 0.25f, 1, 0, false, {}, {6, 0, 0}, {5, 0, 0}},
        {"attenuation 0.25 at distance 4", 4, 0.25f, 0.25f, 0, false, {}, {6, 0, 0}, {4.5f, 0, 0}},
        {"along the turned direction", 1, 0.25f, 0, 0, true, {1, 0, 0}, {0, 4, 0}, {0, 2, 0}},
        {"across the turned direction", 1, 0.25f, 0, 0, true, {1, 0, 0}, {4, 0, 0}, {4, 0, 0}},
        {"against the turned direction speeds up", 1, 0.25f, 0, 0, true, {1, 0, 0}, {0, -4, 0}, {0, -6, 0}},
        {"a zero direction drags whole", 1, 0.25f, 0, 0, true, {0, 0, 0}, {4, 0, 2}, {2, 0, 1}},
    };
    // In the rows with a direction, the loss is taken off along +y, the turned x. A velocity of 4
    // along y becomes 4 - 2 = 2 and one of -4 becomes -4 - 2 = -6, while a velocity along x has no
    // part in that direction and is kept.
    for (const Case& kCase : kCases) {
        ParticleRig kRig;
        kRig.Place(NiXform(kQuarterTurnZ, NiVec3(0, 0, 0), 1.0f));
        auto* pkDrag = kRig.Add(new NiPSysDragFieldModifier("Drag", 0));
        pkDrag->SetFieldObj(kRig.spObject);
        pkDrag->SetMagnitude(2.0f);
        SetRange(*pkDrag, kCase.fAttenuation, kCase.fMaxDistance);
        // The flag alone does not make the drag directional: with a zero direction the row expects
        // the plain drag on the whole velocity.
        pkDrag->SetUseDirection(kCase.bUseDirection);
        pkDrag->SetDirection(kCase.kDirection);
        AddLiveParticles(kRig.Data(), {{{0, 0, kCase.fDistance}, kCase.kVelocity, 0, 10, 1.0f}});
        pkDrag->Advance(1.0f + kCase.fDelta, &kRig.Data());
        // Names the row in a failure message, as all rows share one ExpectVec line.
        SCOPED_TRACE(kCase.pcWhat);
        ExpectVec(kRig.Velocity(0), kCase.kExpected);
    }
}

// Works out the expected velocities by drawing from a second generator with the same seed. A kick
// takes three draws for each particle in reach, in the order x, y, z and in particle order, so the
// Kick calls must follow that order exactly.
TEST_F(NiPSysFieldModifierTest, TurbulenceKicksAtMostOncePerPeriodByAtMostTheMagnitude) {
    ParticleRig kRig;
    auto* pkTurbulence = kRig.Add(new NiPSysTurbulenceFieldModifier("Turbulence", 0));
    pkTurbulence->SetFieldObj(kRig.spObject);
    pkTurbulence->SetMagnitude(3.0f);
    pkTurbulence->SetFrequency(10.0f);
    EXPECT_FLOAT_EQ(pkTurbulence->GetPeriod(), 0.1f);
    // The second particle is out of reach: it takes no draws.
    pkTurbulence->SetUseMaxDistance(true);
    // The particle at (3, 0, 0) is at distance 3 and out of reach; the other two are at distance
    // 1.
    pkTurbulence->SetMaxDistance(2.0f);
    AddLiveParticles(kRig.Data(), {{{1, 0, 0}, {}, 0, 10, 0.0f}, {{3, 0, 0}, {}, 0, 10, 0.0f}, {{0, 1, 0}, {}, 0, 10, 0.0f}});

    // Both generators start from 7 after the setup is complete. Any further draw from the shared
    // generator before the Advance calls would shift every later value against the hand-made
    // sequence.
    SeedRandomNumber(7);
    HandRandom kHand(7);
    std::vector<NiVec3> kExpected(3);
    // Adds to the expected velocity instead of replacing it, because later kicks pile up on
    // earlier ones.
    auto Kick = [&](float fScale, std::uint16_t usParticle) {
        // The formula below maps a draw of 0 to -1 and one of 32767 to 1, so a component changes
        // by at most fScale either way.
        for (float* pfComponent : {&kExpected[usParticle].x, &kExpected[usParticle].y, &kExpected[usParticle].z}) {
            *pfComponent += fScale * (2.0f * kHand.R() / 32767.0f - 1.0f);
        }
    };
    // Kicks at 0 and 0.1 (a change of velocity, whatever the step); none at 0.05 or 0.15.
    for (float fTime : {0.0f, 0.05f, 0.1f, 0.15f}) {
        const bool bKick = fTime == 0.0f || fTime == 0.1f;
        // At time 0 the particles were last updated at 0 as well, so their step is empty, yet they
        // are kicked: a kick is not scaled by dt as the pushes of the other fields are.
        pkTurbulence->Advance(fTime, &kRig.Data());
        if (bKick) {
            Kick(3.0f, 0);
            Kick(3.0f, 2);
        }
        // The expected velocity of particle 1 stays zero throughout, since Kick is not called for
        // it.
        for (std::uint16_t i = 0; i < 3; ++i) ExpectVec(kRig.Velocity(i), kExpected[i], 1e-5f);
    }
    // Guards against a run in which neither side changed anything and the comparisons above held
    // for zeros.
    EXPECT_NE(kRig.Velocity(0), NiVec3::ZERO);
    EXPECT_NE(kRig.Velocity(2), NiVec3::ZERO);

    // Attenuation 1 at distance 1 halves the kick.
    pkTurbulence->SetAttenuation(1.0f);
    // The last kick was at 0.1, so 0.3 is well past the period of 0.1 and a new kick is due.
    pkTurbulence->Advance(0.3f, &kRig.Data());
    // 3 / (1 x 1 + 1) = 1.5, the same falloff with attenuation x distance + 1 as the drag has.
    Kick(1.5f, 0);
    Kick(1.5f, 2);
    for (std::uint16_t i = 0; i < 3; ++i) ExpectVec(kRig.Velocity(i), kExpected[i], 1e-5f);
}

// Follows the kick clock through a list of times, watching both the velocity and the stored time
// of the last kick. The clock is kept apart from the field's effect, so it also moves when the
// magnitude is 0.
TEST_F(NiPSysFieldModifierTest, TurbulenceWithoutFrequencyKicksEvery10000Seconds) {
    ParticleRig kRig;
    auto* pkTurbulence = kRig.Add(new NiPSysTurbulenceFieldModifier("Turbulence", 0));
    EXPECT_EQ(pkTurbulence->GetPeriod(), 10000.0f);
    pkTurbulence->SetFieldObj(kRig.spObject);
    pkTurbulence->SetMagnitude(1.0f);
    AddLiveParticles(kRig.Data(), {{{}, {}, 0, 10, 0.0f}});
    struct Step {
        float fTime;
        bool bKicks;
    };
    // Time running backwards kicks at once.
    const Step kSteps[] = {{2.0f, true}, {3.0f, false}, {9999.0f, false}, {10002.0f, true}, {5.0f, true}, {6.0f, false}};
    // The unset value stands for no kick so far, which is why the first step kicks at 2. The next
    // is due at 2 + 10000 = 10002, so 3 and 9999 are quiet. The step to 5 lies before 10002 and
    // restarts the clock, and 6 is only 1 after it.
    float fLastKick = NiUnsetFloat;
    for (const Step& kStep : kSteps) {
        const NiVec3 kBefore = kRig.Velocity(0);
        pkTurbulence->Advance(kStep.fTime, &kRig.Data());
        if (kStep.bKicks) fLastKick = kStep.fTime;
        // A kick is told by a changed velocity, so its random size does not matter here.
        EXPECT_EQ(kRig.Velocity(0) != kBefore, kStep.bKicks) << kStep.fTime;
        EXPECT_EQ(pkTurbulence->GetLastKickTime(), fLastKick) << kStep.fTime;
    }
    // The period runs even while the field cannot act.
    pkTurbulence->SetMagnitude(0.0f);
    // The last kick was at 5, so one is due. With magnitude 0 the particle gets nothing, but the
    // time is taken down all the same.
    pkTurbulence->Advance(20000.0f, &kRig.Data());
    EXPECT_EQ(pkTurbulence->GetLastKickTime(), 20000.0f);
    pkTurbulence->SetMagnitude(1.0f);
    const NiVec3 kBefore = kRig.Velocity(0);
    // Only 1 second after the recorded time, the restored magnitude must not bring a late kick.
    pkTurbulence->Advance(20001.0f, &kRig.Data());
    EXPECT_EQ(kRig.Velocity(0), kBefore);
    // Any frequency below 0.0001 counts as none; others give their own period.
    for (const float fFrequency : {-2.0f, 0.00005f, 0.00009f}) {
        // Taken as 1 / frequency, these values would give periods of -0.5, 20000 and about 11111;
        // the limit replaces them all with 10000.
        pkTurbulence->SetFrequency(fFrequency);
        EXPECT_EQ(pkTurbulence->GetPeriod(), 10000.0f) << fFrequency;
    }
    pkTurbulence->SetFrequency(4.0f);
    EXPECT_EQ(pkTurbulence->GetPeriod(), 0.25f);
}

// Runs the same particles once together and once one by one, and asks for equal velocities.
// Turbulence is not among the kinds, because its draws depend on the particles before it; the next
// test covers it.
TEST_F(NiPSysFieldModifierTest, FieldsTreatEveryParticleOfALargeSystemAsIfItWereAlone) {
    // Each field over more particles than one pass handles at once (some out of reach,
    // some already updated at the step's time, one at the field), against the same field
    // over each particle alone.
    struct Kind {
        const char* pcWhat;
        // Makes a new field with the settings of its kind. A lambda converts to this pointer only
        // if it returns exactly this type, hence the casts to the base class in the table.
        NiPSysFieldModifier* (*pfnMake)();
    };
    // The kinds all have a non-zero attenuation, so the distance of the particle enters each
    // result and a value taken from a neighbour in the batch would show.
    const Kind kKinds[] = {
        {"vortex",
         [] {
             auto* pkField = new NiPSysVortexFieldModifier("Field", 0);
             pkField->SetDirection(NiVec3(0, 1, 1));
             pkField->SetAttenuation(0.5f);
             return static_cast<NiPSysFieldModifier*>(pkField);
         }},
        {"gravity",
         [] {
             auto* pkField = new NiPSysGravityFieldModifier("Field", 0);
             pkField->SetDirection(NiVec3(1, -2, 0));
             pkField->SetAttenuation(1.5f);
             return static_cast<NiPSysFieldModifier*>(pkField);
         }},
        {"drag along a direction",
         [] {
             auto* pkField = new NiPSysDragFieldModifier("Field", 0);
             pkField->SetUseDirection(true);
             pkField->SetDirection(NiVec3(1, 1, 0));
             pkField->SetAttenuation(2.0f);
             return static_cast<NiPSysFieldModifier*>(pkField);
         }},
        {"radial",
         [] {
             auto* pkField = new NiPSysRadialFieldModifier("Field", 0);
             pkField->SetAttenuation(3.0f);
             pkField->SetRadialType(0.5f);
             return static_cast<NiPSysFieldModifier*>(pkField);
         }},
        {"air with spread and fade",
         [] {
             auto* pkField = new NiPSysAirFieldModifier("Field", 0);
             pkField->SetDirection(NiVec3(1, 0, 0));
             pkField->SetAirFriction(0.5f);
             pkField->SetAttenuation(1.3f);
             pkField->SetEnableSpread(true);
             pkField->SetSpread(0.6f);
             return static_cast<NiPSysFieldModifier*>(pkField);
         }},
    };
    constexpr std::uint16_t kCount = 300;
    constexpr float kTime = 0.5f;
    std::vector<ParticleSpec> kSpecs;
    for (std::uint16_t i = 0; i < kCount; ++i) {
        const float fI = static_cast<float>(i);
        // Runs from 0.5 to 5.3 in steps of 0.4. With the max distance of 4 set below, remainders 0
        // to 8 are in reach (at most 3.7 in the plane) and 9 to 12 are not (4.1 and more), so both
        // sorts alternate inside a batch.
        const float fReach = 0.5f + 0.4f * static_cast<float>(i % 13);
        // Particle 40 sits exactly on the field, where the distance is 0 and an unguarded division
        // would spoil the result.
        const NiVec3 kPosition =
            i == 40 ? NiVec3(1, 1, 0) : NiVec3(1 + fReach * std::cos(fI), 1 + fReach * std::sin(fI), 0.1f * static_cast<float>(i % 7));
        // Particles 5, 16, 27 and so on were last updated at kTime itself, so their step is 0 and
        // they must come out unchanged among neighbours that move.
        kSpecs.push_back({kPosition, {std::sin(2 * fI), 0.5f, std::cos(fI)}, 0, 10, i % 11 == 5 ? kTime : 0.0f});
    }
    for (const Kind& kKind : kKinds) {
        SCOPED_TRACE(kKind.pcWhat);
        // Builds a complete rig of its own for each call, with the same placement, range and
        // magnitude, so the two runs differ only in how many particles they hold.
        auto Run = [&](const std::vector<ParticleSpec>& kParticles) {
            ParticleRig kRig(kCount);
            kRig.Place(NiXform(kQuarterTurnZ, NiVec3(1, 1, 0), 1.0f));
            NiPSysFieldModifier* pkField = kRig.Add(kKind.pfnMake());
            pkField->SetFieldObj(kRig.spObject);
            pkField->SetMagnitude(2.0f);
            pkField->SetUseMaxDistance(true);
            pkField->SetMaxDistance(4.0f);
            AddLiveParticles(kRig.Data(), kParticles);
            pkField->Advance(kTime, &kRig.Data());
            std::vector<NiVec3> kVelocities;
            for (std::uint16_t i = 0; i < kParticles.size(); ++i) kVelocities.push_back(kRig.Velocity(i));
            return kVelocities;
        };
        // The result for particle i stands at index i, which the comparison below relies on.
        const std::vector<NiVec3> kTogether = Run(kSpecs);
        std::uint32_t uiChanged = 0;
        for (std::uint16_t i = 0; i < kCount; ++i) {
            // The comparison is exact, not within a tolerance: the batched arithmetic must round
            // just as it does for one particle. A change that reorders operations in only one of
            // the paths would fail here.
            ASSERT_EQ(kTogether[i], Run({kSpecs[i]})[0]) << "particle " << i;
            if (kTogether[i] != kSpecs[i].kVelocity) ++uiChanged;
        }
        // Equal results would also come from a field that moved nothing, so a fair number of
        // particles must have changed.
        EXPECT_GT(uiChanged, 40u);
    }
}

// Checks that batching does not change the order of the draws: three for each particle in reach,
// by rising index, with the ones out of reach passed over.
TEST_F(NiPSysFieldModifierTest, TurbulenceKicksEveryParticleOfALargeSystemInTurn) {
    // More particles than one pass of the field handles at once; every third is out of
    // reach and takes no draws.
    constexpr std::uint16_t kCount = 300;
    ParticleRig kRig(kCount);
    auto* pkTurbulence = kRig.Add(new NiPSysTurbulenceFieldModifier("Turbulence", 0));
    pkTurbulence->SetFieldObj(kRig.spObject);
    pkTurbulence->SetMagnitude(3.0f);
    pkTurbulence->SetAttenuation(1.0f);
    pkTurbulence->SetUseMaxDistance(true);
    pkTurbulence->SetMaxDistance(4.0f);
    std::vector<ParticleSpec> kSpecs;
    for (std::uint16_t i = 0; i < kCount; ++i) {
        // At x = 5 the distance is about 5.1, beyond the limit of 4. The largest other x is 2.98,
        // for a distance of about 3.2, so those all stay in reach.
        const float fX = i % 3 == 2 ? 5.0f : 0.01f * static_cast<float>(i);
        kSpecs.push_back({{fX, 1.0f, 0.5f}, {}, 0, 10, 0.0f});
    }
    AddLiveParticles(kRig.Data(), kSpecs);

    SeedRandomNumber(11);
    // A field that has not kicked yet does so on its first Advance, even at time 0.
    pkTurbulence->Advance(0.0f, &kRig.Data());
    HandRandom kHand(11);
    for (std::uint16_t i = 0; i < kCount; ++i) {
        NiVec3 kExpected;
        const NiVec3& kAt = kSpecs[i].kPosition;
        if (i % 3 != 2) {
            // Attenuation is 1, so the scale is 3 / (distance + 1).
            const float fKick = 3.0f / (std::sqrt(kAt.x * kAt.x + kAt.y * kAt.y + kAt.z * kAt.z) + 1.0f);
            // The signed value is worked out in double, then rounded to float, then scaled. The
            // exact comparison below depends on this order of rounding.
            for (float* pfComponent : {&kExpected.x, &kExpected.y, &kExpected.z}) {
                *pfComponent = static_cast<float>(2.0 * kHand.R() / 32767.0 - 1.0) * fKick;
            }
        }
        ASSERT_EQ(kRig.Velocity(i), kExpected) << "particle " << i;
    }
    // Both generators must now stand at the same place. Draws wasted at the end of the run, after
    // the last particle, would leave the velocities right and show only here.
    EXPECT_EQ(RandomNumber(), kHand.R());
}

// Lets the test reach the field's column helpers and draws.
struct DrawProbe : NiPSysFieldModifier {
    using NiPSysFieldModifier::DrawSignedBatch;
    using NiPSysFieldModifier::SquareRoots;
    using NiPSysModifier::DrawSigned;
};

// Tries each length from 0 to 19, so that the split into wide and single steps changes from one
// pass to the next: 15 is 8 + 4 + 3, while 19 is 8 + 8 + 3.
TEST_F(NiPSysFieldModifierTest, ColumnSquareRootsEqualSingleRootsBitForBit) {
    // Lengths as the fields pass them, with the edges of the arithmetic; 19 of them, so
    // that the eight-wide, four-wide and single steps all run.
    const float kValues[] = {0.0f,    -0.0f,  1e-40f, 1.0f,  2.0f,    3.0f,   0.25f,  1e30f,  3.4e38f, 7.0f,
                             INFINITY, NAN,    1e-7f,  12.5f, 100.0f,  1e-20f, 5.5f,   8.0f,   9.0f};
    constexpr std::uint32_t kCount = sizeof(kValues) / sizeof(kValues[0]);
    for (std::uint32_t uiCount = 0; uiCount <= kCount; ++uiCount) {
        float afRoots[kCount] = {};
        DrawProbe::SquareRoots(kValues, afRoots, uiCount);
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            const float fExpected = std::sqrt(kValues[i]);
            // Compares bytes because == cannot: NaN is unequal to itself, and -0 equals 0 although
            // the sign of the root of -0 must be kept.
            EXPECT_EQ(std::memcmp(&afRoots[i], &fExpected, sizeof(float)), 0) << uiCount << " " << kValues[i];
        }
    }
}

// A batch must take as many draws as the single calls, in the same order, and turn each into the
// same float.
TEST_F(NiPSysFieldModifierTest, BatchedSignedDrawsEqualSingleDraws) {
    // Enough draws to meet nearly every value of the generator, in batches of uneven sizes.
    for (const std::uint32_t uiCount : {0u, 1u, 7u, 257u, 200000u}) {
        // The generator is shared, so it is set back to the same seed before each of the two runs.
        SeedRandomNumber(3);
        std::vector<float> kSingle(uiCount);
        for (float& rfValue : kSingle) rfValue = DrawProbe::DrawSigned();
        SeedRandomNumber(3);
        std::vector<float> kBatch(uiCount);
        DrawProbe::DrawSignedBatch(kBatch.data(), uiCount);
        // Exact equality of the vectors. The empty batch is included, where data() may be null and
        // nothing may be written.
        ASSERT_EQ(kBatch, kSingle) << uiCount;
    }
}

// The push is offset x magnitude x dt, so it grows with distance, times 1 / distance^(attenuation
// x radial type), held to at most 1. At distance 2 with attenuation 2 and type 1 this is 2 / 4 =
// 0.5; with type 0.5 it is 2 / 2 = 1. With type 0 the exponent is 0 and attenuation has no effect.
TEST_F(NiPSysFieldModifierTest, RadialFieldPushesInProportionToTheOffset) {
    struct Case {
        const char* pcWhat;
        float fAttenuation;
        float fRadialType;
        float fMaxDistance;
        float fDistance;
        float fExpected;
    };
    // Magnitude 2, dt 0.5: rel x 1 without attenuation.
    const Case kCases[] = {
        {"at distance 1", 0, 0, 0, 1.0f, 1.0f},
        {"twice as far, twice the push", 0, 1, 0, 2.0f, 2.0f},
        {"attenuation without radial type", 2, 0, 0, 2.0f, 2.0f},
        {"attenuation 2, radial type 1", 2, 1, 0, 2.0f, 0.5f},
        {"attenuation 2, radial type 0.5", 2, 0.5f, 0, 2.0f, 1.0f},
        {"near the field, never more than whole", 2, 1, 0, 0.5f, 0.5f},
        {"inside the max distance", 0, 0, 3, 2.0f, 2.0f},
        {"beyond the max distance", 0, 0, 1.5f, 2.0f, 0.0f},
    };
    for (const Case& kCase : kCases) {
        ParticleRig kRig;
        // The field and the particle share y = 1, so the offset is purely along x and its length
        // is the distance of the row.
        kRig.Place(NiXform(NiMat33::IDENTITY, NiVec3(0, 1, 0), 1.0f));
        auto* pkRadial = kRig.Add(new NiPSysRadialFieldModifier("Radial", 0));
        pkRadial->SetFieldObj(kRig.spObject);
        pkRadial->SetMagnitude(2.0f);
        pkRadial->SetRadialType(kCase.fRadialType);
        SetRange(*pkRadial, kCase.fAttenuation, kCase.fMaxDistance);
        AddLiveParticles(kRig.Data(), {{{kCase.fDistance, 1, 0}, {}, 0, 10, 0.5f}});
        pkRadial->Advance(1.0f, &kRig.Data());
        SCOPED_TRACE(kCase.pcWhat);
        ExpectVec(kRig.Velocity(0), NiVec3(kCase.fExpected, 0, 0));
    }
}

// Sends one scene through a file round trip and a clone and checks both results with the same
// loop. It then changes single parameters of lone duplicates to see that equality notices, and
// last compares the text descriptions.
TEST_F(NiPSysFieldModifierTest, StreamsCopiesComparesAndDescribesTheFields) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiParticleSystem> spSystem = particle_test::MakeSystem(2);
    // The system must be child 0 and the field object child 1, because the loaded and the cloned
    // trees are read by these positions.
    spRoot->AddChild(spSystem);
    NiPointer<NiNode> spObject = new NiNode();
    spObject->SetName("Fan");
    spRoot->AddChild(spObject);

    auto* pkVortex = new NiPSysVortexFieldModifier("Vortex", 1);
    pkVortex->SetDirection(NiVec3(0, 0, 2));
    auto* pkGravity = new NiPSysGravityFieldModifier("Gravity", 2);
    pkGravity->SetDirection(NiVec3(0, 0, -4));
    auto* pkDrag = new NiPSysDragFieldModifier("Drag", 3);
    pkDrag->SetUseDirection(true);
    pkDrag->SetDirection(NiVec3(1, 0, 0));
    auto* pkTurbulence = new NiPSysTurbulenceFieldModifier("Turbulence", 4);
    pkTurbulence->SetFrequency(4.0f);
    auto* pkRadial = new NiPSysRadialFieldModifier("Radial", 5);
    pkRadial->SetRadialType(1.5f);
    const std::vector<NiPSysFieldModifier*> kFields{pkVortex, pkGravity, pkDrag, pkTurbulence, pkRadial};
    // The rising value gives each field its own magnitude, attenuation and max distance (1, 1.5
    // and 3 for the vortex, 2, 2.5 and 4 for gravity), so parameters swapped between fields or
    // with each other cannot pass as equal.
    float fValue = 1.0f;
    for (NiPSysFieldModifier* pkField : kFields) {
        pkField->SetFieldObj(spObject);
        pkField->SetMagnitude(fValue);
        pkField->SetAttenuation(fValue + 0.5f);
        pkField->SetUseMaxDistance(true);
        pkField->SetMaxDistance(fValue + 2.0f);
        fValue += 1.0f;
        spSystem->AddModifier(pkField);
    }
    // The turbulence has kicked: its copies start again.
    pkTurbulence->Advance(3.0f, spSystem->GetPSysData());

    NiPointer<NiNode> spLoadedRoot = test_support::RoundTrip(spRoot);
    ASSERT_NE(spLoadedRoot, nullptr);
    auto* pkLoadedSystem = NiDynamicCast<NiParticleSystem>(spLoadedRoot->GetAt(0));
    ASSERT_NE(pkLoadedSystem, nullptr);
    // Copied with names, so that the copied field objects equal their sources.
    NiCloneContext kContext(NI_CLONE_NAME_COPY, '$');
    NiPointer<NiNode> spCopyRoot = static_cast<NiNode*>(spRoot->MakeClone(kContext));
    // Cloning takes two calls with one shared context; the links to the field object are looked at
    // only after both.
    spRoot->FinishClone(kContext);
    auto* pkCopySystem = NiDynamicCast<NiParticleSystem>(spCopyRoot->GetAt(0));
    ASSERT_NE(pkCopySystem, nullptr);
    for (NiPSysFieldModifier* pkField : kFields) {
        SCOPED_TRACE(pkField->GetName());
        for (NiParticleSystem* pkSystem : {pkLoadedSystem, pkCopySystem}) {
            auto* pkOther = NiDynamicCast<NiPSysFieldModifier>(pkSystem->GetModifierByName(pkField->GetName()));
            ASSERT_NE(pkOther, nullptr);
            EXPECT_EQ(pkOther->GetTypeObject(), pkField->GetTypeObject());
            // This holds for the turbulence too, although the source has kicked and its copies
            // have not: the time of the last kick takes no part in equality.
            EXPECT_TRUE(pkOther->EqualsObject(pkField));
            // The copies follow the field object's copy, with the derived square.
            EXPECT_EQ(pkOther->GetFieldObj(), pkSystem == pkLoadedSystem ? spLoadedRoot->GetAt(1) : spCopyRoot->GetAt(1));
            // For the vortex 3 x 3 = 9. The range check relies on this derived value, so loading
            // and copying must both bring it up to date.
            EXPECT_EQ(pkOther->GetMaxDistanceSqr(), pkField->GetMaxDistance() * pkField->GetMaxDistance());
        }
    }
    auto* pkGravityCopy = static_cast<NiPSysGravityFieldModifier*>(pkCopySystem->GetModifierByName("Gravity"));
    EXPECT_EQ(pkGravityCopy->GetUnitDirection(), NiVec3(0, 0, -1));
    auto* pkLoadedGravity = static_cast<NiPSysGravityFieldModifier*>(pkLoadedSystem->GetModifierByName("Gravity"));
    // The length of the stored direction is 4, so loading has to derive the unit vector again.
    EXPECT_EQ(pkLoadedGravity->GetUnitDirection(), NiVec3(0, 0, -1));
    auto* pkTurbulenceCopy = static_cast<NiPSysTurbulenceFieldModifier*>(pkCopySystem->GetModifierByName("Turbulence"));
    EXPECT_FLOAT_EQ(pkTurbulenceCopy->GetPeriod(), 0.25f);
    EXPECT_EQ(pkTurbulenceCopy->GetLastKickTime(), NiUnsetFloat);
    auto* pkLoadedTurbulence = static_cast<NiPSysTurbulenceFieldModifier*>(pkLoadedSystem->GetModifierByName("Turbulence"));
    EXPECT_FLOAT_EQ(pkLoadedTurbulence->GetPeriod(), 0.25f);
    EXPECT_EQ(static_cast<NiPSysRadialFieldModifier*>(pkCopySystem->GetModifierByName("Radial"))->GetRadialType(), 1.5f);

    // Copied alone, a field keeps the same object; every parameter takes part in equality.
    NiPointer<NiPSysRadialFieldModifier> spRadial = static_cast<NiPSysRadialFieldModifier*>(pkRadial->Duplicate());
    // The object was not copied along with the field here, so there is no copy of it to follow.
    EXPECT_EQ(spRadial->GetFieldObj(), spObject);
    spRadial->SetRadialType(2.0f);
    EXPECT_FALSE(spRadial->EqualsObject(pkRadial));
    NiPointer<NiPSysDragFieldModifier> spDrag = static_cast<NiPSysDragFieldModifier*>(pkDrag->Duplicate());
    spDrag->SetUseDirection(false);
    EXPECT_FALSE(spDrag->EqualsObject(pkDrag));
    NiPointer<NiPSysVortexFieldModifier> spVortex = static_cast<NiPSysVortexFieldModifier*>(pkVortex->Duplicate());
    spVortex->SetMaxDistance(9.0f);
    EXPECT_FALSE(spVortex->EqualsObject(pkVortex));
    // Starts from a fresh duplicate, so that the changed max distance of the last one cannot be
    // what makes the next comparison fail.
    spVortex = static_cast<NiPSysVortexFieldModifier*>(pkVortex->Duplicate());
    spVortex->SetFieldObj(nullptr);
    EXPECT_FALSE(spVortex->EqualsObject(pkVortex));
    // Asked from both sides, since the null object is once on the left and once on the right.
    EXPECT_FALSE(pkVortex->EqualsObject(spVortex));

    // The text runs from the heading of the base class down to the derived one, and the direction
    // is shown as set, with its length of 2, not as a unit vector.
    EXPECT_EQ(DescribeFrom(*pkVortex, "NiPSysFieldModifier"),
              (std::vector<std::string>{"--- NiPSysFieldModifier ---", "Field Object = Fan", "Magnitude = 1",
                                        "Attenuation = 1.5", "Use Max Distance = true", "Max Distance = 3",
                                        "--- NiPSysVortexFieldModifier ---", "Direction = (0,0,2)"}));
    EXPECT_EQ(DescribeFrom(*pkGravity, "NiPSysGravityFieldModifier"),
              (std::vector<std::string>{"--- NiPSysGravityFieldModifier ---", "Direction = (0,0,-4)"}));
    EXPECT_EQ(DescribeFrom(*pkDrag, "NiPSysDragFieldModifier"),
              (std::vector<std::string>{"--- NiPSysDragFieldModifier ---", "Use Direction = true", "Direction = (1,0,0)"}));
    EXPECT_EQ(DescribeFrom(*pkTurbulence, "NiPSysTurbulenceFieldModifier"),
              (std::vector<std::string>{"--- NiPSysTurbulenceFieldModifier ---", "Frequency = 4"}));
    EXPECT_EQ(DescribeFrom(*pkRadial, "NiPSysRadialFieldModifier"),
              (std::vector<std::string>{"--- NiPSysRadialFieldModifier ---", "RadialType = 1.5"}));
    spRadial->SetFieldObj(nullptr);
    // Entry 0 is the heading, so entry 1 is the field object line, which must cope with a null
    // object.
    EXPECT_EQ(DescribeFrom(*spRadial, "NiPSysFieldModifier")[1], "Field Object = None");
}

TEST_F(NiPSysFieldModifierTest, ReadsTheFieldLayoutByteForByte) {
    // A radial field: modifier part, field object link, magnitude, attenuation, use max
    // distance, max distance, radial type.
    auto Write = [](std::uint32_t uiObjectLink) -> test_support::NifBytes {
        // The file holds a single block, so an object link of 0 points at the radial field itself,
        // which the last check uses as an object of the wrong kind.
        test_support::NifFile kFile(test_support::nif::V20_0_0_4, {"NiPSysRadialFieldModifier"});
        kFile.Begin(0).Name("Radial").U32(3).U32(test_support::nif::NONE).U8(1);
        // The numbers all differ, so a field read in the wrong order ends up in the wrong getter
        // and is caught.
        kFile.Bytes().U32(uiObjectLink).F32(2.0f).F32(0.5f).U8(1).F32(4.0f).F32(0.25f);
        return kFile.End({0});
    };
    ASSERT_TRUE(Load(Write(test_support::nif::NONE))) << m_kStream.GetErrorText();
    auto* pkRadial = Top<NiPSysRadialFieldModifier>(0);
    ASSERT_NE(pkRadial, nullptr);
    EXPECT_EQ(pkRadial->GetFieldObj(), nullptr);
    EXPECT_EQ(pkRadial->GetMagnitude(), 2.0f);
    EXPECT_EQ(pkRadial->GetAttenuation(), 0.5f);
    EXPECT_TRUE(pkRadial->GetUseMaxDistance());
    EXPECT_EQ(pkRadial->GetMaxDistance(), 4.0f);
    // 16 is not among the bytes written; it has to be derived from the max distance of 4 during
    // the load.
    EXPECT_EQ(pkRadial->GetMaxDistanceSqr(), 16.0f);
    EXPECT_EQ(pkRadial->GetRadialType(), 0.25f);

    // A field object that is not a scene object fails the load.
    EXPECT_FALSE(Load(Write(0)));
}

}  // namespace
