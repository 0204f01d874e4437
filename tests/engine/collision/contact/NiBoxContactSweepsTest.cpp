#include "tests/engine/collision/contact/ContactFixtures.h"

#include <cmath>

using namespace contact_fixtures;

namespace {

const float kHalf = std::sqrt(0.5f);
const float kRoot2 = std::sqrt(2.0f);
const float kThird = 1.0f / 3.0f;

NiBoxVolume AxisAlignedBox(const NiVec3& kCenter, float fX = 1, float fY = 1, float fZ = 1) {
    return NiBoxVolume(NiOrientedBox(kCenter, NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), fX, fY, fZ));
}

using BoxContactSweeps = ContactTest;

TEST_F(BoxContactSweeps, UnitBoxesFourApartClosingAtSpeedTwoTouchFaceToFaceAtTimeOne) {
    NiBoxVolume kA = AxisAlignedBox(NiVec3(0, 0, 0));
    NiBoxVolume kB = AxisAlignedBox(NiVec3(4, 0, 0));
    Contact kContact;
    ASSERT_TRUE(Find(2.0f, kA, kRest, kB, NiVec3(-2, 0, 0), kContact));
    EXPECT_EQ(kContact.fTime, 1.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 0, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(1, 0, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(-1, 0, 0), 0.0f));

    EXPECT_FALSE(Find(0.5f, kA, kRest, kB, NiVec3(-2, 0, 0), kContact));
    // Touching just at the end of the span is a contact.
    ASSERT_TRUE(Find(1.0f, kA, kRest, kB, NiVec3(-2, 0, 0), kContact));
    EXPECT_EQ(kContact.fTime, 1.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 0, 0), 0.0f));
    // A moving instead: the point is B's near face, where A's face reaches it.
    ASSERT_TRUE(Find(4.0f, kA, NiVec3(2, 0, 0), kB, kRest, kContact));
    EXPECT_EQ(kContact.fTime, 1.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(3, 0, 0), 0.0f));
    // Apart along y over the whole span although they close along x.
    NiBoxVolume kBeside = AxisAlignedBox(NiVec3(4, 3, 0));
    EXPECT_FALSE(Find(2.0f, kA, kRest, kBeside, NiVec3(-2, 0, 0), kContact));
}

TEST_F(BoxContactSweeps, AFaceOfAWinsItsTieWithTheFaceOfBFacingIt) {
    // Both x axes give time 1. A's face winning puts the point in the middle of B's near
    // face; B's would have put it in the middle of A's, at (1, 0, 0).
    NiBoxVolume kA = AxisAlignedBox(NiVec3(0, 0, 0));
    NiBoxVolume kB = AxisAlignedBox(NiVec3(4, 0.5f, 0));
    Contact kContact;
    ASSERT_TRUE(Find(2.0f, kA, kRest, kB, NiVec3(-2, 0, 0), kContact));
    EXPECT_EQ(kContact.fTime, 1.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 0.5f, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(1, 0, 0), 0.0f));
}

TEST_F(BoxContactSweeps, AnEdgeOfAMeetingAFaceOfBGivesThatEdgesMiddle) {
    // A turned an eighth about z shows B its edge along z at x = sqrt 2. The long span
    // lets B sweep past A, so the snaps keep whatever point the face case names.
    NiBoxVolume kA(NiOrientedBox(NiVec3(0, 0, 0), NiVec3(kHalf, kHalf, 0), NiVec3(-kHalf, kHalf, 0), NiVec3(0, 0, 1),
                                 1, 1, 1));
    NiBoxVolume kB = AxisAlignedBox(NiVec3(5, 0, 0));
    Contact kContact;
    ASSERT_TRUE(Find(10.0f, kA, kRest, kB, NiVec3(-1, 0, 0), kContact));
    EXPECT_NEAR(kContact.fTime, 4.0f - kRoot2, 1e-5f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(kRoot2, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(1, 0, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(-1, 0, 0), 0.0f));
}

TEST_F(BoxContactSweeps, AFacePointOffTheOtherBoxIsSnappedOntoItsRim) {
    // B's near face reaches from y = 0.5 to 10.5; its middle lies beyond A's face and is
    // moved onto A's top edge.
    NiBoxVolume kA = AxisAlignedBox(NiVec3(0, 0, 0));
    NiBoxVolume kB = AxisAlignedBox(NiVec3(4, 5.5f, 0), 1, 5, 1);
    Contact kContact;
    ASSERT_TRUE(Find(2.0f, kA, kRest, kB, NiVec3(-2, 0, 0), kContact));
    EXPECT_EQ(kContact.fTime, 1.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 1, 0), 1e-6f));
    EXPECT_NEAR(SurfaceDistance(kA, kRest, kContact.kPoint), 0.0f, 1e-6f);
    EXPECT_NEAR(SurfaceDistance(kB, NiVec3(-2, 0, 0), kContact.kPoint), 0.0f, 1e-6f);
}

TEST_F(BoxContactSweeps, AFacePointBelowTheOtherBoxOrNearItsRimIsSnappedOntoTheRim) {
    // B's near face reaches from y = -10.5 to -0.5 and its middle lies at z = 0.995, within
    // a hundredth of A's half-extent of A's side face: both go onto A's rim.
    NiBoxVolume kA = AxisAlignedBox(NiVec3(0, 0, 0));
    NiBoxVolume kB = AxisAlignedBox(NiVec3(4, -5.5f, 0.995f), 1, 5, 1);
    Contact kContact;
    ASSERT_TRUE(Find(2.0f, kA, kRest, kB, NiVec3(-2, 0, 0), kContact));
    EXPECT_EQ(kContact.fTime, 1.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, -1, 1), 1e-6f));
    // A moving onto B instead: the point goes onto A's rim where A is at the contact time.
    ASSERT_TRUE(Find(2.0f, kA, NiVec3(2, 0, 0), kB, kRest, kContact));
    EXPECT_EQ(kContact.fTime, 1.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(3, -1, 1), 1e-6f));
}

TEST_F(BoxContactSweeps, AFacePointThatTheOtherBoxSweepsOverDuringTheSpanStaysWhereItIs) {
    // A climbs as it closes: its face meets B's near face at time 1, where the middle of
    // B's face, (3, 5.5, 0), lies above A's top. A passes over that point later in the span,
    // so the point is left there rather than moved onto A's rim at (3, 5, 0).
    NiBoxVolume kA = AxisAlignedBox(NiVec3(0, 0, 0));
    NiBoxVolume kB = AxisAlignedBox(NiVec3(4, 5.5f, 0), 1, 5, 1);
    Contact kContact;
    ASSERT_TRUE(Find(2.0f, kA, NiVec3(2, 4, 0), kB, kRest, kContact));
    EXPECT_EQ(kContact.fTime, 1.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(3, 5.5f, 0), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(1, 0, 0), 0.0f));
}

// A box turned so that no two of its axes' products with the world axes agree: each of
// its vertices sits at its own height.
NiOrientedBox TurnedBox(const NiVec3& kCenter) {
    return NiOrientedBox(kCenter, NiVec3(2, -2, 1) * kThird, NiVec3(1, 2, 2) * kThird, NiVec3(-2, -1, 2) * kThird, 0.5f,
                         1.0f, 1.5f);
}

TEST_F(BoxContactSweeps, ATurnedBoxFallingOnAFaceMeetsItWithItsLowestVertex) {
    // The turned box reaches 1.5 below its centre; its lowest vertex lies at
    // (-1, -1.5, 0.5) from the centre and lands inside the flat box's top face.
    NiBoxVolume kFlat = AxisAlignedBox(NiVec3(0, 0, 0), 2, 1, 3);
    NiBoxVolume kTurned(TurnedBox(NiVec3(0, 6, 0)));
    const NiVec3 kDown(0, -1, 0);
    Contact kContact;
    // The flat box's face.
    ASSERT_TRUE(Find(10.0f, kFlat, kRest, kTurned, kDown, kContact));
    EXPECT_NEAR(kContact.fTime, 3.5f, 1e-5f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(-1, 1, 0.5f), 1e-5f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 1, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, -1, 0), 0.0f));
    // The same pair the other way round, drifting sideways as it falls: now the face is
    // B's, and the vertex has moved 1.75 along x by the time it lands.
    const NiVec3 kDownAndAside(0.5f, -1, 0);
    ASSERT_TRUE(Find(10.0f, kTurned, kDownAndAside, kFlat, kRest, kContact));
    EXPECT_NEAR(kContact.fTime, 3.5f, 1e-5f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0.75f, 1, 0.5f), 1e-5f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, -1, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, 1, 0), 0.0f));

    // Landing within a hundredth of the flat box's half-extent of its rim: a point on
    // the box stays where it is.
    ASSERT_TRUE(Find(10.0f, kTurned, NiVec3(0.855f, -1, 0), kFlat, kRest, kContact));
    EXPECT_NEAR(kContact.fTime, 3.5f, 1e-5f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1.9925f, 1, 0.5f), 1e-5f));

    EXPECT_FALSE(Find(3.4f, kFlat, kRest, kTurned, kDown, kContact));
    EXPECT_FALSE(Find(3.4f, kTurned, kDownAndAside, kFlat, kRest, kContact));
}

TEST_F(BoxContactSweeps, OverlappingBoxesMeetAtTimeZeroMidwayBetweenTheirCentres) {
    NiBoxVolume kA = AxisAlignedBox(NiVec3(0, 0, 0));
    NiBoxVolume kB = AxisAlignedBox(NiVec3(1, 1, 0));
    Contact kContact;
    ASSERT_TRUE(Find(2.0f, kA, NiVec3(0, 5, 0), kB, kRest, kContact));
    EXPECT_EQ(kContact.fTime, 0.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0.5f, 0.5f, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(kHalf, kHalf, 0), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(-kHalf, -kHalf, 0), 1e-6f));

    NiBoxVolume kSame = AxisAlignedBox(NiVec3(0, 0, 0), 2, 2, 2);
    ASSERT_TRUE(Find(2.0f, kA, kRest, kSame, kRest, kContact));
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 0, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(1, 0, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(-1, 0, 0), 0.0f));
}

TEST_F(BoxContactSweeps, CrossedBoxEdgesMeetWhereTheirLinesPassClosest) {
    // A turned an eighth about z shows B an edge along z at x = sqrt 2; B turned an eighth
    // about y shows A an edge along y, sqrt 2 in front of its centre, 0.3 above A's centre.
    NiBoxVolume kA(NiOrientedBox(NiVec3(0, 0, 0), NiVec3(kHalf, kHalf, 0), NiVec3(-kHalf, kHalf, 0), NiVec3(0, 0, 1),
                                 1, 1, 1));
    NiBoxVolume kB(NiOrientedBox(NiVec3(5, 0, 0.3f), NiVec3(kHalf, 0, -kHalf), NiVec3(0, 1, 0),
                                 NiVec3(kHalf, 0, kHalf), 1, 1, 1));
    Contact kContact;
    ASSERT_TRUE(Find(3.0f, kA, kRest, kB, NiVec3(-1, 0, 0), kContact));
    EXPECT_NEAR(kContact.fTime, 5.0f - 2.0f * kRoot2, 1e-5f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(kRoot2, 0, 0.3f), 1e-5f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(-1, 0, 0), 1e-6f));

    EXPECT_FALSE(Find(2.0f, kA, kRest, kB, NiVec3(-1, 0, 0), kContact));

    // Boxes of unequal extents, B's edge leaning out of square with A's: A's edge along z
    // lies at (3h, -h), h = sqrt 1/2; B's edge along (0, 0.8, 0.6) passes 3h in front of
    // B's centre and crosses A's edge line at z = 1 - 2h.
    NiBoxVolume kLongA(NiOrientedBox(NiVec3(0, 0, 0), NiVec3(kHalf, kHalf, 0), NiVec3(-kHalf, kHalf, 0),
                                     NiVec3(0, 0, 1), 1, 2, 1));
    NiBoxVolume kLeaningB(NiOrientedBox(NiVec3(5, 0, 1), NiVec3(kHalf, 0.6f * kHalf, -0.8f * kHalf),
                                        NiVec3(0, 0.8f, 0.6f), NiVec3(kHalf, -0.6f * kHalf, 0.8f * kHalf), 1, 2, 2));
    ASSERT_TRUE(Find(3.0f, kLongA, kRest, kLeaningB, NiVec3(-1, 0, 0), kContact));
    EXPECT_NEAR(kContact.fTime, 5.0f - 6.0f * kHalf, 1e-5f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(3 * kHalf, -kHalf, 1 - 2 * kHalf), 1e-5f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(-1, 0, 0), 1e-6f));
}

TEST_F(BoxContactSweeps, EdgesWithinAThousandthOfParallelMeetAtTheMiddleOfAsEdge) {
    // Both boxes turned an eighth about z show each other an upright edge; B is then
    // tipped 0.0005 about x, so its edge crosses A's at B's centre height, 0.5. The cross
    // of the two edges wins (each face axis is entered a little earlier), but 1 - c^2 is
    // below a millionth, so the point is taken at the middle of A's edge.
    const float fTip = 0.0005f;
    const float fCos = std::cos(fTip);
    NiBoxVolume kA(NiOrientedBox(NiVec3(0, 0, 0), NiVec3(kHalf, kHalf, 0), NiVec3(-kHalf, kHalf, 0), NiVec3(0, 0, 1),
                                 1, 1, 1));
    NiBoxVolume kB(NiOrientedBox(NiVec3(5, 0, 0.5f), NiVec3(kHalf, kHalf * fCos, kHalf * fTip),
                                 NiVec3(-kHalf, kHalf * fCos, kHalf * fTip), NiVec3(0, -fTip, fCos), 1, 1, 1));
    Contact kContact;
    ASSERT_TRUE(Find(3.0f, kA, kRest, kB, NiVec3(-1, 0, 0), kContact));
    EXPECT_NEAR(kContact.fTime, 5.0f - 2.0f * kRoot2, 1e-5f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(kRoot2, 0, 0), 1e-5f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(1, 0, 0), 1e-5f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(-1, 0, 0), 1e-5f));
}

TEST_F(BoxContactSweeps, SkewEdgesOfBoxesWithThreeUnequalExtentsMeetAtTheRightTimeAndPoint) {
    // A lies square with extents 0.5, 1, 1.5; B is turned so that each of its axes leans
    // off all three of A's, with extents 0.75, 1.25, 0.4. Each case closes the pair along
    // one world axis until an edge of A crosses an edge of B inside both edges, later
    // than any face reaches the other box.
    NiBoxVolume kA = AxisAlignedBox(NiVec3(0, 0, 0), 0.5f, 1.0f, 1.5f);
    const NiVec3 kB0 = NiVec3(-10, 10, 5) * (1.0f / 15.0f);
    const NiVec3 kB1 = NiVec3(2, -5, 14) * (1.0f / 15.0f);
    const NiVec3 kB2 = NiVec3(11, 10, 2) * (1.0f / 15.0f);
    struct Case {
        const char* pcWhat;
        NiVec3 kCenterB;
        NiVec3 kVelocityA;
        NiVec3 kVelocityB;
        float fTime;
        NiVec3 kPoint;
        NiVec3 kNormalA;
    } const akCases[] = {
        {"A1 x B1", NiVec3(5, 0, -1), kRest, NiVec3(-1, 0, 0), 101.0f / 28.0f, NiVec3(0.5f, 27.0f / 56.0f, -1.5f),
         Unit(NiVec3(7, 0, -1))},
        // The same meeting with A moving instead: the point rides along with A's edge.
        {"A1 x B1, A moving", NiVec3(5, 0, -1), NiVec3(1, 0, 0), kRest, 101.0f / 28.0f,
         NiVec3(0.5f + 101.0f / 28.0f, 27.0f / 56.0f, -1.5f), Unit(NiVec3(7, 0, -1))},
        {"A0 x B1", NiVec3(0, 2, 5), kRest, NiVec3(0, 0, -1), 3.85f, NiVec3(0.3f, 1, 1.5f), Unit(NiVec3(0, 14, 5))},
        {"A2 x B0", NiVec3(1, 5, -1), kRest, NiVec3(0, -1, 0), 3.69f, NiVec3(0.5f, 1, 0.3f), Unit(NiVec3(1, 1, 0))},
        {"A2 x B1", NiVec3(5, 0.5f, 0), kRest, NiVec3(-1, 0, 0), 3.6f, NiVec3(0.5f, 1, -0.55f), Unit(NiVec3(5, 2, 0))},
    };
    for (const Case& kCase : akCases) {
        NiBoxVolume kB(NiOrientedBox(kCase.kCenterB, kB0, kB1, kB2, 0.75f, 1.25f, 0.4f));
        Contact kContact;
        ASSERT_TRUE(Find(10.0f, kA, kCase.kVelocityA, kB, kCase.kVelocityB, kContact)) << kCase.pcWhat;
        EXPECT_NEAR(kContact.fTime, kCase.fTime, 1e-5f) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kPoint, kCase.kPoint, 1e-5f)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalA, kCase.kNormalA, 1e-6f)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalB, -kCase.kNormalA, 1e-6f)) << kCase.pcWhat;
        // A span ending just before the meeting finds nothing.
        EXPECT_FALSE(Find(kCase.fTime - 0.01f, kA, kCase.kVelocityA, kB, kCase.kVelocityB, kContact)) << kCase.pcWhat;
    }
}

TEST_F(BoxContactSweeps, ATriangleFallingFlatOntoABoxMeetsTheMiddleOfItsTopFace) {
    // The triangle's normal and the box axis A1 both give time 2; the normal, walked
    // first, wins (A1 would have named the vertex P2).
    NiBoxVolume kBox = AxisAlignedBox(NiVec3(0, 0, 0));
    Contact kContact;
    ASSERT_TRUE(FindWithTriangle(3.0f, kBox, kRest, NiVec3(0, 3, 0), NiVec3(1, 3, 0), NiVec3(0, 3, 1),
                                 NiVec3(0, -1, 0), kContact));
    EXPECT_EQ(kContact.fTime, 2.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 1, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 1, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, -1, 0), 0.0f));

    EXPECT_FALSE(FindWithTriangle(1.5f, kBox, kRest, NiVec3(0, 3, 0), NiVec3(1, 3, 0), NiVec3(0, 3, 1),
                                  NiVec3(0, -1, 0), kContact));
}

TEST_F(BoxContactSweeps, ATiltedTriangleMeetsTheBoxWithTheVertexTheBoxAxisNames) {
    NiBoxVolume kBox = AxisAlignedBox(NiVec3(0, 0, 0));
    const NiVec3 kDown(0, -1, 0);
    const NiVec3 kUp(0, 1, 0);
    struct Case {
        const char* pcWhat;
        NiVec3 kP0, kP1, kP2;
        NiVec3 kVelocity;
        NiVec3 kPoint;
    } const akCases[] = {
        // The normal gives time 1, A1 time 2 and wins; with a1 = 0 and a2 = 1 the vertex
        // is P1, although P0 lies as low.
        {"P0 and P1 lowest", NiVec3(-0.5f, 3, 0), NiVec3(0.5f, 3, 0), NiVec3(0, 4, 1), kDown, NiVec3(0.5f, 1, 0)},
        // a1 = a2 = -1: P2.
        {"P1 and P2 lowest", NiVec3(0, 4, 0), NiVec3(-0.5f, 3, 0), NiVec3(0.5f, 3, 1), kDown, NiVec3(0.5f, 1, 1)},
        // a1 = 1 and a2 = 0: P0.
        {"P0 and P2 lowest", NiVec3(-0.5f, 3, 0), NiVec3(0, 4, 1), NiVec3(0.5f, 3, 0), kDown, NiVec3(-0.5f, 1, 0)},
        // From below the nearest vertex is the highest: a1 = 0 and a2 = -1 give P0.
        {"P0 and P1 highest", NiVec3(-0.5f, -3, 0), NiVec3(0.5f, -3, 0), NiVec3(0, -4, 1), kUp, NiVec3(-0.5f, -1, 0)},
        // a1 = a2 = 1: P2.
        {"P1 and P2 highest", NiVec3(0, -4, 1), NiVec3(-0.5f, -3, 0), NiVec3(0.5f, -3, 1), kUp, NiVec3(0.5f, -1, 1)},
        // a1 = -1 and a2 = 0: P0.
        {"P0 and P2 highest", NiVec3(-0.5f, -3, 0), NiVec3(0, -4, 1), NiVec3(0.5f, -3, 0), kUp, NiVec3(-0.5f, -1, 0)},
    };
    for (const Case& kCase : akCases) {
        Contact kContact;
        ASSERT_TRUE(FindWithTriangle(3.0f, kBox, kRest, kCase.kP0, kCase.kP1, kCase.kP2, kCase.kVelocity, kContact))
            << kCase.pcWhat;
        EXPECT_EQ(kContact.fTime, 2.0f) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kPoint, kCase.kPoint, 0.0f)) << kCase.pcWhat;
        // The triangle's normal whichever axis won.
        const NiVec3 kNormal = Unit((kCase.kP1 - kCase.kP0).Cross(kCase.kP2 - kCase.kP0));
        EXPECT_TRUE(Near(kContact.kNormalB, kNormal, 1e-6f)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalA, -kNormal, 1e-6f)) << kCase.pcWhat;
    }
}

TEST_F(BoxContactSweeps, ATriangleEdgeMeetsABoxEdgeOnTheBoxEdgesLine) {
    // The edge P0-P1 lies along x + y = 8 at z = 0.5 and moves down the diagonal; it meets
    // the box's edge along z at (1, 1) at time 3, after the box faces' time 2.
    NiBoxVolume kBox = AxisAlignedBox(NiVec3(0, 0, 0));
    Contact kContact;
    ASSERT_TRUE(FindWithTriangle(4.0f, kBox, kRest, NiVec3(5, 3, 0.5f), NiVec3(3, 5, 0.5f), NiVec3(6, 6, 0.5f),
                                 NiVec3(-1, -1, 0), kContact));
    EXPECT_EQ(kContact.fTime, 3.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 1, 0.5f), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, 0, -1), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 0, 1), 0.0f));

    EXPECT_FALSE(FindWithTriangle(2.9f, kBox, kRest, NiVec3(5, 3, 0.5f), NiVec3(3, 5, 0.5f), NiVec3(6, 6, 0.5f),
                                  NiVec3(-1, -1, 0), kContact));

    // The same triangle with the near edge as P1-P2, met on the axis across e2 - e1.
    ASSERT_TRUE(FindWithTriangle(4.0f, kBox, kRest, NiVec3(6, 6, 0.5f), NiVec3(5, 3, 0.5f), NiVec3(3, 5, 0.5f),
                                 NiVec3(-1, -1, 0), kContact));
    EXPECT_EQ(kContact.fTime, 3.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 1, 0.5f), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, 0, -1), 0.0f));
    EXPECT_FALSE(FindWithTriangle(2.9f, kBox, kRest, NiVec3(6, 6, 0.5f), NiVec3(5, 3, 0.5f), NiVec3(3, 5, 0.5f),
                                  NiVec3(-1, -1, 0), kContact));

    // The near edge P1-P2 leaning along the box edge and the triangle rising along it as it
    // comes: the edge crosses the box edge at its middle, 0.8 up at time 3.
    const NiVec3 kP0(6, 6, 0), kP1(5, 3, 0), kP2(3, 5, 1);
    ASSERT_TRUE(FindWithTriangle(4.0f, kBox, kRest, kP0, kP1, kP2, NiVec3(-1, -1, 0.1f), kContact));
    EXPECT_NEAR(kContact.fTime, 3.0f, 1e-5f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(1, 1, 0.8f), 1e-5f));
    const NiVec3 kNormal = Unit((kP1 - kP0).Cross(kP2 - kP0));
    EXPECT_TRUE(Near(kContact.kNormalB, kNormal, 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalA, -kNormal, 1e-6f));
}

TEST_F(BoxContactSweeps, SkewTriangleEdgesMeetEdgesOfABoxWithThreeUnequalExtents) {
    // The box lies square with extents 0.5, 1, 1.5; no triangle edge runs square to any
    // box axis. Each triangle closes along one world axis until one of its edges crosses
    // a box edge inside both edges, later than the faces and the triangle's plane meet.
    NiBoxVolume kBox = AxisAlignedBox(NiVec3(0, 0, 0), 0.5f, 1.0f, 1.5f);
    struct Case {
        const char* pcWhat;
        NiVec3 kP0, kP1, kP2;
        NiVec3 kVelocity;
        float fTime;
        NiVec3 kPoint;
    } const akCases[] = {
        {"box edge along x, triangle edge P1-P2", NiVec3(-1, -1, 6.5f), NiVec3(-0.5f, 1.5f, 4), NiVec3(1.5f, -1.5f, 5),
         NiVec3(0, 0, -1), 8.0f / 3.0f, NiVec3(-1.0f / 6.0f, 1, 1.5f)},
        {"box edge along x, triangle edge P2-P0", NiVec3(0.5f, 1.5f, 3.5f), NiVec3(0, 1, 5.5f),
         NiVec3(-0.5f, 0.5f, 4.5f), NiVec3(0, 0, -1), 2.5f, NiVec3(0, 1, 1.5f)},
        {"box edge along y, triangle edge P1-P2", NiVec3(0.5f, 1.5f, 5.5f), NiVec3(0, 0, 6), NiVec3(1.5f, -1, 4),
         NiVec3(0, 0, -1), 23.0f / 6.0f, NiVec3(0.5f, -1.0f / 3.0f, 1.5f)},
        {"box edge along y, triangle edge P0-P1", NiVec3(1, 0, 5), NiVec3(-1.5f, -1, 4), NiVec3(0.5f, -0.5f, 6),
         NiVec3(0, 0, -1), 2.9f, NiVec3(-0.5f, -0.6f, 1.5f)},
        {"box edge along z, triangle edge P1-P2", NiVec3(1.5f, 6.5f, -1), NiVec3(-1.5f, 4.5f, 1), NiVec3(1, 4, 0.5f),
         NiVec3(0, -1, 0), 3.1f, NiVec3(0.5f, 1, 0.6f)},
    };
    for (const Case& kCase : akCases) {
        Contact kContact;
        ASSERT_TRUE(FindWithTriangle(10.0f, kBox, kRest, kCase.kP0, kCase.kP1, kCase.kP2, kCase.kVelocity, kContact))
            << kCase.pcWhat;
        EXPECT_NEAR(kContact.fTime, kCase.fTime, 1e-5f) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kPoint, kCase.kPoint, 1e-5f)) << kCase.pcWhat;
        const NiVec3 kNormal = Unit((kCase.kP1 - kCase.kP0).Cross(kCase.kP2 - kCase.kP0));
        EXPECT_TRUE(Near(kContact.kNormalB, kNormal, 1e-6f)) << kCase.pcWhat;
        EXPECT_TRUE(Near(kContact.kNormalA, -kNormal, 1e-6f)) << kCase.pcWhat;
        EXPECT_FALSE(FindWithTriangle(kCase.fTime - 0.01f, kBox, kRest, kCase.kP0, kCase.kP1, kCase.kP2,
                                      kCase.kVelocity, kContact))
            << kCase.pcWhat;
    }
}

TEST_F(BoxContactSweeps, ABoxRestingOnATriangleMeetsItMidwayToTheCentroid) {
    NiBoxVolume kBox = AxisAlignedBox(NiVec3(0, 0, 0));
    Contact kContact;
    ASSERT_TRUE(FindWithTriangle(3.0f, kBox, NiVec3(0, 1, 0), NiVec3(-1, 0.5f, 0), NiVec3(1, 0.5f, 0),
                                 NiVec3(0, 0.5f, 1), kRest, kContact));
    EXPECT_EQ(kContact.fTime, 0.0f);
    EXPECT_TRUE(Near(kContact.kPoint, NiVec3(0, 0.25f, 1.0f / 6.0f), 1e-6f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, -1, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 1, 0), 0.0f));
}

TEST_F(BoxContactSweeps, ABoxOnATriangleFlatOnALineMeetsItThoughTheRoundedNormalLeansOffTheLine) {
    // The corners lie on one line, but the rounded e1 x e2 is a few millionths long and
    // points off it, so the corners project far apart on it.
    const NiVec3 kP0(3.9f, 2.1f, -6.3f), kP1(8.7f, 9.3f, 0.9f), kP2(6.3f, 5.7f, -2.7f);
    for (const NiVec3& kCenter : {kP2, NiVec3(7.5f, 7.5f, -0.9f)}) {
        NiBoxVolume kBox = AxisAlignedBox(kCenter, 0.5f, 0.5f, 0.5f);
        Contact kContact;
        ASSERT_TRUE(FindWithTriangle(1.0f, kBox, kRest, kP0, kP1, kP2, kRest, kContact))
            << kCenter.x << ", " << kCenter.y << ", " << kCenter.z;
        EXPECT_EQ(kContact.fTime, 0.0f);
    }
}

TEST_F(BoxContactSweeps, ADegenerateTriangleGivesZeroNormals) {
    NiBoxVolume kBox = AxisAlignedBox(NiVec3(0, 0, 0));
    Contact kContact;
    ASSERT_TRUE(FindWithTriangle(3.0f, kBox, kRest, NiVec3(0, 3, 0), NiVec3(0.5f, 3, 0), NiVec3(1, 3, 0),
                                 NiVec3(0, -1, 0), kContact));
    EXPECT_EQ(kContact.fTime, 2.0f);
    EXPECT_TRUE(Near(kContact.kNormalA, NiVec3(0, 0, 0), 0.0f));
    EXPECT_TRUE(Near(kContact.kNormalB, NiVec3(0, 0, 0), 0.0f));
}

}  // namespace
