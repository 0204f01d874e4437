#include "engine/collision/intersect/NiVolumeTestTable.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/collision/volumes/NiUnionVolume.h"
#include "tests/engine/collision/FacingVolumes.h"
#include "tests/engine/collision/KindOnlyVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace facing_volumes;

namespace {

const NiVec3 kRest(0, 0, 0);
const NiVec3 kLeft(-1, 0, 0);
const NiVec3 kRight(1, 0, 0);

class NiVolumeIntersection : public ::testing::Test {
protected:
    static void SetUpTestSuite() { NiVolumeTestTable::Fill(); }
    static void TearDownTestSuite() { NiVolumeTestTable::Clear(); }
};

VolumePtr MakeVolume(int iKind, float fX, int iFacing) {
    return MakeFacingVolume(iKind, fX, iFacing, CapsuleLie::AlongY);
}

struct MotionCase {
    const char* pcWhat;
    float fOtherX;
    NiVec3 kVelocityA, kVelocityB;
    float fSpan;
    bool bMeets;
};

// A sits at x = 0 reaching to x = 1; the other volume sits at fOtherX reaching back one unit.
const MotionCase kMotionCases[] = {
    {"separated at rest", 3.0f, kRest, kRest, 1.0f, false},
    {"touching at rest", 2.0f, kRest, kRest, 1.0f, true},
    {"overlapping at rest", 1.5f, kRest, kRest, 1.0f, true},
    {"B closes the gap within the span", 3.0f, kRest, kLeft, 2.0f, true},
    {"A closes the gap within the span", 3.0f, kRight, kRest, 2.0f, true},
    {"the gap closes only after the span", 3.0f, kRest, kLeft, 0.5f, false},
    {"moving apart", 3.0f, kLeft, kRest, 2.0f, false},
    {"span 0: separated though closing", 3.0f, kRest, kLeft, 0.0f, false},
    {"span 0: touching", 2.0f, kRight, kRest, 0.0f, true},
    {"span 0: overlapping", 1.5f, kRest, kRight, 0.0f, true},
};

TEST_F(NiVolumeIntersection, EveryPairOfKindsAnswersTheSameBothWaysRound) {
    for (int iKindA : kKinds) {
        for (int iKindB : kKinds) {
            for (const MotionCase& kCase : kMotionCases) {
                const std::string kWhat =
                    std::string(kKindNames[iKindA]) + " / " + kKindNames[iKindB] + ": " + kCase.pcWhat;
                VolumePtr pkA = MakeVolume(iKindA, 0.0f, 1);
                VolumePtr pkB = MakeVolume(iKindB, kCase.fOtherX, -1);
                EXPECT_EQ(NiCollisionVolume::TestIntersection(kCase.fSpan, *pkA, kCase.kVelocityA, *pkB,
                                                              kCase.kVelocityB),
                          kCase.bMeets)
                    << kWhat;
                if (kCase.bMeets) {
                    EXPECT_EQ(pkA->GetHitChild(), iKindA == NiCollisionVolume::UNION_BV ? 1 : 0) << kWhat;
                    EXPECT_EQ(pkB->GetHitChild(), iKindB == NiCollisionVolume::UNION_BV ? 1 : 0) << kWhat;
                }
                ResetHitChild(*pkA);
                ResetHitChild(*pkB);
                EXPECT_EQ(NiCollisionVolume::TestIntersection(kCase.fSpan, *pkB, kCase.kVelocityB, *pkA,
                                                              kCase.kVelocityA),
                          kCase.bMeets)
                    << kWhat << " (exchanged)";
                if (kCase.bMeets) {
                    EXPECT_EQ(pkA->GetHitChild(), iKindA == NiCollisionVolume::UNION_BV ? 1 : 0) << kWhat;
                    EXPECT_EQ(pkB->GetHitChild(), iKindB == NiCollisionVolume::UNION_BV ? 1 : 0) << kWhat;
                }
            }
        }
    }
}

struct TriangleCase {
    const char* pcWhat;
    float fPlaneX;
    NiVec3 kVolumeVelocity, kTriangleVelocity;
    float fSpan;
    bool bMeets;
};

// The volume sits at x = 0 reaching to x = 1; the triangle lies in the plane x = fPlaneX
// around the x axis.
const TriangleCase kTriangleCases[] = {
    {"separated at rest", 2.0f, kRest, kRest, 1.0f, false},
    {"touching at rest", 1.0f, kRest, kRest, 1.0f, true},
    {"cutting through at rest", 0.5f, kRest, kRest, 1.0f, true},
    {"the volume reaches it within the span", 2.0f, kRight, kRest, 2.0f, true},
    {"it reaches the volume within the span", 2.0f, kRest, kLeft, 2.0f, true},
    {"they meet only after the span", 2.0f, kRest, kLeft, 0.5f, false},
    {"moving apart", 2.0f, kLeft, kRest, 2.0f, false},
    {"span 0: separated though closing", 2.0f, kRight, kRest, 0.0f, false},
    {"span 0: touching", 1.0f, kRest, kLeft, 0.0f, true},
};

TEST_F(NiVolumeIntersection, EveryKindAgainstAMovingTriangle) {
    for (int iKind : kKinds) {
        for (const TriangleCase& kCase : kTriangleCases) {
            const std::string kWhat = std::string(kKindNames[iKind]) + ": " + kCase.pcWhat;
            VolumePtr pkVolume = MakeVolume(iKind, 0.0f, 1);
            const float fX = kCase.fPlaneX;
            EXPECT_EQ(NiCollisionVolume::TestTriangle(kCase.fSpan, *pkVolume, kCase.kVolumeVelocity,
                                                      NiVec3(fX, -5, -5), NiVec3(fX, 10, -5), NiVec3(fX, -5, 10),
                                                      kCase.kTriangleVelocity),
                      kCase.bMeets)
                << kWhat;
            if (kCase.bMeets) {
                EXPECT_EQ(pkVolume->GetHitChild(), iKind == NiCollisionVolume::UNION_BV ? 1 : 0) << kWhat;
            }
        }
    }
}

TEST_F(NiVolumeIntersection, UnitSpheresThreeApartClosingAtSpeedOneMeetWithinOneUnitOfTime) {
    NiSphereVolume kA(kRest, 1.0f);
    NiSphereVolume kB(NiVec3(3, 0, 0), 1.0f);
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(1.0f, kA, kRest, kB, kLeft));
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(0.9f, kA, kRest, kB, kLeft));
    // Passing by: nearest approach 2 in the middle of the span, 2.1 beside it.
    NiSphereVolume kPassing(NiVec3(3, 2, 0), 1.0f);
    NiSphereVolume kPassingWide(NiVec3(3, 2.1f, 0), 1.0f);
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(6.0f, kA, kRest, kPassing, kLeft));
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(6.0f, kA, kRest, kPassingWide, kLeft));
}

TEST_F(NiVolumeIntersection, SpheresMovingApartMeetOnlyWhenTheyOverlapAtTheStart) {
    NiSphereVolume kA(kRest, 1.0f);
    NiSphereVolume kOverlapping(NiVec3(1.5f, 0, 0), 1.0f);
    NiSphereVolume kApart(NiVec3(2.5f, 0, 0), 1.0f);
    for (float fSpan : {0.0f, 1.0f, 100.0f}) {
        EXPECT_TRUE(NiCollisionVolume::TestIntersection(fSpan, kA, kLeft, kOverlapping, kRight)) << fSpan;
        EXPECT_FALSE(NiCollisionVolume::TestIntersection(fSpan, kA, kLeft, kApart, kRight)) << fSpan;
    }
}

TEST_F(NiVolumeIntersection, ABoxEdgeExactlyOnAnotherBoxFaceIntersects) {
    // B is turned an eighth about z so that its edge points at A's face x = 0.25. Every
    // sum here is exact in single precision, so the edge lies exactly on the face.
    const float fHalf = 0.70710677f;
    NiBoxVolume kA(NiOrientedBox(kRest, NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), 0.25f, 1, 1));
    const auto MakeB = [&](float fX) {
        return NiBoxVolume(
            NiOrientedBox(NiVec3(fX, 0, 0), NiVec3(fHalf, fHalf, 0), NiVec3(-fHalf, fHalf, 0), NiVec3(0, 0, 1), 1, 1, 1));
    };
    NiBoxVolume kTouching = MakeB(0.25f + (fHalf + fHalf));
    NiBoxVolume kApart = MakeB(0.25f + (fHalf + fHalf) + 1e-3f);
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kA, kRest, kTouching, kRest));
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kTouching, kRest, kA, kRest));
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(0.0f, kA, kRest, kApart, kRest));

    // Corner on corner, both boxes on the world axes.
    NiBoxVolume kUnit;
    NiBoxVolume kCorner(NiOrientedBox(NiVec3(2, 2, 2), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), 1, 1, 1));
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kUnit, kRest, kCorner, kRest));
}

TEST_F(NiVolumeIntersection, BoxesPassingDiagonallyAreSeparatedAcrossTheirMotion) {
    // B crosses from beside A to above it. No axis of the boxes or their crosses
    // separates both ends of the path; the axis across the motion does.
    NiBoxVolume kA;
    const NiVec3 kDiagonal(-1, 1, 0);
    NiBoxVolume kWide(NiOrientedBox(NiVec3(5, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), 1, 1, 1));
    NiBoxVolume kClose(NiOrientedBox(NiVec3(3.9f, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), 1, 1, 1));
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(10.0f, kA, kRest, kWide, kDiagonal));
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(10.0f, kWide, kDiagonal, kA, kRest));
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(10.0f, kA, kRest, kClose, kDiagonal));
}

TEST_F(NiVolumeIntersection, BoxesWithCrossedEdgesAreSeparatedByTheEdgesCross) {
    // A's top edge runs along y at height 2 h, B's bottom edge along x above it. Only
    // the cross of the two edge directions (the z axis) separates them.
    const float fHalf = 0.70710677f;
    NiBoxVolume kA(NiOrientedBox(kRest, NiVec3(fHalf, 0, -fHalf), NiVec3(0, 1, 0), NiVec3(fHalf, 0, fHalf), 1, 1, 1));
    const auto MakeB = [&](float fGap) {
        return NiBoxVolume(NiOrientedBox(NiVec3(0, 0, 4 * fHalf + fGap), NiVec3(1, 0, 0), NiVec3(0, fHalf, fHalf),
                                         NiVec3(0, -fHalf, fHalf), 1, 1, 1));
    };
    NiBoxVolume kApart = MakeB(0.1f);
    NiBoxVolume kCrossing = MakeB(-0.1f);
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(0.0f, kA, kRest, kApart, kRest));
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(0.0f, kApart, kRest, kA, kRest));
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kA, kRest, kCrossing, kRest));
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.2f, kA, kRest, kApart, NiVec3(0, 0, -1)));
}

TEST_F(NiVolumeIntersection, ACapsuleReachesAHalfSpaceWithEitherEndOfItsSegment) {
    // Solid y >= 0; the capsule stands below it, its upper tip at y = -1 or at y = 0.
    NiHalfSpaceVolume kFloor(kRest, NiVec3(0, 1, 0));
    for (const NiVec3& kAxis : {NiVec3(0, 1, 0), NiVec3(0, -1, 0)}) {
        NiCapsuleVolume kBelow(NiVec3(0, -3, 0), kAxis, 2.0f, 0.5f);
        NiCapsuleVolume kTouching(NiVec3(0, -2, 0), kAxis, 2.0f, 0.5f);
        EXPECT_FALSE(NiCollisionVolume::TestIntersection(0.0f, kFloor, kRest, kBelow, kRest)) << kAxis.y;
        EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kFloor, kRest, kTouching, kRest)) << kAxis.y;
        EXPECT_TRUE(NiCollisionVolume::TestIntersection(1.0f, kBelow, NiVec3(0, 1, 0), kFloor, kRest)) << kAxis.y;
        EXPECT_FALSE(NiCollisionVolume::TestIntersection(0.9f, kBelow, NiVec3(0, 1, 0), kFloor, kRest)) << kAxis.y;
    }
}

TEST_F(NiVolumeIntersection, AHalfSpaceReachesATriangleByWhicheverCornerLiesDeepest) {
    // Solid y >= 0; one corner at a time lies nearer to it than the other two.
    NiHalfSpaceVolume kFloor(kRest, NiVec3(0, 1, 0));
    const NiVec3 kUp(0, 1, 0);
    for (int k = 0; k < 3; ++k) {
        NiVec3 akCorner[3] = {NiVec3(-1, -1, 0), NiVec3(1, -1, 0), NiVec3(0, -1, 1)};
        akCorner[k].y = 0.0f;
        EXPECT_TRUE(NiCollisionVolume::TestTriangle(0.0f, kFloor, kRest, akCorner[0], akCorner[1], akCorner[2], kRest))
            << k;
        akCorner[k].y = -0.5f;
        EXPECT_TRUE(NiCollisionVolume::TestTriangle(0.5f, kFloor, kRest, akCorner[0], akCorner[1], akCorner[2], kUp))
            << k;
        EXPECT_FALSE(NiCollisionVolume::TestTriangle(0.4f, kFloor, kRest, akCorner[0], akCorner[1], akCorner[2], kUp))
            << k;
    }
}

TEST_F(NiVolumeIntersection, ATriangleBesideABoxEdgeIsSeparatedByAnEdgeAxis) {
    // In the plane z = 0, cutting the corner beyond the box's edge at x = y = 1: the
    // triangle's plane and the box's faces all overlap it.
    NiBoxVolume kBox;
    EXPECT_FALSE(NiCollisionVolume::TestTriangle(0.0f, kBox, kRest, NiVec3(2.2f, 0.5f, 0), NiVec3(0.5f, 2.2f, 0),
                                                 NiVec3(3, 3, 0), kRest));
    EXPECT_TRUE(NiCollisionVolume::TestTriangle(0.0f, kBox, kRest, NiVec3(1.4f, 0.5f, 0), NiVec3(0.5f, 1.4f, 0),
                                                NiVec3(3, 3, 0), kRest));
    // Sliding in along the diagonal reaches the corner within the span.
    EXPECT_TRUE(NiCollisionVolume::TestTriangle(1.0f, kBox, kRest, NiVec3(2.2f, 0.5f, 0), NiVec3(0.5f, 2.2f, 0),
                                                NiVec3(3, 3, 0), NiVec3(-1, -1, 0)));
}

TEST_F(NiVolumeIntersection, OppositeHalfSpacesMeetOnlyWhenOneMovesIntoTheOther) {
    // Solids y >= 1 and y <= 0.
    NiHalfSpaceVolume kA;
    kA.SetPlane(NiVec3(0, 1, 0), 1.0f);
    NiHalfSpaceVolume kB;
    kB.SetPlane(NiVec3(0, -1, 0), 0.0f);
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(1.0f, kA, kRest, kB, kRest));
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(1.0f, kA, kRest, kB, NiVec3(0, 2, 0)));
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(0.4f, kA, kRest, kB, NiVec3(0, 2, 0)));
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(1.0f, kB, NiVec3(0, 2, 0), kA, kRest));

    // Planes that are not opposite always meet somewhere.
    NiHalfSpaceVolume kTilted;
    kTilted.SetPlane(NiVec3(0.01f, -1, 0), 100.0f);
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kA, kRest, kTilted, kRest));
}

TEST_F(NiVolumeIntersection, AUnionReportsTheChildThatMet) {
    NiUnionVolume kUnion;
    kUnion.AddChild(new NiSphereVolume(NiVec3(-5, 0, 0), 1.0f));
    kUnion.AddChild(new NiSphereVolume(NiVec3(5, 0, 0), 1.0f));
    NiSphereVolume kBySecond(NiVec3(7, 0, 0), 1.0f);
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kUnion, kRest, kBySecond, kRest));
    EXPECT_EQ(kUnion.GetHitChild(), 1);
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kBySecond, kRest, kUnion, kRest));
    EXPECT_EQ(kUnion.GetHitChild(), 1);

    // Both children in reach: the first in order wins. A miss leaves the hit child alone.
    NiCapsuleVolume kAcross(kRest, NiVec3(1, 0, 0), 7.0f, 1.0f);
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kAcross, kRest, kUnion, kRest));
    EXPECT_EQ(kUnion.GetHitChild(), 0);
    kUnion.SetHitChild(1);
    NiSphereVolume kAway(NiVec3(0, 9, 0), 1.0f);
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(0.0f, kUnion, kRest, kAway, kRest));
    EXPECT_EQ(kUnion.GetHitChild(), 1);

    // Union against union: the first pair in order sets both.
    NiUnionVolume kOther;
    kOther.AddChild(new NiSphereVolume(NiVec3(0, 9, 0), 1.0f));
    kOther.AddChild(new NiSphereVolume(NiVec3(20, 0, 0), 1.0f));
    kOther.AddChild(new NiSphereVolume(NiVec3(6, 0, 0), 1.0f));
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kOther, kRest, kUnion, kRest));
    EXPECT_EQ(kOther.GetHitChild(), 2);
    EXPECT_EQ(kUnion.GetHitChild(), 1);
    // B's first child meeting counts as much as any later one.
    NiUnionVolume kFirstNear;
    kFirstNear.AddChild(new NiSphereVolume(NiVec3(6, 0, 0), 1.0f));
    kFirstNear.AddChild(new NiSphereVolume(NiVec3(0, 20, 0), 1.0f));
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(0.0f, kUnion, kRest, kFirstNear, kRest));
    EXPECT_EQ(kUnion.GetHitChild(), 1);
    EXPECT_EQ(kFirstNear.GetHitChild(), 0);

    NiUnionVolume kEmpty;
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(0.0f, kEmpty, kRest, kBySecond, kRest));
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(0.0f, kEmpty, kRest, kUnion, kRest));
}

TEST_F(NiVolumeIntersection, ACapsuleAboveATrianglesPlaneIsRejectedByItsEnclosingSphere) {
    // The triangle lies in z = 0 with e1 x e2 pointing down, so the tested side is z > 0.
    const NiVec3 kP0(-5, -5, 0), kP1(-5, 5, 0), kP2(5, -5, 0);
    const auto Test = [&](const NiCapsuleVolume& kCapsule, const NiVec3& kVelocity, float fSpan) {
        NiCapsuleVolume kCopy(kCapsule.GetCenter(), kCapsule.GetAxis(), kCapsule.GetExtent(), kCapsule.GetRadius());
        return NiCollisionVolume::TestTriangle(fSpan, kCopy, kVelocity, kP0, kP1, kP2, kRest);
    };
    // Standing up, its lowest point 1 above the plane.
    const NiCapsuleVolume kAbove(NiVec3(-1, -1, 3), NiVec3(0, 0, 1), 2.0f, 0.5f);
    EXPECT_FALSE(Test(kAbove, NiVec3(0, 0, 1), 10.0f));
    EXPECT_FALSE(Test(kAbove, NiVec3(1, 0, 0), 10.0f));
    // Falling, but stopping 0.0015 short: the margin of 0.001 still rejects it.
    EXPECT_FALSE(Test(kAbove, NiVec3(0, 0, -1), 0.9985f));
    EXPECT_TRUE(Test(kAbove, NiVec3(0, 0, -1), 1.0f));
    // Below the plane: rejected when moving further down, measured otherwise.
    const NiCapsuleVolume kBelow(NiVec3(-1, -1, -3), NiVec3(0, 0, 1), 2.0f, 0.5f);
    EXPECT_FALSE(Test(kBelow, NiVec3(0, 0, -1), 10.0f));
    EXPECT_TRUE(Test(kBelow, NiVec3(0, 0, 1), 1.0f));
    EXPECT_FALSE(Test(kBelow, NiVec3(0, 0, 1), 0.9f));
    // A degenerate triangle has no plane to reject by: the distance decides.
    NiCapsuleVolume kNear(NiVec3(0, 0, 1.5f), NiVec3(0, 0, 1), 2.0f, 0.5f);
    EXPECT_TRUE(NiCollisionVolume::TestTriangle(0.0f, kNear, kRest, NiVec3(-1, 0, 0), NiVec3(1, 0, 0),
                                                NiVec3(3, 0, 0), kRest));
}

TEST_F(NiVolumeIntersection, ACapsuleMovingAlongItsAxisPastAnotherStaysApart) {
    // B travels 107.6 units along its own axis, its path 60 units clear of A throughout.
    NiCapsuleVolume kA(NiVec3(-16.6184807f, 4.35013008f, 134.004425f),
                       NiVec3(0.237423062f, -0.0976838693f, 0.966482341f), 59.5216522f, 1.0f);
    NiCapsuleVolume kB(NiVec3(68.689064f, 91.2589722f, 59.9695702f), NiVec3(0.614024341f, 0.61463052f, -0.495180011f),
                       74.0129318f, 1.0f);
    const NiVec3 kAlongB(66.0829315f, 66.1481705f, -53.2925911f);
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(1.0f, kA, kRest, kB, kAlongB));
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(1.0f, kB, kAlongB, kA, kRest));
}

TEST_F(NiVolumeIntersection, KindsWithoutATableRowAnswerNo) {
    NiSphereVolume kSphere(kRest, 10.0f);
    NiUnionVolume kUnion;
    kUnion.AddChild(new NiSphereVolume(kRest, 10.0f));
    for (int iKind : {int{NiCollisionVolume::NO_BV}, int{NiCollisionVolume::OLD_SPHERE_RECORD_BV}, 6, 1000, -7}) {
        KindOnlyVolume kOdd(iKind);
        EXPECT_FALSE(NiCollisionVolume::TestIntersection(1.0f, kOdd, kRest, kSphere, kRest)) << iKind;
        EXPECT_FALSE(NiCollisionVolume::TestIntersection(1.0f, kSphere, kRest, kOdd, kRest)) << iKind;
        EXPECT_FALSE(NiCollisionVolume::TestIntersection(1.0f, kOdd, kRest, kUnion, kRest)) << iKind;
        EXPECT_FALSE(NiCollisionVolume::TestIntersection(1.0f, kOdd, kRest, kOdd, kRest)) << iKind;
        EXPECT_FALSE(NiCollisionVolume::TestTriangle(1.0f, kOdd, kRest, NiVec3(0, 0, 0), NiVec3(1, 0, 0),
                                                     NiVec3(0, 1, 0), kRest))
            << iKind;
    }
    // A volume claiming a known kind without being of its class is not read as one.
    KindOnlyVolume kFakeSphere(NiCollisionVolume::SPHERE_BV);
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(1.0f, kFakeSphere, kRest, kSphere, kRest));
    EXPECT_FALSE(NiCollisionVolume::TestTriangle(1.0f, kFakeSphere, kRest, NiVec3(0, 0, 0), NiVec3(1, 0, 0),
                                                 NiVec3(0, 1, 0), kRest));
}

TEST(NiVolumeTestTableEmpty, BeforeTheTablesAreFilledEveryTestAnswersNo) {
    NiVolumeTestTable::Clear();
    NiSphereVolume kA(kRest, 1.0f);
    NiSphereVolume kB(kRest, 1.0f);
    EXPECT_FALSE(NiCollisionVolume::TestIntersection(1.0f, kA, kRest, kB, kRest));
    EXPECT_FALSE(NiCollisionVolume::TestTriangle(1.0f, kA, kRest, NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0),
                                                 kRest));
    NiVolumeTestTable::Fill();
    EXPECT_TRUE(NiCollisionVolume::TestIntersection(1.0f, kA, kRest, kB, kRest));
    NiVolumeTestTable::Clear();
}

}  // namespace
