/*
 * Puts hand-made particles through the age-death, spawn and position modifiers and compares the
 * outcome with values worked out in the tests. Children go into the data's added batch, which does
 * not count as active until the position modifier resolves it, so the tests read them from the
 * batch's base slot on. Where chance matters, the engine's generator is seeded before the call and
 * a HandRandom with the same seed repeats the draws, which makes their number and order part of
 * the tested behaviour. The last test covers saving, copying, comparing and describing the
 * modifiers.
 */
#include "engine/particles/modifiers/NiPSysAgeDeathModifier.h"
#include "engine/particles/modifiers/NiPSysPositionModifier.h"
#include "engine/particles/modifiers/NiPSysSpawnModifier.h"

#include "core/random/RandomNumber.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using NiPSysLifeCycleModifierTest = particle_test::ParticleTest;

// A system with an age-death modifier that spawns through a spawn modifier of the same
// system.
struct SpawnRig {
    // Adding both modifiers to the system does not connect them: the flag and the link to the
    // spawn modifier are set as well. A test can then advance spDeath, which reaches the spawn
    // modifier through that link, or call spSpawn directly and leave aging out.
    explicit SpawnRig(std::uint16_t usCapacity)
        : spSystem(MakeSystem(usCapacity)), spDeath(new NiPSysAgeDeathModifier("Death", 0)),
          spSpawn(new NiPSysSpawnModifier("Spawn", 1)) {
        spSystem->AddModifier(spDeath);
        spSystem->AddModifier(spSpawn);
        spDeath->SetSpawnOnDeath(true);
        spDeath->SetSpawnModifier(spSpawn);
    }
    // The const covers the pointer and not the system behind it, so tests can write radii, sizes
    // or rotations through the returned reference.
    NiPSysData& Data() const { return *spSystem->GetPSysData(); }
    // Indexes the whole array, so the slot may be that of a live particle or, as in
    // Info(Added(0)), of one still waiting in the batch. Nothing here checks the slot against
    // either count.
    const NiParticleInfo& Info(std::uint16_t usSlot) const { return Data().GetParticleInfo()[usSlot]; }
    // The slot of the i-th particle of the added batch.
    std::uint16_t Added(std::uint16_t i) const { return static_cast<std::uint16_t>(Data().GetAddedParticlesBase() + i); }

    NiPointer<NiParticleSystem> spSystem;
    NiPointer<NiPSysAgeDeathModifier> spDeath;
    NiPointer<NiPSysSpawnModifier> spSpawn;
};

// Compares by absolute difference, component by component. A failure does not stop the test and is
// reported at these lines instead of the caller's, so a caller in a loop needs a SCOPED_TRACE to
// show which round failed.
void ExpectVec(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance = 1e-5f) {
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

// Slots 0, 4 and 5 are due to die. If removal fills a freed slot with the last particle, slot 0
// receives one that must die too, and a loop that moved on without looking at that slot again
// would leave it alive.
TEST_F(NiPSysLifeCycleModifierTest, AgeDeathRemovesOnlyParticlesPastTheirSpanAndVisitsEveryOne) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(8);
    NiPointer<NiPSysAgeDeathModifier> spDeath = new NiPSysAgeDeathModifier("Death", 0);
    spSystem->AddModifier(spDeath);
    NiPSysData& kData = *spSystem->GetPSysData();
    // Life spans name the particles; at t = 1 the ages become age + 1 - last update.
    AddLiveParticles(kData, {
                                {{}, {}, 0.5f, 1.0f, 0.0f},   // 1.5 > 1: dies
                                {{}, {}, 0.0f, 2.0f, 0.0f},   // 1 survives
                                {{}, {}, 1.0f, 3.0f, 0.0f},   // 2 = 3 - 1: survives
                                {{}, {}, 3.0f, 4.0f, 0.0f},   // 4 = span exactly: survives
                                {{}, {}, 4.5f, 5.0f, 0.0f},   // 5.5: dies
                                {{}, {}, 6.0f, 6.0f, 0.5f},   // 6.5: dies (last of the list)
                            });
    spDeath->Advance(1.0f, &kData);
    ASSERT_EQ(kData.GetActiveVertexCount(), 3);
    std::vector<float> kSpans;
    for (std::uint16_t i = 0; i < 3; ++i) {
        kSpans.push_back(kData.GetParticleInfo()[i].m_fLifeSpan);
        // The last update is left to the position modifier.
        EXPECT_EQ(kData.GetParticleInfo()[i].m_fLastUpdate, 0.0f);
    }
    // Removal may change the order of the survivors, so the spans are sorted before the comparison
    // and no slot is assumed.
    std::sort(kSpans.begin(), kSpans.end());
    EXPECT_EQ(kSpans, (std::vector<float>{2.0f, 3.0f, 4.0f}));

    // The particle exactly at its span dies as soon as its age grows past it.
    for (std::uint16_t i = 0; i < 3; ++i) kData.GetParticleInfo()[i].m_fLastUpdate = 1.0f;
    // With the stamps at 1 the ages grow by 0.25, from 1, 2 and 4 to 1.25, 2.25 and 4.25, and only
    // the span of 4 is passed. Had the stamps stayed at 0, the ages would grow by 1.25 and all
    // three particles would die.
    spDeath->Advance(1.25f, &kData);
    EXPECT_EQ(kData.GetActiveVertexCount(), 2);
}

TEST_F(NiPSysLifeCycleModifierTest, ChildrenStartWhereTheParentDiedWithItsOvershootAsAge) {
    SpawnRig kRig(4);
    kRig.spSpawn->SetMinNumToSpawn(0);
    kRig.spSpawn->SetMaxNumToSpawn(0);
    kRig.spSpawn->SetLifeSpan(2.0f);
    // The parent is of generation 1, so a limit of 3 leaves room for its child of generation 2.
    kRig.spSpawn->SetNumSpawnGenerations(3);
    AddLiveParticles(kRig.Data(), {{{1, 2, 3}, {0, 0, -2}, 0.9f, 1.0f, 0.0f, 1}});
    kRig.Data().GetRadii()[0] = 0.5f;
    kRig.Data().GetSizes()[0] = 0.25f;
    // Seeded after the particle is set up, so that the six draws counted below start with the
    // death itself.
    SeedRandomNumber(7);
    kRig.spDeath->Advance(1.0f, &kRig.Data());

    // Min and max 0 still give one child; it waits in the batch until the next resolve.
    EXPECT_EQ(kRig.Data().GetActiveVertexCount(), 0);
    // Must hold before the child is read: with an empty batch, the base slot would name no child.
    ASSERT_EQ(kRig.Data().GetAddedParticleCount(), 1);
    const std::uint16_t usChild = kRig.Added(0);
    const NiParticleInfo& kChild = kRig.Info(usChild);
    // Age 1.9 passed the span by 0.9: the parent died at 0.1.
    EXPECT_NEAR(kChild.m_fAge, 0.9f, 1e-6f);
    // The stamp is the time of death, 1.0 - 0.9. A later move to time 1 would therefore carry the
    // child through the 0.9 it has already lived, starting from the parent's position.
    EXPECT_NEAR(kChild.m_fLastUpdate, 0.1f, 1e-6f);
    EXPECT_EQ(kChild.m_usGeneration, 2);
    ExpectVec(kRig.Data().GetVertices()[usChild], NiVec3(1, 2, 3));
    // Straight down with no direction chaos stays straight down.
    ExpectVec(kChild.m_kVelocity, NiVec3(0, 0, -2));
    EXPECT_EQ(kRig.Data().GetRadii()[usChild], 0.5f);
    EXPECT_EQ(kRig.Data().GetSizes()[usChild], 0.25f);
    // Draws: percentage, count, three for the direction, one for the life span.
    HandRandom kHand(7);
    for (int i = 0; i < 6; ++i) kHand.U();
    EXPECT_FLOAT_EQ(kChild.m_fLifeSpan, 2.0f);
    // Comparing the next raw number proves that exactly six were taken. The direction and life
    // span draws happen even though no chaos or variation was set, so skipping them as an
    // optimisation would shift every later random result.
    EXPECT_EQ(RandomNumber(), kHand.R());
}

// Vertical and resting parents are cases of their own because the turn from the z axis onto the
// velocity is degenerate there: along z it has no unique axis, and a zero vector has no direction
// at all. A NaN from either would fail the comparison.
TEST_F(NiPSysLifeCycleModifierTest, WithoutDirectionChaosChildrenFollowTheParentsVelocity) {
    struct Case {
        NiVec3 kVelocity;
        float fSpeedChaos;
    };
    const Case kCases[] = {
        {{0, 0, 3}, 0.0f},    // straight up
        {{0, 0, -3}, 0.0f},   // straight down
        {{3, 4, 0}, 0.0f},    // level
        {{1, -2, 2}, 0.5f},   // any direction, faster by the chaos
        {{0, 0, 0}, 1.0f},    // at rest
    };
    for (const Case& kCase : kCases) {
        SpawnRig kRig(4);
        kRig.spSpawn->SetSpawnSpeedChaos(kCase.fSpeedChaos);
        AddLiveParticles(kRig.Data(), {{{}, kCase.kVelocity, 0.0f, 1.0f, 0.0f}});
        SeedRandomNumber(11);
        // The third argument is the parent's slot and the last one the system that holds the
        // parent, which need not be the spawner's own.
        kRig.spSpawn->SpawnParticles(1.0f, 1.0f, 0, kRig.spSystem);
        ASSERT_EQ(kRig.Data().GetAddedParticleCount(), 1);
        HandRandom kHand(11);
        // SpawnParticles first draws for the percentage and the count, so two numbers are passed
        // over before the speed draw. With chaos 0.5, a speed draw of 0.4 gives the factor 0.5 *
        // 0.4 + 1 = 1.2; the chaos only adds speed.
        kHand.U();
        kHand.U();
        const float fScale = kCase.fSpeedChaos * kHand.U() + 1.0f;
        ExpectVec(kRig.Info(kRig.Added(0)).m_kVelocity, kCase.kVelocity * fScale);
    }
}

TEST_F(NiPSysLifeCycleModifierTest, DirectionChaosTiltsChildrenButKeepsTheirSpeed) {
    for (std::uint32_t uiSeed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SpawnRig kRig(4);
        kRig.spSpawn->SetSpawnDirChaos(0.3f);
        kRig.spSpawn->SetSpawnSpeedChaos(1.0f);
        // The length is 3, since 4 + 1 + 4 = 9, which is the 3 used in the speed and in the cosine
        // below.
        const NiVec3 kVelocity(2, -1, 2);
        AddLiveParticles(kRig.Data(), {{{}, kVelocity, 0.0f, 1.0f, 0.0f}});
        SeedRandomNumber(uiSeed);
        // SpawnParticle makes one child without the percentage and count draws, so here the first
        // number is the speed and the second the declination.
        kRig.spSpawn->SpawnParticle(1.0f, 1.0f, 0, kRig.spSystem);
        HandRandom kHand(uiSeed);
        const float fSpeed = (kHand.U() + 1.0f) * 3.0f;
        // With chaos 0.3 the tilt stays below 0.3 * pi, about 54 degrees. That is short of a
        // quarter turn, so the other handling of directions that lean back does not come into play
        // here.
        const float fDeclination = 0.3f * kHand.U() * 3.14159265f;
        const NiVec3& kChild = kRig.Info(kRig.Added(0)).m_kVelocity;
        EXPECT_NEAR(kChild.Length(), fSpeed, 1e-4f) << "seed " << uiSeed;
        // Whichever way the turn is applied, the tilt from the parent's path is the declination.
        EXPECT_NEAR(std::acos(std::clamp(kChild.Dot(kVelocity) / (fSpeed * 3.0f), -1.0f, 1.0f)), fDeclination, 1e-3f)
            << "seed " << uiSeed;
    }
}

TEST_F(NiPSysLifeCycleModifierTest, ChildrenTiltedPastAQuarterTurnStillLeaveAlongTheParentsWay) {
    // A parent moving along +y at 3. A direction d drawn up to a half turn from +z turns
    // into (dx, dz, -dy) while d leans forward (dz > 0), and into (dx, -dz, dy) once it
    // leans back (dz < 0), so children never leave backwards.
    std::uint32_t uiForward = 0;
    std::uint32_t uiBack = 0;
    for (std::uint32_t uiSeed = 1; uiSeed <= 12; ++uiSeed) {
        SpawnRig kRig(4);
        kRig.spSpawn->SetSpawnDirChaos(1.0f);
        AddLiveParticles(kRig.Data(), {{{}, {0, 3, 0}, 0.0f, 1.0f, 0.0f}});
        SeedRandomNumber(uiSeed);
        kRig.spSpawn->SpawnParticle(1.0f, 1.0f, 0, kRig.spSystem);
        HandRandom kHand(uiSeed);
        // Passes over the speed draw, which is taken although the expected speed stays at the
        // parent's 3.
        kHand.U();
        const float fDeclination = kHand.U() * 3.14159265f;
        const float fPlanar = kHand.U() * 2.0f * 3.14159265f;
        const NiVec3 kD(std::sin(fDeclination) * std::cos(fPlanar), std::sin(fDeclination) * std::sin(fPlanar),
                        std::cos(fDeclination));
        const bool bForward = kD.z > 0.0f;
        (bForward ? uiForward : uiBack) += 1;
        // In both branches the part along the parent's path is the absolute value of dz. With a
        // planar angle of 0, tilts of 60 and 120 degrees give d = (0.866, 0, 0.5) and (0.866, 0,
        // -0.5), and both become (0.866, 0.5, 0), or (2.6, 1.5, 0) at speed 3.
        const NiVec3 kExpected = bForward ? NiVec3(kD.x, kD.z, -kD.y) : NiVec3(kD.x, -kD.z, kD.y);
        SCOPED_TRACE("seed " + std::to_string(uiSeed));
        ExpectVec(kRig.Info(kRig.Added(0)).m_kVelocity, kExpected * 3.0f, 1e-4f);
        EXPECT_GE(kRig.Info(kRig.Added(0)).m_kVelocity.y, 0.0f);
    }
    // The seeds lean both ways.
    EXPECT_GT(uiForward, 0u);
    // Without both counts above zero, one branch of the expected value could go untested while the
    // loop still passed.
    EXPECT_GT(uiBack, 0u);
}

// The variation is the full width of the range. With span 3 and variation 2, draws of 0, 0.25 and
// 1 give 2, 2.5 and 4. The parent's own span of 1 does not enter.
TEST_F(NiPSysLifeCycleModifierTest, ChildrenLiveTheSpawnersSpanVariedByHalfItsVariationEitherWay) {
    for (std::uint32_t uiSeed : {2u, 5u, 9u, 14u}) {
        SpawnRig kRig(4);
        kRig.spSpawn->SetLifeSpan(3.0f);
        kRig.spSpawn->SetLifeSpanVar(2.0f);
        AddLiveParticles(kRig.Data(), {{{}, {1, 0, 0}, 0.0f, 1.0f, 0.0f}});
        SeedRandomNumber(uiSeed);
        kRig.spSpawn->SpawnParticle(1.0f, 1.0f, 0, kRig.spSystem);
        // After the speed and the two direction draws.
        HandRandom kHand(uiSeed);
        for (int i = 0; i < 3; ++i) kHand.U();
        EXPECT_FLOAT_EQ(kRig.Info(kRig.Added(0)).m_fLifeSpan, (kHand.U() - 0.5f) * 2.0f + 3.0f) << "seed " << uiSeed;
    }
}

TEST_F(NiPSysLifeCycleModifierTest, ChildrenTakeTheParentsRotationAngleSpeedAndAxis) {
    SpawnRig kRig(4);
    NiPSysData& kData = kRig.Data();
    // The arrays have one entry for each of the rig's 4 slots, because the child's values are
    // written to its own slot beyond the parent's. The test hands them to the data and does not
    // delete them.
    kData.SetRotationAngles(new float[4]());
    kData.SetRotationAxes(new NiVec3[4]);
    kData.SetRotationSpeeds(new float[4]());
    AddLiveParticles(kData, {{{}, {1, 0, 0}, 0.0f, 1.0f, 0.0f}});
    kData.GetRotationAngles()[0] = 1.25f;
    kData.GetRotationSpeeds()[0] = -3.0f;
    kData.GetRotationAxes()[0] = NiVec3(0, 0.6f, 0.8f);
    kRig.spSpawn->SpawnParticle(1.0f, 1.0f, 0, kRig.spSystem);
    ASSERT_EQ(kData.GetAddedParticleCount(), 1);
    const std::uint16_t usChild = kRig.Added(0);
    // The values are copied and not computed, so they are compared exactly.
    EXPECT_EQ(kData.GetRotationAngles()[usChild], 1.25f);
    EXPECT_EQ(kData.GetRotationSpeeds()[usChild], -3.0f);
    EXPECT_EQ(kData.GetRotationAxes()[usChild], NiVec3(0, 0.6f, 0.8f));
}

TEST_F(NiPSysLifeCycleModifierTest, GenerationsPercentageAndCountDecideHowManyChildren) {
    // The generation limit: a parent one below the limit has children at the limit, which
    // have none.
    {
        SpawnRig kRig(4);
        kRig.spSpawn->SetNumSpawnGenerations(2);
        AddLiveParticles(kRig.Data(), {{{}, {}, 0.0f, 1.0f, 0.0f, 1}, {{}, {}, 0.0f, 1.0f, 0.0f, 2}});
        // The parent in slot 1 is already at the limit. It is tried first, while the batch is
        // still empty, so a count of 0 can only mean that it had no child.
        kRig.spSpawn->SpawnParticles(1.0f, 1.0f, 1, kRig.spSystem);
        EXPECT_EQ(kRig.Data().GetAddedParticleCount(), 0);
        kRig.spSpawn->SpawnParticles(1.0f, 1.0f, 0, kRig.spSystem);
        ASSERT_EQ(kRig.Data().GetAddedParticleCount(), 1);
        EXPECT_EQ(kRig.Info(kRig.Added(0)).m_usGeneration, 2);
    }
    // Percentage 0 spawns only on a draw of exactly 0.
    std::uint32_t uiZeroSeed = 0;
    while (HandRandom(uiZeroSeed).R() != 0) ++uiZeroSeed;
    // The first seed's opening draw is exactly 0 and passes, so the comparison with the percentage
    // includes equality. The second round relies on the next seed opening with a different number.
    for (std::uint32_t uiSeed : {uiZeroSeed, uiZeroSeed + 1}) {
        SpawnRig kRig(4);
        kRig.spSpawn->SetPercentageSpawned(0.0f);
        AddLiveParticles(kRig.Data(), {{}});
        SeedRandomNumber(uiSeed);
        kRig.spSpawn->SpawnParticles(1.0f, 1.0f, 0, kRig.spSystem);
        EXPECT_EQ(kRig.Data().GetAddedParticleCount(), uiSeed == uiZeroSeed ? 1 : 0);
    }
    // Between min and max, rounding the fraction above one half up.
    for (std::uint32_t uiSeed = 1; uiSeed <= 8; ++uiSeed) {
        SpawnRig kRig(16);
        kRig.spSpawn->SetMinNumToSpawn(2);
        kRig.spSpawn->SetMaxNumToSpawn(6);
        AddLiveParticles(kRig.Data(), {{}});
        SeedRandomNumber(uiSeed);
        kRig.spSpawn->SpawnParticles(1.0f, 1.0f, 0, kRig.spSystem);
        HandRandom kHand(uiSeed);
        kHand.U();
        const float fSpread = 4.0f * kHand.U();
        // A draw of 0.4 gives a spread of 1.6 and so 2 + 1 + 1 = 4 children, and 0.3 gives 1.2 and
        // so 3. A fraction of exactly one half is not rounded up: 0.375 gives 1.5 and also 3.
        const int iExpected = 2 + static_cast<int>(fSpread) + (fSpread - std::floor(fSpread) > 0.5f ? 1 : 0);
        EXPECT_EQ(kRig.Data().GetAddedParticleCount(), iExpected) << "seed " << uiSeed;
    }
    // A full data takes no more children.
    SpawnRig kFull(2);
    // Five children are asked for, but with a capacity of 2 and one live parent there is a single
    // slot left.
    kFull.spSpawn->SetMinNumToSpawn(5);
    kFull.spSpawn->SetMaxNumToSpawn(5);
    AddLiveParticles(kFull.Data(), {{}});
    kFull.spSpawn->SpawnParticles(1.0f, 1.0f, 0, kFull.spSystem);
    EXPECT_EQ(kFull.Data().GetAddedParticleCount(), 1);
}

TEST_F(NiPSysLifeCycleModifierTest, ChildrenOfAnotherSystemArePlacedInTheSpawnersSpace) {
    SpawnRig kRig(4);
    NiPointer<NiParticleSystem> spParent = MakeSystem(2);
    // Parent system turned a quarter about z (x to y) and moved to (10, 0, 0).
    spParent->SetWorldTransform(NiXform(NiMat33(0, -1, 0, 1, 0, 0, 0, 0, 1), NiVec3(10, 0, 0), 1.0f));
    NiXform kOwn;
    kOwn.m_kTranslate = NiVec3(0, 0, 5);
    kRig.spSystem->SetWorldTransform(kOwn);
    AddLiveParticles(*spParent->GetPSysData(), {{{1, 0, 0}, {2, 0, 0}, 0.0f, 1.0f, 0.0f}});
    kRig.spSpawn->SpawnParticles(1.0f, 1.0f, 0, spParent);
    ASSERT_EQ(kRig.Data().GetAddedParticleCount(), 1);
    // The parent's turn takes (1, 0, 0) to (0, 1, 0), its translation makes that (10, 1, 0) in the
    // world, and taking off the spawner's own (0, 0, 5) leaves (10, 1, -5).
    ExpectVec(kRig.Data().GetVertices()[kRig.Added(0)], NiVec3(10, 1, -5));
    // A velocity is turned but not shifted, so neither translation shows up in it.
    ExpectVec(kRig.Info(kRig.Added(0)).m_kVelocity, NiVec3(0, 2, 0));
}

TEST_F(NiPSysLifeCycleModifierTest, ThePositionModifierResolvesTheBatchThenMovesEveryParticle) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    NiPointer<NiPSysPositionModifier> spPosition = new NiPSysPositionModifier("Move", 5);
    spSystem->AddModifier(spPosition);
    NiPSysData& kData = *spSystem->GetPSysData();
    AddLiveParticles(kData, {{{0, 0, 0}, {1, 2, 3}, 0.0f, 10.0f, 1.0f}});
    particle_test::AddParticle(kData, {{5, 5, 5}, {-2, 0, 0}, 0.0f, 10.0f, 1.5f});
    // Each particle moves by its velocity times the time since its own stamp: 2 - 1 = 1 for the
    // first, and 2 - 1.5 = 0.5 for the one in the batch, taking x from 5 to 4. If the batch were
    // resolved after the move, that particle would stay at 5 with its old stamp.
    spPosition->Advance(2.0f, &kData);
    ASSERT_EQ(kData.GetActiveVertexCount(), 2);
    ExpectVec(kData.GetVertices()[0], NiVec3(1, 2, 3));
    ExpectVec(kData.GetVertices()[1], NiVec3(4, 5, 5));
    for (std::uint16_t i = 0; i < 2; ++i) EXPECT_EQ(kData.GetParticleInfo()[i].m_fLastUpdate, 2.0f);
}

// Particles moved together (several at once) end exactly where each ends moved alone,
// with the same stamp.
TEST_F(NiPSysLifeCycleModifierTest, ParticlesMovedTogetherEndWhereEachEndsMovedAlone) {
    // The cases mix long, short and zero steps (stamps of -4, 1.9 and 2 at time 2), a coordinate
    // large enough for rounding to show, and fractions that binary floats cannot hold exactly.
    const std::vector<ParticleSpec> kSpecs = {
        {{0, 0, 0}, {1, 2, 3}, 0.0f, 10.0f, 1.0f},
        {{5, -5, 5}, {-2, 0.5f, 0}, 0.0f, 10.0f, 1.5f},
        {{0.1f, 0.2f, 0.3f}, {1e-3f, -7, 11}, 0.0f, 10.0f, 1.9f},
        {{-3, 1e5f, 2}, {0.7f, 0.7f, -0.7f}, 0.0f, 10.0f, -4.0f},
        {{1, 1, 1}, {3, -3, 3}, 0.0f, 10.0f, 2.0f},
        {{2, 4, 8}, {0.33f, 0.66f, 0.99f}, 0.0f, 10.0f, 0.25f},
        {{-1, -2, -3}, {-9, 8, -7}, 0.0f, 10.0f, 1.0f / 3.0f},
    };
    // Returns the system itself, so that the data the caller reads afterwards stays alive. The
    // capacity of 32 holds the largest group, which has 30 particles.
    const auto Move = [](const std::vector<ParticleSpec>& kGroup) {
        NiPointer<NiParticleSystem> spSystem = MakeSystem(32);
        NiPointer<NiPSysPositionModifier> spPosition = new NiPSysPositionModifier("Move", 0);
        spSystem->AddModifier(spPosition);
        AddLiveParticles(*spSystem->GetPSysData(), kGroup);
        spPosition->Advance(2.0f, spSystem->GetPSysData());
        return spSystem;
    };
    // Each case in every place of a group of four, and some after the last group.
    std::vector<ParticleSpec> kMany;
    // Seven cases share no factor with groups of four, so the first 28 particles put every case in
    // every place once. The remaining two fall outside a full group.
    for (std::size_t i = 0; i < 30; ++i) kMany.push_back(kSpecs[i % kSpecs.size()]);
    NiPointer<NiParticleSystem> spTogether = Move(kMany);
    const NiPSysData& kTogether = *spTogether->GetPSysData();
    ASSERT_EQ(kTogether.GetActiveVertexCount(), kMany.size());
    for (std::size_t i = 0; i < kMany.size(); ++i) {
        NiPointer<NiParticleSystem> spAlone = Move({kMany[i]});
        // Compared without tolerance: grouped and single moves must round alike, so a change to
        // the arithmetic of one has to be made in the other as well.
        EXPECT_EQ(kTogether.GetVertices()[i], spAlone->GetPSysData()->GetVertices()[0]) << "particle " << i;
        EXPECT_EQ(kTogether.GetParticleInfo()[i], spAlone->GetPSysData()->GetParticleInfo()[0]) << "particle " << i;
    }
}

TEST_F(NiPSysLifeCycleModifierTest, StreamsCopiesAndDescribesTheLifeCycleModifiers) {
    NiPointer<NiNode> spRoot = new NiNode();
    SpawnRig kRig(2);
    spRoot->AddChild(kRig.spSystem);
    kRig.spSystem->AddModifier(new NiPSysPositionModifier("Move", 9));
    NiPSysSpawnModifier& kSpawn = *kRig.spSpawn;
    // The eight values differ from one another, so two fields swapped in saving, loading or
    // describing would be noticed.
    kSpawn.SetNumSpawnGenerations(3);
    kSpawn.SetPercentageSpawned(0.5f);
    kSpawn.SetMinNumToSpawn(2);
    kSpawn.SetMaxNumToSpawn(7);
    kSpawn.SetSpawnSpeedChaos(0.25f);
    kSpawn.SetSpawnDirChaos(0.75f);
    kSpawn.SetLifeSpan(4.0f);
    kSpawn.SetLifeSpanVar(1.5f);

    NiPointer<NiNode> spCopy = test_support::RoundTrip(spRoot);
    ASSERT_NE(spCopy, nullptr);
    auto* pkSystem = NiDynamicCast<NiParticleSystem>(spCopy->GetAt(0));
    ASSERT_NE(pkSystem, nullptr);
    auto* pkDeath = NiDynamicCast<NiPSysAgeDeathModifier>(pkSystem->GetModifierByName("Death"));
    auto* pkSpawn = NiDynamicCast<NiPSysSpawnModifier>(pkSystem->GetModifierByName("Spawn"));
    ASSERT_NE(pkDeath, nullptr);
    ASSERT_NE(pkSpawn, nullptr);
    // The link must lead to the spawn modifier loaded with this system, and comparing pointers
    // shows that it is the same object and not just an equal one.
    EXPECT_EQ(pkDeath->GetSpawnModifier(), pkSpawn);
    EXPECT_TRUE(pkDeath->EqualsObject(kRig.spDeath));
    EXPECT_TRUE(pkSpawn->EqualsObject(kRig.spSpawn));
    EXPECT_NE(NiDynamicCast<NiPSysPositionModifier>(pkSystem->GetModifierByName("Move")), nullptr);

    // Copied with the system, the copy spawns through the spawn modifier's copy; copied
    // alone, through the same one.
    NiPointer<NiNode> spDuplicate = static_cast<NiNode*>(spRoot->Duplicate());
    auto* pkSystemCopy = NiDynamicCast<NiParticleSystem>(spDuplicate->GetAt(0));
    ASSERT_NE(pkSystemCopy, nullptr);
    auto* pkDeathCopy = NiDynamicCast<NiPSysAgeDeathModifier>(pkSystemCopy->GetModifierByName("Death"));
    ASSERT_NE(pkDeathCopy, nullptr);
    EXPECT_EQ(pkDeathCopy->GetSpawnModifier(), pkSystemCopy->GetModifierByName("Spawn"));
    NiPointer<NiPSysAgeDeathModifier> spAlone = static_cast<NiPSysAgeDeathModifier*>(kRig.spDeath->Duplicate());
    EXPECT_EQ(spAlone->GetSpawnModifier(), kRig.spSpawn);
    EXPECT_TRUE(spAlone->GetSpawnOnDeath());

    // Spawn modifiers differ in any field; a missing spawn modifier on one side differs.
    NiPointer<NiPSysSpawnModifier> spOther = static_cast<NiPSysSpawnModifier*>(kSpawn.Duplicate());
    EXPECT_TRUE(spOther->EqualsObject(&kSpawn));
    spOther->SetLifeSpanVar(1.0f);
    EXPECT_FALSE(spOther->EqualsObject(&kSpawn));
    // Has to come after the checks of the copied link above, and the description ending in None
    // below depends on it.
    spAlone->SetSpawnModifier(nullptr);
    EXPECT_FALSE(spAlone->EqualsObject(kRig.spDeath));

    // The list starts at the given heading and is compared as a whole, so a line added, dropped,
    // renamed or moved in the description fails the test.
    EXPECT_EQ(DescribeFrom(*kRig.spDeath, "NiPSysAgeDeathModifier"),
              (std::vector<std::string>{"--- NiPSysAgeDeathModifier ---", "Spawn on Death = true",
                                        "Spawn Modifier = Spawn"}));
    EXPECT_EQ(DescribeFrom(*spAlone, "NiPSysAgeDeathModifier").back(), "Spawn Modifier = None");
    EXPECT_EQ(DescribeFrom(kSpawn, "NiPSysSpawnModifier"),
              (std::vector<std::string>{"--- NiPSysSpawnModifier ---", "Num Spawn Generations = 3",
                                        "Percentage Spawned = 0.5", "Min Num to Spawn = 2", "Max Num to Spawn = 7",
                                        "Spawn Speed Chaos = 0.25", "Spawn Dir Chaos = 0.75", "Life Span = 4",
                                        "Life Span Variation = 1.5"}));
}

}  // namespace
