/*
 * Checks gravity, drag, bomb and rotation modifiers against results worked out by hand. The force
 * tests build a system, add a modifier to it, place live particles and call Advance with an
 * absolute time; the step a particle gets is that time minus the last value in its ParticleSpec.
 * The modifiers write into the system's shared particle data, which the tests read back, and a
 * repeated Advance at the same time applies the same step again. Tests with random results seed
 * the generator just before the call and replay the draws in the same order through HandRandom.
 * The rest covers saving and loading, duplication, comparison, text descriptions and what older
 * file versions leave out.
 */
#include "engine/particles/modifiers/NiPSysBombModifier.h"
#include "engine/particles/modifiers/NiPSysDragModifier.h"
#include "engine/particles/modifiers/NiPSysGravityModifier.h"
#include "engine/particles/modifiers/NiPSysRotationModifier.h"

#include "core/random/RandomNumber.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using particle_test::AddLiveParticles;
using particle_test::DescribeFrom;
using particle_test::HandRandom;
using particle_test::MakeSystem;
using particle_test::ParticleSpec;
using NiPSysForceModifierTest = particle_test::ParticleTest;

// Checks each component on its own, so a failure shows which one is off. A tolerance of 0 demands
// the exact value, which the tests use where a modifier must leave a velocity untouched.
void ExpectVec(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance = 1e-5f) {
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

// A system of a few particles, and a scene object placed in world space.
struct ForceRig {
    ForceRig() : spSystem(MakeSystem(8)), spObject(new NiNode()) {}
    NiPSysData& Data() const { return *spSystem->GetPSysData(); }
    // Returns a reference into the live particle data, so it shows whatever the latest Advance
    // wrote. Take a copy to compare values from before and after a call.
    const NiVec3& Velocity(std::uint16_t i) const { return Data().GetParticleInfo()[i].m_kVelocity; }
    void Place(const NiXform& kWorld) { spObject->SetWorldTransform(kWorld); }

    // Both are held by counted pointers, so the system and the object outlive the modifiers' use
    // of them within a test. A new NiNode has no turn or offset until Place is called, and many
    // tests rely on that.
    NiPointer<NiParticleSystem> spSystem;
    NiPointer<NiNode> spObject;
};

// A quarter turn about z: x goes to y.
const NiMat33 kQuarterTurn(0, -1, 0, 1, 0, 0, 0, 0, 1);

// Runs one modifier through planar, spherical, decaying and inactive settings on the same two
// particles. Velocities add up from stage to stage, so the expected values carry the earlier
// results along and the order of the stages matters.
TEST_F(NiPSysForceModifierTest, GravityPullsAlongTheTurnedAxisOrTowardTheObject) {
    ForceRig kRig;
    NiXform kSystemWorld;
    // The system and the object share the world position (0, 0, 1), so in the system's own space
    // the object lies at the origin. A modifier that took the object's world position as it stands
    // would pull toward (0, 0, 1) instead.
    kSystemWorld.m_kTranslate = NiVec3(0, 0, 1);
    kRig.spSystem->SetWorldTransform(kSystemWorld);
    kRig.Place(NiXform(kQuarterTurn, NiVec3(0, 0, 1), 1.0f));
    NiPointer<NiPSysGravityModifier> spGravity = new NiPSysGravityModifier("Gravity", 0);
    kRig.spSystem->AddModifier(spGravity);
    spGravity->SetGravityObject(kRig.spObject);
    // The last values, 1.5 and 1.0, give steps of 0.5 and 1 at time 2. The first particle
    // therefore gains 1.6 x 0.5 = 0.8 and the second the full 1.6.
    AddLiveParticles(kRig.Data(), {{{3, 0, 0}, {1, 0, 0}, 0, 10, 1.5f}, {{0, 10, 0}, {}, 0, 10, 1.0f}});

    // Planar, strength 1: 1.6 x dt along the turned axis (0, 1, 0).
    spGravity->Advance(2.0f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), NiVec3(1, 0.8f, 0));
    ExpectVec(kRig.Velocity(1), NiVec3(0, 1.6f, 0));

    // Spherical without decay: toward the object (the system's origin here) with the same
    // pull near and far.
    spGravity->SetForceType(NiPSysGravityModifier::FORCE_SPHERICAL);
    spGravity->SetStrength(2.0f);
    // The same time gives the same steps again, because Advance does not move a particle's last
    // update time. With strength 2 the pulls are 2 x 1.6 x 0.5 = 1.6 at distance 3 and 3.2 at
    // distance 10, each toward the origin.
    spGravity->Advance(2.0f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), NiVec3(1 - 1.6f, 0.8f, 0));
    ExpectVec(kRig.Velocity(1), NiVec3(0, 1.6f - 3.2f, 0));

    // Decay weakens the pull with the distance.
    spGravity->SetDecay(0.5f);
    spGravity->Advance(2.0f, &kRig.Data());
    // The factor is exp(-decay x distance), here exp(-0.5 x 10) = exp(-5). The particle is still
    // at distance 10, since the modifier changes velocities and not positions.
    EXPECT_NEAR(kRig.Velocity(1).y, 1.6f - 3.2f - 3.2f * std::exp(-5.0f), 1e-5f);

    // An unknown force type and a missing object pull nothing.
    const NiVec3 kBefore = kRig.Velocity(0);
    spGravity->SetForceType(7);
    spGravity->Advance(3.0f, &kRig.Data());
    // Back to a valid type before the object is removed, so that the missing object is the only
    // reason left for no pull.
    spGravity->SetForceType(NiPSysGravityModifier::FORCE_PLANAR);
    spGravity->SetGravityObject(nullptr);
    spGravity->Advance(3.0f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), kBefore, 0.0f);
}

// Pins down both the size of the turbulence kick and the order of its draws: x, y, z of one
// particle, then x, y, z of the next.
TEST_F(NiPSysForceModifierTest, TurbulenceAddsThreeDrawsPerParticle) {
    ForceRig kRig;
    NiPointer<NiPSysGravityModifier> spGravity = new NiPSysGravityModifier("Gravity", 0);
    kRig.spSystem->AddModifier(spGravity);
    spGravity->SetGravityObject(kRig.spObject);
    // With no strength the turbulence is all that can change the velocities, which start at zero.
    spGravity->SetStrength(0.0f);
    spGravity->SetTurbulence(0.01f);
    spGravity->SetTurbulenceScale(2.0f);
    AddLiveParticles(kRig.Data(), {{{}, {}, 0, 10, 0.0f}, {{}, {}, 0, 10, 0.5f}});
    // Seeded after the setup, so the first draw inside Advance is also the first one that kHand
    // replays.
    SeedRandomNumber(21);
    spGravity->Advance(1.0f, &kRig.Data());
    HandRandom kHand(21);
    // Turbulence times scale times 500 gives 10 here. A draw of 0.75 becomes 2 x 0.75 - 1 = 0.5, a
    // kick of 5 for a step of 1.
    const float fAmount = 0.01f * 2.0f * 500.0f;
    for (std::uint16_t i = 0; i < 2; ++i) {
        const float fDelta = i == 0 ? 1.0f : 0.5f;
        NiVec3 kKick;
        // Each draw stands in a statement of its own, which fixes the order of the calls. As
        // arguments of a single constructor call they could be evaluated in any order.
        kKick.x = (2.0f * kHand.U() - 1.0f) * fAmount * fDelta;
        kKick.y = (2.0f * kHand.U() - 1.0f) * fAmount * fDelta;
        kKick.z = (2.0f * kHand.U() - 1.0f) * fAmount * fDelta;
        ExpectVec(kRig.Velocity(i), kKick, 1e-4f);
    }
}

// Drag works only on the part of the velocity along the axis. The x axis and the percentage of
// 0.05 are the modifier's defaults, as the loop sets neither.
TEST_F(NiPSysForceModifierTest, DragRemovesItsShareAlongTheAxisWithinRange) {
    struct Case {
        const char* pcWhat;
        NiVec3 kPosition;
        float fDelta;
        // The share kept is 1 - 0.05 x 30 x step x fade, and never below 0. A whole second would
        // remove 1.5 times the velocity, so it stops at 0. The fade is 1 up to the range and falls
        // linearly to 0 at the falloff: at 12.5 it is (20 - 12.5) / (20 - 10) = 0.75, which
        // removes 0.0375 and keeps 0.9625.
        float fKeptAlongAxis;
    };
    // Percentage 0.05, range 10, falloff 20; velocity (2, 1, 0) along x.
    const Case kCases[] = {
        {"a thirtieth of a second", {0, 0, 0}, 1.0f / 30.0f, 0.95f},
        {"a whole second", {0, 0, 0}, 1.0f, 0.0f},
        {"midway to the falloff", {15, 0, 0}, 1.0f / 30.0f, 0.975f},
        {"just past the range", {10.25f, 0, 0}, 1.0f / 30.0f, 0.95125f},
        {"a quarter of the way to the falloff", {0, 0, 12.5f}, 1.0f / 30.0f, 0.9625f},
        {"beyond the falloff", {0, 20, 0}, 1.0f / 30.0f, 1.0f},
        {"far beyond the falloff", {0, 25, 0}, 1.0f / 30.0f, 1.0f},
    };
    // Each case gets a fresh rig, because drag changes the velocity in place and the next case
    // must start from (2, 1, 0) again.
    for (const Case& kCase : kCases) {
        ForceRig kRig;
        NiPointer<NiPSysDragModifier> spDrag = new NiPSysDragModifier("Drag", 0);
        kRig.spSystem->AddModifier(spDrag);
        spDrag->SetDragObject(kRig.spObject);
        spDrag->SetRange(10.0f);
        spDrag->SetRangeFalloff(20.0f);
        AddLiveParticles(kRig.Data(), {{kCase.kPosition, {2, 1, 0}, 0, 10, 1.0f}});
        // The particle was last updated at 1, so the step is the case's fDelta, up to float
        // rounding.
        spDrag->Advance(1.0f + kCase.fDelta, &kRig.Data());
        EXPECT_NEAR(kRig.Velocity(0).x, 2.0f * kCase.fKeptAlongAxis, 1e-4f) << kCase.pcWhat;
        // Exact on purpose: the part across the axis must come through without even a rounding
        // error.
        EXPECT_EQ(kRig.Velocity(0).y, 1.0f) << kCase.pcWhat;
    }

    // A zero axis drags nothing (and makes no NaN); neither does a missing object.
    ForceRig kRig;
    NiPointer<NiPSysDragModifier> spDrag = new NiPSysDragModifier("Drag", 0);
    kRig.spSystem->AddModifier(spDrag);
    spDrag->SetDragObject(kRig.spObject);
    spDrag->SetDragAxis(NiVec3(0, 0, 0));
    AddLiveParticles(kRig.Data(), {{{}, {2, 1, 0}, 0, 10, 0.0f}});
    spDrag->Advance(0.5f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), NiVec3(2, 1, 0), 0.0f);
    // A usable axis again, so that only the missing object can explain the unchanged velocity.
    spDrag->SetDragAxis(NiVec3(1, 0, 0));
    spDrag->SetDragObject(nullptr);
    spDrag->Advance(0.5f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), NiVec3(2, 1, 0), 0.0f);
}

// Particles dragged together (their distances taken in batches) end with exactly the
// velocities each gets dragged alone: inside the range, on it, in the falloff zone, on the
// falloff and beyond, with all, part or none of the steps.
TEST_F(NiPSysForceModifierTest, ParticlesDraggedTogetherEndAsEachDraggedAlone) {
    // Distances are taken from the object at (1, 2, 3). The first four are 0, 10, 12.5 and 20, and
    // the fifth is about 25.5; the others lie in the falloff zone. At time 1 the last values give
    // steps from 0 (updated at 1) up to 6 (updated at -5), which is far more than enough to stop
    // the motion along the axis.
    const std::vector<ParticleSpec> kSpecs = {
        {{1, 2, 3}, {2, 1, 0}, 0, 10, 0.9f},
        {{11, 2, 3}, {2, -1, 3}, 0, 10, 0.9f},
        {{1, 14.5f, 3}, {-2, 1, 1}, 0, 10, 0.5f},
        {{1, 2, 23}, {2, 1, 0.5f}, 0, 10, 0.9f},
        {{4, 6, 28}, {2, 1, 0}, 0, 10, 0.9f},
        {{8, 9, 10}, {1, 2, 3}, 0, 10, -5.0f},
        {{-5, 4, 12}, {0.5f, 0, -4}, 0, 10, 1.0f},
        {{2, -12, 6}, {3, 3, 3}, 0, 10, 0.0f},
        {{-9.7f, 13.1f, 3}, {-1, 5, 2}, 0, 10, 0.97f},
    };
    // Runs one Advance on a new system holding the given group. The returned pointer keeps the
    // system alive, and with it the velocities the caller reads.
    const auto Drag = [](const std::vector<ParticleSpec>& kGroup) {
        NiPointer<NiParticleSystem> spSystem = MakeSystem(256);
        NiPointer<NiNode> spObject = new NiNode();
        spObject->SetWorldTransform(NiXform(kQuarterTurn, NiVec3(1, 2, 3), 1.0f));
        NiPointer<NiPSysDragModifier> spDrag = new NiPSysDragModifier("Drag", 0);
        spSystem->AddModifier(spDrag);
        spDrag->SetDragObject(spObject);
        // Neither unit length nor along a coordinate axis, and the object is turned as well, so
        // rounding has a chance to differ between the single and the batched path.
        spDrag->SetDragAxis(NiVec3(1, 1, 0.5f));
        spDrag->SetPercentage(0.3f);
        spDrag->SetRange(10.0f);
        spDrag->SetRangeFalloff(20.0f);
        AddLiveParticles(*spSystem->GetPSysData(), kGroup);
        spDrag->Advance(1.0f, spSystem->GetPSysData());
        return spSystem;
    };
    std::vector<NiVec3> kAlone;
    for (const ParticleSpec& kSpec : kSpecs) {
        // The velocity is copied into kAlone before the temporary system goes away at the end of
        // the statement.
        kAlone.push_back(Drag({kSpec})->GetPSysData()->GetParticleInfo()[0].m_kVelocity);
    }
    // More than one batch of distances; each case in every place of a group of four.
    std::vector<ParticleSpec> kMany;
    // There are nine specs, and 9 shares no factor with 4, so each spec moves through all four
    // places of a group within 36 particles. The 150 particles fit the 256 that the system is made
    // for.
    for (std::size_t i = 0; i < 150; ++i) kMany.push_back(kSpecs[i % kSpecs.size()]);
    NiPointer<NiParticleSystem> spTogether = Drag(kMany);
    for (std::size_t i = 0; i < kMany.size(); ++i) {
        // Compared for equality, not closeness: a particle's result may not depend on which
        // neighbours it is processed with.
        EXPECT_EQ(spTogether->GetPSysData()->GetParticleInfo()[i].m_kVelocity, kAlone[i % kSpecs.size()])
            << "particle " << i;
    }
}

// The push is the strength times the step times a weakening by distance. The symmetry decides what
// the distance is measured from and which way the push goes: a point by default, a plane or a
// line.
TEST_F(NiPSysForceModifierTest, BombsPushAwayFromAPointALineOrAPlane) {
    ForceRig kRig;
    kRig.Place(NiXform(NiMat33::IDENTITY, NiVec3(1, 0, 0), 1.0f));
    NiPointer<NiPSysBombModifier> spBomb = new NiPSysBombModifier("Bomb", 0);
    kRig.spSystem->AddModifier(spBomb);
    spBomb->SetBombObject(kRig.spObject);
    spBomb->SetDeltaV(2.0f);
    spBomb->SetDecay(10.0f);
    spBomb->SetDecayType(NiPSysBombModifier::LINEAR);
    // The bomb is at (1, 0, 0). Linear decay scales by (10 - distance) / 10, so the first particle
    // gets 2 x 0.5 x 1 = 1 along x, and at 11 nothing is left.
    AddLiveParticles(kRig.Data(), {
                                      {{6, 0, 0}, {}, 0, 10, 0.0f},    // 5 away: half strength
                                      {{1, 11, 0}, {}, 0, 10, 0.0f},   // 11 away: out of reach
                                      {{1, 0, 3}, {}, 0, 10, 1.0f},    // updated at t: left alone
                                      {{1, 0, 0}, {}, 0, 10, 0.0f},    // at the centre: no direction
                                  });
    spBomb->Advance(1.0f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), NiVec3(1, 0, 0));
    for (std::uint16_t i = 1; i < 4; ++i) ExpectVec(kRig.Velocity(i), NiVec3(0, 0, 0), 0.0f);

    // Planar: both sides are pushed away from the plane across the axis.
    ForceRig kPlane;
    NiPointer<NiPSysBombModifier> spWall = new NiPSysBombModifier("Wall", 0);
    kPlane.spSystem->AddModifier(spWall);
    spWall->SetBombObject(kPlane.spObject);
    spWall->SetDeltaV(1.0f);
    spWall->SetSymmType(NiPSysBombModifier::PLANAR);
    // No decay type is set, so distances 2 and 3 give the same push of 1 x 0.5. Offsets along the
    // plane, such as the 5 and the 7, add nothing.
    AddLiveParticles(kPlane.Data(), {{{2, 5, 0}, {}, 0, 10, 0.0f}, {{-3, 0, 7}, {}, 0, 10, 0.0f}});
    spWall->Advance(0.5f, &kPlane.Data());
    ExpectVec(kPlane.Velocity(0), NiVec3(0.5f, 0, 0));
    ExpectVec(kPlane.Velocity(1), NiVec3(-0.5f, 0, 0));

    // Cylindrical: out from the axis line, weakened exponentially; a particle on the line
    // and an unknown symmetry get no push.
    ForceRig kLine;
    NiPointer<NiPSysBombModifier> spLine = new NiPSysBombModifier("Line", 0);
    kLine.spSystem->AddModifier(spLine);
    spLine->SetBombObject(kLine.spObject);
    spLine->SetBombAxis(NiVec3(0, 0, 1));
    spLine->SetDeltaV(1.0f);
    spLine->SetDecay(20.0f);
    spLine->SetDecayType(NiPSysBombModifier::EXPONENTIAL);
    spLine->SetSymmType(NiPSysBombModifier::CYLINDRICAL);
    AddLiveParticles(kLine.Data(), {{{0, 4, 3}, {}, 0, 10, 0.0f}, {{0, 0, 5}, {}, 0, 10, 0.0f}});
    spLine->Advance(1.0f, &kLine.Data());
    // The distance to the z axis is 4; the height of 3 along the line does not count. The bomb
    // divides by its decay, exp(-4 / 20), where gravity multiplies by it.
    ExpectVec(kLine.Velocity(0), NiVec3(0, std::exp(-4.0f / 20.0f), 0));
    ExpectVec(kLine.Velocity(1), NiVec3(0, 0, 0), 0.0f);
    spLine->SetSymmType(3);
    // A later time, so the step is 2 and a push given by mistake would show.
    spLine->Advance(2.0f, &kLine.Data());
    ExpectVec(kLine.Velocity(0), NiVec3(0, std::exp(-4.0f / 20.0f), 0));
}

// Covers both halves of the modifier: Advance turns live particles by their speed, and
// PrepareNewParticle fills the axis, angle and speed of a single slot. The last part removes the
// speeds, which both calls must cope with.
TEST_F(NiPSysForceModifierTest, RotationWrapsAnglesAndPreparesNewParticles) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(8);
    NiPSysData& kData = *spSystem->GetPSysData();
    // The angles and speeds are zeroed by the trailing parentheses. The arrays have one entry for
    // each of the system's 8 slots, because the loop further down prepares slots beyond the four
    // live particles.
    kData.SetRotationAngles(new float[8]());
    kData.SetRotationAxes(new NiVec3[8]);
    kData.SetRotationSpeeds(new float[8]());
    NiPointer<NiPSysRotationModifier> spRotation = new NiPSysRotationModifier("Spin", 0);
    spSystem->AddModifier(spRotation);
    AddLiveParticles(kData, {{}, {}, {}, {}});
    const float afStart[] = {10.0f * NiPi, 2.5f * NiPi, -7.0f, 1.0f};
    const float afSpeed[] = {0.1f, 0.5f * NiPi, -1.0f, 0.5f};
    for (std::uint16_t i = 0; i < 4; ++i) {
        kData.GetRotationAngles()[i] = afStart[i];
        kData.GetRotationSpeeds()[i] = afSpeed[i];
    }
    // The default specs make this a step of 1, so each angle grows by exactly its speed before
    // wrapping.
    spRotation->Advance(1.0f, &kData);
    // 10 pi + 0.1 starts again at 0; 3 pi comes back to pi; negative angles stay.
    EXPECT_EQ(kData.GetRotationAngles()[0], 0.0f);
    // 2.5 pi + 0.5 pi = 3 pi, and taking off one whole turn leaves pi. The first angle is several
    // turns over and is reset instead of reduced.
    EXPECT_NEAR(kData.GetRotationAngles()[1], NiPi, 1e-5f);
    EXPECT_FLOAT_EQ(kData.GetRotationAngles()[2], -8.0f);
    EXPECT_FLOAT_EQ(kData.GetRotationAngles()[3], 1.5f);

    // Random axes are unit vectors over both halves of the sphere.
    bool bAbove = false;
    bool bBelow = false;
    for (std::uint16_t i = 0; i < 8; ++i) {
        spRotation->PrepareNewParticle(&kData, i);
        const NiVec3& kAxis = kData.GetRotationAxes()[i];
        EXPECT_NEAR(kAxis.Length(), 1.0f, 1e-5f);
        bAbove |= kAxis.z > 0.0f;
        bBelow |= kAxis.z < 0.0f;
    }
    // An axis formula that reached only one side of z = 0 would leave one of the flags false.
    EXPECT_TRUE(bAbove && bBelow);

    // Fixed axis: the angle, the speed and the sign are drawn in that order.
    spRotation->SetRandomInitialAxis(false);
    spRotation->SetInitialAxis(NiVec3(0, 1, 0));
    spRotation->SetInitialRotAngle(1.0f);
    spRotation->SetInitialRotAngleVar(0.5f);
    spRotation->SetInitialRotSpeed(3.0f);
    spRotation->SetInitialRotSpeedVar(2.0f);
    spRotation->SetRandomRotSpeedSign(true);
    for (std::uint32_t uiSeed : {3u, 4u, 5u, 6u}) {
        SeedRandomNumber(uiSeed);
        spRotation->PrepareNewParticle(&kData, 0);
        HandRandom kHand(uiSeed);
        // A variation spreads to both sides of the initial value: 0.5 around 1 gives angles from
        // 0.5 to 1.5, and 2 around 3 gives speeds from 1 to 5.
        const float fAngle = 0.5f * (2.0f * kHand.U() - 1.0f) + 1.0f;
        float fSpeed = 2.0f * (2.0f * kHand.U() - 1.0f) + 3.0f;
        // The third draw only picks the sign and is taken after the speed. Drawing it earlier
        // would shift the speed to another random number.
        if (kHand.U() <= 0.5f) fSpeed = -fSpeed;
        ExpectVec(kData.GetRotationAxes()[0], NiVec3(0, 1, 0), 0.0f);
        EXPECT_NEAR(kData.GetRotationAngles()[0], fAngle, 1e-5f);
        EXPECT_NEAR(kData.GetRotationSpeeds()[0], fSpeed, 1e-5f);
    }

    // Angles without speeds are left alone.
    kData.SetRotationSpeeds(nullptr);
    kData.GetRotationAngles()[3] = 1.0f;
    spRotation->PrepareNewParticle(&kData, 2);
    spRotation->Advance(5.0f, &kData);
    EXPECT_EQ(kData.GetRotationAngles()[3], 1.0f);
}

// Sets the modifiers up with distinct values, then checks that these survive saving, loading and
// duplication, and that links to the scene object end up at the right one.
TEST_F(NiPSysForceModifierTest, StreamsCopiesAndComparesTheForceModifiers) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    spRoot->AddChild(spSystem);
    NiPointer<NiNode> spObject = new NiNode();
    spObject->SetName("Fan");
    spRoot->AddChild(spObject);

    // These are plain pointers until AddModifier hands them to the system. They stay usable
    // afterwards because spSystem lives to the end of the test.
    auto* pkGravity = new NiPSysGravityModifier("Gravity", 1);
    pkGravity->SetGravityObject(spObject);
    pkGravity->SetGravityAxis(NiVec3(0, 0, -1));
    pkGravity->SetDecay(0.5f);
    pkGravity->SetStrength(9.0f);
    pkGravity->SetForceType(NiPSysGravityModifier::FORCE_SPHERICAL);
    pkGravity->SetTurbulence(0.25f);
    pkGravity->SetTurbulenceScale(3.0f);
    auto* pkDrag = new NiPSysDragModifier("Drag", 2);
    pkDrag->SetDragObject(spObject);
    pkDrag->SetDragAxis(NiVec3(0, 1, 0));
    pkDrag->SetPercentage(0.2f);
    pkDrag->SetRange(4.0f);
    pkDrag->SetRangeFalloff(8.0f);
    // The bomb is given no object, so the empty link is streamed, compared and described as well.
    auto* pkBomb = new NiPSysBombModifier("Bomb", 3);
    pkBomb->SetBombAxis(NiVec3(0, 0, 1));
    pkBomb->SetDecay(6.0f);
    pkBomb->SetDeltaV(7.0f);
    pkBomb->SetDecayType(NiPSysBombModifier::EXPONENTIAL);
    pkBomb->SetSymmType(NiPSysBombModifier::CYLINDRICAL);
    auto* pkRotation = new NiPSysRotationModifier("Spin", 4);
    pkRotation->SetInitialRotSpeed(1.0f);
    pkRotation->SetInitialRotSpeedVar(2.0f);
    pkRotation->SetInitialRotAngle(3.0f);
    pkRotation->SetInitialRotAngleVar(4.0f);
    pkRotation->SetRandomRotSpeedSign(true);
    pkRotation->SetRandomInitialAxis(false);
    pkRotation->SetInitialAxis(NiVec3(0, 0, 1));
    for (NiPSysModifier* pkModifier : std::vector<NiPSysModifier*>{pkGravity, pkDrag, pkBomb, pkRotation}) {
        spSystem->AddModifier(pkModifier);
    }

    NiPointer<NiNode> spCopy = test_support::RoundTrip(spRoot);
    ASSERT_NE(spCopy, nullptr);
    auto* pkSystem = NiDynamicCast<NiParticleSystem>(spCopy->GetAt(0));
    ASSERT_NE(pkSystem, nullptr);
    for (const char* pcName : {"Gravity", "Drag", "Bomb", "Spin"}) {
        NiPSysModifier* pkLoaded = pkSystem->GetModifierByName(pcName);
        ASSERT_NE(pkLoaded, nullptr) << pcName;
        EXPECT_TRUE(pkLoaded->EqualsObject(spSystem->GetModifierByName(pcName))) << pcName;
    }
    // The children were added as system, then object, so index 1 is the loaded counterpart of
    // "Fan". The link must lead there and not to the object in the original scene.
    EXPECT_EQ(static_cast<NiPSysGravityModifier*>(pkSystem->GetModifierByName("Gravity"))->GetGravityObject(),
              spCopy->GetAt(1));
    EXPECT_EQ(static_cast<NiPSysDragModifier*>(pkSystem->GetModifierByName("Drag"))->GetDragObject(), spCopy->GetAt(1));

    // Copied with the object, the copies follow its copy; copied alone, the same object.
    NiPointer<NiNode> spDuplicate = static_cast<NiNode*>(spRoot->Duplicate());
    auto* pkSystemCopy = NiDynamicCast<NiParticleSystem>(spDuplicate->GetAt(0));
    ASSERT_NE(pkSystemCopy, nullptr);
    EXPECT_EQ(static_cast<NiPSysGravityModifier*>(pkSystemCopy->GetModifierByName("Gravity"))->GetGravityObject(),
              spDuplicate->GetAt(1));
    NiPointer<NiPSysDragModifier> spDragAlone = static_cast<NiPSysDragModifier*>(pkDrag->Duplicate());
    EXPECT_EQ(spDragAlone->GetDragObject(), spObject);
    EXPECT_TRUE(spDragAlone->EqualsObject(pkDrag));
    spDragAlone->SetDragObject(nullptr);
    // Changes one property of an equal copy, which shows that the comparison takes in the object
    // link. The bomb below does the same for the symmetry.
    EXPECT_FALSE(spDragAlone->EqualsObject(pkDrag));
    NiPointer<NiPSysBombModifier> spBombAlone = static_cast<NiPSysBombModifier*>(pkBomb->Duplicate());
    spBombAlone->SetSymmType(NiPSysBombModifier::PLANAR);
    EXPECT_FALSE(spBombAlone->EqualsObject(pkBomb));

    EXPECT_EQ(DescribeFrom(*pkGravity, "NiPSysGravityModifier"),
              (std::vector<std::string>{"--- NiPSysGravityModifier ---", "Gravity Object = Fan",
                                        "Gravity Axis = (0,0,-1)", "Decay = 0.5", "Strength = 9",
                                        "Turbulence = 0.25", "TurbulenceScale = 3", "Force Type = FORCE_SPHERICAL"}));
    EXPECT_EQ(DescribeFrom(*pkDrag, "NiPSysDragModifier"),
              (std::vector<std::string>{"--- NiPSysDragModifier ---", "Drag Object = Fan",
                                        "Drag Axis = (0,1,0)", "Percentage = 0.2", "Range = 4",
                                        "RangeFalloff = 8"}));
    EXPECT_EQ(DescribeFrom(*pkBomb, "NiPSysBombModifier"),
              (std::vector<std::string>{"--- NiPSysBombModifier ---", "Bomb Object = None",
                                        "Bomb Axis = (0,0,1)", "Decay = 6", "DeltaV = 7",
                                        "Decay Type = EXPONENTIAL", "Symmetry Type = CYLINDRICAL"}));
    EXPECT_EQ(DescribeFrom(*pkRotation, "NiPSysRotationModifier"),
              (std::vector<std::string>{"--- NiPSysRotationModifier ---", "Initial Rotation Speed = 1",
                                        "Initial Rotation Speed Variation = 2", "Random Rot Speed Sign = true",
                                        "Initial Rotation Angle = 3", "Initial Rotation Angle Variation = 4",
                                        "Random Initial Axis = false", "Initial Axis = (0,0,1)"}));
    // The setters take numbers outside the known types, and the description must print a word for
    // them. These two lines come last, hence the indexing from the end.
    spBombAlone->SetDecayType(9);
    spBombAlone->SetSymmType(9);
    const std::vector<std::string> kUnknown = DescribeFrom(*spBombAlone, "NiPSysBombModifier");
    EXPECT_EQ(kUnknown[kUnknown.size() - 2], "Decay Type = Unknown");
    EXPECT_EQ(kUnknown.back(), "Symmetry Type = Unknown");
}

// Builds a file by hand in the older layout. The values carry no names, so they have to be written
// in exactly the order the loader reads them.
TEST_F(NiPSysForceModifierTest, OldFilesLackTurbulenceAndTheRotationVariations) {
    // 10.0.1.2: gravity without turbulence; rotation with only speed, random axis and axis.
    test_support::NifFile kFile(0x0A000102, {"NiPSysGravityModifier", "NiPSysRotationModifier"});
    kFile.Begin(0).Name("Gravity").U32(0).U32(test_support::nif::NONE).U8(1);
    // The order is object link, axis, decay, strength and force type, where 1 loads as spherical.
    // No turbulence values follow.
    kFile.Bytes().U32(test_support::nif::NONE).F32(0).F32(0).F32(-1).F32(0.5f).F32(2.0f).U32(1);
    kFile.Begin(1).Name("Spin").U32(1).U32(test_support::nif::NONE).U8(1);
    // The order is speed, the flag for a random axis and then the axis.
    kFile.Bytes().F32(4.0f).U8(0).F32(0).F32(1).F32(0);
    kFile.End({0, 1});
    ASSERT_TRUE(Load(kFile.Bytes())) << m_kStream.GetErrorText();
    auto* pkGravity = Top<NiPSysGravityModifier>(0);
    auto* pkRotation = Top<NiPSysRotationModifier>(1);
    ASSERT_NE(pkGravity, nullptr);
    ASSERT_NE(pkRotation, nullptr);
    EXPECT_EQ(pkGravity->GetStrength(), 2.0f);
    EXPECT_EQ(pkGravity->GetForceType(), NiPSysGravityModifier::FORCE_SPHERICAL);
    // From here on, fields that the older layout lacks must come out with neutral values: no
    // turbulence at a scale of 1, and no variation, angle or random sign for the rotation.
    EXPECT_EQ(pkGravity->GetTurbulence(), 0.0f);
    EXPECT_EQ(pkGravity->GetTurbulenceScale(), 1.0f);
    EXPECT_EQ(pkRotation->GetInitialRotSpeed(), 4.0f);
    EXPECT_EQ(pkRotation->GetInitialRotSpeedVar(), 0.0f);
    EXPECT_EQ(pkRotation->GetInitialRotAngle(), 0.0f);
    EXPECT_FALSE(pkRotation->GetRandomRotSpeedSign());
    EXPECT_FALSE(pkRotation->GetRandomInitialAxis());
    EXPECT_EQ(pkRotation->GetInitialAxis(), NiVec3(0, 1, 0));
}

// A stream whose objects count as read from a file of a given version.
class VersionedStream : public NiObjectStream {
public:
    // No data is read. Setting the version is enough for tests that call CompleteLoad directly.
    explicit VersionedStream(std::uint32_t uiVersion) { SetFileVersion(uiVersion); }
};

TEST_F(NiPSysForceModifierTest, ParticlesOfOlderFilesSpinAtTheInitialSpeedOnceLoaded) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    NiPSysData& kData = *spSystem->GetPSysData();
    kData.SetRotationAngles(new float[4]());
    kData.SetRotationSpeeds(new float[4]());
    AddLiveParticles(kData, {{}, {}});
    NiPointer<NiPSysRotationModifier> spRotation = new NiPSysRotationModifier("Spin", 0);
    spRotation->SetInitialRotSpeed(2.5f);
    // CompleteLoad receives only the stream, so it has to reach the particles through the system
    // the modifier belongs to.
    spSystem->AddModifier(spRotation);

    // The newer version is tried first, while the speeds are still 0. After the older one they
    // would already be 2.5, and doing nothing could not be told apart from filling them in.
    VersionedStream kNew(NiPSysRotationModifier::VARIATION_VERSION);
    spRotation->CompleteLoad(kNew);
    EXPECT_EQ(kData.GetRotationSpeeds()[0], 0.0f);
    VersionedStream kOld(0x0A010000);
    spRotation->CompleteLoad(kOld);
    EXPECT_EQ(kData.GetRotationSpeeds()[0], 2.5f);
    EXPECT_EQ(kData.GetRotationSpeeds()[1], 2.5f);
    // Only the live particles.
    EXPECT_EQ(kData.GetRotationSpeeds()[2], 0.0f);
}

// Three separate bombs: one with a turned object, one without an object, and one whose exponential
// decay also cuts off its reach.
TEST_F(NiPSysForceModifierTest, BombsTurnTheirAxisWithTheObjectAndReachOnlyAsFarAsTheDecay) {
    // The object turned a quarter about z: the stored x axis pushes along y in the system.
    // Planar and linear: the weakening counts the distance across the plane, not to the
    // object.
    ForceRig kTurned;
    kTurned.Place(NiXform(kQuarterTurn, NiVec3(0, 0, 0), 1.0f));
    NiPointer<NiPSysBombModifier> spWall = new NiPSysBombModifier("Wall", 0);
    kTurned.spSystem->AddModifier(spWall);
    spWall->SetBombObject(kTurned.spObject);
    spWall->SetDeltaV(1.0f);
    spWall->SetDecay(10.0f);
    spWall->SetDecayType(NiPSysBombModifier::LINEAR);
    spWall->SetSymmType(NiPSysBombModifier::PLANAR);
    AddLiveParticles(kTurned.Data(), {{{4, 2, 0}, {}, 0, 10, 0.0f}, {{0, -5, 0}, {}, 0, 10, 0.0f}});
    spWall->Advance(1.0f, &kTurned.Data());
    // The first particle is 2 from the plane and gets (10 - 2) / 10 = 0.8. Its distance to the
    // object is about 4.5, which would give roughly 0.55. The second is 5 behind the plane and is
    // pushed the other way.
    ExpectVec(kTurned.Velocity(0), NiVec3(0, 0.8f, 0));
    ExpectVec(kTurned.Velocity(1), NiVec3(0, -0.5f, 0));

    // Without an object the bomb sits at the system's origin with its axis as stored.
    ForceRig kLoose;
    NiXform kSystemWorld(kQuarterTurn, NiVec3(5, 5, 5), 1.0f);
    // The system is turned and moved to show that its own placement has no effect here: the
    // particle at x = 3 gets (10 - 3) / 10 = 0.7 along the plain x axis.
    kLoose.spSystem->SetWorldTransform(kSystemWorld);
    NiPointer<NiPSysBombModifier> spLoose = new NiPSysBombModifier("Loose", 0);
    kLoose.spSystem->AddModifier(spLoose);
    spLoose->SetDeltaV(1.0f);
    spLoose->SetDecay(10.0f);
    spLoose->SetDecayType(NiPSysBombModifier::LINEAR);
    spLoose->SetSymmType(NiPSysBombModifier::PLANAR);
    AddLiveParticles(kLoose.Data(), {{{3, 1, 0}, {}, 0, 10, 0.0f}});
    spLoose->Advance(1.0f, &kLoose.Data());
    ExpectVec(kLoose.Velocity(0), NiVec3(0.7f, 0, 0));

    // An exponential decay is also the bomb's reach: a particle 3 away from a bomb of decay
    // 2 is left alone, one 1 away is pushed by exp(-1 / 2).
    ForceRig kShort;
    NiPointer<NiPSysBombModifier> spShort = new NiPSysBombModifier("Short", 0);
    kShort.spSystem->AddModifier(spShort);
    spShort->SetBombObject(kShort.spObject);
    spShort->SetDeltaV(1.0f);
    spShort->SetDecay(2.0f);
    spShort->SetDecayType(NiPSysBombModifier::EXPONENTIAL);
    AddLiveParticles(kShort.Data(), {{{0, 3, 0}, {}, 0, 10, 0.0f}, {{0, 0, 1}, {}, 0, 10, 0.0f}});
    spShort->Advance(1.0f, &kShort.Data());
    // Without the cutoff this particle would still get exp(-3 / 2), about 0.22, so the exact zero
    // is what proves the reach.
    ExpectVec(kShort.Velocity(0), NiVec3(0, 0, 0), 0.0f);
    ExpectVec(kShort.Velocity(1), NiVec3(0, 0, std::exp(-0.5f)));
}

// Fixes the exact formula and draw order behind random axes: the height comes first, then the
// bearing. Only the axis array is set on the data, and slot 1 is prepared although no particle is
// live.
TEST_F(NiPSysForceModifierTest, ARandomAxisTakesItsHeightFromAHalfTurnAndItsBearingFromAWholeOne) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    NiPSysData& kData = *spSystem->GetPSysData();
    kData.SetRotationAxes(new NiVec3[2]);
    NiPointer<NiPSysRotationModifier> spRotation = new NiPSysRotationModifier("Spin", 0);
    spSystem->AddModifier(spRotation);
    for (std::uint32_t uiSeed : {3u, 8u, 13u, 21u}) {
        SeedRandomNumber(uiSeed);
        spRotation->PrepareNewParticle(&kData, 1);
        HandRandom kHand(uiSeed);
        // A draw of 0.5 gives height 0, and 0.25 gives about 0.707. Heights gather toward the
        // poles this way, so a formula that spreads axes evenly over the sphere would fail here.
        const float fZ = std::cos(3.14159265f * kHand.U());
        const float fBearing = 2.0f * 3.14159265f * kHand.U();
        // Scales the bearing's circle so that the axis has length 1: at height 0.707 the part
        // across is also 0.707.
        const float fAcross = std::sqrt(1.0f - fZ * fZ);
        ExpectVec(kData.GetRotationAxes()[1], NiVec3(std::cos(fBearing) * fAcross, std::sin(fBearing) * fAcross, fZ),
                  1e-5f);
    }
}

TEST_F(NiPSysForceModifierTest, PlanarGravityDecaysWithTheDistanceFromItsPlaneOnEitherSide) {
    ForceRig kRig;
    kRig.Place(NiXform(NiMat33::IDENTITY, NiVec3(1, 0, 0), 1.0f));
    NiPointer<NiPSysGravityModifier> spGravity = new NiPSysGravityModifier("Gravity", 0);
    kRig.spSystem->AddModifier(spGravity);
    spGravity->SetGravityObject(kRig.spObject);
    spGravity->SetDecay(0.5f);
    // The plane through (1, 0, 0) across x: 2 before it, 2 behind it, and on it far from
    // the object.
    AddLiveParticles(kRig.Data(), {{{3, 0, 0}, {}, 0, 10, 0.0f},
                                   {{-1, 4, 0}, {}, 0, 10, 0.0f},
                                   {{1, 6, 8}, {}, 0, 10, 0.0f}});
    spGravity->Advance(1.0f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), NiVec3(1.6f * std::exp(-1.0f), 0, 0));
    // The pull keeps its direction behind the plane and weakens by the unsigned distance, exp(-0.5
    // x 2). A signed distance of -2 would strengthen it to exp(1).
    ExpectVec(kRig.Velocity(1), NiVec3(1.6f * std::exp(-1.0f), 0, 0));
    // This particle is 10 away from the object but 0 from the plane, so it gets the full 1.6.
    ExpectVec(kRig.Velocity(2), NiVec3(1.6f, 0, 0));
}

TEST_F(NiPSysForceModifierTest, DragTurnsItsAxisWithTheObject) {
    // The object turned a quarter about z: the stored x axis drags along y. A whole second
    // takes all of the velocity along it.
    ForceRig kRig;
    kRig.Place(NiXform(kQuarterTurn, NiVec3(0, 0, 0), 1.0f));
    NiPointer<NiPSysDragModifier> spDrag = new NiPSysDragModifier("Drag", 0);
    kRig.spSystem->AddModifier(spDrag);
    spDrag->SetDragObject(kRig.spObject);
    AddLiveParticles(kRig.Data(), {{{}, {2, 1, 3}, 0, 10, 0.0f}});
    spDrag->Advance(1.0f, &kRig.Data());
    // At the default percentage a second's step would remove 1.5 times the part along y, and this
    // is limited to all of it. The x and z parts stay, so an axis left unturned would show as a
    // lost x.
    ExpectVec(kRig.Velocity(0), NiVec3(2, 0, 3));
}

}  // namespace
