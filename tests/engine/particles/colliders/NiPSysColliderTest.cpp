/*
 * Checks how planar and spherical colliders, chained under a collider manager, find a particle's
 * earliest hit within a step and change its position, velocity and last update time. Many tests
 * fill a ColliderRig with particles, advance the manager over the window 0 to 1 and compare with
 * results worked out by hand. Since the manager alone does not carry particles to the end of the
 * step, a particle without a hit stays where it was. A ProbeCollider at the chain's end switches
 * the manager from searching in blocks to searching one by one, and both ways must agree. The
 * later tests cover linking, loading, copying, comparing and describing chains.
 */
#include "engine/particles/colliders/NiPSysColliderManager.h"
#include "engine/particles/colliders/NiPSysPlanarCollider.h"
#include "engine/particles/colliders/NiPSysSphericalCollider.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/scene/NiNode.h"
#include "engine/particles/modifiers/NiPSysPositionModifier.h"
#include "engine/particles/modifiers/NiPSysSpawnModifier.h"

#include "tests/engine/particles/ParticleRig.h"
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
using particle_test::ExpectVec;
using particle_test::kQuarterTurnX;
using particle_test::ParticleRig;
using particle_test::ParticleSpec;
using NiPSysColliderTest = particle_test::ParticleTest;

// Counts how often the chain reaches it; finds nothing itself.
class ProbeCollider : public NiPSysCollider {
public:
    // Passes its arguments on to the rest of the chain and returns that answer, so the probe adds
    // no collision of its own and only the count tells that it was reached.
    NiPSysCollider* FindCollision(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                                  std::uint16_t usIndex) override {
        ++m_uiAsked;
        return FindInRest(fStartTime, rfEndTime, pkData, usIndex);
    }
    // The probe has no shape, but it must pass the call on, or colliders behind it would not be
    // refreshed.
    void RefreshWorldShape() override { RefreshRest(); }
    std::uint32_t m_uiAsked = 0;
};

// A system whose previous step was at time 0, with a collider manager; each Advance(1)
// searches the window 0 to 1.
struct ColliderRig : ParticleRig {
    // The base is constructed first, so Add can already use spSystem when pkManager is
    // initialised. The manager has order 0, which puts it ahead of the modifiers the tests add
    // with order 1.
    explicit ColliderRig(std::uint16_t usCapacity = 8)
        : ParticleRig(usCapacity), pkManager(Add(new NiPSysColliderManager("Colliders", 0))) {
        // No particle is live yet, so this step moves nothing and just leaves 0 as the start of
        // the next window.
        spSystem->StepParticles(0.0f);
    }

    // A rectangle of width x height in the z = 0 plane of the given scene object (the
    // system's origin without one).
    NiPSysPlanarCollider* AddPlane(float fBounce, NiAVObject* pkObject = nullptr, float fSize = 1.0f) const {
        auto* pkPlane = new NiPSysPlanarCollider();
        pkPlane->SetBounce(fBounce);
        pkPlane->SetColliderObj(pkObject);
        pkPlane->SetWidth(fSize);
        pkPlane->SetHeight(fSize);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(pkManager->AddCollider(pkPlane));
        return pkPlane;
    }
    // Calls the manager directly instead of stepping the system, so no other modifier runs and the
    // positions seen afterwards are the collision points themselves.
    void Advance(float fTime) const { pkManager->Advance(fTime, &Data()); }

    NiPSysColliderManager* pkManager;
};

NiPointer<NiNode> NodeAt(const NiXform& kWorld) {
    NiPointer<NiNode> spNode = new NiNode();
    spNode->SetWorldTransform(kWorld);
    return spNode;
}

// Hit time is distance over speed: from z = 1 at -4 the plane is met at 0.25. The velocity is
// mirrored about the normal and then scaled as a whole, so (1, 0, -4) becomes (1, 0, 4) and with
// bounce 0.5 (0.5, 0, 2). Width and height 1 reach 0.5 to each side: x = 0.6 misses, and so does x
// = 0.5, since the edge itself is outside.
TEST_F(NiPSysColliderTest, PlanarColliderBouncesParticlesCrossingItsRectangle) {
    struct Case {
        const char* pcWhat;
        NiXform kObject;  // scale 0: no collider object
        NiXform kSystem;
        NiVec3 kPosition;
        NiVec3 kVelocity;
        NiVec3 kExpectedPosition;
        NiVec3 kExpectedVelocity;
        float fExpectedLastUpdate;
    };
    // Scale 0 is only a marker: the loop below tests for it and then gives the plane no object.
    const NiXform kNone(NiMat33::IDENTITY, NiVec3(0, 0, 0), 0.0f);
    // Scale 4 stretches the unit rectangle to 2 on each side, so 1.5 hits and 2.5 misses. In the
    // system moved by 1 along y, the plane at world y = 2 lies at y = 1 in particle coordinates,
    // and a particle at y = 3 with speed 4 reaches it at 0.5.
    const NiXform kIdentity;
    // Turned so that its normal is -y, at y = 2, four times larger.
    const NiXform kTurned(kQuarterTurnX, NiVec3(0, 2, 0), 4.0f);
    // Bounce 0.5 throughout.
    const Case kCases[] = {
        {"falls onto the unit rectangle", kNone, kIdentity, {0.25f, 0, 1}, {0, 0, -4}, {0.25f, 0, 0}, {0, 0, 2}, 0.25f},
        {"falls obliquely", kNone, kIdentity, {0, 0, 1}, {1, 0, -4}, {0.25f, 0, 0}, {0.5f, 0, 2}, 0.25f},
        {"rises into it from below", kNone, kIdentity, {0, 0, -2}, {0, 0, 4}, {0, 0, 0}, {0, 0, -2}, 0.5f},
        {"crosses outside the rectangle", kNone, kIdentity, {0.6f, 0, 1}, {0, 0, -4}, {0.6f, 0, 1}, {0, 0, -4}, 0.0f},
        {"crosses on the rectangle's edge", kNone, kIdentity, {0.5f, 0, 1}, {0, 0, -4}, {0.5f, 0, 1}, {0, 0, -4}, 0.0f},
        {"lies on the plane outside the rectangle", kNone, kIdentity, {0.8f, 0, 0.0005f}, {0, 0, -1}, {0.8f, 0, 0.0005f},
         {0, 0, -1}, 0.0f},
        {"moves parallel to the plane", kNone, kIdentity, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0.0f},
        {"stops short of the plane", kNone, kIdentity, {0, 0, 5}, {0, 0, -4}, {0, 0, 5}, {0, 0, -4}, 0.0f},
        {"turned, moved and scaled", kTurned, kIdentity, {1.5f, 4, 1.5f}, {0, -4, 0}, {1.5f, 2, 1.5f}, {0, 2, 0}, 0.5f},
        {"outside the scaled rectangle", kTurned, kIdentity, {2.5f, 4, 0}, {0, -4, 0}, {2.5f, 4, 0}, {0, -4, 0}, 0.0f},
        {"in a moved system", kTurned, NiXform(NiMat33::IDENTITY, NiVec3(0, 1, 0), 1.0f), {1.5f, 3, 1.5f}, {0, -4, 0},
         {1.5f, 1, 1.5f}, {0, 2, 0}, 0.5f},
    };
    // A new rig for each case, so no collider or particle is carried over.
    for (const Case& kCase : kCases) {
        ColliderRig kRig;
        kRig.spSystem->SetWorldTransform(kCase.kSystem);
        kRig.Place(kCase.kObject);
        kRig.AddPlane(0.5f, kCase.kObject.m_fScale != 0.0f ? kRig.spObject.Get() : nullptr);
        AddLiveParticles(kRig.Data(), {{kCase.kPosition, kCase.kVelocity, 0, 10, 0.0f}});
        kRig.Advance(1.0f);
        SCOPED_TRACE(kCase.pcWhat);
        ExpectVec(kRig.Position(0), kCase.kExpectedPosition);
        ExpectVec(kRig.Velocity(0), kCase.kExpectedVelocity);
        // A hit sets the last update to the collision time; a miss leaves 0, so a later move still
        // covers the whole step.
        EXPECT_FLOAT_EQ(kRig.Info(0).m_fLastUpdate, kCase.fExpectedLastUpdate);
    }
}

// The manager (order 0) has to run before the position modifier (order 1): the bounce rewrites
// position, velocity and last update, and the move then covers only the time that is left.
TEST_F(NiPSysColliderTest, PositionModifierMovesABouncedParticleFromTheCollisionPoint) {
    ColliderRig kRig;
    kRig.Add(new NiPSysPositionModifier("Move", 1));
    kRig.AddPlane(0.5f);
    AddLiveParticles(kRig.Data(), {{{0, 0, 1}, {0, 0, -4}, 0, 10, 0.0f}});
    // Steps the whole system, unlike kRig.Advance, so that both modifiers run. Moving for the full
    // second from the plane would end at z = 2 instead of 1.5.
    kRig.spSystem->StepParticles(1.0f);
    // Hit at 0.25, then 0.75 s upward at 2.
    ExpectVec(kRig.Position(0), NiVec3(0, 0, 1.5f));
    EXPECT_EQ(kRig.Info(0).m_fLastUpdate, 1.0f);
}

// Rising at 4, the particle meets z = 1 at 0.25 and z = 2 at 0.5, so the lower plane must win in
// both orders. Its bounce of 0.5 gives -2; the upper plane's 0.25 would give -1.
TEST_F(NiPSysColliderTest, TheEarliestCollisionWinsWhateverTheChainOrder) {
    for (bool bLowerFirst : {true, false}) {
        ColliderRig kRig;
        NiPointer<NiNode> spLower = NodeAt(NiXform(NiMat33::IDENTITY, NiVec3(0, 0, 1), 1.0f));
        NiPointer<NiNode> spUpper = NodeAt(NiXform(NiMat33::IDENTITY, NiVec3(0, 0, 2), 1.0f));
        // Told apart by their bounce.
        if (bLowerFirst) kRig.AddPlane(0.5f, spLower);
        kRig.AddPlane(0.25f, spUpper);
        if (!bLowerFirst) kRig.AddPlane(0.5f, spLower);
        AddLiveParticles(kRig.Data(), {{{0, 0, 0}, {0, 0, 4}, 0, 10, 0.0f}});
        kRig.Advance(1.0f);
        SCOPED_TRACE(bLowerFirst ? "lower first" : "upper first");
        ExpectVec(kRig.Position(0), NiVec3(0, 0, 1));
        ExpectVec(kRig.Velocity(0), NiVec3(0, 0, -2));
        EXPECT_FLOAT_EQ(kRig.Info(0).m_fLastUpdate, 0.25f);
    }
}

TEST_F(NiPSysColliderTest, APlaneHitBeforeASphereWinsWhereverEachStandsInTheChain) {
    // The particle rises through the plane at z = 1 (at 0.25) before it would enter the
    // sphere round (0, 0, 3) (at 0.5). A probe at the chain's end makes the manager search
    // particle by particle; without it the chain is searched in blocks.
    for (bool bSphereFirst : {true, false}) {
        for (bool bWithProbe : {false, true}) {
            ColliderRig kRig;
            NiPointer<NiNode> spFloor = NodeAt(NiXform(NiMat33::IDENTITY, NiVec3(0, 0, 1), 1.0f));
            NiPointer<NiNode> spBall = NodeAt(NiXform(NiMat33::IDENTITY, NiVec3(0, 0, 3), 1.0f));
            // The radius is left at its default of 1, which puts the lowest point of the sphere at
            // z = 2. One lambda serves both orders, so the spheres differ only in their place in
            // the chain.
            const auto AddBall = [&kRig, &spBall] {
                auto* pkSphere = new NiPSysSphericalCollider();
                pkSphere->SetColliderObj(spBall);
                pkSphere->SetBounce(0.25f);
                EXPECT_TRUE(kRig.pkManager->AddCollider(pkSphere));
            };
            if (bSphereFirst) AddBall();
            kRig.AddPlane(0.5f, spFloor);
            if (!bSphereFirst) AddBall();
            if (bWithProbe) {
                EXPECT_TRUE(kRig.pkManager->AddCollider(new ProbeCollider()));
            }
            AddLiveParticles(kRig.Data(), {{{0, 0, 0}, {0, 0, 4}, 0, 10, 0.0f}});
            kRig.Advance(1.0f);
            SCOPED_TRACE(std::string(bSphereFirst ? "sphere first" : "plane first") +
                         (bWithProbe ? ", one by one" : ", in blocks"));
            ExpectVec(kRig.Position(0), NiVec3(0, 0, 1));
            // -2 is the plane's bounce of 0.5 applied to 4; the sphere's 0.25 would have given -1.
            ExpectVec(kRig.Velocity(0), NiVec3(0, 0, -2));
            EXPECT_FLOAT_EQ(kRig.Info(0).m_fLastUpdate, 0.25f);
        }
    }
}

TEST_F(NiPSysColliderTest, AParticleOnThePlaneCollidesAtOnceAndEndsTheSearch) {
    ColliderRig kRig;
    kRig.AddPlane(0.5f);
    // Held by a smart pointer so the count can be read however the chain treats the probe.
    NiPointer<ProbeCollider> spProbe = new ProbeCollider();
    ASSERT_TRUE(kRig.pkManager->AddCollider(spProbe));
    // The first particle lies within the plane's tolerance. The second falls from 3 to 2 and
    // misses the plane, so its search goes on to the probe.
    AddLiveParticles(kRig.Data(), {{{0, 0, 0.0005f}, {1, 0, -1}, 0, 10, 0.0f}, {{0, 0, 3}, {0, 0, -1}, 0, 10, 0.0f}});
    kRig.Advance(1.0f);
    // On the plane: hit at the window's start, bounced; the probe was asked only for the
    // second particle.
    EXPECT_EQ(spProbe->m_uiAsked, 1u);
    // (1, 0, -1) mirrored is (1, 0, 1), halved by the bounce.
    ExpectVec(kRig.Velocity(0), NiVec3(0.5f, 0, 0.5f));
    EXPECT_EQ(kRig.Info(0).m_fLastUpdate, 0.0f);

    // A collision at the step's own time slides a particle resting on the plane, or leaving
    // it more slowly than 0.001 along its normal; one leaving it faster bounces.
    kRig.spSystem->StepParticles(1.0f);
    struct Case {
        const char* pcWhat;
        NiVec3 kVelocity;
        NiVec3 kExpected;
    };
    // Sliding removes the part along the normal and leaves the rest unscaled, so (1, 0, -1)
    // becomes (1, 0, 0). Exactly 0.001 already counts as fast and bounces: (1, 0, 0.001) is
    // mirrored and halved to (0.5, 0, -0.0005).
    const Case kCases[] = {
        {"into the plane", {1, 0, -1}, {1, 0, 0}},
        {"leaving it slowly", {1, 0, 0.0005f}, {1, 0, 0}},
        {"leaving it at 0.001", {1, 0, 0.001f}, {0.5f, 0, -0.0005f}},
        {"leaving it fast", {1, 0, 1}, {0.5f, 0, -0.5f}},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        // Advance changes the velocity, so each case sets it afresh; the position stays on the
        // plane throughout.
        kRig.Info(0).m_kVelocity = kCase.kVelocity;
        kRig.Advance(1.0f);
        // A tighter tolerance than the default, as the normal parts compared here are as small as
        // 0.0005.
        ExpectVec(kRig.Velocity(0), kCase.kExpected, 1e-7f);
        EXPECT_EQ(kRig.Info(0).m_fLastUpdate, 1.0f);
    }
}

TEST_F(NiPSysColliderTest, AChainSearchedInBlocksGivesEveryParticleTheOutcomeOfASearchOneByOne) {
    // Two rigs with the same particles and shapes: two planes, one of them turned, and a
    // sphere. The second chain ends with a probe, which finds nothing but makes the
    // manager search particle by particle. More particles than one block, some lying on
    // the lower plane.
    constexpr std::uint16_t kCount = 150;
    ColliderRig akRigs[2] = {ColliderRig(kCount), ColliderRig(kCount)};
    std::vector<ParticleSpec> kSpecs;
    for (std::uint16_t i = 0; i < kCount; ++i) {
        const float fI = static_cast<float>(i);
        // Indices ending in 3 lie on the lower plane, 15 of the 150. The others are spread over
        // heights from -1.2 to 1.2 in steps of 0.3, so particles start on both sides.
        const float fZ = i % 10 == 3 ? 0.0005f : 0.3f * static_cast<float>(i % 9) - 1.2f;
        // The remainders by 11, 13, 9 and 5 repeat at different intervals, which mixes places and
        // directions. y runs from -0.6 to 0.6, so some particles start beyond the lower
        // rectangle's half height of 0.5. The vertical speed runs from -2 to 2 and includes 0.
        kSpecs.push_back({{0.1f * static_cast<float>(i % 11) - 0.5f, 0.1f * static_cast<float>(i % 13) - 0.6f, fZ},
                          {std::sin(fI), 0.5f * std::cos(fI), static_cast<float>(i % 5) - 2.0f},
                          0,
                          10,
                          0.0f});
    }
    NiPointer<NiNode> spHigher = NodeAt(NiXform(kQuarterTurnX, NiVec3(0, 0.2f, 0.5f), 1.0f));
    NiPointer<NiNode> spBall = NodeAt(NiXform(NiMat33::IDENTITY, NiVec3(0.1f, 0, -0.4f), 1.0f));
    // Kept per rig in the order of the chain, so that equal indices name matching colliders in the
    // comparison at the end.
    std::vector<NiPSysCollider*> kColliders[2];
    for (std::size_t uiRig = 0; uiRig < 2; ++uiRig) {
        ColliderRig& kRig = akRigs[uiRig];
        kColliders[uiRig].push_back(kRig.AddPlane(0.5f));
        kColliders[uiRig].push_back(kRig.AddPlane(0.8f, spHigher, 2.0f));
        auto* pkSphere = new NiPSysSphericalCollider();
        pkSphere->SetColliderObj(spBall);
        pkSphere->SetRadius(0.7f);
        ASSERT_TRUE(kRig.pkManager->AddCollider(pkSphere));
        kColliders[uiRig].push_back(pkSphere);
        AddLiveParticles(kRig.Data(), kSpecs);
    }
    // Added to the second rig alone and last, so the three real colliders have the same order in
    // both chains.
    ASSERT_TRUE(akRigs[1].pkManager->AddCollider(new ProbeCollider()));

    for (const ColliderRig& kRig : akRigs) kRig.Advance(1.0f);
    std::uint32_t uiHits = 0;
    for (std::uint16_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        // Exact equality, not a tolerance: the two ways of searching must arrive at the same
        // floating-point results.
        EXPECT_EQ(akRigs[0].Position(i), akRigs[1].Position(i));
        EXPECT_EQ(akRigs[0].Velocity(i), akRigs[1].Velocity(i));
        EXPECT_EQ(akRigs[0].Info(i).m_fLastUpdate, akRigs[1].Info(i).m_fLastUpdate);
        // A changed velocity is taken as the sign of a hit.
        if (akRigs[0].Velocity(i) != kSpecs[i].kVelocity) ++uiHits;
    }
    // Guards the comparison above, which would also pass if both searches found nothing at all.
    EXPECT_GT(uiHits, 30u);
    // Each collider keeps the last collision it recorded.
    for (std::size_t c = 0; c < kColliders[0].size(); ++c) {
        // The last recorded collision depends on the order in which particles are handled, so this
        // also checks that both searches go through them in the same order.
        EXPECT_EQ(kColliders[0][c]->GetCollisionPoint(), kColliders[1][c]->GetCollisionPoint()) << c;
        EXPECT_EQ(kColliders[0][c]->GetCollisionTime(), kColliders[1][c]->GetCollisionTime()) << c;
    }
}

TEST_F(NiPSysColliderTest, AParticleEndingTheStepJustPastThePlaneDoesNotCrossIt) {
    // Searched in blocks, and particle by particle behind a probe.
    for (bool bWithProbe : {false, true}) {
        SCOPED_TRACE(bWithProbe ? "one by one" : "in blocks");
        ColliderRig kRig;
        kRig.AddPlane(0.5f);
        if (bWithProbe) {
            EXPECT_TRUE(kRig.pkManager->AddCollider(new ProbeCollider()));
        }
        // At time 1 the particles would be at z = -0.0005 and z = -0.002, on either side of the
        // 0.001 within which a point counts as lying on the plane.
        AddLiveParticles(kRig.Data(),
                         {{{0, 0, 1}, {0, 0, -1.0005f}, 0, 10, 0.0f}, {{0.1f, 0, 1}, {0, 0, -1.002f}, 0, 10, 0.0f}});
        kRig.Advance(1.0f);
        // 0.0005 past the plane at the step's end counts as on it: no crossing.
        ExpectVec(kRig.Position(0), NiVec3(0, 0, 1));
        ExpectVec(kRig.Velocity(0), NiVec3(0, 0, -1.0005f));
        EXPECT_EQ(kRig.Info(0).m_fLastUpdate, 0.0f);
        // 0.002 past it crosses.
        ExpectVec(kRig.Position(1), NiVec3(0.1f, 0, 0));
        // Half of 1.002, turned upward.
        ExpectVec(kRig.Velocity(1), NiVec3(0, 0, 0.501f));
        EXPECT_FLOAT_EQ(kRig.Info(1).m_fLastUpdate, 1.0f / 1.002f);
    }
}

// Rounding can put start + velocity * time slightly beyond the plane. A particle left there would
// be on the wrong side in the next step, so the result has to stay on the side it came from.
TEST_F(NiPSysColliderTest, AHitComputedPastThePlaneIsPutBackOnTheParticlesSide) {
    ColliderRig kRig;
    NiPointer<NiNode> spPlane = NodeAt(NiXform(NiMat33::IDENTITY, NiVec3(0, 0, 0.1f), 1.0f));
    kRig.AddPlane(1.0f, spPlane);
    // About -0.651, so the distance of 0.37 is covered at about 0.57, well inside the window.
    const float fSpeed = -(0.37f + 0.013f) * 1.7f;
    // The straight computation lands just below the plane for these values.
    const float fDistance = 0.47f - 0.1f;
    // Checks the test's own premise: if the rounding came out differently, the expectations below
    // would hold without any correction and prove nothing.
    ASSERT_LT(0.47f + fSpeed * (1.0f * (-fDistance / fSpeed)), 0.1f);
    AddLiveParticles(kRig.Data(), {{{0, 0, 0.47f}, {0, 0, fSpeed}, 0, 10, 0.0f}});
    kRig.Advance(1.0f);
    // The first check fixes the side, the second limits how far the correction may move the
    // particle.
    EXPECT_GE(kRig.Position(0).z, 0.1f);
    EXPECT_NEAR(kRig.Position(0).z, 0.1f, 1e-6f);
    EXPECT_GT(kRig.Velocity(0).z, 0.0f);
}

// With radius 2 the sphere's surface crosses the z axis at 3 and -1. From the centre at speed 4 it
// is reached at 0.5, and from z = 6 at speed 6 also at 0.5; the velocity is mirrored and halved.
// Passing at x = 3 misses. Starting on the surface, or reaching it exactly at the step's end (from
// 4 to 3 at speed 1), is no hit.
TEST_F(NiPSysColliderTest, SphericalColliderBouncesParticlesEnteringAndLeavingIt) {
    struct Case {
        const char* pcWhat;
        float fRadius;
        float fObjectScale;
        NiVec3 kPosition;
        NiVec3 kVelocity;
        NiVec3 kExpectedPosition;
        NiVec3 kExpectedVelocity;
        float fExpectedLastUpdate;
    };
    // The sphere's object is at (0, 0, 1); bounce 0.5.
    const Case kCases[] = {
        {"inside, where it leaves", 2, 1, {0, 0, 1}, {0, 0, 4}, {0, 0, 3}, {0, 0, -2}, 0.5f},
        {"outside, where it enters", 2, 1, {0, 0, 6}, {0, 0, -6}, {0, 0, 3}, {0, 0, 3}, 0.5f},
        {"outside, moving away", 2, 1, {0, 0, 4}, {0, 0, 1}, {0, 0, 4}, {0, 0, 1}, 0.0f},
        {"outside, passing by", 2, 1, {3, 0, 6}, {0, 0, -6}, {3, 0, 6}, {0, 0, -6}, 0.0f},
        {"outside, stopping short", 2, 1, {0, 0, 6}, {0, 0, -1}, {0, 0, 6}, {0, 0, -1}, 0.0f},
        {"outside, reaching it as the step ends", 2, 1, {0, 0, 4}, {0, 0, -1}, {0, 0, 4}, {0, 0, -1}, 0.0f},
        {"on the surface", 2, 1, {0, 0, 3}, {0, 0, -4}, {0, 0, 3}, {0, 0, -4}, 0.0f},
        {"scaled by its object", 1, 3, {0, 6, 1}, {0, -6, 0}, {0, 3, 1}, {0, 3, 0}, 0.5f},
        {"at rest inside", 2, 1, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 0.0f},
        {"radius 0", 0, 1, {0, 0, 2}, {0, 0, -4}, {0, 0, 2}, {0, 0, -4}, 0.0f},
    };
    for (const Case& kCase : kCases) {
        ColliderRig kRig;
        // The scale multiplies the radius: 1 * 3 puts the surface at y = 3, reached from y = 6 at
        // speed 6 after 0.5. With radius 0 the particle goes straight through the centre at 0.25
        // and still does not collide.
        kRig.Place(NiXform(NiMat33::IDENTITY, NiVec3(0, 0, 1), kCase.fObjectScale));
        auto* pkSphere = new NiPSysSphericalCollider();
        pkSphere->SetColliderObj(kRig.spObject);
        pkSphere->SetRadius(kCase.fRadius);
        pkSphere->SetBounce(0.5f);
        ASSERT_TRUE(kRig.pkManager->AddCollider(pkSphere));
        AddLiveParticles(kRig.Data(), {{kCase.kPosition, kCase.kVelocity, 0, 10, 0.0f}});
        kRig.Advance(1.0f);
        SCOPED_TRACE(kCase.pcWhat);
        ExpectVec(kRig.Position(0), kCase.kExpectedPosition);
        ExpectVec(kRig.Velocity(0), kCase.kExpectedVelocity);
        EXPECT_FLOAT_EQ(kRig.Info(0).m_fLastUpdate, kCase.fExpectedLastUpdate);
    }
}

// Shapes are kept in the system's coordinates, so a change to the object, to the system or to the
// collider's own settings has to bring a new computation.
TEST_F(NiPSysColliderTest, ShapesFollowTheirObjectsOnlyWhenATransformChanged) {
    ColliderRig kRig;
    auto* pkSphere = new NiPSysSphericalCollider();
    pkSphere->SetColliderObj(kRig.spObject);
    kRig.pkManager->AddCollider(pkSphere);
    kRig.Place(NiXform(NiMat33::IDENTITY, NiVec3(1, 2, 3), 2.0f));
    // Relative to the system at (1, 0, 0), the object at (1, 2, 3) is at (0, 2, 3); the default
    // radius 1 times the object's scale 2 gives 2.
    kRig.spSystem->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(1, 0, 0), 1.0f));
    AddLiveParticles(kRig.Data(), {{}});
    kRig.Advance(1.0f);
    ExpectVec(pkSphere->GetWorldCentre(), NiVec3(0, 2, 3));
    EXPECT_EQ(pkSphere->GetWorldRadius(), 2.0f);
    // Only the system changes here. Dividing by its scale of 0.5 doubles everything: the centre
    // becomes (2, 4, 6) and the radius 4.
    kRig.spSystem->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(0, 0, 0), 0.5f));
    kRig.Advance(1.0f);
    ExpectVec(pkSphere->GetWorldCentre(), NiVec3(2, 4, 6));
    EXPECT_EQ(pkSphere->GetWorldRadius(), 4.0f);
    // No transform changes this time, yet the new radius must take effect: 0.5 * 2 / 0.5 = 2.
    pkSphere->SetRadius(0.5f);
    kRig.Advance(1.0f);
    EXPECT_EQ(pkSphere->GetWorldRadius(), 2.0f);

    // A plane without an object computes its shape once, and again when its axes change.
    auto* pkPlane = kRig.AddPlane(1.0f);
    kRig.Advance(1.0f);
    ExpectVec(pkPlane->GetPlane().m_kNormal, NiVec3(0, 0, 1));
    // The normal is the X axis crossed with the Y axis: x cross y is z, and after this change x
    // cross z is -y.
    pkPlane->SetYAxis(NiVec3(0, 0, 1));
    kRig.Advance(1.0f);
    ExpectVec(pkPlane->GetPlane().m_kNormal, NiVec3(0, -1, 0));
}

// The parent hits the plane at 0.25 and the step ends at 1, so the child is 0.75 old. It starts at
// the collision point with the collision time as its last update, and its generation is one above
// the parent's 0.
TEST_F(NiPSysColliderTest, SpawnOnCollideMakesChildrenAgedSinceTheCollision) {
    ColliderRig kRig;
    auto* pkSpawn = kRig.Add(new NiPSysSpawnModifier("Spawn", 1));
    NiPSysPlanarCollider* pkPlane = kRig.AddPlane(0.5f);
    pkPlane->SetSpawnOnCollide(true);
    pkPlane->SetSpawnModifier(pkSpawn);
    AddLiveParticles(kRig.Data(), {{{0.25f, 0, 1}, {0, 0, -4}, 0, 10, 0.0f}});
    kRig.Advance(1.0f);
    // Spawned particles wait in the added batch; until it is resolved the child is not counted as
    // live.
    kRig.Data().ResolveAddedParticles();
    ASSERT_EQ(kRig.Data().GetActiveVertexCount(), 2u);
    ExpectVec(kRig.Position(1), NiVec3(0.25f, 0, 0));
    EXPECT_FLOAT_EQ(kRig.Info(1).m_fAge, 0.75f);
    EXPECT_FLOAT_EQ(kRig.Info(1).m_fLastUpdate, 0.25f);
    EXPECT_EQ(kRig.Info(1).m_usGeneration, 1u);
}

// Removing a particle moves the last one into its slot. The search goes on to the next index, so
// the moved particle is passed over for this step.
TEST_F(NiPSysColliderTest, DieOnCollideRemovesTheParticleAndSparesTheOneMovedIntoItsSlot) {
    ColliderRig kRig;
    kRig.AddPlane(0.5f)->SetDieOnCollide(true);
    // The second particle would meet the plane at 2 / 4 = 0.5 if it were tested.
    AddLiveParticles(kRig.Data(), {{{0, 0, 1}, {0, 0, -4}, 0, 10, 0.0f}, {{0.1f, 0, 2}, {0, 0, -4}, 0, 10, 0.0f}});
    kRig.Advance(1.0f);
    ASSERT_EQ(kRig.Data().GetActiveVertexCount(), 1u);
    // The second particle now in slot 0 was not tested: it gets the first one's
    // collision time and keeps its course.
    ExpectVec(kRig.Position(0), NiVec3(0.1f, 0, 2));
    ExpectVec(kRig.Velocity(0), NiVec3(0, 0, -4));
    EXPECT_FLOAT_EQ(kRig.Info(0).m_fLastUpdate, 0.25f);
    // It is tested in the next step.
    kRig.Info(0).m_fLastUpdate = 0.0f;
    kRig.Advance(1.0f);
    EXPECT_EQ(kRig.Data().GetActiveVertexCount(), 0u);
}

TEST_F(NiPSysColliderTest, AManagerWithoutCollidersStampsThePreviousStepTime) {
    ColliderRig kRig;
    // The two last update times differ from each other and from the expected 0.25, so the stamp is
    // visible on both particles.
    AddLiveParticles(kRig.Data(), {{{0, 0, 1}, {0, 0, -4}, 0, 10, 0.5f}, {{}, {}, 0, 10, 0.75f}});
    // Makes 0.25 the previous step time; the Advance to 1 that follows must stamp this value and
    // not its own time.
    kRig.spSystem->StepParticles(0.25f);
    kRig.Advance(1.0f);
    EXPECT_EQ(kRig.Info(0).m_fLastUpdate, 0.25f);
    EXPECT_EQ(kRig.Info(1).m_fLastUpdate, 0.25f);
}

TEST_F(NiPSysColliderTest, ChainsNeverLoop) {
    NiPointer<NiPSysPlanarCollider> spA = new NiPSysPlanarCollider();
    NiPointer<NiPSysPlanarCollider> spB = new NiPSysPlanarCollider();
    NiPointer<NiPSysPlanarCollider> spC = new NiPSysPlanarCollider();
    EXPECT_FALSE(spA->SetNext(spA));
    EXPECT_TRUE(spA->SetNext(spB));
    EXPECT_TRUE(spB->SetNext(spC));
    // A already leads to C through B, so this link would close a ring. The refused call leaves C
    // without a next collider.
    EXPECT_FALSE(spC->SetNext(spA));
    EXPECT_EQ(spC->GetNext(), nullptr);
    NiPointer<NiPSysColliderManager> spManager = new NiPSysColliderManager("Colliders", 0);
    EXPECT_TRUE(spManager->AddCollider(spA));
    // B is refused because it already hangs in the manager's chain behind A. It has no manager
    // either: adding A did not set one on the colliders linked behind it.
    EXPECT_FALSE(spManager->AddCollider(spB));
    EXPECT_EQ(spB->GetManager(), nullptr);
}

// Planar colliders at 20.0.0.4 whose next links are given; object 0 is the first.
test_support::NifBytes PlaneChain(const std::vector<std::uint32_t>& kNextLinks) {
    std::vector<std::string> kClasses(kNextLinks.size(), "NiPSysPlanarCollider");
    test_support::NifFile kFile(test_support::nif::V20_0_0_4, kClasses);
    for (std::uint32_t i = 0; i < kNextLinks.size(); ++i) {
        // The order of the writes is the layout of the record: bounce, the two flags, the spawn
        // modifier and manager links, then the next link, the object link, width, height and the
        // two axes.
        kFile.Begin(i).F32(1.0f).U8(0).U8(0).U32(test_support::nif::NONE).U32(test_support::nif::NONE);
        kFile.Bytes().U32(kNextLinks[i]).U32(test_support::nif::NONE).F32(2.0f).F32(3.0f);
        kFile.Bytes().F32(1).F32(0).F32(0).F32(0).F32(1).F32(0);
    }
    // Only object 0 is a top object; the others are reached through the next links.
    return kFile.End({0});
}

TEST_F(NiPSysColliderTest, AChainThatLinksBackIntoItselfFailsTheLoad) {
    // A straight chain of three loads first, which shows that the failures below come from the
    // links and not from the bytes around them.
    ASSERT_TRUE(Load(PlaneChain({1, 2, test_support::nif::NONE}))) << m_kStream.GetErrorText();
    auto* pkFirst = Top<NiPSysPlanarCollider>(0);
    ASSERT_NE(pkFirst, nullptr);
    ASSERT_NE(pkFirst->GetNext(), nullptr);
    EXPECT_NE(pkFirst->GetNext()->GetNext(), nullptr);
    EXPECT_EQ(pkFirst->GetWidth(), 2.0f);
    EXPECT_EQ(pkFirst->GetHeight(), 3.0f);

    // A collider linked to itself, a pair, a chain whose tail returns to its middle, and a full
    // ring. In {1, 2, 1} the walk never comes back to object 0, so comparing with the first
    // collider alone would not find the loop.
    const std::vector<std::vector<std::uint32_t>> kLoops = {{0}, {1, 0}, {1, 2, 1}, {1, 2, 0}};
    for (const std::vector<std::uint32_t>& kLinks : kLoops) {
        EXPECT_FALSE(Load(PlaneChain(kLinks))) << kLinks.size();
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

TEST_F(NiPSysColliderTest, SpheresOfOlderFilesHaveRadiusOne) {
    for (std::uint32_t uiVersion : {test_support::nif::V10_0_1_17, 0x0A000112u, 0x0A000113u}) {
        test_support::NifFile kFile(uiVersion, {"NiPSysSphericalCollider", "NiPSysSphericalCollider"});
        // The radius is written only from RADIUS_VERSION on; for older files the reader must leave
        // it at 1.
        const bool bHasRadius = uiVersion >= NiPSysSphericalCollider::RADIUS_VERSION;
        // The second sphere, linked behind the first, shows that the first was read to its exact
        // length: a radius wrongly read or skipped would shift the second one's bounce of 1.5 and
        // its spawn flag.
        for (std::uint32_t i = 0; i < 2; ++i) {
            kFile.Begin(i).F32(0.5f + static_cast<float>(i)).U8(1).U8(0).U32(test_support::nif::NONE);
            kFile.Bytes().U32(test_support::nif::NONE).U32(i == 0 ? 1 : test_support::nif::NONE);
            kFile.Bytes().U32(test_support::nif::NONE);
            if (bHasRadius) kFile.Bytes().F32(4.0f);
        }
        kFile.End({0});
        ASSERT_TRUE(Load(kFile.Bytes())) << m_kStream.GetErrorText();
        auto* pkSphere = Top<NiPSysSphericalCollider>(0);
        ASSERT_NE(pkSphere, nullptr);
        auto* pkNext = NiDynamicCast<NiPSysSphericalCollider>(pkSphere->GetNext());
        ASSERT_NE(pkNext, nullptr);
        EXPECT_EQ(pkSphere->GetRadius(), bHasRadius ? 4.0f : 1.0f);
        EXPECT_EQ(pkNext->GetBounce(), 1.5f);
        EXPECT_TRUE(pkNext->GetSpawnOnCollide());
    }
}

TEST_F(NiPSysColliderTest, StreamsCopiesComparesAndDescribesTheChain) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiParticleSystem> spSystem = particle_test::MakeSystem(2);
    // The order of the children matters: the system is child 0 and the wall child 1, and the
    // copies are looked up by these indices below.
    spRoot->AddChild(spSystem);
    NiPointer<NiNode> spObject = new NiNode();
    spObject->SetName("Wall");
    spRoot->AddChild(spObject);
    auto* pkSpawn = new NiPSysSpawnModifier("Spawn", 2);
    spSystem->AddModifier(pkSpawn);
    auto* pkManager = new NiPSysColliderManager("Colliders", 1);
    spSystem->AddModifier(pkManager);
    auto* pkSphere = new NiPSysSphericalCollider();
    pkSphere->SetBounce(0.75f);
    pkSphere->SetSpawnOnCollide(true);
    pkSphere->SetSpawnModifier(pkSpawn);
    pkSphere->SetRadius(2.5f);
    auto* pkPlane = new NiPSysPlanarCollider();
    pkPlane->SetDieOnCollide(true);
    pkPlane->SetColliderObj(spObject);
    pkPlane->SetWidth(3.0f);
    pkPlane->SetHeight(4.0f);
    pkPlane->SetXAxis(NiVec3(0, 1, 0));
    pkPlane->SetYAxis(NiVec3(0, 0, 1));
    ASSERT_TRUE(pkManager->AddCollider(pkSphere));
    ASSERT_TRUE(pkManager->AddCollider(pkPlane));

    NiPointer<NiNode> spLoadedRoot = test_support::RoundTrip(spRoot);
    ASSERT_NE(spLoadedRoot, nullptr);
    // Names are copied unchanged, so the modifiers of the copy can be found by the same names as
    // in the original.
    NiCloneContext kContext(NI_CLONE_NAME_COPY, '$');
    NiPointer<NiNode> spCopyRoot = static_cast<NiNode*>(spRoot->MakeClone(kContext));
    // Must follow MakeClone with the same context; links between the copied objects, such as those
    // to the manager and the wall, are checked after both passes.
    spRoot->FinishClone(kContext);
    // The loaded tree and the cloned one must pass the same checks: new objects whose links stay
    // within their own tree and do not lead back to the original.
    for (NiNode* pkRoot : {spLoadedRoot.Get(), spCopyRoot.Get()}) {
        auto* pkOtherSystem = NiDynamicCast<NiParticleSystem>(pkRoot->GetAt(0));
        ASSERT_NE(pkOtherSystem, nullptr);
        auto* pkOther = NiDynamicCast<NiPSysColliderManager>(pkOtherSystem->GetModifierByName("Colliders"));
        ASSERT_NE(pkOther, nullptr);
        EXPECT_TRUE(pkOther->EqualsObject(pkManager));
        auto* pkOtherSphere = NiDynamicCast<NiPSysSphericalCollider>(pkOther->GetColliders());
        ASSERT_NE(pkOtherSphere, nullptr);
        EXPECT_NE(pkOtherSphere, pkSphere);
        EXPECT_EQ(pkOtherSphere->GetManager(), pkOther);
        EXPECT_EQ(pkOtherSphere->GetSpawnModifier(), pkOtherSystem->GetModifierByName("Spawn"));
        auto* pkOtherPlane = NiDynamicCast<NiPSysPlanarCollider>(pkOtherSphere->GetNext());
        ASSERT_NE(pkOtherPlane, nullptr);
        EXPECT_EQ(pkOtherPlane->GetManager(), pkOther);
        EXPECT_EQ(pkOtherPlane->GetColliderObj(), pkRoot->GetAt(1));
    }

    // Copied alone, the chain keeps the manager, spawn modifier and object it had.
    NiPointer<NiPSysSphericalCollider> spAlone = static_cast<NiPSysSphericalCollider*>(pkSphere->Duplicate());
    EXPECT_TRUE(spAlone->EqualsObject(pkSphere));
    EXPECT_EQ(spAlone->GetManager(), pkManager);
    EXPECT_EQ(spAlone->GetSpawnModifier(), pkSpawn);
    auto* pkPlaneAlone = static_cast<NiPSysPlanarCollider*>(spAlone->GetNext());
    ASSERT_NE(pkPlaneAlone, pkPlane);
    EXPECT_EQ(pkPlaneAlone->GetColliderObj(), spObject);
    // Equality reaches down the chain; managers count only as present or absent.
    pkPlaneAlone->SetHeight(5.0f);
    EXPECT_FALSE(spAlone->EqualsObject(pkSphere));
    // Restores the height so that the manager is the only difference in the next check.
    pkPlaneAlone->SetHeight(4.0f);
    pkPlaneAlone->SetManager(nullptr);
    EXPECT_FALSE(spAlone->EqualsObject(pkSphere));
    NiPointer<NiPSysColliderManager> spOtherManager = new NiPSysColliderManager("Other", 9);
    pkPlaneAlone->SetManager(spOtherManager);
    EXPECT_TRUE(spAlone->EqualsObject(pkSphere));
    // The original's radius is 2.5, so the sphere's own shape counts as well.
    spAlone->SetRadius(1.0f);
    EXPECT_FALSE(spAlone->EqualsObject(pkSphere));

    // The collider part, then the rest of the chain, then the shape's own lines. The
    // object lines (with addresses) are left out; both colliders name the same manager.
    std::vector<std::string> kLines;
    for (const std::string& kLine : DescribeFrom(*pkManager, "NiPSysColliderManager")) {
        // rfind with position 0 tests for a prefix. These lines hold addresses and reference
        // counts that vary from run to run.
        if (kLine != "--- NiObject ---" && kLine.rfind("this = ", 0) != 0 && kLine.rfind("m_uiRefCount = ", 0) != 0) {
            kLines.push_back(kLine);
        }
    }
    // ASSERT, because the lines below index elements 6 and 12 and would read past the end of a
    // shorter list.
    ASSERT_EQ(kLines.size(), 22u);
    EXPECT_EQ(kLines[6].rfind("Manager = ", 0), 0u);
    EXPECT_EQ(kLines[6], kLines[12]);
    // The manager's lines were compared with each other above; a fixed text now takes their place
    // so the whole list can be matched.
    kLines[6] = kLines[12] = "Manager";
    EXPECT_EQ(kLines, (std::vector<std::string>{
                          "--- NiPSysColliderManager ---", "--- NiPSysCollider ---", "Bounce = 0.75",
                          "Spawn on Collide = true", "Die on Collide = false", "Spawn Modifier = Spawn", "Manager",
                          "--- NiPSysCollider ---", "Bounce = 1", "Spawn on Collide = false", "Die on Collide = true",
                          "Spawn Modifier = None", "Manager", "--- NiPSysPlanarCollider ---",
                          "Collider Object = Wall", "Width = 3", "Height = 4", "X-Axis = (0,1,0)",
                          "Y-Axis = (0,0,1)", "--- NiPSysSphericalCollider ---", "Collider Object = None",
                          "Radius = 2.5"}));
}

}  // namespace
