/*
 * Checks particle emission from box, cylinder and sphere emitters by replaying the random numbers
 * they consume. A test seeds the shared generator, calls EmitBatch with a time, a count and an
 * array of ages, then reads life spans, velocities, positions and radii back from the system's
 * data. HandRandom, given the same seed, yields the same draws, so expected values can be worked
 * out by hand. This ties the tests to the exact number and order of draws: life span, speed, two
 * angles, three for the place, radius. The last tests cover streaming, duplication, comparison and
 * the text description.
 */
#include "engine/particles/emitters/NiPSysBoxEmitter.h"
#include "engine/particles/emitters/NiPSysCylinderEmitter.h"
#include "engine/particles/emitters/NiPSysSphereEmitter.h"

#include "core/random/RandomNumber.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using particle_test::CallLog;
using particle_test::MakeSystem;
using particle_test::RecordingModifier;
using NiPSysEmitterTest = particle_test::ParticleTest;

using particle_test::Describe;
using particle_test::HandRandom;

// A box emitter named "Box" in a system of the given capacity (radii and sizes, no
// colours), nothing live.
struct BoxRig {
    // The emitter joins the system at once, because EmitBatch writes into the data of the system
    // it belongs to.
    explicit BoxRig(std::uint16_t usCapacity) : spSystem(MakeSystem(usCapacity)), spBox(new NiPSysBoxEmitter("Box", 0)) {
        spSystem->AddModifier(spBox);
    }
    NiPSysData& Data() const { return *spSystem->GetPSysData(); }
    // Counts the particles emitted but not yet made active. They sit behind the active ones, so
    // with 2 active the first added particle is in slot 2.
    std::uint16_t Added() const { return Data().GetAddedParticleCount(); }
    const NiParticleInfo& Info(std::uint16_t usSlot) const { return Data().GetParticleInfo()[usSlot]; }

    NiPointer<NiParticleSystem> spSystem;
    NiPointer<NiPSysBoxEmitter> spBox;
};

// EXPECT_FLOAT_EQ allows a few units in the last place, which near zero is next to nothing. Values
// that go through the cosine of a right angle need EXPECT_NEAR instead.
void ExpectVec(const NiVec3& kActual, float fX, float fY, float fZ) {
    EXPECT_FLOAT_EQ(kActual.x, fX);
    EXPECT_FLOAT_EQ(kActual.y, fY);
    EXPECT_FLOAT_EQ(kActual.z, fZ);
}

// Each of the eight parameters has a variation or an extent above zero, so every draw leaves a
// visible mark and two swapped draws cannot cancel out.
TEST_F(NiPSysEmitterTest, ABoxEmitterDrawsInTheDocumentedOrder) {
    BoxRig kRig(8);
    NiPSysBoxEmitter& kBox = *kRig.spBox;
    kBox.SetWidth(2.0f);
    kBox.SetHeight(4.0f);
    kBox.SetDepth(6.0f);
    kBox.SetSpeed(5.0f);
    kBox.SetSpeedVar(2.0f);
    kBox.SetDeclination(0.5f);
    kBox.SetDeclinationVar(0.2f);
    kBox.SetPlanarAngle(1.0f);
    kBox.SetPlanarAngleVar(0.4f);
    kBox.SetLifeSpan(3.0f);
    kBox.SetLifeSpanVar(1.0f);
    kBox.SetInitialRadius(0.5f);
    kBox.SetRadiusVar(0.1f);

    // Seeding comes after the setup, right before the batch, so that the first number of the
    // sequence is the first particle's life span.
    SeedRandomNumber(12345);
    const float afAges[] = {0.0f, 0.1f, 0.2f};
    kBox.EmitBatch(4.0f, 3, afAges);
    ASSERT_EQ(kRig.Added(), 3);

    // Replays the sequence apart from the shared generator, so it can be read after the emission
    // has already happened.
    HandRandom kHand(12345);
    for (std::uint16_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Life span and speed spread by half the variation to either side: 3 with variation 1
        // gives 2.5 to 3.5. Each draw has its own statement, since C++ leaves the order of calls
        // within one expression or argument list open.
        const float fLife = 3.0f + (kHand.U() - 0.5f) * 1.0f;
        const float fSpeed = 5.0f + (kHand.U() - 0.5f) * 2.0f;
        // The angles, like the radius below, spread by the full variation to either side: 0.5 with
        // variation 0.2 gives 0.3 to 0.7.
        const float fDecl = 0.5f + (2.0f * kHand.U() - 1.0f) * 0.2f;
        const float fPlanar = 1.0f + (2.0f * kHand.U() - 1.0f) * 0.4f;
        // The place is drawn z first, then y, then x. Depth belongs to z, height to y and width to
        // x, each centred on 0, so a depth of 6 gives z from -3 to 3.
        const float fZ = (kHand.U() - 0.5f) * 6.0f;
        const float fY = (kHand.U() - 0.5f) * 4.0f;
        const float fX = (kHand.U() - 0.5f) * 2.0f;
        const float fRadius = 0.5f + (2.0f * kHand.U() - 1.0f) * 0.1f;

        const NiParticleInfo& kInfo = kRig.Info(i);
        EXPECT_FLOAT_EQ(kInfo.m_fLifeSpan, fLife);
        EXPECT_EQ(kInfo.m_fAge, afAges[i]);
        // A particle born during the step counts as last updated at its birth: time 4.0 less age
        // 0.1 gives 3.9.
        EXPECT_EQ(kInfo.m_fLastUpdate, 4.0f - afAges[i]);
        EXPECT_EQ(kInfo.m_usGeneration, 0);
        // The declination tilts the velocity away from +Z and the planar angle turns it about Z,
        // so the z part depends on the declination alone.
        ExpectVec(kInfo.m_kVelocity, fSpeed * std::cos(fPlanar) * std::sin(fDecl),
                  fSpeed * std::sin(fPlanar) * std::sin(fDecl), fSpeed * std::cos(fDecl));
        ExpectVec(kRig.Data().GetVertices()[i], fX, fY, fZ);
        EXPECT_FLOAT_EQ(kRig.Data().GetRadii()[i], fRadius);
        EXPECT_EQ(kRig.Data().GetSizes()[i], 1.0f);
    }
}

// The draws still happen, but a variation of 0 multiplies them away, so life span and radius can
// be compared exactly.
TEST_F(NiPSysEmitterTest, WithoutVariationsEveryParticleGetsTheParametersExactly) {
    struct Case {
        const char* pcTrace;
        float fDeclination;
        float fPlanarAngle;
        float fX, fY, fZ;
    };
    // Expected velocities have length 2, the speed set below. The first case uses a planar angle
    // of 1.3 to show that it has no effect at declination 0, where the sine is 0.
    const Case akCases[] = {
        {"declination 0: along +Z", 0.0f, 1.3f, 0.0f, 0.0f, 2.0f},
        {"declination pi/2, planar 0: along +X", NiHalfPi, 0.0f, 2.0f, 0.0f, 0.0f},
        {"declination pi/2, planar pi/2: along +Y", NiHalfPi, NiHalfPi, 0.0f, 2.0f, 0.0f},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        // A fresh rig for each case starts with no added particles, so slots 0 and 1 are this
        // case's own.
        BoxRig kRig(4);
        kRig.spBox->SetSpeed(2.0f);
        kRig.spBox->SetDeclination(kCase.fDeclination);
        kRig.spBox->SetPlanarAngle(kCase.fPlanarAngle);
        kRig.spBox->SetLifeSpan(1.5f);
        kRig.spBox->SetInitialRadius(0.25f);
        const float afAges[] = {0.0f, 0.5f};
        kRig.spBox->EmitBatch(1.0f, 2, afAges);
        ASSERT_EQ(kRig.Added(), 2);
        for (std::uint16_t i = 0; i < 2; ++i) {
            EXPECT_EQ(kRig.Info(i).m_fLifeSpan, 1.5f);
            EXPECT_EQ(kRig.Data().GetRadii()[i], 0.25f);
            // The tolerance is needed because the float nearest to pi/2 has a cosine slightly off
            // 0, which the speed of 2 then doubles.
            EXPECT_NEAR(kRig.Info(i).m_kVelocity.x, kCase.fX, 1e-6f);
            EXPECT_NEAR(kRig.Info(i).m_kVelocity.y, kCase.fY, 1e-6f);
            EXPECT_NEAR(kRig.Info(i).m_kVelocity.z, kCase.fZ, 1e-6f);
            // A box of no size emits at its centre.
            ExpectVec(kRig.Data().GetVertices()[i], 0.0f, 0.0f, 0.0f);
        }
        // Emitted at time 1.0 with age 0.5, so born at 0.5.
        EXPECT_EQ(kRig.Info(1).m_fLastUpdate, 0.5f);
    }
}

// Covers the two ways in which a batch yields fewer particles than asked for: a full system ends
// it, while an age above the life span drops just that particle.
TEST_F(NiPSysEmitterTest, ABatchStopsAtCapacityAndSkipsParticlesOlderThanTheirLifeSpan) {
    CallLog kLog;
    BoxRig kRig(5);
    // Order 1 puts the watcher behind the emitter's 0. It logs the slot of every new particle it
    // is asked to prepare.
    kRig.spSystem->AddModifier(new RecordingModifier("Watch", 1, &kLog));
    kRig.spBox->SetLifeSpan(1.0f);
    // Two live particles leave three free slots.
    kRig.Data().SetActiveVertexCount(2);

    // Ages 0.0, 0.1 and 0.2 take slots 2, 3 and 4. The fourth particle finds no slot and the fifth
    // is not tried.
    const float afAges[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f};
    SeedRandomNumber(777);
    kRig.spBox->EmitBatch(2.0f, 5, afAges);
    EXPECT_EQ(kRig.Added(), 3);
    EXPECT_EQ(kRig.Info(4).m_fAge, 0.2f);
    // One call for each particle that got a slot, in slot order, and none for the two that did
    // not.
    EXPECT_EQ(kLog, (CallLog{"Prepare Watch 2", "Prepare Watch 3", "Prepare Watch 4"}));
    // Eight draws for each particle emitted, then the life span of the one that found the
    // data full; the last particle of the batch draws nothing.
    HandRandom kHand(777);
    // Drops 3 * 8 + 1 = 25 numbers, so the next line compares the 26th raw number on both sides.
    // One draw more or less in the emitter would make them differ.
    for (int i = 0; i < 3 * 8 + 1; ++i) kHand.R();
    EXPECT_EQ(RandomNumber(), kHand.R());

    BoxRig kOld(5);
    kOld.spBox->SetLifeSpan(1.0f);
    // The last age is just above the life span of 1.0, which pins down the limit from the upper
    // side.
    const float afTooOld[] = {1.5f, 2.0f, 1.0001f};
    kOld.spBox->EmitBatch(2.0f, 3, afTooOld);
    EXPECT_EQ(kOld.Added(), 0);
    // A particle too old is skipped and the batch goes on.
    BoxRig kMixed(5);
    kMixed.spBox->SetLifeSpan(1.0f);
    const float afMixed[] = {1.5f, 0.5f};
    kMixed.spBox->EmitBatch(2.0f, 2, afMixed);
    // The skipped particle leaves no gap: the second age of the batch lands in slot 0.
    ASSERT_EQ(kMixed.Added(), 1);
    EXPECT_EQ(kMixed.Info(0).m_fAge, 0.5f);
    // An age equal to the life span is still emitted.
    const float afBorn[] = {1.0f};
    // kOld can be used again because its first batch added nothing, so the count goes from 0 to 1.
    kOld.spBox->EmitBatch(2.0f, 1, afBorn);
    EXPECT_EQ(kOld.Added(), 1);
}

// The draw count of a particle depends on the arrays its system has, which moves every later value
// in the sequence.
TEST_F(NiPSysEmitterTest, WithoutARadiusArrayTheRadiusDrawIsSkipped) {
    // The second particle's first draw is its life span; with radii it comes one later.
    auto SecondLifeSpan = [](bool bRadii) {
        BoxRig kRig(4);
        // Taking the radii away leaves seven draws for a particle instead of eight.
        if (!bRadii) kRig.Data().SetRadii(nullptr);
        kRig.spBox->SetLifeSpan(2.0f);
        // The life span is the one parameter given a variation, so the returned value shows
        // directly which draw it came from.
        kRig.spBox->SetLifeSpanVar(1.0f);
        SeedRandomNumber(777);
        const float afAges[] = {0.0f, 0.0f};
        kRig.spBox->EmitBatch(0.0f, 2, afAges);
        return kRig.Info(1).m_fLifeSpan;
    };
    HandRandom kHand(777);
    // Skips life span, speed, two angles and three placement draws of the first particle. The
    // eighth number is then the second life span without radii, and the ninth the one with radii,
    // so the two checks below must stay in this order.
    for (int i = 0; i < 7; ++i) kHand.U();
    EXPECT_FLOAT_EQ(SecondLifeSpan(false), 2.0f + (kHand.U() - 0.5f));
    EXPECT_FLOAT_EQ(SecondLifeSpan(true), 2.0f + (kHand.U() - 0.5f));
}

// Tests bounds rather than exact points, with enough particles to also show that the volume is
// really used and not just its centre.
TEST_F(NiPSysEmitterTest, VolumesPlaceParticlesInsideThemselves) {
    struct Case {
        const char* pcTrace;
        // A counted pointer, since the sphere of radius 0 is created inside the case table and no
        // local variable holds it.
        NiPointer<NiPSysVolumeEmitter> spEmitter;
        float fMaxRadius;    // from the z axis
        // Half the height for the cylinder and the radius for the sphere, as both are centred on
        // the origin.
        float fMaxAbsZ;
    };
    // Width and height of 4 put the corners at (±2, ±2), so the farthest point lies sqrt(4 + 4) =
    // sqrt(8) from the axis. The depth is left at 0.
    NiPointer<NiPSysBoxEmitter> spFlatBox = new NiPSysBoxEmitter("V", 0);
    spFlatBox->SetWidth(4.0f);
    spFlatBox->SetHeight(4.0f);
    NiPointer<NiPSysCylinderEmitter> spCylinder = new NiPSysCylinderEmitter("V", 0);
    spCylinder->SetRadius(1.0f);
    spCylinder->SetHeight(2.0f);
    NiPointer<NiPSysSphereEmitter> spBall = new NiPSysSphereEmitter("V", 0);
    spBall->SetRadius(3.0f);
    const Case akCases[] = {
        {"box of depth 0: the plane z = 0", spFlatBox.Get(), std::sqrt(8.0f), 0.0f},
        {"cylinder", spCylinder.Get(), 1.0f, 1.0f},
        {"sphere of radius 0: the origin", new NiPSysSphereEmitter("V", 0), 0.0f, 0.0f},
        {"sphere", spBall.Get(), 3.0f, 3.0f},
    };
    // Seeded once for all cases: they share one running sequence, so adding or reordering cases
    // changes the points of those that follow.
    SeedRandomNumber(5);
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        NiPointer<NiParticleSystem> spSystem = MakeSystem(64);
        spSystem->AddModifier(kCase.spEmitter);
        // All ages are 0, below the life span of 1, and the batch is as large as the capacity, so
        // all 64 particles must appear.
        std::vector<float> kAges(64, 0.0f);
        kCase.spEmitter->SetLifeSpan(1.0f);
        kCase.spEmitter->EmitBatch(0.0f, 64, kAges.data());
        ASSERT_EQ(spSystem->GetPSysData()->GetAddedParticleCount(), 64);
        float fFarthest = 0.0f;
        for (std::uint16_t i = 0; i < 64; ++i) {
            const NiVec3& kPoint = spSystem->GetPSysData()->GetVertices()[i];
            const float fRadius = std::sqrt(kPoint.x * kPoint.x + kPoint.y * kPoint.y);
            // The factor leaves room for rounding. With a limit of 0 it leaves none, so the flat
            // box and the empty sphere must give exactly 0.
            EXPECT_LE(fRadius, kCase.fMaxRadius * 1.0001f);
            EXPECT_LE(std::fabs(kPoint.z), kCase.fMaxAbsZ * 1.0001f);
            fFarthest = std::max(fFarthest, fRadius);
        }
        // A volume of radius 0 cannot spread, so the check that some particle gets beyond half the
        // radius is left out for it.
        if (kCase.fMaxRadius > 0.0f) {
            EXPECT_GT(fFarthest, kCase.fMaxRadius * 0.5f);
        }
    }
}

// Rebuilds the exact points, where the previous test looks at the limits only.
TEST_F(NiPSysEmitterTest, CylindersAndSpheresPlaceEachParticleFromItsThreeDraws) {
    const float fTurn = 2.0f * 3.14159265f;
    NiPointer<NiPSysCylinderEmitter> spCylinder = new NiPSysCylinderEmitter("Tube", 0);
    spCylinder->SetRadius(2.0f);
    spCylinder->SetHeight(4.0f);
    NiPointer<NiPSysSphereEmitter> spBall = new NiPSysSphereEmitter("Ball", 0);
    spBall->SetRadius(3.0f);
    // From the three placement draws: radius, bearing, then height (cylinder) or a whole
    // turn of tilt (sphere).
    const auto CylinderPoint = [fTurn](float fU1, float fU2, float fU3) {
        const float fR = fU1 * 2.0f;
        return NiVec3(fR * std::cos(fU2 * fTurn), fR * std::sin(fU2 * fTurn), (fU3 - 0.5f) * 4.0f);
    };
    // The tilt is measured from +Z. Draws 1, 0 and 0.25 give distance 3, no bearing and a quarter
    // turn of tilt: the point (3, 0, 0).
    const auto SpherePoint = [fTurn](float fU1, float fU2, float fU3) {
        const float fR = fU1 * 3.0f;
        const float fTilt = fU3 * fTurn;
        return NiVec3(fR * std::sin(fTilt) * std::cos(fU2 * fTurn), fR * std::sin(fTilt) * std::sin(fU2 * fTurn),
                      fR * std::cos(fTilt));
    };
    struct Case {
        const char* pcTrace;
        NiPSysVolumeEmitter* pkEmitter;
        std::function<NiVec3(float, float, float)> fnPoint;
    };
    const Case akCases[] = {{"cylinder", spCylinder.Get(), CylinderPoint}, {"sphere", spBall.Get(), SpherePoint}};
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        NiPointer<NiParticleSystem> spSystem = MakeSystem(8);
        spSystem->AddModifier(kCase.pkEmitter);
        kCase.pkEmitter->SetLifeSpan(1.0f);
        // Seeded anew for each case, so that both shapes are compared against a sequence that
        // starts from the beginning.
        SeedRandomNumber(4242);
        const float afAges[] = {0.0f, 0.0f, 0.0f, 0.0f};
        kCase.pkEmitter->EmitBatch(0.0f, 4, afAges);
        ASSERT_EQ(spSystem->GetPSysData()->GetAddedParticleCount(), 4);
        HandRandom kHand(4242);
        for (std::uint16_t i = 0; i < 4; ++i) {
            // Life span, speed and the two angles first; the radius last.
            for (int j = 0; j < 4; ++j) kHand.U();
            const float fU1 = kHand.U();
            const float fU2 = kHand.U();
            const float fU3 = kHand.U();
            // The radius draw is not used here but must be taken, or the next particle would be
            // read one number too early.
            kHand.U();
            const NiVec3 kExpected = kCase.fnPoint(fU1, fU2, fU3);
            const NiVec3& kPoint = spSystem->GetPSysData()->GetVertices()[i];
            // The tolerance covers rounding in the sines and cosines, as the two sides need not
            // compute them in the same way.
            EXPECT_NEAR(kPoint.x, kExpected.x, 1e-4f) << i;
            EXPECT_NEAR(kPoint.y, kExpected.y, 1e-4f) << i;
            EXPECT_NEAR(kPoint.z, kExpected.z, 1e-4f) << i;
        }
    }
}

// A point goes from the emitter object's space to the world and from there into the system's
// space. A velocity takes the turn only.
TEST_F(NiPSysEmitterTest, TheEmitterObjectCarriesPointsAndVelocitiesIntoTheSystemsSpace) {
    BoxRig kRig(2);
    NiPointer<NiNode> spObject = new NiNode();
    // A quarter turn about z (x goes to y), moved to (10, 0, 0) and doubled.
    spObject->SetWorldTransform(NiXform(NiMat33(0, -1, 0, 1, 0, 0, 0, 0, 1), NiVec3(10, 0, 0), 2.0f));
    NiXform kSystemWorld;
    // The system stands 5 up the z axis, so the world point (10, 0, 0) becomes (10, 0, -5) in its
    // space.
    kSystemWorld.m_kTranslate = NiVec3(0, 0, 5);
    kRig.spSystem->SetWorldTransform(kSystemWorld);
    kRig.spBox->SetEmitterObject(spObject);
    kRig.spBox->SetSpeed(1.0f);
    // With the planar angle at 0 this aims the velocity along +X, which the object's quarter turn
    // carries to +Y. Its length stays 1 although the object is scaled by 2.
    kRig.spBox->SetDeclination(NiHalfPi);
    kRig.spBox->SetLifeSpan(1.0f);
    const float fAge = 0.0f;
    kRig.spBox->EmitBatch(0.0f, 1, &fAge);
    ASSERT_EQ(kRig.Added(), 1);
    // The centre of the box sits at the object's origin, seen from the system.
    ExpectVec(kRig.Data().GetVertices()[0], 10.0f, 0.0f, -5.0f);
    EXPECT_NEAR(kRig.Info(0).m_kVelocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(kRig.Info(0).m_kVelocity.y, 1.0f, 1e-6f);
}

// Checks a full write and read of the current layout, then a hand-built file in the older layout
// that has one field less.
TEST_F(NiPSysEmitterTest, StreamsEveryParameterAndReadsOldFilesWithoutRadiusVariation) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    spRoot->AddChild(spSystem);
    NiPointer<NiNode> spObject = new NiNode();
    spObject->SetName("Nozzle");
    spRoot->AddChild(spObject);
    auto* pkBox = new NiPSysBoxEmitter("Box", 3);
    // The values run from 1 to 13, all different, so that two fields exchanged between writing and
    // reading cannot go unnoticed.
    pkBox->SetSpeed(1.0f);
    pkBox->SetSpeedVar(2.0f);
    pkBox->SetDeclination(3.0f);
    pkBox->SetDeclinationVar(4.0f);
    pkBox->SetPlanarAngle(5.0f);
    pkBox->SetPlanarAngleVar(6.0f);
    pkBox->SetInitialColor(NiRgba(0.1f, 0.2f, 0.3f, 0.4f));
    pkBox->SetInitialRadius(7.0f);
    pkBox->SetRadiusVar(8.0f);
    pkBox->SetLifeSpan(9.0f);
    pkBox->SetLifeSpanVar(10.0f);
    pkBox->SetWidth(11.0f);
    pkBox->SetHeight(12.0f);
    pkBox->SetDepth(13.0f);
    pkBox->SetEmitterObject(spObject);
    spSystem->AddModifier(pkBox);

    NiPointer<NiNode> spCopy = test_support::RoundTrip(spRoot);
    ASSERT_NE(spCopy, nullptr);
    auto* pkSystemCopy = NiDynamicCast<NiParticleSystem>(spCopy->GetAt(0));
    ASSERT_NE(pkSystemCopy, nullptr);
    auto* pkBoxCopy = NiDynamicCast<NiPSysBoxEmitter>(pkSystemCopy->GetModifierByName("Box"));
    ASSERT_NE(pkBoxCopy, nullptr);
    EXPECT_TRUE(pkBoxCopy->EqualsObject(pkBox));
    // Checked apart from EqualsObject, which also accepts a different emitter object. The nozzle
    // is child 1 of the root, so the link must lead to the copy's child 1.
    EXPECT_EQ(pkBoxCopy->GetEmitterObject(), spCopy->GetAt(1));
    EXPECT_EQ(pkBoxCopy->GetRadiusVar(), 8.0f);
    EXPECT_EQ(pkBoxCopy->GetDepth(), 13.0f);

    // 10.3.0.1 has no radius variation: life span follows the initial radius.
    test_support::NifFile kFile(0x0A030001, {"NiPSysSphereEmitter"});
    kFile.Begin(0).Name("Ball").U32(0).U32(test_support::nif::NONE).U8(1);
    // Eleven floats: the speed of 1, five zeros for its variation and the angles, four for the
    // colour, then the initial radius of 0.5.
    kFile.Bytes().F32(1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).F32(1).F32(1).F32(1).F32(0.5f);
    // Life span and its variation come directly after the radius. A reader expecting a radius
    // variation here would take the 4.0 for it and shift all later fields by one.
    kFile.Bytes().F32(4.0f).F32(0.25f).U32(test_support::nif::NONE).F32(2.0f);
    kFile.End();
    auto* pkSphere = LoadTop<NiPSysSphereEmitter>(kFile.Bytes());
    ASSERT_NE(pkSphere, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkSphere->GetInitialRadius(), 0.5f);
    // The field is absent from the file, so it keeps its default of 0.
    EXPECT_EQ(pkSphere->GetRadiusVar(), 0.0f);
    EXPECT_EQ(pkSphere->GetLifeSpan(), 4.0f);
    EXPECT_EQ(pkSphere->GetLifeSpanVar(), 0.25f);
    EXPECT_EQ(pkSphere->GetRadius(), 2.0f);
    EXPECT_EQ(pkSphere->GetEmitterObject(), nullptr);
}

// A copy made alone shares the emitter object, while a copy of the whole tree is linked to the
// object's copy.
TEST_F(NiPSysEmitterTest, CopiesAndComparesEveryParameterButNotTheEmitterObjectItself) {
    NiPointer<NiNode> spA = new NiNode();
    NiPointer<NiNode> spB = new NiNode();
    NiPointer<NiPSysCylinderEmitter> spCylinder = new NiPSysCylinderEmitter("Jet", 0);
    spCylinder->SetRadius(2.0f);
    spCylinder->SetLifeSpanVar(0.5f);
    spCylinder->SetEmitterObject(spA);

    // Copied alone, the copy keeps the same object.
    NiPointer<NiPSysCylinderEmitter> spCopy = static_cast<NiPSysCylinderEmitter*>(spCylinder->Duplicate());
    EXPECT_EQ(spCopy->GetEmitterObject(), spA);
    EXPECT_TRUE(spCopy->EqualsObject(spCylinder));
    // Another node in place of the first still compares equal, but null against a node does not.
    spCopy->SetEmitterObject(spB);
    EXPECT_TRUE(spCopy->EqualsObject(spCylinder));
    spCopy->SetEmitterObject(nullptr);
    EXPECT_FALSE(spCopy->EqualsObject(spCylinder));
    // The object is put back before the next change, so that each failed comparison has one cause.
    // The life span variation is restored for the same reason.
    spCopy->SetEmitterObject(spA);
    spCopy->SetLifeSpanVar(0.25f);
    EXPECT_FALSE(spCopy->EqualsObject(spCylinder));
    spCopy->SetLifeSpanVar(0.5f);
    spCopy->SetHeight(1.0f);
    EXPECT_FALSE(spCopy->EqualsObject(spCylinder));

    // Copied with its object, the copy uses the object's copy.
    NiPointer<NiNode> spRoot = new NiNode();
    // The system becomes child 0 and the emitter object child 1, so the emitter comes before the
    // object it refers to.
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    spRoot->AddChild(spSystem);
    spRoot->AddChild(spA);
    spSystem->AddModifier(spCylinder);
    NiPointer<NiNode> spRootCopy = static_cast<NiNode*>(spRoot->Duplicate());
    auto* pkSystemCopy = NiDynamicCast<NiParticleSystem>(spRootCopy->GetAt(0));
    ASSERT_NE(pkSystemCopy, nullptr);
    auto* pkJet = NiDynamicCast<NiPSysCylinderEmitter>(pkSystemCopy->GetModifierByName("Jet"));
    ASSERT_NE(pkJet, nullptr);
    EXPECT_EQ(pkJet->GetEmitterObject(), spRootCopy->GetAt(1));
    // The link back to the owning system must lead to the copied system as well, not to the
    // original.
    EXPECT_EQ(pkJet->GetSystem(), pkSystemCopy);
}

// Each class adds its own header and lines, from the base class down to the sphere.
TEST_F(NiPSysEmitterTest, DescribesTheParametersUnderEachClassLevel) {
    NiPointer<NiNode> spObject = new NiNode();
    spObject->SetName("Nozzle");
    NiPointer<NiPSysSphereEmitter> spSphere = new NiPSysSphereEmitter("Ball", 2);
    spSphere->SetInitialColor(NiRgba(1.0f, 0.5f, 0.25f, 0.0f));
    spSphere->SetRadius(3.0f);
    spSphere->SetEmitterObject(spObject);
    const std::vector<std::string> kLines = Describe(*spSphere);
    // Lines before this header come from classes further up and are left out. From here to the end
    // the list must match exactly, so any extra or missing line fails.
    const auto kHeader = std::find(kLines.begin(), kLines.end(), "--- NiPSysEmitter ---");
    ASSERT_NE(kHeader, kLines.end());
    EXPECT_EQ(std::vector<std::string>(kHeader, kLines.end()),
              (std::vector<std::string>{"--- NiPSysEmitter ---", "Speed = 0", "Speed Variation = 0",
                                        "Declination = 0", "Declination Variation = 0", "Planar Angle = 0",
                                        "Planar Angle Variation = 0", "Initial Color = (1.000,0.500,0.250,0.000)",
                                        "Initial Radius = 1", "Radius Variation = 0", "Life Span = 0",
                                        "Life Span Variation = 0", "--- NiPSysVolumeEmitter ---",
                                        "Emitter Object = Nozzle", "--- NiPSysSphereEmitter ---", "Radius = 3"}));
    // Without an emitter object there is no name to print, and the line naming the nozzle
    // disappears.
    spSphere->SetEmitterObject(nullptr);
    const std::vector<std::string> kWithout = Describe(*spSphere);
    EXPECT_EQ(std::count(kWithout.begin(), kWithout.end(), "Emitter Object = Nozzle"), 0);
}

}  // namespace
