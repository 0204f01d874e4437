#include "tests/engine/collision/contact/ContactFixtures.h"

#include "engine/collision/distance/NiSquaredDistance.h"
#include "engine/collision/intersect/NiVolumeTestTable.h"
#include "engine/collision/shapes/NiTriangleShape.h"
#include "tests/engine/collision/FacingVolumes.h"
#include "tests/engine/collision/KindOnlyVolume.h"

#include <memory>
#include <string>

using namespace contact_fixtures;

using namespace facing_volumes;

namespace {

const NiVec3 kLeft(-1, 0, 0);
const NiVec3 kRight(1, 0, 0);

// Facing capsules lie across each other, so their nearest points are single points.
VolumePtr MakeVolume(int iKind, float fX, int iFacing) {
    return MakeFacingVolume(iKind, fX, iFacing, CapsuleLie::AcrossByFacing);
}

struct ClosingCase {
    const char* pcWhat;
    NiVec3 kVelocityA, kVelocityB;
    float fSpan;
    bool bMeets;
    float fTime;
    // Where along x the two touch then.
    float fContactX;
};

// A sits at x = 0 reaching to x = 1; B sits at x = 3 reaching back to x = 2.
const ClosingCase kClosingCases[] = {
    {"B closes the gap", kRest, kLeft, 2.0f, true, 1.0f, 1.0f},
    {"A closes the gap", kRight, kRest, 2.0f, true, 1.0f, 2.0f},
    {"the gap closes only after the span", kRest, kLeft, 0.5f, false, 0.0f, 0.0f},
    {"moving apart", kLeft, kRest, 2.0f, false, 0.0f, 0.0f},
};

// Time in [0, T] and as expected, the point on both surfaces at that time, the normals
// pointing at each other along x.
void ExpectContact(const Contact& kContact, const ClosingCase& kCase, const NiCollisionVolume& kA,
                   const NiCollisionVolume& kB, const std::string& kWhat) {
    EXPECT_GE(kContact.fTime, 0.0f) << kWhat;
    EXPECT_LE(kContact.fTime, kCase.fSpan) << kWhat;
    EXPECT_NEAR(kContact.fTime, kCase.fTime, 1e-3f) << kWhat;
    EXPECT_NEAR(kContact.kPoint.x, kCase.fContactX, 1e-3f) << kWhat;
    EXPECT_NEAR(SurfaceDistance(kA, kCase.kVelocityA * kContact.fTime, kContact.kPoint), 0.0f, 1e-3f) << kWhat;
    EXPECT_NEAR(SurfaceDistance(kB, kCase.kVelocityB * kContact.fTime, kContact.kPoint), 0.0f, 1e-3f) << kWhat;
    EXPECT_TRUE(Near(Unit(kContact.kNormalA), NiVec3(1, 0, 0), 1e-3f)) << kWhat << ": normal A";
    EXPECT_TRUE(Near(Unit(kContact.kNormalB), NiVec3(-1, 0, 0), 1e-3f)) << kWhat << ": normal B";
}

TEST_F(ContactTest, EveryPairOfKindsFindsTheContactBothWaysRound) {
    for (int iKindA : kKinds) {
        for (int iKindB : kKinds) {
            for (const ClosingCase& kCase : kClosingCases) {
                const std::string kWhat =
                    std::string(kKindNames[iKindA]) + " / " + kKindNames[iKindB] + ": " + kCase.pcWhat;
                VolumePtr pkA = MakeVolume(iKindA, 0.0f, 1);
                VolumePtr pkB = MakeVolume(iKindB, 3.0f, -1);
                Contact kContact;
                ASSERT_EQ(Find(kCase.fSpan, *pkA, kCase.kVelocityA, *pkB, kCase.kVelocityB, kContact), kCase.bMeets)
                    << kWhat;
                if (!kCase.bMeets) continue;
                ExpectContact(kContact, kCase, *pkA, *pkB, kWhat);
                EXPECT_EQ(pkA->GetHitChild(), ExpectedHitChild(iKindA)) << kWhat;
                EXPECT_EQ(pkB->GetHitChild(), ExpectedHitChild(iKindB)) << kWhat;

                ResetHitChild(*pkA);
                ResetHitChild(*pkB);
                Contact kExchanged;
                ASSERT_TRUE(Find(kCase.fSpan, *pkB, kCase.kVelocityB, *pkA, kCase.kVelocityA, kExchanged))
                    << kWhat << " (exchanged)";
                EXPECT_NEAR(kExchanged.fTime, kContact.fTime, 1e-5f) << kWhat << " (exchanged)";
                EXPECT_TRUE(Near(kExchanged.kPoint, kContact.kPoint, 1e-4f)) << kWhat << " (exchanged)";
                EXPECT_TRUE(Near(kExchanged.kNormalA, kContact.kNormalB, 1e-5f)) << kWhat << " (exchanged)";
                EXPECT_TRUE(Near(kExchanged.kNormalB, kContact.kNormalA, 1e-5f)) << kWhat << " (exchanged)";
                EXPECT_EQ(pkA->GetHitChild(), ExpectedHitChild(iKindA)) << kWhat << " (exchanged)";
                EXPECT_EQ(pkB->GetHitChild(), ExpectedHitChild(iKindB)) << kWhat << " (exchanged)";
            }
        }
    }
}

// In the plane x = 3 about the x axis; e1 x e2 points along -x, towards the volume.
const NiVec3 kTriangle[3] = {NiVec3(3, -1, -1), NiVec3(3, -1, 2), NiVec3(3, 2, -1)};

struct TriangleCase {
    const char* pcWhat;
    NiVec3 kVolumeVelocity, kTriangleVelocity;
    float fSpan;
    bool bMeets;
    float fContactX;
};

// The volume sits at x = 0 reaching to x = 1; the two meet at time 2.
const TriangleCase kTriangleCases[] = {
    {"the triangle closes the gap", kRest, kLeft, 3.0f, true, 1.0f},
    {"the volume closes the gap", kRight, kRest, 3.0f, true, 3.0f},
    {"they meet only after the span", kRest, kLeft, 1.5f, false, 0.0f},
    {"moving apart", kLeft, kRest, 3.0f, false, 0.0f},
};

TEST_F(ContactTest, EveryKindFindsTheContactWithAMovingTriangle) {
    for (int iKind : kKinds) {
        for (const TriangleCase& kCase : kTriangleCases) {
            const std::string kWhat = std::string(kKindNames[iKind]) + ": " + kCase.pcWhat;
            VolumePtr pkVolume = MakeVolume(iKind, 0.0f, 1);
            Contact kContact;
            ASSERT_EQ(FindWithTriangle(kCase.fSpan, *pkVolume, kCase.kVolumeVelocity, kTriangle[0], kTriangle[1],
                                       kTriangle[2], kCase.kTriangleVelocity, kContact),
                      kCase.bMeets)
                << kWhat;
            if (!kCase.bMeets) continue;
            EXPECT_NEAR(kContact.fTime, 2.0f, 1e-3f) << kWhat;
            EXPECT_NEAR(kContact.kPoint.x, kCase.fContactX, 1e-3f) << kWhat;
            EXPECT_NEAR(SurfaceDistance(*pkVolume, kCase.kVolumeVelocity * kContact.fTime, kContact.kPoint), 0.0f,
                        1e-3f)
                << kWhat;
            const NiVec3 kShift = kCase.kTriangleVelocity * kContact.fTime;
            float fS = 0.0f;
            float fT = 0.0f;
            EXPECT_NEAR(SquaredDistancePointTriangle(kContact.kPoint,
                                                     NiTriangleShape(kTriangle[0] + kShift, kTriangle[1] - kTriangle[0],
                                                                     kTriangle[2] - kTriangle[0]),
                                                     fS, fT),
                        0.0f, 1e-6f)
                << kWhat;
            EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(1, 0, 0), 1e-4f)) << kWhat << ": volume normal";
            EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(-1, 0, 0), 1e-4f)) << kWhat << ": triangle normal";
            EXPECT_EQ(pkVolume->GetHitChild(), ExpectedHitChild(iKind)) << kWhat;
        }
    }
}

TEST_F(ContactTest, UnitSpheresThreeApartClosingAtSpeedOneTouchAtTimeOne) {
    NiSphereVolume kA(NiVec3(0, 0, 0), 1.0f);
    NiSphereVolume kB(NiVec3(3, 0, 0), 1.0f);
    Contact kContact;
    ASSERT_TRUE(Find(2.0f, kA, kRest, kB, kLeft, kContact));
    EXPECT_FLOAT_EQ(kContact.fTime, 1.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(-1, 0, 0), 1e-6f));

    EXPECT_FALSE(Find(0.5f, kA, kRest, kB, kLeft, kContact));
}

TEST_F(ContactTest, PointSpheresMeetingHeadOnGiveANumberForTheirPoint) {
    NiSphereVolume kA(NiVec3(0, 0, 0), 0.0f);
    NiSphereVolume kB(NiVec3(3, 0, 0), 0.0f);
    Contact kContact;
    ASSERT_TRUE(Find(4.0f, kA, kRest, kB, kLeft, kContact));
    EXPECT_EQ(kContact.fTime, 3.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 0, 0), 0.0f));
}

TEST_F(ContactTest, OverlappingSpheresWithEqualCentresGetNormalsOnlyWhenOneMoves) {
    NiSphereVolume kA(NiVec3(2, 2, 2), 1.0f);
    NiSphereVolume kB(NiVec3(2, 2, 2), 0.5f);
    Contact kMoving;
    ASSERT_TRUE(Find(1.0f, kA, kRest, kB, NiVec3(0, 0, 3), kMoving));
    EXPECT_EQ(kMoving.fTime, 0.0f);
    EXPECT_TRUE(Near(kMoving.kPoint, NiVec3(2, 2, 2)));
    EXPECT_TRUE(Near(kMoving.kNormalA, NiVec3(1, 0, 0), 0.0f));
    EXPECT_TRUE(Near(kMoving.kNormalB, NiVec3(-1, 0, 0), 0.0f));

    // Resting overlap writes its normals even when none are asked for.
    Contact kResting;
    ASSERT_TRUE(Find(1.0f, kA, kRest, kB, kRest, kResting, false));
    EXPECT_EQ(kResting.fTime, 0.0f);
    EXPECT_TRUE(Near(kResting.kNormalA, NiVec3(0, 0, 0), 0.0f));
    EXPECT_TRUE(Near(kResting.kNormalB, NiVec3(0, 0, 0), 0.0f));
}

TEST_F(ContactTest, UnequalSpheresClosingInTouchOnTheSmallerOnesSurface) {
    NiSphereVolume kSmall(kRest, 1.0f);
    NiSphereVolume kLarge(NiVec3(6, 0, 0), 2.0f);
    Contact kContact;
    ASSERT_TRUE(Find(5.0f, kSmall, kRest, kLarge, kLeft, kContact));
    EXPECT_FLOAT_EQ(kContact.fTime, 3.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 0, 0)));
    ASSERT_TRUE(Find(5.0f, kLarge, kLeft, kSmall, kRest, kContact));
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 0, 0)));
}

TEST_F(ContactTest, OverlappingSpheresPlaceThePointByHowTheyMove) {
    NiSphereVolume kA(NiVec3(0, 0, 0), 1.0f);
    NiSphereVolume kB(NiVec3(0, 1.5f, 0), 1.0f);
    struct Case {
        const char* pcWhat;
        NiVec3 kVelocityA, kVelocityB, kPoint;
    } const akCases[] = {
        // Closing: the middle of the centres.
        {"B closing", kRest, NiVec3(0, -1, 0), NiVec3(0, 0.75f, 0)},
        // Not closing: on the slower sphere's surface, facing the other one.
        {"B moving away faster", kRest, NiVec3(0, 1, 0), NiVec3(0, 1, 0)},
        {"A moving away faster", NiVec3(0, -1, 0), kRest, NiVec3(0, 0.5f, 0)},
        {"at rest", kRest, kRest, NiVec3(0, 0.5f, 0)},
    };
    for (const Case& kCase : akCases) {
        Contact kContact;
        ASSERT_TRUE(Find(1.0f, kA, kCase.kVelocityA, kB, kCase.kVelocityB, kContact)) << kCase.pcWhat;
        EXPECT_EQ(kContact.fTime, 0.0f) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kPoint, kCase.kPoint)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 1, 0))) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, -1, 0))) << kCase.pcWhat;
    }
}

TEST_F(ContactTest, ASphereFallingOntoAHalfSpaceTouchesItsPlaneAtTimeTwo) {
    NiHalfSpaceVolume kGround;
    kGround.SetPlane(NiVec3(0, -1, 0), 0.0f);
    NiSphereVolume kSphere(NiVec3(0, 3, 0), 1.0f);
    Contact kContact;
    ASSERT_TRUE(Find(3.0f, kSphere, NiVec3(0, -1, 0), kGround, kRest, kContact));
    EXPECT_FLOAT_EQ(kContact.fTime, 2.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, -1, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, 1, 0), 0.0f));
    // Arriving just as the span ends still counts; a little short of it does not.
    ASSERT_TRUE(Find(2.0f, kSphere, NiVec3(0, -1, 0), kGround, kRest, kContact));
    EXPECT_FLOAT_EQ(kContact.fTime, 2.0f);
    EXPECT_FALSE(Find(1.9f, kSphere, NiVec3(0, -1, 0), kGround, kRest, kContact));

    // Reaching the plane already: the foot of the centre on the plane.
    NiSphereVolume kSunk(NiVec3(4, 0.5f, 0), 1.0f);
    ASSERT_TRUE(Find(3.0f, kGround, kRest, kSunk, kRest, kContact));
    EXPECT_EQ(kContact.fTime, 0.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(4, 0, 0)));
    // Just touching the plane and at rest is a contact too.
    NiSphereVolume kTouching(NiVec3(-2, 1, 0), 1.0f);
    ASSERT_TRUE(Find(3.0f, kGround, kRest, kTouching, kRest, kContact));
    EXPECT_EQ(kContact.fTime, 0.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(-2, 0, 0), 0.0f));
}

TEST_F(ContactTest, ABoxMovingOntoAHalfSpaceMeetsItWithItsNearestCornerAndAnUnnormalisedNormal) {
    NiHalfSpaceVolume kGround;
    kGround.SetPlane(NiVec3(0, -1, 0), 0.0f);
    // Turned an eighth about z: an edge points down; along z it lies face-on.
    const float fHalf = std::sqrt(0.5f);
    NiBoxVolume kBox(NiOrientedBox(NiVec3(0, 5, 0), NiVec3(fHalf, fHalf, 0), NiVec3(-fHalf, fHalf, 0),
                                   NiVec3(0, 0, 1), 1, 1, 1));
    Contact kContact;
    ASSERT_TRUE(Find(4.0f, kGround, kRest, kBox, NiVec3(0, -2, 0), kContact));
    EXPECT_NEAR(kContact.fTime, (5.0f - 2.0f * fHalf) / 2.0f, 1e-6f);
    // The lowest edge's middle: the centre then, less both turned axes; nothing along z.
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 0, 0), 1e-5f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 1, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, -5, 0), 1e-5f));

    // Reaching the plane already, or just touching it at rest: at time 0 the foot of the
    // centre on the plane, with the plane's normals.
    struct Case {
        const char* pcWhat;
        NiVec3 kCenter;
        NiVec3 kPoint;
    } const akCases[] = {
        {"sunk halfway", NiVec3(-3, 0.5f, 0), NiVec3(-3, 0, 0)},
        {"touching", NiVec3(3, 1, 0), NiVec3(3, 0, 0)},
    };
    for (const Case& kCase : akCases) {
        NiBoxVolume kSquare(NiOrientedBox(kCase.kCenter, NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), 1, 1, 1));
        ASSERT_TRUE(Find(4.0f, kGround, kRest, kSquare, kRest, kContact)) << kCase.pcWhat;
        EXPECT_EQ(kContact.fTime, 0.0f) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kPoint, kCase.kPoint, 0.0f)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 1, 0), 0.0f)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, -1, 0), 0.0f)) << kCase.pcWhat;
    }
}

TEST_F(ContactTest, ACapsuleMeetsAHalfSpaceWhereItCrossesRestsOrArrives) {
    NiHalfSpaceVolume kGround;
    kGround.SetPlane(NiVec3(0, -1, 0), 0.0f);
    struct Case {
        const char* pcWhat;
        NiVec3 kCenter, kAxis;
        NiVec3 kVelocity;
        float fTime;
        NiVec3 kPoint;
    } const akCases[] = {
        // Segment from (0, -1, 0) to (0, 3, 0): crosses a quarter of the way along.
        {"crossing the plane", NiVec3(0, 1, 0), NiVec3(0, 1, 0), kRest, 0.0f, NiVec3(0, 0, 0)},
        // Slanting from 1.6 deep to 1.6 high and back: crossing halfway along.
        {"crossing upwards from deep", NiVec3(0, 0, 0), NiVec3(0.6f, 0.8f, 0), kRest, 0.0f, NiVec3(0, 0, 0)},
        {"crossing downwards to deep", NiVec3(0, 0, 0), NiVec3(-0.6f, -0.8f, 0), kRest, 0.0f, NiVec3(0, 0, 0)},
        // Both ends within the radius: as a sphere about the centre.
        {"lying on the plane", NiVec3(0, 0.5f, 0), NiVec3(1, 0, 0), kRest, 0.0f, NiVec3(0, 0, 0)},
        // Only the lower end within the radius: as a sphere about that end.
        {"standing on its start", NiVec3(1, 2.5f, 0), NiVec3(0, 1, 0), kRest, 0.0f, NiVec3(1, 0, 0)},
        {"standing on its end", NiVec3(1, 2.5f, 0), NiVec3(0, -1, 0), kRest, 0.0f, NiVec3(1, 0, 0)},
        // Touching counts: an end just the radius above the plane.
        {"just touching with its start", NiVec3(1, 3, 0), NiVec3(0, 1, 0), kRest, 0.0f, NiVec3(1, 0, 0)},
        {"just touching with its end", NiVec3(1, 3, 0), NiVec3(0, -1, 0), kRest, 0.0f, NiVec3(1, 0, 0)},
        // Start on the plane, end just the radius above it: still as a sphere about the centre.
        {"leaning with its end just touching", NiVec3(2, 0.5f, 0), NiVec3(std::sqrt(15.0f) / 4.0f, 0.25f, 0), kRest,
         0.0f, NiVec3(2, 0, 0)},
        // Arriving: the lower end, or the middle when level.
        {"falling start first", NiVec3(0, 5, 0), NiVec3(0, 1, 0), NiVec3(0, -1, 0), 2.0f, NiVec3(0, 0, 0)},
        {"falling end first", NiVec3(0, 5, 0), NiVec3(0, -1, 0), NiVec3(0, -1, 0), 2.0f, NiVec3(0, 0, 0)},
        {"falling level", NiVec3(3, 5, 0), NiVec3(1, 0, 0), NiVec3(0, -2, 0), 2.0f, NiVec3(3, 0, 0)},
    };
    for (const Case& kCase : akCases) {
        // Extent 3, radius 1: the segment is 4 long.
        NiCapsuleVolume kCapsule(kCase.kCenter, kCase.kAxis, 3.0f, 1.0f);
        Contact kContact;
        ASSERT_TRUE(Find(5.0f, kGround, kRest, kCapsule, kCase.kVelocity, kContact)) << kCase.pcWhat;
        EXPECT_NEAR(kContact.fTime, kCase.fTime, 1e-6f) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kPoint, kCase.kPoint, 1e-5f)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 1, 0), 0.0f)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, -1, 0), 0.0f)) << kCase.pcWhat;
    }
}

TEST_F(ContactTest, HalfSpacesMeetOnTheirCommonLineOrWhereOppositePlanesCoincide) {
    NiHalfSpaceVolume kFloor;  // y >= 1
    kFloor.SetPlane(NiVec3(0, 1, 0), 1.0f);
    NiHalfSpaceVolume kWall;  // x >= 2
    kWall.SetPlane(NiVec3(1, 0, 0), 2.0f);
    Contact kContact;
    ASSERT_TRUE(Find(1.0f, kFloor, kRest, kWall, kRest, kContact));
    EXPECT_EQ(kContact.fTime, 0.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(2, 1, 0)));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, -1, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(-1, 0, 0), 0.0f));

    NiHalfSpaceVolume kCeiling;  // y <= 0
    kCeiling.SetPlane(NiVec3(0, -1, 0), 0.0f);
    ASSERT_TRUE(Find(1.0f, kFloor, kRest, kCeiling, NiVec3(0, 2, 0), kContact));
    EXPECT_FLOAT_EQ(kContact.fTime, 0.5f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 1, 0)));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, -1, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, 1, 0), 0.0f));
    EXPECT_FALSE(Find(0.4f, kFloor, kRest, kCeiling, NiVec3(0, 2, 0), kContact));
    // Meeting just as the span ends still counts.
    ASSERT_TRUE(Find(0.5f, kFloor, kRest, kCeiling, NiVec3(0, 2, 0), kContact));
    EXPECT_FLOAT_EQ(kContact.fTime, 0.5f);
    // A ceiling tipped by 0.0005 still counts as opposite; each normal is the other plane's.
    NiHalfSpaceVolume kTipped;
    const NiVec3 kTippedNormal(0.0005f, -std::cos(0.0005f), 0);
    kTipped.SetPlane(kTippedNormal, 0.0f);
    ASSERT_TRUE(Find(1.0f, kFloor, kRest, kTipped, NiVec3(0, 2, 0), kContact));
    EXPECT_FLOAT_EQ(kContact.fTime, 0.5f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 1, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalA, kTippedNormal, 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, 1, 0), 0.0f));
    EXPECT_FALSE(Find(1.0f, kFloor, kRest, kCeiling, kRest, kContact));

    // Opposite planes overlapping now: the point lies between them, on the plane when
    // they just touch.
    NiHalfSpaceVolume kBelowTwo;  // y <= 2: overlaps the floor between 1 and 2.
    kBelowTwo.SetPlane(NiVec3(0, -1, 0), -2.0f);
    ASSERT_TRUE(Find(1.0f, kFloor, kRest, kBelowTwo, kRest, kContact));
    EXPECT_EQ(kContact.fTime, 0.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 1.5f, 0)));
    NiHalfSpaceVolume kBelowOne;  // y <= 1
    kBelowOne.SetPlane(NiVec3(0, -1, 0), -1.0f);
    ASSERT_TRUE(Find(1.0f, kFloor, kRest, kBelowOne, kRest, kContact));
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 1, 0)));
}

TEST_F(ContactTest, HalfSpacesFacingTheSameWayMeetAtAPointInsideBoth) {
    NiHalfSpaceVolume kLow;  // y >= 1
    kLow.SetPlane(NiVec3(0, 1, 0), 1.0f);
    NiHalfSpaceVolume kHigh;  // y >= 4
    kHigh.SetPlane(NiVec3(0, 1, 0), 4.0f);
    for (bool bExchanged : {false, true}) {
        Contact kContact;
        ASSERT_TRUE(bExchanged ? Find(1.0f, kHigh, kRest, kLow, kRest, kContact)
                               : Find(1.0f, kLow, kRest, kHigh, kRest, kContact));
        EXPECT_EQ(kContact.fTime, 0.0f);
        EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 4, 0), 0.0f)) << bExchanged;
        EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, -1, 0), 0.0f));
    }
}

TEST_F(ContactTest, AHalfSpaceMeetsATriangleAtItsFirstTouchingOrDeepestVertex) {
    NiHalfSpaceVolume kGround;  // y <= 0
    kGround.SetPlane(NiVec3(0, -1, 0), 0.0f);
    struct Case {
        const char* pcWhat;
        NiVec3 kP0, kP1, kP2;
        float fTime;
        NiVec3 kPoint;
    } const akCases[] = {
        {"P1 and P2 touch", NiVec3(0, 1, 0), NiVec3(1, 0, 0), NiVec3(2, -1, 0), 0.0f, NiVec3(1, 0, 0)},
        {"P2 only touches", NiVec3(0, 1, 0), NiVec3(1, 2, 0), NiVec3(2, 0, 0), 0.0f, NiVec3(2, 0, 0)},
        {"P1 lowest", NiVec3(0, 3, 0), NiVec3(1, 2, 0), NiVec3(2, 4, 0), 2.0f, NiVec3(1, 0, 0)},
        {"P0 and P1 equally low", NiVec3(0, 2, 0), NiVec3(1, 2, 0), NiVec3(2, 4, 0), 2.0f, NiVec3(0, 0, 0)},
        {"P1 and P2 equally low", NiVec3(0, 3, 0), NiVec3(1, 2, 0), NiVec3(2, 2, 0), 2.0f, NiVec3(1, 0, 0)},
        {"P2 lowest", NiVec3(0, 3, 0), NiVec3(1, 3, 0), NiVec3(2, 2, 0), 2.0f, NiVec3(2, 0, 0)},
    };
    for (const Case& kCase : akCases) {
        Contact kContact;
        ASSERT_TRUE(FindWithTriangle(3.0f, kGround, kRest, kCase.kP0, kCase.kP1, kCase.kP2, NiVec3(0, -1, 0),
                                     kContact))
            << kCase.pcWhat;
        EXPECT_EQ(kContact.fTime, kCase.fTime) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kPoint, kCase.kPoint, 0.0f)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 1, 0), 0.0f)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, -1, 0), 0.0f)) << kCase.pcWhat;
        if (kCase.fTime > 0.0f) {
            // Reaching the plane just as the span ends still counts.
            ASSERT_TRUE(FindWithTriangle(kCase.fTime, kGround, kRest, kCase.kP0, kCase.kP1, kCase.kP2,
                                         NiVec3(0, -1, 0), kContact))
                << kCase.pcWhat;
            EXPECT_EQ(kContact.fTime, kCase.fTime) << kCase.pcWhat;
        }
    }
}

TEST_F(ContactTest, ASphereReachingATriangleNowTouchesAtTheNearestTrianglePoint) {
    NiSphereVolume kSphere(NiVec3(0.25f, 0.25f, 0.5f), 1.0f);
    Contact kContact;
    ASSERT_TRUE(FindWithTriangle(1.0f, kSphere, kRest, NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), kRest,
                                 kContact));
    EXPECT_EQ(kContact.fTime, 0.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0.25f, 0.25f, 0)));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, 0, 1), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 0, -1), 0.0f));
}

TEST_F(ContactTest, VolumesThatBarelyMoveOrLeaveTheTrianglesPlaneFindNoContact) {
    const NiVec3 kP0(0, 0, 0), kP1(1, 0, 0), kP2(0, 1, 0);
    NiSphereVolume kSphere(NiVec3(0.25f, 0.25f, 3.0f), 1.0f);
    NiCapsuleVolume kCapsule(NiVec3(0.25f, 0.25f, 4.0f), NiVec3(0, 0, 1), 2.0f, 1.0f);
    Contact kContact;
    for (NiCollisionVolume* pkVolume : {static_cast<NiCollisionVolume*>(&kSphere),
                                        static_cast<NiCollisionVolume*>(&kCapsule)}) {
        // |W|^2 T at the threshold: counted as still.
        EXPECT_FALSE(FindWithTriangle(1e-5f, *pkVolume, NiVec3(0, 0, -1), kP0, kP1, kP2, kRest, kContact));
        // Rising from the plane.
        EXPECT_FALSE(FindWithTriangle(10.0f, *pkVolume, NiVec3(0, 0, 1), kP0, kP1, kP2, kRest, kContact));
        // Falling onto it.
        ASSERT_TRUE(FindWithTriangle(10.0f, *pkVolume, NiVec3(0, 0, -1), kP0, kP1, kP2, kRest, kContact));
        EXPECT_NEAR(kContact.fTime, 2.0f, 1e-3f);
        EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0.25f, 0.25f, 0), 1e-3f));
    }
    // Rising onto the triangle's front: the capsule's end reaches the plane at time 2,
    // within a span over which a sphere of its radius about its centre would stay clear.
    NiCapsuleVolume kRising(NiVec3(0.25f, 0.25f, -4.0f), NiVec3(0, 0, 1), 2.0f, 1.0f);
    ASSERT_TRUE(FindWithTriangle(2.5f, kRising, NiVec3(0, 0, 1), kP0, kP1, kP2, kRest, kContact));
    EXPECT_NEAR(kContact.fTime, 2.0f, 1e-3f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0.25f, 0.25f, 0), 1e-3f));

    // Half a thousandth above the plane: closing at 0.003 is still (|W|^2 T = 9e-6), closing
    // at 0.01 (|W|^2 T = 1e-4) reaches it at time 0.05.
    NiSphereVolume kLowSphere(NiVec3(0.25f, 0.25f, 1.0005f), 1.0f);
    NiCapsuleVolume kLowCapsule(NiVec3(0.25f, 0.25f, 2.0005f), NiVec3(0, 0, 1), 2.0f, 1.0f);
    for (NiCollisionVolume* pkVolume : {static_cast<NiCollisionVolume*>(&kLowSphere),
                                        static_cast<NiCollisionVolume*>(&kLowCapsule)}) {
        EXPECT_FALSE(FindWithTriangle(1.0f, *pkVolume, NiVec3(0, 0, -0.003f), kP0, kP1, kP2, kRest, kContact));
        ASSERT_TRUE(FindWithTriangle(1.0f, *pkVolume, NiVec3(0, 0, -0.01f), kP0, kP1, kP2, kRest, kContact));
        EXPECT_NEAR(kContact.fTime, 0.05f, 1e-3f);
    }
}

TEST_F(ContactTest, VolumesOverlappingAtTheStartMeetAtTimeZeroThroughTheSearch) {
    // A capsule whose segment runs along x from -1 to 1 and a sphere whose centre lies 0.5
    // above it: the search starts overlapping and meets halfway between the closest points.
    NiCapsuleVolume kCapsule(kRest, NiVec3(1, 0, 0), 2.0f, 1.0f);
    NiSphereVolume kSphere(NiVec3(0.5f, 0.5f, 0), 1.0f);
    Contact kContact;
    ASSERT_TRUE(Find(1.0f, kCapsule, kRest, kSphere, NiVec3(0, 1, 0), kContact));
    EXPECT_EQ(kContact.fTime, 0.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0.5f, 0.25f, 0), 1e-5f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 1, 0), 1e-5f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, -1, 0), 1e-5f));
}

TEST_F(ContactTest, ACapsuleReachingATriangleNowTouchesAtTheTrianglesNearestPoint) {
    // The segment pierces the triangle's plane beside it; the triangle's corner is nearest.
    NiCapsuleVolume kCapsule(NiVec3(1.5f, 0, 0), NiVec3(0, 0, 1), 2.0f, 1.0f);
    Contact kContact;
    ASSERT_TRUE(FindWithTriangle(1.0f, kCapsule, kRest, NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), kRest,
                                 kContact));
    EXPECT_EQ(kContact.fTime, 0.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 0, 0)));
}

// With the yes/no tests too, for queries both must answer alike.
class ContactAndTestTables : public ContactTest {
protected:
    void SetUp() override {
        ContactTest::SetUp();
        NiVolumeTestTable::Fill();
    }
    void TearDown() override {
        NiVolumeTestTable::Clear();
        ContactTest::TearDown();
    }
};

TEST_F(ContactAndTestTables, AVolumeMeetsATriangleFlatOnALineWhereverItsRoundedNormalPoints) {
    // The corners lie on one line, but rounding leaves e1 x e2 a few millionths long: too
    // short to have a direction, or long enough and pointing off the line. Either way no
    // plane may reject the volume; the distance to the line decides.
    struct LineCase {
        const char* pcWhat;
        NiVec3 kP0, kP1, kP2;
        // The volume's centre beside the line and its velocity, which brings the centre
        // onto the line at time 1.
        NiVec3 kCenter, kVelocity;
    };
    const LineCase akCases[] = {
        {"normal without a direction", NiVec3(0.1f, 0.2f, 0.3f), NiVec3(0.7f, 1.4f, 2.1f), NiVec3(0.4f, 0.8f, 1.2f),
         NiVec3(-1.6f, 1.8f, 1.2f), NiVec3(2, -1, 0)},
        {"normal off the line", NiVec3(3.9f, 2.1f, -6.3f), NiVec3(8.7f, 9.3f, 0.9f), NiVec3(6.3f, 5.7f, -2.7f),
         NiVec3(7.5f, 6.5f, 0.1f), NiVec3(0, 1, -1)},
    };
    for (const LineCase& kCase : akCases) {
        for (const NiVec3& kCenter : {kCase.kCenter, kCase.kCenter + kCase.kVelocity}) {
            const bool bMoving = kCenter == kCase.kCenter;
            const NiVec3 kVelocity = bMoving ? kCase.kVelocity : kRest;
            NiSphereVolume kSphere(kCenter, 0.5f);
            NiCapsuleVolume kCapsule(kCenter, NiVec3(1, 0, 0), 0.6f, 0.5f);
            for (NiCollisionVolume* pkVolume : {static_cast<NiCollisionVolume*>(&kSphere),
                                                static_cast<NiCollisionVolume*>(&kCapsule)}) {
                SCOPED_TRACE(std::string(kCase.pcWhat) + (bMoving ? ", moving " : ", resting ") +
                             kKindNames[pkVolume->GetKind()]);
                EXPECT_TRUE(NiCollisionVolume::TestTriangle(1.0f, *pkVolume, kVelocity, kCase.kP0, kCase.kP1,
                                                            kCase.kP2, kRest));
                Contact kContact;
                ASSERT_TRUE(FindWithTriangle(1.0f, *pkVolume, kVelocity, kCase.kP0, kCase.kP1, kCase.kP2, kRest,
                                             kContact));
                if (bMoving) {
                    EXPECT_GT(kContact.fTime, 0.0f);
                    EXPECT_NEAR(SurfaceDistance(*pkVolume, kVelocity * kContact.fTime, kContact.kPoint), 0.0f,
                                1e-3f);
                } else {
                    EXPECT_EQ(kContact.fTime, 0.0f);
                }
                float fR = 0.0f;
                EXPECT_NEAR(SquaredDistancePointSegment(kContact.kPoint,
                                                        NiLineSegment(kCase.kP0, kCase.kP1 - kCase.kP0), fR),
                            0.0f, 1e-6f);
            }
        }
    }
}

TEST_F(ContactTest, KindsWithoutATableRowFindNoContact) {
    NiSphereVolume kSphere(kRest, 10.0f);
    NiUnionVolume kUnion;
    kUnion.AddChild(new NiSphereVolume(kRest, 10.0f));
    Contact kContact;
    for (int iKind : {int{NiCollisionVolume::NO_BV}, int{NiCollisionVolume::OLD_SPHERE_RECORD_BV}, 6, 1000, -7}) {
        KindOnlyVolume kOdd(iKind);
        EXPECT_FALSE(Find(1.0f, kOdd, kRest, kSphere, kRest, kContact)) << iKind;
        EXPECT_FALSE(Find(1.0f, kSphere, kRest, kOdd, kRest, kContact)) << iKind;
        EXPECT_FALSE(Find(1.0f, kOdd, kRest, kUnion, kRest, kContact)) << iKind;
        EXPECT_FALSE(FindWithTriangle(1.0f, kOdd, kRest, NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), kRest,
                                      kContact))
            << iKind;
    }
    KindOnlyVolume kFakeBox(NiCollisionVolume::BOX_BV);
    EXPECT_FALSE(Find(1.0f, kFakeBox, kRest, kSphere, kRest, kContact));
    EXPECT_FALSE(FindWithTriangle(1.0f, kFakeBox, kRest, NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), kRest,
                                  kContact));

    NiVolumeContactTable::Clear();
    NiSphereVolume kOther(kRest, 1.0f);
    EXPECT_FALSE(Find(1.0f, kSphere, kRest, kOther, kRest, kContact));
    EXPECT_FALSE(FindWithTriangle(1.0f, kSphere, kRest, NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), kRest,
                                  kContact));
}

TEST_F(ContactTest, UnionsReportTheFirstChildrenThatFindAContact) {
    NiUnionVolume kA;
    kA.AddChild(new NiSphereVolume(NiVec3(0, 0, 0), 1.0f));
    kA.AddChild(new NiSphereVolume(NiVec3(0, 10, 0), 1.0f));
    kA.AddChild(new NiSphereVolume(NiVec3(0, 10, 0), 1.5f));
    NiUnionVolume kB;
    kB.AddChild(new NiSphereVolume(NiVec3(50, 0, 0), 1.0f));
    kB.AddChild(new NiSphereVolume(NiVec3(0, 13, 0), 1.0f));
    Contact kContact;
    // Child 1 of A meets child 1 of B at time 1; child 2 would meet earlier but comes later.
    ASSERT_TRUE(Find(2.0f, kA, kRest, kB, NiVec3(0, -1, 0), kContact));
    EXPECT_EQ(kA.GetHitChild(), 1);
    EXPECT_EQ(kB.GetHitChild(), 1);
    EXPECT_FLOAT_EQ(kContact.fTime, 1.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 11, 0), 1e-5f));
    // A failed query leaves the hit children alone.
    EXPECT_FALSE(Find(2.0f, kA, kRest, kB, NiVec3(0, 1, 0), kContact));
    EXPECT_EQ(kA.GetHitChild(), 1);
    EXPECT_EQ(kB.GetHitChild(), 1);

    // Each union keeps the position of its own child in the pair that met.
    NiUnionVolume kFirstNear;
    kFirstNear.AddChild(new NiSphereVolume(NiVec3(0, 13, 0), 1.0f));
    kFirstNear.AddChild(new NiSphereVolume(NiVec3(50, 0, 0), 1.0f));
    ASSERT_TRUE(Find(2.0f, kA, kRest, kFirstNear, NiVec3(0, -1, 0), kContact));
    EXPECT_EQ(kA.GetHitChild(), 1);
    EXPECT_EQ(kFirstNear.GetHitChild(), 0);
    EXPECT_FLOAT_EQ(kContact.fTime, 1.0f);
}

}  // namespace
