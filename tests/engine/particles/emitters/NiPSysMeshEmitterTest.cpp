/*
 * Checks the emitter that starts particles on the vertices, edges or faces of other geometry,
 * skinned meshes included. MeshRig seeds the shared generator and calls PlaceNewParticle directly,
 * so the draws begin with the choice of mesh, followed by the element and then the point or the
 * velocity. Expected results come from HandRandom replaying the same seed, or from a seed searched
 * for beforehand that puts a given draw at its limit. SkinnedMesh and FillPartition supply posed
 * and hand-partitioned geometry. The remaining tests cover kept arrays, renderer release, files,
 * copies and descriptions.
 */
#include "engine/particles/emitters/NiPSysMeshEmitter.h"

#include "core/random/RandomNumber.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/geometry/NiParticles.h"
#include "engine/core/geometry/NiParticlesData.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/particles/system/NiMeshPSysData.h"
#include "engine/particles/system/NiMeshParticleSystem.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using particle_test::Describe;
using particle_test::DescribeFrom;
using particle_test::HandRandom;
using particle_test::MakeSystem;
using NiPSysMeshEmitterTest = particle_test::ParticleTest;
using Emitter = NiPSysMeshEmitter;

// Makes a new[] array for an object that is then given the pointer; the helper keeps no hold on
// it. An empty list gives null rather than an array of length 0, which is how the callers leave
// out normals or triangles.
template <class T>
T* Copy(const std::vector<T>& kValues) {
    if (kValues.empty()) return nullptr;
    T* pArray = new T[kValues.size()];
    std::copy(kValues.begin(), kValues.end(), pArray);
    return pArray;
}

NiPointer<NiTriShape> MakeShape(const std::vector<NiVec3>& kPositions, const std::vector<std::uint16_t>& kTriangles,
                                const std::vector<NiVec3>& kNormals = {}) {
    // The triangle count is a third of the index count, so {0, 1, 2} makes one triangle and an
    // empty list none. Empty normals reach the data as a null array.
    NiPointer<NiTriShapeData> spData =
        new NiTriShapeData(static_cast<std::uint16_t>(kPositions.size()), Copy(kPositions), Copy(kNormals), nullptr,
                           nullptr, 0, 0, static_cast<std::uint16_t>(kTriangles.size() / 3), Copy(kTriangles));
    return new NiTriShape(spData);
}

NiPointer<NiLines> MakeLines(const std::vector<NiVec3>& kPositions) {
    // Only the positions are supplied; the other arrays are null. The line tests therefore check
    // places and not normals.
    return new NiLines(new NiLinesData(static_cast<std::uint16_t>(kPositions.size()), Copy(kPositions), nullptr,
                                       nullptr, 0, 0, nullptr));
}

// The first seed from 1 whose sequence satisfies the test.
std::uint32_t SeedWhere(const std::function<bool(HandRandom&)>& kTest) {
    // The loop has no upper limit, so the condition must be one that some seed meets. Each seed
    // gets a new HandRandom, so the condition sees the sequence from its first draw.
    for (std::uint32_t uiSeed = 1;; ++uiSeed) {
        HandRandom kHand(uiSeed);
        if (kTest(kHand)) return uiSeed;
    }
}

// Draw iDraw (0 first) of the seed's sequence is 32767, so that U = 1.0 there.
std::uint32_t SeedWithFullDraw(int iDraw) {
    // Passes over the iDraw numbers before the wanted one. An index computed as U times a count
    // would then equal the count, one past the last element.
    return SeedWhere([iDraw](HandRandom& kHand) {
        for (int i = 0; i < iDraw; ++i) kHand.R();
        return kHand.R() == 32767;
    });
}

// The tolerance is absolute. Callers widen it where the emitter normalises an averaged normal.
void ExpectVec(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance = 1e-5f) {
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

// A mesh emitter in a system at the origin. Place() runs one placement from a marker
// position and velocity, so that "placed nothing" shows as both left alone.
struct MeshRig {
    // System and emitter keep their default transforms, so unless a test moves something, mesh
    // coordinates can be compared directly with the placed position.
    MeshRig() : spSystem(MakeSystem(4)), spEmitter(new Emitter("Mesh", 0)) { spSystem->AddModifier(spEmitter); }

    void Place(std::uint32_t uiSeed) {
        // Seeding on every call makes the result depend on the seed alone and not on earlier
        // placements in the same rig.
        SeedRandomNumber(uiSeed);
        kPosition = kMarker;
        // The velocity has length 2. This is the emitted speed that reappears in expected values
        // wherever the velocity follows a normal.
        kInfo.m_kVelocity = NiVec3(2.0f, 0.0f, 0.0f);
        spEmitter->PlaceNewParticle(kPosition, kInfo);
    }
    // Compares exactly, since untouched values must be the same bit for bit. The marker is a point
    // that no mesh in these tests contains.
    bool PlacedNothing() const { return kPosition == kMarker && kInfo.m_kVelocity == NiVec3(2.0f, 0.0f, 0.0f); }

    static inline const NiVec3 kMarker{-7.0f, -7.0f, -7.0f};
    NiPointer<NiParticleSystem> spSystem;
    NiPointer<Emitter> spEmitter;
    NiVec3 kPosition;
    NiParticleInfo kInfo;
};

// Covers the choice among several meshes, its upper limit, a null mesh and an emitter with no
// mesh.
TEST_F(NiPSysMeshEmitterTest, PicksMeshesEvenlyAndTheLastOneAtUOfOne) {
    MeshRig kRig;
    // Each mesh is a single vertex, so the x of a placed particle tells which mesh was picked: 1
    // for the first, 2 for the second.
    kRig.spEmitter->AddEmitterMesh(MakeShape({NiVec3(1.0f, 0.0f, 0.0f)}, {}));
    kRig.spEmitter->AddEmitterMesh(MakeShape({NiVec3(2.0f, 0.0f, 0.0f)}, {}));
    // A null mesh is ignored and takes no index, so the count stays at 2.
    kRig.spEmitter->AddEmitterMesh(nullptr);
    ASSERT_EQ(kRig.spEmitter->GetEmitterMeshCount(), 2u);

    // Seeded once, outside the loop; seeding inside it would repeat the same choice 4000 times.
    SeedRandomNumber(5);
    std::map<float, int> kHits;
    for (int i = 0; i < 4000; ++i) {
        NiVec3 kPosition;
        NiParticleInfo kInfo;
        kRig.spEmitter->PlaceNewParticle(kPosition, kInfo);
        ++kHits[kPosition.x];
    }
    ASSERT_EQ(kHits.size(), 2u);
    // An even choice gives 2000 with a standard deviation of about 32, so 150 is more than four
    // deviations. With a fixed seed the outcome is the same on every run.
    EXPECT_NEAR(kHits[1.0f], 2000, 150);
    EXPECT_NEAR(kHits[2.0f], 2000, 150);

    // With the mesh draw at U = 1.0, two meshes give 1.0 * 2 = 2, one past the last index. The
    // emitter must take mesh 1, whose x is 2.
    kRig.Place(SeedWithFullDraw(0));
    EXPECT_EQ(kRig.kPosition, NiVec3(2.0f, 0.0f, 0.0f));

    // No mesh at all: nothing placed.
    MeshRig kEmpty;
    kEmpty.Place(1);
    EXPECT_TRUE(kEmpty.PlacedNothing());
}

// A triangle that repeats a vertex index is passed over in favour of the next one, wrapping round
// at the end. The search stops at the sixth fetch and uses whatever it finds there.
TEST_F(NiPSysMeshEmitterTest, PassesOverUpToSixDegenerateTrianglesFromTheChosenOne) {
    // Eight triangles over vertices 0-9; the first draw of seed 1 (41) picks triangle 0.
    std::vector<NiVec3> kPositions;
    // The points lie on a parabola, so no three different ones are in line. A triangle here is
    // degenerate only when it repeats an index.
    for (int i = 0; i < 10; ++i) kPositions.emplace_back(static_cast<float>(i), static_cast<float>(i * i), 1.0f);
    const auto Centre = [&](int a, int b, int c) {
        // Multiplies by the rounded third instead of dividing by 3, because the result is compared
        // with the emitter's for exact equality.
        return (kPositions[a] + kPositions[b] + kPositions[c]) * 0.33333334f;
    };
    struct Case {
        const char* pcTrace;
        std::vector<std::uint16_t> kTriangles;
        NiVec3 kExpected;
    };
    // In the third case triangles 0 to 5 are degenerate, so triangle 5 (6, 6, 7) is used although
    // triangle 6 is sound. In the last case three triangles are fetched as 0, 1, 2, 0, 1, 2, which
    // ends on triangle 2 (4, 4, 5).
    const Case akCases[] = {
        {"chosen triangle sound", {1, 2, 3, 4, 4, 5}, Centre(1, 2, 3)},
        {"two degenerate, the third sound", {1, 1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9}, Centre(4, 5, 6)},
        {"six degenerate: the sixth's centre",
         {0, 0, 1, 1, 2, 1, 2, 2, 3, 3, 4, 4, 5, 4, 5, 6, 6, 7, 7, 8, 9, 8, 9, 0},
         Centre(6, 6, 7)},
        {"every triangle degenerate: wraps round to the sixth fetch",
         {0, 0, 1, 2, 2, 3, 4, 4, 5},
         Centre(4, 4, 5)},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        MeshRig kRig;
        kRig.spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_FACE_CENTER);
        kRig.spEmitter->AddEmitterMesh(MakeShape(kPositions, kCase.kTriangles));
        // Draws: the mesh, then the triangle, which picks triangle 0.
        const std::uint32_t uiSeed = SeedWhere([](HandRandom& kHand) {
            kHand.R();
            // The limit is 4095. Even with the largest mesh of eight triangles, 4094 / 32767 * 8
            // is just under 1, so the index is 0 in every case.
            return kHand.R() < 32767 / 8;
        });
        kRig.Place(uiSeed);
        EXPECT_EQ(kRig.kPosition, kCase.kExpected);
    }
}

// Fixes the formulas for points inside a triangle and along an edge, then checks over many draws
// that no point leaves the triangle.
TEST_F(NiPSysMeshEmitterTest, SurfacePointsFollowTheirDrawsAndStayOnTheirTriangleOrEdge) {
    const NiVec3 kP0(0.0f, 0.0f, 0.0f), kP1(4.0f, 0.0f, 0.0f), kP2(0.0f, 2.0f, 0.0f);
    MeshRig kRig;
    kRig.spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_FACE_SURFACE);
    kRig.spEmitter->AddEmitterMesh(MakeShape({kP0, kP1, kP2}, {0, 1, 2}));

    // Draws: mesh, triangle, a, b = U x (1 - a).
    HandRandom kHand(77);
    // The mesh and triangle draws are taken even though there is only one of each.
    kHand.R();
    kHand.R();
    const float fA = kHand.U();
    // Scaling the second draw by 1 - a keeps a + b at 1 or below. With a = 0.5 and a draw of 1, b
    // is 0.5 and the point lies exactly on the far edge.
    const float fB = kHand.U() * (1.0f - fA);
    kRig.Place(77);
    // Compared exactly, so the terms are written in the order that gives the same rounding as the
    // emitter.
    EXPECT_EQ(kRig.kPosition, kP0 + (kP1 - kP0) * fA + (kP2 - kP0) * fB);

    // One seed for the whole loop, so that the 500 placements use different numbers.
    SeedRandomNumber(3);
    for (int i = 0; i < 500; ++i) {
        NiVec3 kPosition;
        NiParticleInfo kInfo;
        kRig.spEmitter->PlaceNewParticle(kPosition, kInfo);
        ASSERT_GE(kPosition.x, 0.0f);
        ASSERT_GE(kPosition.y, 0.0f);
        // With legs of 4 and 2 along the axes, x / 4 is a and y / 2 is b, so the sum tests a + b
        // <= 1 with a little room for rounding.
        ASSERT_LE(kPosition.x / 4.0f + kPosition.y / 2.0f, 1.0f + 1e-6f);
    }

    // Edge surface on a triangle: the edge is a draw mod 3, then u along it.
    kRig.spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_EDGE_SURFACE);
    HandRandom kEdgeHand(91);
    kEdgeHand.R();
    kEdgeHand.R();
    // The edge comes from the raw number's remainder, not from U, so a full draw needs no special
    // care: 32767 % 3 is 1.
    const std::int32_t iEdge = kEdgeHand.R() % 3;
    const float fU = kEdgeHand.U();
    // The third edge runs from P0 to P2. The direction matters because u counts from the first
    // end: u = 0.25 gives (0, 0.5, 0), while the reverse would give (0, 1.5, 0).
    const NiVec3 akEdges[3][2] = {{kP0, kP1}, {kP1, kP2}, {kP0, kP2}};
    kRig.Place(91);
    EXPECT_EQ(kRig.kPosition, akEdges[iEdge][0] + (akEdges[iEdge][1] - akEdges[iEdge][0]) * fU);
}

// Line sets have no faces, so both face types end up on an edge. With two vertices there is one
// edge, whatever the draw says.
TEST_F(NiPSysMeshEmitterTest, ALineSetOfTwoVerticesAlwaysEmitsOnItsOneEdge) {
    struct Case {
        const char* pcTrace;
        std::uint32_t uiType;
    };
    // None of these three types picks a point along the edge, so every seed must give the midpoint
    // (1, 2, 3).
    const Case akCases[] = {
        {"edge centre", Emitter::NI_EMIT_FROM_EDGE_CENTER},
        {"face centre hands a line set to the edge routine", Emitter::NI_EMIT_FROM_FACE_CENTER},
        {"face surface takes the edge's centre", Emitter::NI_EMIT_FROM_FACE_SURFACE},
    };
    // The edge draw (the second) at U = 1.0 would name edge 1, which two vertices lack.
    const std::uint32_t uiFullSeed = SeedWithFullDraw(1);
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        // Two ordinary seeds and the one that drives the edge index to its limit.
        for (std::uint32_t uiSeed : {1u, 2u, uiFullSeed}) {
            MeshRig kRig;
            kRig.spEmitter->SetEmissionType(kCase.uiType);
            kRig.spEmitter->AddEmitterMesh(MakeLines({NiVec3(0.0f, 0.0f, 0.0f), NiVec3(2.0f, 4.0f, 6.0f)}));
            kRig.Place(uiSeed);
            EXPECT_EQ(kRig.kPosition, NiVec3(1.0f, 2.0f, 3.0f)) << uiSeed;
        }
    }

    MeshRig kRig;
    kRig.spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_EDGE_SURFACE);
    kRig.spEmitter->AddEmitterMesh(MakeLines({NiVec3(0.0f, 0.0f, 0.0f), NiVec3(2.0f, 4.0f, 6.0f)}));
    // A line set needs three draws here: the mesh, the edge and u. Using the full seed again shows
    // that holding the edge index back does not use up or skip a number.
    HandRandom kHand(uiFullSeed);
    kHand.R();
    kHand.R();
    const float fU = kHand.U();
    kRig.Place(uiFullSeed);
    // The first end is the origin, so the interpolated point is simply the second end times u.
    EXPECT_EQ(kRig.kPosition, NiVec3(2.0f, 4.0f, 6.0f) * fU);
}

// Compares position and velocity for each velocity type, with the mesh and the system in different
// spaces where the case asks for it.
TEST_F(NiPSysMeshEmitterTest, GivesEachVelocityTypeItsDirectionAndSpeedInTheSystemsSpace) {
    // One vertex at (1, 0, 0) with normal (0, 1, 0); the mesh turned a quarter about Z and
    // moved to (0, 0, 3); the system scaled by 2. Speed 3, variation 2.
    NiMat33 kQuarter;
    kQuarter.MakeZRotation(-NiHalfPi);  // (1, 0, 0) to (0, 1, 0)
    const NiXform kMeshWorld(kQuarter, NiVec3(0.0f, 0.0f, 3.0f), 1.0f);
    const NiXform kSystemWorld(NiMat33::IDENTITY, NiVec3::ZERO, 2.0f);
    // Goes from mesh space to the world and then through the inverse of the system's transform,
    // which halves lengths.
    const NiXform kToSystem = NiXform::Compose(kSystemWorld.Invert(), kMeshWorld);
    // Turning gives (0, 1, 0), moving gives (0, 1, 3) and halving gives (0, 0.5, 1.5).
    const NiVec3 kPlaced = kToSystem.Apply(NiVec3(1.0f, 0.0f, 0.0f));

    struct Case {
        const char* pcTrace;
        std::uint32_t uiType;
        // False leaves both transforms at their defaults, so mesh space and system space coincide.
        bool bTurned;
        NiVec3 kAxis;
        // Receives the generator after the mesh and vertex draws, and takes just the numbers that
        // its velocity type uses.
        std::function<NiVec3(HandRandom&)> kExpected;
    };
    // In the first case the normal (0, 1, 0) turns to (-1, 0, 0) and gets the emitted speed of 2,
    // giving (-2, 0, 0). Only the rotation is applied, so the system's scale does not change the
    // speed.
    const Case akCases[] = {
        {"normals: the vertex normal turned, at the emitted speed", Emitter::NI_VELOCITY_USE_NORMALS, true,
         NiVec3(1, 0, 0),
         [&](HandRandom&) { return kToSystem.m_kRotate.MulVec(NiVec3(0.0f, 2.0f, 0.0f)); }},
        {"random: a drawn direction at a newly drawn speed", Emitter::NI_VELOCITY_USE_RANDOM, true, NiVec3(1, 0, 0),
         [](HandRandom& kHand) {
             // The components are drawn in the order x, y, z, each from -1 to 1, in separate
             // statements that fix this order.
             const float fX = 2.0f * kHand.U() - 1.0f;
             const float fY = 2.0f * kHand.U() - 1.0f;
             const float fZ = 2.0f * kHand.U() - 1.0f;
             NiVec3 kDirection(fX, fY, fZ);
             Vector3Normalise(kDirection);
             // The speed is drawn after the direction and ranges from 2 to 4. The direction is
             // taken as drawn: the turned mesh does not turn it.
             return kDirection * (3.0f + (kHand.U() - 0.5f) * 2.0f);
         }},
        {"direction (0, 0, 5), nothing turned: along +Z at a newly drawn speed", Emitter::NI_VELOCITY_USE_DIRECTION,
         false, NiVec3(0, 0, 5), [](HandRandom& kHand) { return NiVec3(0.0f, 0.0f, 3.0f + (kHand.U() - 0.5f) * 2.0f); }},
        {"direction: the axis turned with the mesh", Emitter::NI_VELOCITY_USE_DIRECTION, true, NiVec3(1, 0, 0),
         [](HandRandom& kHand) { return NiVec3(0.0f, 3.0f + (kHand.U() - 0.5f) * 2.0f, 0.0f); }},
        {"unknown type: the emitted velocity kept", 7, true, NiVec3(1, 0, 0),
         [](HandRandom&) { return NiVec3(2.0f, 0.0f, 0.0f); }},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        MeshRig kRig;
        NiPointer<NiTriShape> spMesh = MakeShape({NiVec3(1.0f, 0.0f, 0.0f)}, {}, {NiVec3(0.0f, 1.0f, 0.0f)});
        if (kCase.bTurned) {
            spMesh->SetWorldTransform(kMeshWorld);
            kRig.spSystem->SetWorldTransform(kSystemWorld);
        }
        kRig.spEmitter->AddEmitterMesh(spMesh);
        kRig.spEmitter->SetSpeed(3.0f);
        kRig.spEmitter->SetSpeedVar(2.0f);
        kRig.spEmitter->SetInitVelocityType(kCase.uiType);
        // Only the direction of the axis counts. The axis (0, 0, 5) has length 5, yet the expected
        // speed is still between 2 and 4.
        kRig.spEmitter->SetEmissionAxis(kCase.kAxis);
        // Draws before the velocity's: the mesh and the vertex.
        HandRandom kHand(31);
        kHand.R();
        kHand.R();
        // Worked out before the placement, which is possible because HandRandom does not share its
        // state with the generator that Place seeds.
        const NiVec3 kExpected = kCase.kExpected(kHand);
        kRig.Place(31);
        ExpectVec(kRig.kPosition, kCase.bTurned ? kPlaced : NiVec3(1.0f, 0.0f, 0.0f));
        ExpectVec(kRig.kInfo.m_kVelocity, kExpected);
    }
}

// The normals of the vertices that span the face or edge are added, brought to unit length and
// given the emitted speed.
TEST_F(NiPSysMeshEmitterTest, FaceAndEdgeCentresAverageTheirNormalsForTheVelocity) {
    MeshRig kRig;
    // The three normals are the three axes, so the velocity shows which vertices took part: a
    // component of 0 means that its vertex did not.
    kRig.spEmitter->AddEmitterMesh(MakeShape({NiVec3(0, 0, 0), NiVec3(3, 0, 0), NiVec3(0, 3, 0)}, {0, 1, 2},
                                             {NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1)}));
    kRig.spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_FACE_CENTER);
    // Any seed will do, as there is only one mesh with one triangle.
    kRig.Place(1);
    EXPECT_EQ(kRig.kPosition, NiVec3(3, 3, 0) * 0.33333334f);
    // The unit of (1, 1, 1) at the emitted speed 2, to the fast normalisation's precision.
    ExpectVec(kRig.kInfo.m_kVelocity, NiVec3(1.1547005f, 1.1547005f, 1.1547005f), 5e-3f);

    kRig.spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_EDGE_CENTER);
    HandRandom kHand(4);
    kHand.R();
    kHand.R();
    // The third draw names the edge, so the expected centre and velocity are looked up by the same
    // index. Both tables must keep the order 0-1, 1-2, 0-2.
    const std::int32_t iEdge = kHand.R() % 3;
    const NiVec3 akCentres[3] = {NiVec3(1.5f, 0, 0), NiVec3(1.5f, 1.5f, 0), NiVec3(0, 1.5f, 0)};
    // Edge 0 joins the normals (1, 0, 0) and (0, 1, 0). Their sum has length 1.4142, so at speed 2
    // each part is 2 / 1.4142 = 1.4142.
    const NiVec3 akVelocities[3] = {NiVec3(1.4142135f, 1.4142135f, 0), NiVec3(0, 1.4142135f, 1.4142135f),
                                    NiVec3(1.4142135f, 0, 1.4142135f)};
    kRig.Place(4);
    EXPECT_EQ(kRig.kPosition, akCentres[iEdge]);
    ExpectVec(kRig.kInfo.m_kVelocity, akVelocities[iEdge], 5e-3f);
}

// A root, two bones and skin data binding three vertices: vertex 0 wholly to bone 0,
// vertex 1 wholly to bone 1, vertex 2 half to each. In the bind pose both bones sit at the
// root; the bent pose turns bone 1 a quarter about Z and lifts it by 1.
struct SkinnedMesh {
    SkinnedMesh() {
        spRoot = new NiNode();
        for (auto& spBone : aspBones) spBone = new NiNode();
        NiMat33 kQuarter;
        kQuarter.MakeZRotation(-NiHalfPi);  // (1, 0, 0) to (0, 1, 0)
        // Only bone 1 leaves the bind pose. The root and bone 0 keep their default transforms, so
        // vertex 0 stays where it was.
        aspBones[1]->SetWorldTransform(NiXform(kQuarter, NiVec3(0.0f, 0.0f, 1.0f), 1.0f));

        spSkinData = new NiSkinData();
        spSkinData->SetBoneCount(2);
        // Each entry is a mesh vertex and its weight. Vertex 2 is listed under both bones, and its
        // two halves add up to 1, as the weights of every vertex must.
        const NiSkinData::BoneVertData akBone0[] = {{0, 1.0f}, {2, 0.5f}};
        const NiSkinData::BoneVertData akBone1[] = {{1, 1.0f}, {2, 0.5f}};
        spSkinData->SetBoneWeights(0, akBone0, 2);
        spSkinData->SetBoneWeights(1, akBone1, 2);
        // The bone order has to match the indexes used for the weights above, since the skin data
        // knows bones by number only.
        NiAVObject* apkBones[2] = {aspBones[0], aspBones[1]};
        spSkin = new NiSkinInstance(spSkinData, spRoot, apkBones);

        // One triangle over all three vertices. The normal of vertex 1 points along x so that the
        // turn of its bone shows, while the other two lie along the turning axis and do not
        // change.
        spMesh = MakeShape({NiVec3(1, 0, 0), NiVec3(2, 0, 0), NiVec3(2, 1, 0)}, {0, 1, 2},
                           {NiVec3(0, 0, 1), NiVec3(1, 0, 0), NiVec3(0, 0, 1)});
        spMesh->SetSkinInstance(spSkin);
    }

    NiPointer<NiNode> spRoot;
    NiPointer<NiNode> aspBones[2];
    NiPointer<NiSkinData> spSkinData;
    NiPointer<NiSkinInstance> spSkin;
    NiPointer<NiTriShape> spMesh;
};

// The bent pose's vertices with their normals at speed 2.
const NiVec3 kBentPositions[3] = {NiVec3(1, 0, 0), NiVec3(0, 2, 1), NiVec3(0.5f, 1.5f, 0.5f)};
// Bone 1 takes vertex 1 from (2, 0, 0) to (0, 2, 1). It takes vertex 2 from (2, 1, 0) to (-1, 2,
// 1), and the mean of those two is (0.5, 1.5, 0.5). The normals turn but are not lifted.
const NiVec3 kBentVelocities[3] = {NiVec3(0, 0, 2), NiVec3(0, 2, 0), NiVec3(0, 0, 2)};

// Runs the same checks with and without a ready partition, as the sampled pose must not depend on
// who built the partition.
TEST_F(NiPSysMeshEmitterTest, ASkinnedMeshEmitsFromItsCurrentPoseNotTheBindPose) {
    struct Case {
        const char* pcTrace;
        // Partition limits for the skin instance; 0: the instance has none.
        std::uint8_t ucBones;
        // Upper limit of weights stored for each vertex, which also sets the step by which the
        // weight array has to be read.
        std::uint8_t ucWeights;
    };
    const Case akCases[] = {
        {"the sampler builds its own partition", 0, 0},
        {"the instance's partition, four weights a vertex", 4, 4},
        // Two weights a vertex: weights must be read two to a vertex.
        {"the instance's partition, two weights a vertex", 2, 2},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        SkinnedMesh kSkinned;
        if (kCase.ucBones) {
            NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
            ASSERT_TRUE(spPartition->BuildPartitions(kSkinned.spMesh->GetTriData(), kSkinned.spSkinData,
                                                     kCase.ucBones, kCase.ucWeights, false));
            // Must happen before the mesh is added to the emitter, because adding it hands the
            // skin's partition to the sampler.
            kSkinned.spSkin->SetSkinPartition(spPartition);
        }
        MeshRig kRig;
        kRig.spEmitter->AddEmitterMesh(kSkinned.spMesh);
        std::vector<int> kHits(3, 0);
        // The last partition vertex is drawn only at U = 1 (the third draw).
        std::vector<std::uint32_t> kSeeds = {SeedWithFullDraw(2)};
        // Forty ordinary seeds join the special one so that all three vertices are reached.
        for (std::uint32_t uiSeed = 1; uiSeed <= 40; ++uiSeed) kSeeds.push_back(uiSeed);
        for (std::uint32_t uiSeed : kSeeds) {
            kRig.Place(uiSeed);
            // Identifies the vertex by its place, so the test does not rely on the order in which
            // a partition stores its vertices.
            const auto* pkFound = std::find_if(std::begin(kBentPositions), std::end(kBentPositions),
                                               [&](const NiVec3& kBent) { return (kBent - kRig.kPosition).Length() < 1e-5f; });
            // Has to stop the test here: the end pointer would give index 3, past the end of both
            // tables.
            ASSERT_NE(pkFound, std::end(kBentPositions)) << uiSeed;
            const auto iVertex = pkFound - std::begin(kBentPositions);
            ++kHits[static_cast<std::size_t>(iVertex)];
            ExpectVec(kRig.kInfo.m_kVelocity, kBentVelocities[iVertex], 1e-5f);
        }
        // The blended vertex 2 must be among those hit, since it is the one that shows wrongly
        // read weights.
        for (int iHits : kHits) EXPECT_GT(iHits, 0);

        kRig.spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_FACE_CENTER);
        kRig.Place(1);
        // The single triangle covers all three vertices, so the centre is the mean of the bent
        // positions and not of the bind pose.
        ExpectVec(kRig.kPosition, (kBentPositions[0] + kBentPositions[1] + kBentPositions[2]) * 0.33333334f);
        if (!kCase.ucBones) {
            // The partition made for sampling is the sampler's alone.
            EXPECT_EQ(kSkinned.spSkin->GetSkinPartition(), nullptr);
            EXPECT_NE(kRig.spEmitter->GetSkinSampler(0)->GetPartition(), nullptr);
        }
    }
}

// A hand-filled partition of the skinned mesh: one bone (bone 1), one weight a vertex.
void FillPartition(NiSkinPartition::Partition& rkPart, const std::vector<std::uint16_t>& kVertices,
                   const std::vector<std::uint16_t>& kTriList, std::uint16_t usTriangles, bool bStrip) {
    // The vertex map leads from the partition's own numbering to the mesh's: with {1}, partition
    // vertex 0 is mesh vertex 1.
    rkPart.m_usVertices = static_cast<std::uint16_t>(kVertices.size());
    rkPart.m_pusVertexMap = Copy(kVertices);
    // One weight of 1.0 for each vertex, matching the single bone per vertex set below. The two
    // must agree, or the array would be read past its end.
    rkPart.m_pfWeights = Copy(std::vector<float>(kVertices.size(), 1.0f));
    rkPart.m_usBones = 1;
    // The partition's only bone is number 1 of the skin, the one that is turned and lifted.
    rkPart.m_pusBones = Copy(std::vector<std::uint16_t>{1});
    rkPart.m_usBonesPerVertex = 1;
    // Passed in rather than derived from the list, so that a test can claim more triangles than
    // the list holds.
    rkPart.m_usTriangles = usTriangles;
    rkPart.m_pusTriList = Copy(kTriList);
    if (bStrip) {
        // The same index list then serves as one strip, whose length is the number of entries.
        rkPart.m_usStrips = 1;
        rkPart.m_pusStripLengths = Copy(std::vector<std::uint16_t>{static_cast<std::uint16_t>(kTriList.size())});
    }
}

// Collects geometry that lacks what the emission type needs. Position and velocity must both
// remain at the marker values from Place.
TEST_F(NiPSysMeshEmitterTest, MeshesWithNothingToSampleLeaveTheParticleAsEmitted) {
    // The third draw (the triangle of a partition of two) at U >= 0.5 picks triangle 1.
    const std::uint32_t uiSecondTriangle = SeedWhere([](HandRandom& kHand) {
        kHand.R();
        kHand.R();
        // 16384 / 32767 * 2 is just over 1 and gives triangle 1, while 16383 would still give
        // triangle 0.
        return kHand.R() >= 16384;
    });
    struct Case {
        const char* pcTrace;
        std::uint32_t uiEmission;
        // Builds the mesh from the case's own SkinnedMesh; cases that need no skin ignore the
        // argument.
        std::function<NiPointer<NiGeometry>(SkinnedMesh&)> kMake;
        std::uint32_t uiSeed;
    };
    // Gives the skin a partition object with uiCount entries and fills the first one, then returns
    // the same mesh.
    const auto PartitionedWith = [](SkinnedMesh& rkSkinned, std::uint32_t uiCount,
                                    const std::function<void(NiSkinPartition::Partition&)>& kFill) {
        NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
        spPartition->SetPartitionCount(uiCount);
        // With a count of 0 there is no first entry and kFill may be null. Calling an empty
        // std::function would throw.
        if (uiCount) kFill(spPartition->GetPartitions()[0]);
        rkSkinned.spSkin->SetSkinPartition(spPartition);
        return NiPointer<NiGeometry>(rkSkinned.spMesh);
    };
    // Several cases use a seed with U = 1.0 at the draw that picks from the empty set, so that an
    // index held to the last element would have none to land on.
    const Case akCases[] = {
        {"triangle mesh without triangles, faces", Emitter::NI_EMIT_FROM_FACE_CENTER,
         [](SkinnedMesh&) { return NiPointer<NiGeometry>(MakeShape({NiVec3(1, 1, 1)}, {})); }, 1},
        {"triangle mesh without triangles, edges at U = 1", Emitter::NI_EMIT_FROM_EDGE_CENTER,
         [](SkinnedMesh&) { return NiPointer<NiGeometry>(MakeShape({NiVec3(1, 1, 1)}, {})); }, SeedWithFullDraw(1)},
        {"mesh without vertices", Emitter::NI_EMIT_FROM_VERTICES,
         [](SkinnedMesh&) { return NiPointer<NiGeometry>(MakeShape({}, {})); }, SeedWithFullDraw(1)},
        {"line set of one vertex", Emitter::NI_EMIT_FROM_EDGE_CENTER,
         [](SkinnedMesh&) { return NiPointer<NiGeometry>(MakeLines({NiVec3(1, 1, 1)})); }, 1},
        {"particles are neither triangles nor lines", Emitter::NI_EMIT_FROM_FACE_CENTER,
         [](SkinnedMesh&) {
             // Has a vertex, but it is neither a triangle mesh nor a line set, so emission from
             // faces finds nothing to work with.
             return NiPointer<NiGeometry>(
                 new NiParticles(new NiParticlesData(1, Copy(std::vector<NiVec3>{NiVec3(1, 1, 1)}), nullptr, nullptr,
                                                     nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr)));
         },
         1},
        {"skin without skin data", Emitter::NI_EMIT_FROM_VERTICES,
         [](SkinnedMesh& rkSkinned) {
             // The mesh still has a skin instance, so it counts as skinned, but there are no bone
             // data to pose it with.
             rkSkinned.spSkin->SetSkinData(nullptr);
             return NiPointer<NiGeometry>(rkSkinned.spMesh);
         },
         1},
        {"partition count 0", Emitter::NI_EMIT_FROM_VERTICES,
         [&](SkinnedMesh& rkSkinned) { return PartitionedWith(rkSkinned, 0, nullptr); }, SeedWithFullDraw(1)},
        {"partition without vertices", Emitter::NI_EMIT_FROM_VERTICES,
         [&](SkinnedMesh& rkSkinned) { return PartitionedWith(rkSkinned, 1, [](NiSkinPartition::Partition&) {}); },
         SeedWithFullDraw(2)},
        {"strip entries t + 2 past the list", Emitter::NI_EMIT_FROM_FACE_CENTER,
         [&](SkinnedMesh& rkSkinned) {
             return PartitionedWith(rkSkinned, 1, [](NiSkinPartition::Partition& rkPart) {
                 // The strip has three entries but claims two triangles. Triangle 1 would need
                 // entries 1, 2 and 3, and entry 3 does not exist.
                 FillPartition(rkPart, {0, 1, 2}, {0, 1, 2}, 2, true);
             });
         },
         uiSecondTriangle},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        // New for each case, because some of the cases change the skin.
        SkinnedMesh kSkinned;
        MeshRig kRig;
        kRig.spEmitter->SetEmissionType(kCase.uiEmission);
        kRig.spEmitter->AddEmitterMesh(kCase.kMake(kSkinned));
        kRig.Place(kCase.uiSeed);
        EXPECT_TRUE(kRig.PlacedNothing());
    }

    // A partition without triangles falls back to its vertices.
    SkinnedMesh kSkinned;
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    spPartition->SetPartitionCount(1);
    // One vertex, mapped to mesh vertex 1, and no triangles.
    FillPartition(spPartition->GetPartitions()[0], {1}, {}, 0, false);
    kSkinned.spSkin->SetSkinPartition(spPartition);
    MeshRig kRig;
    kRig.spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_FACE_SURFACE);
    kRig.spEmitter->AddEmitterMesh(kSkinned.spMesh);
    kRig.Place(1);
    // The vertex found this way is still posed: (0, 2, 1), not its bind position (2, 0, 0).
    ExpectVec(kRig.kPosition, kBentPositions[1]);
}

// Adding a mesh changes the mesh's data as well as the emitter: the keep flags are raised, and a
// sampler is set up at the same index.
TEST_F(NiPSysMeshEmitterTest, AddingAMeshKeepsItsArraysAndTakesTheSkinsPartition) {
    SkinnedMesh kSkinned;
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    // An empty partition is enough, since the test only asks whether the sampler holds this very
    // object.
    kSkinned.spSkin->SetSkinPartition(spPartition);
    kSkinned.spMesh->GetModelData()->SetKeepFlags(0x04);
    NiPointer<NiTriShape> spPlain = MakeShape({NiVec3(1, 0, 0)}, {});

    NiPointer<Emitter> spEmitter = new Emitter();
    spEmitter->AddEmitterMesh(spPlain);
    spEmitter->AddEmitterMesh(kSkinned.spMesh);
    // 0x04 | 0x33 = 0x37: the flags are added to those already set and do not replace them.
    EXPECT_EQ(kSkinned.spMesh->GetModelData()->GetKeepFlags(), 0x37);
    EXPECT_EQ(spPlain->GetModelData()->GetKeepFlags(), 0x33);
    ASSERT_EQ(spEmitter->GetEmitterMeshCount(), 2u);
    EXPECT_EQ(spEmitter->GetEmitterMesh(1), kSkinned.spMesh);
    // A mesh without a skin has a sampler too, with no partition, so meshes and samplers keep
    // matching indexes.
    EXPECT_EQ(spEmitter->GetSkinSampler(0)->GetPartition(), nullptr);
    EXPECT_EQ(spEmitter->GetSkinSampler(1)->GetPartition(), spPartition);
}

// The meshes are not children of the system, so the release has to reach them through the
// modifier.
TEST_F(NiPSysMeshEmitterTest, AMeshSystemReleasingRendererDataReachesTheEmitterMeshes) {
    NiPointer<NiTriShape> spMesh = MakeShape({NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1)}, {0, 1, 2});
    NiPointer<Emitter> spEmitter = new Emitter("Sparks", 1);
    spEmitter->AddEmitterMesh(spMesh);
    NiPointer<NiMeshParticleSystem> spSystem = new NiMeshParticleSystem(new NiMeshPSysData());
    spSystem->AddModifier(spEmitter);
    // Records the address of everything it is told to drop, which lets the test look for one
    // particular object.
    test_support::RecordingRenderer kRenderer;
    spSystem->ReleaseRendererData(&kRenderer);
    const std::vector<const void*>& kDropped = kRenderer.m_kDropped;
    // The entry to look for is the mesh's model data, since the renderer's data hang on that and
    // not on the shape.
    EXPECT_NE(std::find(kDropped.begin(), kDropped.end(), spMesh->GetModelData()), kDropped.end());
}

// The emitter is saved ahead of the mesh it refers to, so the link must be resolved after both
// have been read.
TEST_F(NiPSysMeshEmitterTest, WritesAndReadsItsMeshesTypesAndAxis) {
    NiPointer<Emitter> spEmitter = new Emitter("Sparks", 4);
    NiPointer<NiTriShape> spMesh = MakeShape({NiVec3(1, 2, 3), NiVec3(4, 5, 6), NiVec3(7, 8, 9)}, {0, 1, 2});
    spMesh->SetName("Hull");
    spEmitter->AddEmitterMesh(spMesh);
    spEmitter->SetInitVelocityType(Emitter::NI_VELOCITY_USE_RANDOM);
    spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_EDGE_SURFACE);
    spEmitter->SetEmissionAxis(NiVec3(0.5f, -1.0f, 2.0f));
    spEmitter->SetSpeed(6.0f);
    // The file says nothing to keep: the loaded emitter asks for it itself, though it
    // comes before the mesh and its data.
    spMesh->GetModelData()->SetKeepFlags(0);

    ASSERT_TRUE(Load(test_support::SaveToBytes({spEmitter, spMesh}))) << m_kStream.GetErrorText();
    // Top-level objects come back in the order in which they were saved: the emitter first, then
    // the mesh.
    auto* pkEmitter = Top<Emitter>(0);
    auto* pkMesh = Top<NiTriShape>(1);
    ASSERT_NE(pkEmitter, nullptr);
    ASSERT_NE(pkMesh, nullptr);
    ASSERT_EQ(pkEmitter->GetEmitterMeshCount(), 1u);
    EXPECT_EQ(pkEmitter->GetEmitterMesh(0), pkMesh);
    EXPECT_EQ(pkMesh->GetModelData()->GetKeepFlags(), 0x33);
    // The original's flags were cleared above and the loaded mesh's were raised. They are made
    // equal here because the emitter comparison goes into the meshes' contents.
    spMesh->GetModelData()->SetKeepFlags(0x33);
    EXPECT_TRUE(pkEmitter->EqualsObject(spEmitter));
    EXPECT_EQ(pkEmitter->GetInitVelocityType(), Emitter::NI_VELOCITY_USE_RANDOM);
    EXPECT_EQ(pkEmitter->GetEmissionType(), Emitter::NI_EMIT_FROM_EDGE_SURFACE);
    EXPECT_EQ(pkEmitter->GetEmissionAxis(), NiVec3(0.5f, -1.0f, 2.0f));
}

TEST_F(NiPSysMeshEmitterTest, ReadsTheFixedLayoutSkippingNullMeshesAndRefusingOtherObjects) {
    // Builds a file holding a single emitter with one mesh link, chosen by the caller. A null link
    // is skipped, while a link to something other than geometry makes the whole load fail.
    const auto Write = [](std::uint32_t uiLink) {
        test_support::NifFile kFile(test_support::nif::V20_0_0_4, {"NiPSysMeshEmitter"});
        kFile.Begin(0).Name("Jet").U32(2).U32(test_support::nif::NONE).U8(1);
        // Twelve floats, the last being the radius variation that files of this version carry
        // after the initial radius.
        kFile.Bytes().F32(1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).F32(1).F32(1).F32(1).F32(0.5f).F32(0);
        kFile.Bytes().F32(4.0f).F32(0.25f);
        // Mesh count and link, then the velocity type (2), the emission type (3) and the axis. The
        // velocity type comes first; swapped, the two would read as an unknown velocity type and
        // edge centres.
        kFile.Bytes().U32(1).U32(uiLink).U32(2).U32(3).F32(0).F32(0).F32(5);
        kFile.End();
        return kFile.Bytes();
    };
    auto* pkEmitter = LoadTop<Emitter>(Write(test_support::nif::NONE));
    ASSERT_NE(pkEmitter, nullptr) << m_kStream.GetErrorText();
    EXPECT_STREQ(pkEmitter->GetName(), "Jet");
    EXPECT_EQ(pkEmitter->GetLifeSpan(), 4.0f);
    // The file announces one mesh, but the null link is not kept as an empty entry.
    EXPECT_EQ(pkEmitter->GetEmitterMeshCount(), 0u);
    EXPECT_EQ(pkEmitter->GetInitVelocityType(), Emitter::NI_VELOCITY_USE_DIRECTION);
    EXPECT_EQ(pkEmitter->GetEmissionType(), Emitter::NI_EMIT_FROM_FACE_SURFACE);
    EXPECT_EQ(pkEmitter->GetEmissionAxis(), NiVec3(0, 0, 5));

    // Object 0 is the emitter itself, not geometry.
    EXPECT_FALSE(Load(Write(0)));
}

// Settles what a copy shares, what makes two emitters differ, and where the mesh links lead when a
// whole tree is copied.
TEST_F(NiPSysMeshEmitterTest, CopiesTakeTheMeshesOrTheirCopiesAndCompareMeshByMesh) {
    NiPointer<NiTriShape> spMesh = MakeShape({NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1)}, {0, 1, 2});
    NiPointer<Emitter> spEmitter = new Emitter("Sparks", 1);
    spEmitter->AddEmitterMesh(spMesh);
    spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_FACE_CENTER);
    spEmitter->SetInitVelocityType(Emitter::NI_VELOCITY_USE_DIRECTION);
    spEmitter->SetEmissionAxis(NiVec3(0, 1, 0));

    NiPointer<Emitter> spCopy = static_cast<Emitter*>(spEmitter->Duplicate());
    ASSERT_EQ(spCopy->GetEmitterMeshCount(), 1u);
    EXPECT_EQ(spCopy->GetEmitterMesh(0), spMesh);
    // The mesh is shared between original and copy, but each emitter has a sampler of its own.
    EXPECT_NE(spCopy->GetSkinSampler(0), spEmitter->GetSkinSampler(0));
    EXPECT_TRUE(spCopy->EqualsObject(spEmitter));

    // Each entry changes one thing that the comparison must notice, including an extra mesh.
    const std::vector<std::function<void(Emitter&)>> kChanges = {
        [](Emitter& rkCopy) { rkCopy.SetEmissionType(Emitter::NI_EMIT_FROM_VERTICES); },
        [](Emitter& rkCopy) { rkCopy.SetInitVelocityType(Emitter::NI_VELOCITY_USE_NORMALS); },
        [](Emitter& rkCopy) { rkCopy.SetEmissionAxis(NiVec3(0, 1, 0.5f)); },
        [](Emitter& rkCopy) { rkCopy.AddEmitterMesh(MakeShape({NiVec3(1, 0, 0)}, {})); },
    };
    for (std::size_t i = 0; i < kChanges.size(); ++i) {
        // A fresh copy for each change, so that an earlier change cannot be what makes a later
        // comparison fail.
        NiPointer<Emitter> spChanged = static_cast<Emitter*>(spEmitter->Duplicate());
        kChanges[i](*spChanged);
        EXPECT_FALSE(spChanged->EqualsObject(spEmitter)) << i;
    }
    // Meshes compare by their contents: an equal mesh of its own, then one moved apart.
    for (const float fX : {1.0f, 2.0f}) {
        // The twin is built from nothing with every setting repeated, so the mesh is the only
        // thing that can differ. With x = 1 it equals the original; with x = 2 its first vertex
        // has moved.
        NiPointer<Emitter> spTwin = new Emitter("Sparks", 1);
        NiPointer<NiTriShape> spTwinMesh = MakeShape({NiVec3(fX, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1)}, {0, 1, 2});
        spTwin->AddEmitterMesh(spTwinMesh);
        spTwin->SetEmissionType(Emitter::NI_EMIT_FROM_FACE_CENTER);
        spTwin->SetInitVelocityType(Emitter::NI_VELOCITY_USE_DIRECTION);
        spTwin->SetEmissionAxis(NiVec3(0, 1, 0));
        EXPECT_EQ(spTwin->EqualsObject(spEmitter), fX == 1.0f) << fX;
    }

    // Copied together with its mesh, the copy emits from the mesh's copy.
    NiPointer<NiNode> spRoot = new NiNode();
    // The system is child 0 and the mesh child 1. The emitter is thus met before its mesh, and its
    // link has to be set to the copy afterwards.
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    spRoot->AddChild(spSystem);
    spRoot->AddChild(spMesh);
    spSystem->AddModifier(spEmitter);
    NiPointer<NiNode> spRootCopy = static_cast<NiNode*>(spRoot->Duplicate());
    auto* pkSystemCopy = NiDynamicCast<NiParticleSystem>(spRootCopy->GetAt(0));
    ASSERT_NE(pkSystemCopy, nullptr);
    auto* pkEmitterCopy = NiDynamicCast<Emitter>(pkSystemCopy->GetModifierByName("Sparks"));
    ASSERT_NE(pkEmitterCopy, nullptr);
    ASSERT_EQ(pkEmitterCopy->GetEmitterMeshCount(), 1u);
    // The link must lead to the copied mesh, unlike the copy made alone above, which kept the
    // original one.
    EXPECT_EQ(pkEmitterCopy->GetEmitterMesh(0), spRootCopy->GetAt(1));
}

// Checks the printed lines for a set-up emitter and for a default one, and the names of the type
// values.
TEST_F(NiPSysMeshEmitterTest, DescribesMeshesTypesAndAxis) {
    NiPointer<Emitter> spEmitter = new Emitter("Sparks", 1);
    NiPointer<NiTriShape> spMesh = MakeShape({NiVec3(1, 0, 0)}, {});
    spMesh->SetName("Hull");
    spEmitter->AddEmitterMesh(spMesh);
    spEmitter->SetEmissionType(Emitter::NI_EMIT_FROM_EDGE_CENTER);
    spEmitter->SetInitVelocityType(Emitter::NI_VELOCITY_USE_RANDOM);
    spEmitter->SetEmissionAxis(NiVec3(0.5f, 0, -2));
    // The mesh is listed by its name. The axis is printed as three separate lines without trailing
    // zeros.
    EXPECT_EQ(DescribeFrom(*spEmitter, "NiPSysMeshEmitter"),
              (std::vector<std::string>{"--- NiPSysMeshEmitter ---", "Emitter Object = Hull",
                                        "m_eEmissionType = NI_EMIT_FROM_EDGE_CENTER",
                                        "m_eInitVelocityType = NI_VELOCITY_USE_RANDOM", "m_kEmissionAxis.x = 0.5",
                                        "m_kEmissionAxis.y = 0", "m_kEmissionAxis.z = -2"}));

    // The last entry is one past the highest known value. The types are plain integers, so such
    // values can occur and must still have a text.
    const std::pair<std::uint32_t, const char*> akEmission[] = {
        {0, "NI_EMIT_FROM_VERTICES"},     {1, "NI_EMIT_FROM_FACE_CENTER"},  {2, "NI_EMIT_FROM_EDGE_CENTER"},
        {3, "NI_EMIT_FROM_FACE_SURFACE"}, {4, "NI_EMIT_FROM_EDGE_SURFACE"}, {5, "UNKNOWN!!!"}};
    for (const auto& [uiType, pcName] : akEmission) EXPECT_STREQ(Emitter::GetEmissionTypeName(uiType), pcName);
    const std::pair<std::uint32_t, const char*> akVelocity[] = {
        {0, "NI_VELOCITY_USE_NORMALS"}, {1, "NI_VELOCITY_USE_RANDOM"}, {2, "NI_VELOCITY_USE_DIRECTION"},
        {3, "UNKNOWN!!!"}};
    for (const auto& [uiType, pcName] : akVelocity) EXPECT_STREQ(Emitter::GetVelocityTypeName(uiType), pcName);

    // Defaults: no meshes, vertices, normals, axis (1, 0, 0).
    NiPointer<Emitter> spDefault = new Emitter();
    // With no meshes there is no line for an emitter object, and the list goes straight on to the
    // types.
    EXPECT_EQ(DescribeFrom(*spDefault, "NiPSysMeshEmitter"),
              (std::vector<std::string>{"--- NiPSysMeshEmitter ---", "m_eEmissionType = NI_EMIT_FROM_VERTICES",
                                        "m_eInitVelocityType = NI_VELOCITY_USE_NORMALS", "m_kEmissionAxis.x = 1",
                                        "m_kEmissionAxis.y = 0", "m_kEmissionAxis.z = 0"}));
}

}  // namespace
