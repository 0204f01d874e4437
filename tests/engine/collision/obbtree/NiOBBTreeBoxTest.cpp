#include "engine/collision/obbtree/NiOBBTreeBox.h"
#include "engine/core/math/NiMat33.h"
#include "tests/engine/collision/obbtree/OBBTreeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kRoot2 = 1.41421356f;

NiOBBTreeBox MakeBox(const NiVec3& kCenter, const NiMat33& kRotate = NiMat33::IDENTITY,
                     const NiVec3& kExtent = NiVec3(1, 1, 1)) {
    NiOBBTreeBox kBox;
    kBox.SetModel(NiOrientedBox(kCenter, kRotate.GetColumn(0), kRotate.GetColumn(1), kRotate.GetColumn(2),
                                kExtent.x, kExtent.y, kExtent.z));
    return kBox;
}

NiMat33 Turn(float fAngle, float fX, float fY, float fZ) {
    NiMat33 kRotate;
    kRotate.MakeRotation(fAngle, fX, fY, fZ);
    return kRotate;
}

// Two cubes with an edge of each facing the other across the x axis: A turned about z, B
// about y. Only the cross axis of those two edges (x) can part them.
struct EdgeToEdge {
    NiOBBTreeBox m_kA = MakeBox(NiVec3(0, 0, 0), Turn(0.78539816f, 0, 0, 1));
    NiOBBTreeBox m_kB;

    explicit EdgeToEdge(float fGap) : m_kB(MakeBox(NiVec3(2 * kRoot2 + fGap, 0, 0), Turn(0.78539816f, 0, 1, 0))) {}
};

TEST(NiOBBTreeBox, WithoutMotionTheSweptTestIsTheStaticFifteenAxisTest) {
    struct Row {
        const char* pcName;
        NiOBBTreeBox kA;
        NiOBBTreeBox kB;
        bool bOverlap;
    };
    const Row akRows[] = {
        {"apart along a face of A", MakeBox(NiVec3(0, 0, 0)), MakeBox(NiVec3(0, 2.01f, 0)), false},
        {"touching faces", MakeBox(NiVec3(0, 0, 0)), MakeBox(NiVec3(0, 2, 0)), true},
        {"overlapping", MakeBox(NiVec3(0, 0, 0)), MakeBox(NiVec3(1, 1, 1)), true},
        {"apart along a face of B", MakeBox(NiVec3(0, 0, 0), Turn(0.78539816f, 0, 0, 1)),
         MakeBox(NiVec3(2.5f, 0, 0)), false},
        {"corner of A into a face of B", MakeBox(NiVec3(0, 0, 0), Turn(0.78539816f, 0, 0, 1)),
         MakeBox(NiVec3(2.3f, 0, 0)), true},
        {"apart only across two edges", EdgeToEdge(0.05f).m_kA, EdgeToEdge(0.05f).m_kB, false},
        {"edges crossing", EdgeToEdge(-0.05f).m_kA, EdgeToEdge(-0.05f).m_kB, true},
        {"flat boxes apart", MakeBox(NiVec3(0, 0, 0), NiMat33::IDENTITY, NiVec3(1, 1, 0)),
         MakeBox(NiVec3(0, 0, 0.5f), NiMat33::IDENTITY, NiVec3(1, 1, 0)), false},
    };
    const NiVec3 kStill = NiVec3::ZERO;
    const NiVec3 kMoving(3, -4, 5);
    for (const Row& kRow : akRows) {
        SCOPED_TRACE(kRow.pcName);
        EXPECT_EQ(kRow.kA.TestSweptOverlap(kRow.kB, 0.0f, kStill, kStill), kRow.bOverlap);
        EXPECT_EQ(kRow.kA.TestSweptOverlap(kRow.kB, 0.0f, kMoving, kStill), kRow.bOverlap);
        EXPECT_EQ(kRow.kA.TestSweptOverlap(kRow.kB, 5.0f, kMoving, kMoving), kRow.bOverlap);
        EXPECT_EQ(kRow.kB.TestSweptOverlap(kRow.kA, 5.0f, kStill, kStill), kRow.bOverlap);
    }
}

TEST(NiOBBTreeBox, BoxesClosingTooSlowlyStayApartAndFastEnoughMeetOnTheFaceAxis) {
    const NiOBBTreeBox kA = MakeBox(NiVec3(0, 0, 0));
    const NiOBBTreeBox kB = MakeBox(NiVec3(10, 0, 0));
    const NiVec3 kStill = NiVec3::ZERO;

    // d0 = 10, d1 = 6 against radii summing to 2.
    EXPECT_FALSE(kA.TestSweptOverlap(kB, 1.0f, kStill, NiVec3(-4, 0, 0)));
    float fTime = -1.0f;
    NiVec3 kPoint(7, 7, 7);
    EXPECT_FALSE(kA.FindSweptContact(kB, 1.0f, kStill, NiVec3(-4, 0, 0), fTime, kPoint));

    struct Row {
        float fTimeSpan;
        NiVec3 kVelocityA;
        NiVec3 kVelocityB;
        float fTime;
        NiVec3 kPoint;
    };
    // Time (10 - 2) T / 10 along a0; the point is B's face towards A, B where it is then.
    const Row akRows[] = {
        {1.0f, kStill, NiVec3(-10, 0, 0), 0.8f, NiVec3(1, 0, 0)},
        {1.0f, NiVec3(10, 0, 0), kStill, 0.8f, NiVec3(9, 0, 0)},
        {2.0f, NiVec3(2, 0, 0), NiVec3(-3, 0, 0), 1.6f, NiVec3(4.2f, 0, 0)},
    };
    for (const Row& kRow : akRows) {
        EXPECT_TRUE(kA.TestSweptOverlap(kB, kRow.fTimeSpan, kRow.kVelocityA, kRow.kVelocityB));
        ASSERT_TRUE(kA.FindSweptContact(kB, kRow.fTimeSpan, kRow.kVelocityA, kRow.kVelocityB, fTime, kPoint));
        EXPECT_FLOAT_EQ(fTime, kRow.fTime);
        ExpectNear(kPoint, kRow.kPoint);
    }
}

TEST(NiOBBTreeBox, EqualEntryTimesKeepTheEarlierAxis) {
    // Closing diagonally: a0, a1, b0, b1 and two cross axes all give 0.8; a0 decides, so
    // the point is on B's face across a0, not across a1.
    const NiOBBTreeBox kA = MakeBox(NiVec3(0, 0, 0));
    const NiOBBTreeBox kB = MakeBox(NiVec3(10, 10, 0));
    float fTime = 0.0f;
    NiVec3 kPoint;
    ASSERT_TRUE(kA.FindSweptContact(kB, 1.0f, NiVec3::ZERO, NiVec3(-10, -10, 0), fTime, kPoint));
    EXPECT_FLOAT_EQ(fTime, 0.8f);
    ExpectNear(kPoint, NiVec3(1, 2, 0));
}

TEST(NiOBBTreeBox, AFaceAxisOfBTakesAsCornerOfA) {
    // A turned 45 degrees shows B a corner; B's face axis enters last.
    const NiOBBTreeBox kA = MakeBox(NiVec3(0, 0, 0), Turn(0.78539816f, 0, 0, 1));
    const NiOBBTreeBox kB = MakeBox(NiVec3(10, 0, 0));
    float fTime = 0.0f;
    NiVec3 kPoint;
    ASSERT_TRUE(kA.FindSweptContact(kB, 1.0f, NiVec3::ZERO, NiVec3(-10, 0, 0), fTime, kPoint));
    EXPECT_NEAR(fTime, (10.0f - 1.0f - kRoot2) / 10.0f, 1e-5f);
    // The corner of A's edge parallel to z: its midpoint, A being seen edge-on along z.
    ExpectNear(kPoint, NiVec3(kRoot2, 0, 0));
}

TEST(NiOBBTreeBox, ACrossAxisTakesTheNearestPointsOfTheTwoEdges) {
    const EdgeToEdge kPair(10.0f - 2 * kRoot2);
    float fTime = 0.0f;
    NiVec3 kPoint;
    ASSERT_TRUE(kPair.m_kA.FindSweptContact(kPair.m_kB, 1.0f, NiVec3::ZERO, NiVec3(-10, 0, 0), fTime, kPoint));
    EXPECT_NEAR(fTime, (10.0f - 2 * kRoot2) / 10.0f, 1e-5f);
    ExpectNear(kPoint, NiVec3(kRoot2, 0, 0), 1e-4f);

    // The same edges met off their middles: A's edge at z = 0.5 against B's at y = -0.25.
    const NiOBBTreeBox kA = MakeBox(NiVec3(0, 0, -0.5f), Turn(0.78539816f, 0, 0, 1));
    const NiOBBTreeBox kB = MakeBox(NiVec3(10, 0.25f, 0), Turn(0.78539816f, 0, 1, 0));
    ASSERT_TRUE(kA.FindSweptContact(kB, 1.0f, NiVec3::ZERO, NiVec3(-10, 0, 0), fTime, kPoint));
    EXPECT_NEAR(fTime, (10.0f - 2 * kRoot2) / 10.0f, 1e-5f);
    ExpectNear(kPoint, NiVec3(kRoot2, 0, 0), 1e-4f);
}

TEST(NiOBBTreeBox, BoxesOverlappingAtTheStartMeetAtTimeZeroBetweenTheirCentres) {
    const NiOBBTreeBox kA = MakeBox(NiVec3(0, 0, 0));
    const NiOBBTreeBox kB = MakeBox(NiVec3(1, 0.5f, 0), Turn(0.3f, 0, 0, 1));
    float fTime = -1.0f;
    NiVec3 kPoint;
    ASSERT_TRUE(kA.FindSweptContact(kB, 1.0f, NiVec3(1, 0, 0), NiVec3(0, 5, 0), fTime, kPoint));
    EXPECT_EQ(fTime, 0.0f);
    ExpectNear(kPoint, NiVec3(0.5f, 0.25f, 0));
}

}  // namespace
