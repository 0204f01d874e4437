#include "engine/collision/obbtree/NiMovingTriangleContact.h"
#include "engine/collision/obbtree/NiOBBTreeLeaf.h"
#include "tests/engine/collision/obbtree/OBBTreeFixtures.h"

#include <gtest/gtest.h>

namespace {

// One triangle as a tree of its own, with the tree's motion.
struct MovingTriangle {
    TriangleMesh m_kMesh;
    std::unique_ptr<NiOBBTree> m_pkTree;

    MovingTriangle(const NiVec3& kV0, const NiVec3& kV1, const NiVec3& kV2, const NiVec3& kVelocity = NiVec3::ZERO,
                   float fTimeSpan = 0.0f) {
        m_kMesh.Add(kV0, kV1, kV2);
        m_pkTree = m_kMesh.Build();
        m_pkTree->SetVelocity(kVelocity);
        m_pkTree->SetTimeSpan(fTimeSpan);
    }

    const NiOBBTreeLeaf& Leaf() const { return *static_cast<const NiOBBTreeLeaf*>(m_pkTree->GetRoot()); }
};

// The target of the edge tests: the right triangle (0,0,0), (4,0,0), (0,4,0).
struct FlatTarget {
    NiVec3 m_akCorner[3] = {NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 4, 0)};
    const NiVec3* m_apkCorner[3] = {&m_akCorner[0], &m_akCorner[1], &m_akCorner[2]};
    // Deliberately not unit length.
    NiVec3 m_kNormal = NiVec3(0, 0, 16);
};

TEST(NiMovingTriangleContact, SweptEdgeCrossesThePlaneAlongTheRightSegment) {
    struct Row {
        const char* pcName;
        NiVec3 kP;
        NiVec3 kQ;
        NiVec3 kVelocity;
        float fTimeSpan;
        NiVec3 kStart;
        float fStartTime;
        NiVec3 kEnd;
        float fEndTime;
    };
    const NiVec3 kStill = NiVec3::ZERO;
    const Row akRows[] = {
        {"edge in the plane", NiVec3(1, 2, 0), NiVec3(3, -1, 0), kStill, 0.0f, NiVec3(1, 2, 0), 0.0f,
         NiVec3(3, -1, 0), 0.0f},
        {"edge in the plane, moving", NiVec3(1, 2, 0), NiVec3(3, -1, 0), NiVec3(0, 0, 1), 2.0f, NiVec3(1, 2, 0),
         0.0f, NiVec3(3, -1, 0), 0.0f},
        {"still edge piercing", NiVec3(1, 1, -1), NiVec3(1, 1, 3), kStill, 0.0f, NiVec3(1, 1, 0), 0.0f,
         NiVec3(1, 1, 0), 0.0f},
        {"level edge falling", NiVec3(0, 0, 1), NiVec3(1, 0, 1), NiVec3(0, 0, -2), 1.0f, NiVec3(0, 0, 0), 0.5f,
         NiVec3(1, 0, 0), 0.5f},
        {"tilted edge falling", NiVec3(0, 0, 1), NiVec3(1, 0, 3), NiVec3(0, 0, -2), 2.0f, NiVec3(0, 0, 0), 0.5f,
         NiVec3(1, 0, 0), 1.5f},
        {"crossings found late first", NiVec3(0, 0, 3), NiVec3(1, 0, 1), NiVec3(0, 0, -2), 2.0f, NiVec3(1, 0, 0),
         0.5f, NiVec3(0, 0, 0), 1.5f},
        {"edge falling only partly through", NiVec3(0, 0, 1), NiVec3(2, 0, 5), NiVec3(0, 0, -2), 1.0f,
         NiVec3(0, 0, 0), 0.5f, NiVec3(0.5f, 0, 0), 1.0f},
    };
    const FlatTarget kTarget;
    for (const Row& kRow : akRows) {
        SCOPED_TRACE(kRow.pcName);
        NiSweptCrossing kCrossing;
        ASSERT_TRUE(IntersectSweptEdgePlane(kRow.kP, kRow.kQ, kTarget.m_kNormal, 0.0f, kRow.kVelocity,
                                            kRow.fTimeSpan, kCrossing));
        ExpectNear(kCrossing.m_kStart, kRow.kStart);
        EXPECT_FLOAT_EQ(kCrossing.m_fStartTime, kRow.fStartTime);
        ExpectNear(kCrossing.m_kEnd, kRow.kEnd);
        EXPECT_FLOAT_EQ(kCrossing.m_fEndTime, kRow.fEndTime);
    }

    NiSweptCrossing kCrossing;
    EXPECT_FALSE(IntersectSweptEdgePlane(NiVec3(0, 0, 1), NiVec3(1, 0, 1), kTarget.m_kNormal, 0.0f,
                                         NiVec3(5, 0, 0), 1.0f, kCrossing));
    EXPECT_FALSE(IntersectSweptEdgePlane(NiVec3(0, 0, 3), NiVec3(1, 0, 3), kTarget.m_kNormal, 0.0f,
                                         NiVec3(0, 0, -1), 2.0f, kCrossing));
}

TEST(NiMovingTriangleContact, BarycentricCoordinatesWeighTheCornersOfThePlanePoint) {
    const NiVec3 kQ0(0, 0, 0);
    const NiVec3 kQ1(4, 0, 0);
    const NiVec3 kQ2(0, 4, 0);
    struct Row {
        NiVec3 kPoint;
        float afWeight[3];
    };
    const Row akRows[] = {
        {kQ0, {1, 0, 0}},
        {kQ1, {0, 1, 0}},
        {kQ2, {0, 0, 1}},
        {NiVec3(1, 2, 0), {0.25f, 0.25f, 0.5f}},
        {NiVec3(1, 2, 7), {0.25f, 0.25f, 0.5f}},  // off the plane: its foot's weights
        {NiVec3(-4, 2, 0), {1.5f, -1.0f, 0.5f}},
    };
    for (const Row& kRow : akRows) {
        float afWeight[3];
        ASSERT_TRUE(BarycentricCoordinates(kQ0, kQ1, kQ2, kRow.kPoint, afWeight));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(afWeight[k], kRow.afWeight[k], 1e-6f) << k;
    }

    // Triangles without a plane give nothing rather than a division by zero.
    const NiVec3 akFlat[][3] = {{kQ0, kQ1, NiVec3(8, 0, 0)}, {kQ0, kQ0, kQ2}, {kQ1, kQ1, kQ1}};
    for (const auto& akTriangle : akFlat) {
        float afWeight[3] = {7, 7, 7};
        EXPECT_FALSE(BarycentricCoordinates(akTriangle[0], akTriangle[1], akTriangle[2], NiVec3(1, 0, 0), afWeight));
        EXPECT_EQ(afWeight[0], 7.0f);
    }
}

TEST(NiMovingTriangleContact, SweptEdgeContactIsTheFirstPointOfTheCrossingInsideTheTarget) {
    const FlatTarget kTarget;
    struct Row {
        const char* pcName;
        NiVec3 kEdge0;
        NiVec3 kEdge1;
        bool bFound;
        float fTime;
        NiVec3 kPoint;
    };
    // Each edge falls at speed 1 over T = 4; a corner at height h crosses at time h.
    const Row akRows[] = {
        {"starts inside", NiVec3(1, 1, 1), NiVec3(9, 1, 3), true, 1.0f, NiVec3(1, 1, 0)},
        {"enters through one edge", NiVec3(-1, 1, 1), NiVec3(3, 1, 2), true, 1.25f, NiVec3(0, 1, 0)},
        // Outside the lines x = 0 and y = 0 at first; inside only once past both.
        {"outside two edges, entering through the third", NiVec3(-1, -3, 1), NiVec3(3, 1, 2), true, 1.75f,
         NiVec3(2, 0, 0)},
        {"leaves before it could enter", NiVec3(-1, 4.5f, 1), NiVec3(3, 4.5f, 1), false, 0, NiVec3()},
        {"outside one edge all along", NiVec3(-1, 1, 1), NiVec3(-3, 2, 1), false, 0, NiVec3()},
    };
    for (const Row& kRow : akRows) {
        SCOPED_TRACE(kRow.pcName);
        float fBest = 3.4028235e38f;
        NiVec3 kBest(9, 9, 9);
        EXPECT_EQ(FindSweptEdgeContact(kRow.kEdge0, kRow.kEdge1, kTarget.m_apkCorner, kTarget.m_kNormal, 0.0f,
                                       NiVec3(0, 0, -1), 4.0f, fBest, kBest),
                  kRow.bFound);
        if (!kRow.bFound) continue;
        EXPECT_FLOAT_EQ(fBest, kRow.fTime);
        ExpectNear(kBest, kRow.kPoint);

        // A later candidate still counts as found but keeps the better one.
        float fEarlier = 0.5f;
        NiVec3 kEarlier(5, 5, 5);
        EXPECT_TRUE(FindSweptEdgeContact(kRow.kEdge0, kRow.kEdge1, kTarget.m_apkCorner, kTarget.m_kNormal, 0.0f,
                                         NiVec3(0, 0, -1), 4.0f, fEarlier, kEarlier));
        EXPECT_EQ(fEarlier, 0.5f);
        EXPECT_EQ(kEarlier, NiVec3(5, 5, 5));
    }

    // A target without a plane is never met.
    const NiVec3 akLine[3] = {NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(8, 0, 0)};
    const NiVec3* apkLine[3] = {&akLine[0], &akLine[1], &akLine[2]};
    float fBest = 3.4028235e38f;
    NiVec3 kBest;
    EXPECT_FALSE(FindSweptEdgeContact(NiVec3(1, -1, 0), NiVec3(1, 1, 0), apkLine, NiVec3::ZERO, 0.0f,
                                      NiVec3(0, 0, -1), 4.0f, fBest, kBest));
}

TEST(NiMovingTriangleContact, StillInterpenetratingTrianglesTouchAtTimeZeroWhereAnEdgePierces) {
    // B stands upright through A; only B's first edge (and its second) pierce A.
    const MovingTriangle kA(NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 4, 0));
    const MovingTriangle kB(NiVec3(1, 1, -1), NiVec3(1, 1, 2), NiVec3(3, 1, 0.5f));
    float fTime = -1.0f;
    NiVec3 kPoint;
    ASSERT_TRUE(FindMovingTrianglesContact(kA.Leaf(), kB.Leaf(), fTime, kPoint));
    EXPECT_EQ(fTime, 0.0f);
    ExpectNear(kPoint, NiVec3(1, 1, 0));

    // Linked triangles: A's edge pierces B at (0, 1, 0) and B's pierces A at (1, 1, 0), both
    // at time 0: the first pass (A's edges) wins.
    const MovingTriangle kLinked(NiVec3(1, 1, -1), NiVec3(1, 1, 2), NiVec3(-3, 1, 0.5f));
    ASSERT_TRUE(FindMovingTrianglesContact(kA.Leaf(), kLinked.Leaf(), fTime, kPoint));
    EXPECT_EQ(fTime, 0.0f);
    ExpectNear(kPoint, NiVec3(0, 1, 0));
    ASSERT_TRUE(FindMovingTrianglesContact(kLinked.Leaf(), kA.Leaf(), fTime, kPoint));
    ExpectNear(kPoint, NiVec3(1, 1, 0));

    // Apart and still: nothing.
    const MovingTriangle kAbove(NiVec3(1, 1, 1), NiVec3(2, 1, 3), NiVec3(0.5f, 1, 3));
    EXPECT_FALSE(FindMovingTrianglesContact(kA.Leaf(), kAbove.Leaf(), fTime, kPoint));
}

TEST(NiMovingTriangleContact, MovingTrianglesTouchWhenTheLowestCornerReachesThePlane) {
    // B's lowest corner is 1 above A; the gap closes at speed 1 over A's span of 2. The
    // point is where the corner touches, both triangles taken where they are then.
    struct Row {
        const char* pcName;
        NiVec3 kVelocityA;
        NiVec3 kVelocityB;
        NiVec3 kPoint;
    };
    const Row akRows[] = {
        {"B falls", NiVec3::ZERO, NiVec3(0, 0, -1), NiVec3(1, 1, 0)},
        {"A rises", NiVec3(0, 0, 1), NiVec3::ZERO, NiVec3(1, 1, 1)},
        {"both move sideways too", NiVec3(2, 0, 0.5f), NiVec3(2, 0, -0.5f), NiVec3(3, 1, 0.5f)},
    };
    for (const Row& kRow : akRows) {
        SCOPED_TRACE(kRow.pcName);
        const MovingTriangle kA(NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 4, 0), kRow.kVelocityA, 2.0f);
        const MovingTriangle kB(NiVec3(1, 1, 1), NiVec3(2, 1, 3), NiVec3(0.5f, 1, 3), kRow.kVelocityB);
        float fTime = -1.0f;
        NiVec3 kPoint;
        ASSERT_TRUE(FindMovingTrianglesContact(kA.Leaf(), kB.Leaf(), fTime, kPoint));
        EXPECT_FLOAT_EQ(fTime, 1.0f);
        ExpectNear(kPoint, kRow.kPoint);
    }

    // The span is A's: over B's own span of 2 with A's at 0.5 they never meet.
    const MovingTriangle kA(NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 4, 0), NiVec3::ZERO, 0.5f);
    const MovingTriangle kB(NiVec3(1, 1, 1), NiVec3(2, 1, 3), NiVec3(0.5f, 1, 3), NiVec3(0, 0, -1), 2.0f);
    float fTime = -1.0f;
    NiVec3 kPoint;
    EXPECT_FALSE(FindMovingTrianglesContact(kA.Leaf(), kB.Leaf(), fTime, kPoint));
}

}  // namespace
