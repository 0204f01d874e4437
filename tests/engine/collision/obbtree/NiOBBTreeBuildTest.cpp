/*
 * Checks how a triangle list becomes a tree of oriented boxes: the box of a lone triangle, the
 * area-weighted covariance and box of a range, the split of a range in two, and the refresh of
 * world boxes under a transform. Each tree or build data holds pointers into the arrays of a
 * TriangleMesh, so the mesh outlives it and its arrays stay in place. Many tests run one mesh
 * through two routes, such as four lanes against eight, few-triangle steps against general ones,
 * or a whole build against FitBox and Partition called step by step, and compare bits. The helpers
 * at the top make the meshes and walk the finished trees.
 */
#include "engine/collision/NiRayPicker.h"
#include "engine/collision/obbtree/NiOBBTree.h"
#include "engine/collision/obbtree/NiOBBTreeBranch.h"
#include "engine/collision/obbtree/NiOBBTreeLeaf.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiXform.h"
#include "platform/PlatformCpu.h"
#include "tests/engine/collision/obbtree/OBBTreeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace {

// Walks depth first with an explicit stack, so a parent comes before its children, and child 1,
// pushed last, is visited before child 0. The order depends on the tree's shape alone, which lets
// two trees of the same shape be compared index by index. A tree without a root gives an empty
// vector, and the pointers last as long as the tree does.
std::vector<const NiOBBTreeNode*> AllNodes(const NiOBBTree& kTree) {
    std::vector<const NiOBBTreeNode*> kNodes;
    std::vector<const NiOBBTreeNode*> kPending;
    if (kTree.GetRoot()) kPending.push_back(kTree.GetRoot());
    while (!kPending.empty()) {
        const NiOBBTreeNode* pkNode = kPending.back();
        kPending.pop_back();
        kNodes.push_back(pkNode);
        for (int c = 0; c < 2; ++c) {
            if (pkNode->GetChild(c)) kPending.push_back(pkNode->GetChild(c));
        }
    }
    return kNodes;
}

// Whether the point lies in the box, allowing for float rounding.
bool BoxHolds(const NiOrientedBox& kBox, const NiVec3& kPoint) {
    const NiVec3 kOffset = kPoint - kBox.m_kCenter;
    // The offset from the centre is measured along each box axis and compared with that axis's
    // half length. The extent's sign is dropped, and the slack of 1e-4 is absolute, so it suits
    // meshes with coordinates of modest size. A projection that is NaN compares false and counts
    // as inside, so callers pass finite points.
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(kOffset.Dot(kBox.m_akAxis[k])) > std::fabs(kBox.m_afExtent[k]) + 1e-4f) return false;
    }
    return true;
}

// The world-vertex triples of every leaf below the node.
std::vector<const NiVec3*> LeafVertices(const NiOBBTreeNode& kNode) {
    // The result holds addresses inside the mesh's world array, not copies, so a caller can
    // subtract the array's start to get a vertex number. The three corners of a leaf stay together
    // in their own order, while the leaves come in stack order. A node that is itself a leaf gives
    // just its own three.
    std::vector<const NiVec3*> kVertices;
    std::vector<const NiOBBTreeNode*> kPending{&kNode};
    while (!kPending.empty()) {
        const NiOBBTreeNode* pkNode = kPending.back();
        kPending.pop_back();
        if (pkNode->IsLeaf()) {
            const auto* pkLeaf = static_cast<const NiOBBTreeLeaf*>(pkNode);
            for (int k = 0; k < 3; ++k) kVertices.push_back(&pkLeaf->GetVertex(k));
        }
        for (int c = 0; c < 2; ++c) {
            if (pkNode->GetChild(c)) kPending.push_back(pkNode->GetChild(c));
        }
    }
    return kVertices;
}

// A wavy strip of n quads along x, two triangles each, sharing vertices.
TriangleMesh WavyStrip(int iQuads) {
    // A strip of n quads has 2(n + 1) vertices and 2n triangles: 37 quads give 76 vertices and 74
    // triangles. The second row has half the height of the first, so the quads twist and the two
    // triangles of a quad need not lie in one plane.
    TriangleMesh kMesh;
    for (int i = 0; i <= iQuads; ++i) {
        const float fX = static_cast<float>(i);
        const float fZ = std::sin(fX * 0.7f);
        kMesh.m_kModel.push_back(NiVec3(fX, 0.0f, fZ));
        kMesh.m_kModel.push_back(NiVec3(fX, 1.5f, fZ * 0.5f));
    }
    // World and model hold the same positions under the same numbers, so a world vertex's place in
    // its array also finds its model vertex. The copy waits until the model vertices are complete.
    kMesh.m_kWorld = kMesh.m_kModel;
    for (int i = 0; i < iQuads; ++i) {
        const auto usA = static_cast<std::uint16_t>(2 * i);
        // Column i owns vertices 2i and 2i + 1, so quad i spans 2i to 2i + 3. Quad 1 gives the
        // triangles 2, 4, 3 and 3, 4, 5, which share the diagonal from 3 to 4. The indices have 16
        // bits, which limits how long a strip may be.
        for (std::uint16_t usIndex : {usA, std::uint16_t(usA + 2), std::uint16_t(usA + 1), std::uint16_t(usA + 1),
                                      std::uint16_t(usA + 2), std::uint16_t(usA + 3)}) {
            kMesh.m_kList.push_back(usIndex);
        }
    }
    return kMesh;
}

void ExpectSameBox(const NiOrientedBox& kActual, const NiOrientedBox& kExpected) {
    // Goes by the box's own Equals. Where the sign of a zero or a NaN matters, ExpectSameBits
    // compares the stored bytes instead.
    EXPECT_TRUE(kActual.Equals(kExpected));
}

// Bit for bit, NaNs included.
void ExpectSameBits(const NiOrientedBox& kA, const NiOrientedBox& kB) {
    // Comparing bytes tells -0 from +0, which == treats as equal, and accepts a NaN that has the
    // same bits on both sides, which == would refuse. The three members are taken one at a time,
    // so bytes between them would play no part.
    EXPECT_EQ(std::memcmp(&kA.m_kCenter, &kB.m_kCenter, sizeof(NiVec3)), 0);
    EXPECT_EQ(std::memcmp(kA.m_akAxis, kB.m_akAxis, sizeof(kA.m_akAxis)), 0);
    EXPECT_EQ(std::memcmp(kA.m_afExtent, kB.m_afExtent, sizeof(kA.m_afExtent)), 0);
}

// The same pseudo-random coordinates in [-8, 8) for the same seed.
class SeededCoordinates {
public:
    explicit SeededCoordinates(std::uint32_t uiSeed) : m_uiSeed(uiSeed) {}
    float operator()() {
        // Unsigned arithmetic wraps modulo 2^32, which this recurrence relies on; a signed seed
        // would overflow with undefined behaviour.
        m_uiSeed = m_uiSeed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2^20 gives a
        // value in [0, 16), and taking off 8 centres it on zero. A seed of 2^31, for example,
        // becomes 2^23, then 8, then 0.
        return static_cast<float>(m_uiSeed >> 8) / 1048576.0f - 8.0f;
    }

private:
    std::uint32_t m_uiSeed;
};

// Adds triangle i to each of five meshes a build may find awkward: random; flat, with zeros
// of both signs; near-degenerate with a NaN where bNaN; near-degenerate with an infinity where
// bInfinity; all one point.
void AddAwkwardTriangles(std::vector<TriangleMesh>& kMeshes, int i, SeededCoordinates& Next, bool bNaN,
                         bool bInfinity) {
    // The vector needs at least five meshes; further ones are left for the caller to fill. An
    // infinity replaces three random draws, so it shifts the coordinates of the triangles that
    // follow, whereas a NaN replaces a corner already drawn and shifts nothing.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInfinity = std::numeric_limits<float>::infinity();
    kMeshes[0].Add(NiVec3(Next(), Next(), Next()), NiVec3(Next(), Next(), Next()), NiVec3(Next(), Next(), Next()));
    // The sign alternates from triangle to triangle, and the middle corner takes the opposite one:
    // triangle 0 has z values +0, -0, +0 and triangle 1 has -0, +0, -0. The zeros are equal as
    // numbers, so a bitwise comparison of results shows which of them each route kept.
    const float fZ = (i % 2) ? -0.0f : 0.0f;
    kMeshes[1].Add(NiVec3(Next(), Next(), fZ), NiVec3(Next(), Next(), -fZ), NiVec3(Next(), Next(), fZ));
    // Meshes 2 and 3 both build on this point. Their first and third corners lie one unit apart,
    // on x or on y, while the second can be anywhere in the range, which makes for long thin
    // triangles.
    const NiVec3 kV(Next(), Next(), Next());
    kMeshes[2].Add(bNaN ? NiVec3(fNaN, 1, 2) : kV, NiVec3(Next(), Next(), Next()), kV + NiVec3(1, 0, 0));
    kMeshes[3].Add(kV, bInfinity ? NiVec3(0, fInfinity, 0) : NiVec3(Next(), Next(), Next()), kV + NiVec3(0, 1, 0));
    kMeshes[4].Add(NiVec3(1, 2, 3), NiVec3(1, 2, 3), NiVec3(1, 2, 3));
}

// Checks a branch built over kList[iFirst..iLast] and everything below it against the
// general steps, which take the centroids kData holds: the branch has FitBox's box, bit for
// bit, and while its range splits, the nodes over Partition's two parts as children, a part
// of one triangle being that triangle's leaf.
void ExpectBranchOfTheGeneralSteps(const NiOBBTreeBranch::BuildData& kData, const TriangleMesh& kMesh,
                                   const std::vector<std::uint16_t>& kList, int iFirst, int iLast, int iThreshold,
                                   const NiOBBTreeNode& kNode) {
    SCOPED_TRACE(testing::Message() << "branch over " << iFirst << ".." << iLast);
    // A fatal assertion leaves just this call, not the calls above it, so one bad subtree does not
    // stop the check of its sibling. It also has to come before the children are examined as those
    // of a branch.
    ASSERT_FALSE(kNode.IsLeaf());
    const NiOrientedBox kBox = NiOBBTreeBranch::FitBox(kData, kList.data(), iFirst, iLast);
    EXPECT_EQ(std::memcmp(&kNode.GetBox().m_kModel, &kBox, sizeof(kBox)), 0);
    // The difference is the number of triangles less one, so a range splits when it holds more
    // than max(threshold, 1) triangles. With threshold 4, the range 0..3 gives 3 < 4 and stops,
    // while 0..4 gives 4 < 4 and splits. The floor of one keeps a range of a single triangle from
    // being split when the threshold is zero or negative.
    if (iLast - iFirst < std::max(iThreshold, 1)) {
        EXPECT_EQ(kNode.GetChild(0), nullptr);
        EXPECT_EQ(kNode.GetChild(1), nullptr);
        return;
    }
    // Each level splits into a list of its own and passes it down, because the children's ranges
    // are positions in the rearranged list, not in the one this level was given. Entries outside
    // iFirst..iLast keep 0xFFFF; the recursion stays inside the two parts and does not read them.
    std::vector<std::uint16_t> kParts(kList.size(), 0xFFFF);
    int iLowEnd = 0;
    int iHighStart = 0;
    NiOBBTreeBranch::Partition(kData, kBox, kList.data(), kParts.data(), iFirst, iLast, iLowEnd, iHighStart);
    const int aaiPart[2][2] = {{iFirst, iLowEnd}, {iHighStart, iLast}};
    for (int c = 0; c < 2; ++c) {
        const NiOBBTreeNode* pkChild = kNode.GetChild(c);
        ASSERT_NE(pkChild, nullptr);
        const auto [iPartFirst, iPartLast] = aaiPart[c];
        // Two or more triangles make another branch, even where the threshold then stops it from
        // splitting. A part of one is met as a leaf below, so the recursion does not reach a
        // single-triangle range.
        if (iPartFirst < iPartLast) {
            ExpectBranchOfTheGeneralSteps(kData, kMesh, kParts, iPartFirst, iPartLast, iThreshold, *pkChild);
            continue;
        }
        ASSERT_TRUE(pkChild->IsLeaf());
        const std::uint16_t usTriangle = kParts[iPartFirst];
        // The leaf is identified by the addresses of its world vertices, so two triangles at equal
        // positions but with different vertices are still told apart. Triangle t has its indices
        // at 3t, 3t + 1 and 3t + 2 of the mesh's list.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(static_cast<const NiOBBTreeLeaf*>(pkChild)->GetVertices()[k],
                      &kMesh.m_kWorld[kMesh.m_kList[3 * usTriangle + k]]);
        }
    }
}

TEST(NiOBBTreeBuild, OneTriangleIsALeafBoxedInItsOwnFrame) {
    TriangleMesh kMesh;
    kMesh.Add(NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 3, 0));
    const auto pkTree = kMesh.Build();
    ASSERT_NE(pkTree->GetRoot(), nullptr);
    ASSERT_TRUE(pkTree->GetRoot()->IsLeaf());
    EXPECT_FALSE(pkTree->GetRoot()->HasChildren());

    // Axis 0 along the first edge, axis 1 the second edge's part across it, axis 2 their
    // normal; the box spans the triangle around its centroid.
    const NiOrientedBox& kBox = pkTree->GetRoot()->GetBox().m_kModel;
    EXPECT_EQ(kBox.m_akAxis[0], NiVec3(1, 0, 0));
    EXPECT_EQ(kBox.m_akAxis[1], NiVec3(0, 1, 0));
    EXPECT_EQ(kBox.m_akAxis[2], NiVec3(0, 0, 1));
    // Extents are half lengths: the triangle runs from 0 to 4 along axis 0 and from 0 to 3 along
    // axis 1, giving 2 and 1.5. The centre is therefore the middle of those spans, (2, 1.5, 0),
    // and not the centroid (4/3, 1, 0).
    EXPECT_FLOAT_EQ(kBox.m_afExtent[0], 2.0f);
    EXPECT_FLOAT_EQ(kBox.m_afExtent[1], 1.5f);
    EXPECT_EQ(kBox.m_afExtent[2], 0.0f);
    ExpectNear(kBox.m_kCenter, NiVec3(2.0f, 1.5f, 0.0f));

    // A new tree has no motion and a stamp of 0, and so has its root. The equal stamps matter: a
    // refresh with stamp 0 leaves the boxes as built, as the world box test further down shows.
    EXPECT_EQ(pkTree->GetTimeSpan(), 0.0f);
    EXPECT_EQ(pkTree->GetVelocity(), NiVec3::ZERO);
    EXPECT_EQ(pkTree->GetChangeStamp(), 0);
    EXPECT_EQ(pkTree->GetRoot()->GetStamp(), 0);
    EXPECT_EQ(pkTree->GetRoot()->GetTree(), pkTree.get());
}

TEST(NiOBBTreeBuild, LeafFrameFollowsTheTriangleEdgesWhateverTheirAngle) {
    // A slanted triangle whose second edge is not perpendicular to the first.
    const NiVec3 kV0(1, 2, 3);
    const NiVec3 kV1(3, 2, 3);
    const NiVec3 kV2(4, 2, 6);
    // The first edge is (2, 0, 0) and the second (3, 0, 3); taking the part along x out of the
    // second leaves (0, 0, 3), hence axis 1 along z. Axis 2 is x cross z, which is -y. The corners
    // span 1 to 4 on x and 3 to 6 on z, so both extents are 1.5 around (2.5, 2, 4.5).
    const NiOrientedBox kBox = NiOBBTreeLeaf::FitTriangle(kV0, kV1, kV2);
    EXPECT_EQ(kBox.m_akAxis[0], NiVec3(1, 0, 0));
    EXPECT_EQ(kBox.m_akAxis[1], NiVec3(0, 0, 1));
    EXPECT_EQ(kBox.m_akAxis[2], NiVec3(0, -1, 0));
    EXPECT_FLOAT_EQ(kBox.m_afExtent[0], 1.5f);
    EXPECT_FLOAT_EQ(kBox.m_afExtent[1], 1.5f);
    ExpectNear(kBox.m_kCenter, NiVec3(2.5f, 2.0f, 4.5f));

    // A triangle of three equal points has no directions: zero axes, an empty box at it.
    const NiOrientedBox kPoint = NiOBBTreeLeaf::FitTriangle(kV0, kV0, kV0);
    // Neither edge has a length to divide by, so the axes must come out as exact zeros and not as
    // NaN. With zero axes and extents the box shrinks to its centre.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(kPoint.m_akAxis[k], NiVec3::ZERO);
        EXPECT_EQ(kPoint.m_afExtent[k], 0.0f);
    }
    ExpectNear(kPoint.m_kCenter, kV0);
}

TEST(NiOBBTreeBuild, ASliverTriangleGetsAnOrthonormalFrameThatHoldsItsCorners) {
    // Corners (nearly) on one line far from the origin: the second edge's part across the
    // first is mostly rounding, and must still come out across it.
    const std::array<NiVec3, 3> akSlivers[] = {
        {NiVec3(741.4646f, -889.639771f, -556.013672f), NiVec3(-272.526184f, -586.561646f, 662.655762f),
         NiVec3(-1038.93359f, -357.485291f, 1583.76587f)},
        {NiVec3(-406.398987f, -26.723999f, 36.8360596f), NiVec3(616.563354f, -624.557556f, 981.641846f),
         NiVec3(-1181.57544f, 426.300049f, -679.115295f)},
        {NiVec3(638.945557f, 476.880493f, 298.917725f), NiVec3(-683.380249f, -514.919189f, -117.381592f),
         NiVec3(-1070.97742f, -805.633301f, -239.406311f)},
        {NiVec3(1000, 1000, 1000), NiVec3(3000, 2000, 1500), NiVec3(2000, 1500, 1250.001f)},
    };
    // In the last sliver the edges are (2000, 1000, 500) and about (1000, 500, 250.001). The
    // second is half the first but for 0.001 on z, so what is left across the first is around a
    // millionth of the edge's length, close to the rounding of coordinates this large.
    for (const std::array<NiVec3, 3>& akCorner : akSlivers) {
        const NiOrientedBox kBox = NiOBBTreeLeaf::FitTriangle(akCorner[0], akCorner[1], akCorner[2]);
        SCOPED_TRACE(testing::Message() << "sliver from " << akCorner[0].x);
        for (int k = 0; k < 3; ++k) {
            const float fLength = kBox.m_akAxis[k].Length();
            // A zero axis is accepted, since corners on one line may leave no second direction.
            // Any other axis must have unit length. A zero axis also passes the perpendicularity
            // check, its dot products being zero.
            EXPECT_TRUE(fLength == 0.0f || std::fabs(fLength - 1.0f) < 1e-5f) << "axis " << k;
            for (int j = k + 1; j < 3; ++j) EXPECT_NEAR(kBox.m_akAxis[k].Dot(kBox.m_akAxis[j]), 0.0f, 1e-4f);
        }
        // Each corner is the box point its clamped projections give, within rounding.
        for (const NiVec3& kCorner : akCorner) {
            // The corner is rebuilt from the centre and its three clamped projections. It misses
            // if an extent is too short, and also if the axes lack a direction the corner needs,
            // as with an axis wrongly set to zero. std::clamp requires the lower bound not to
            // exceed the upper, so the extents must not be negative.
            const NiVec3 kOffset = kCorner - kBox.m_kCenter;
            NiVec3 kInBox = kBox.m_kCenter;
            for (int k = 0; k < 3; ++k) {
                const float fAlong = kOffset.Dot(kBox.m_akAxis[k]);
                kInBox += kBox.m_akAxis[k] * std::clamp(fAlong, -kBox.m_afExtent[k], kBox.m_afExtent[k]);
            }
            // Floats between 2048 and 4096 are about 0.00024 apart, and the rebuilt point adds up
            // several rounded products, so the tolerance is far wider than for the small meshes.
            EXPECT_LT((kInBox - kCorner).Length(), 1e-2f);
        }
    }
}

TEST(NiOBBTreeBuild, LeavesFittedTogetherGetTheBoxOfEachFittedAlone) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInfinity = std::numeric_limits<float>::infinity();
    const std::vector<std::array<NiVec3, 3>> kTriangles = {
        {NiVec3(1, 2, 3), NiVec3(3, 2, 3), NiVec3(4, 2, 6)},
        {NiVec3(0.1f, -7, 2.5f), NiVec3(-3.3f, 0.25f, 9), NiVec3(5, 5, -1e-3f)},
        {NiVec3(1, 1, 1), NiVec3(1, 1, 1), NiVec3(1, 1, 1)},              // a point
        {NiVec3(0, 0, 0), NiVec3(1, 1, 1), NiVec3(3, 3, 3)},              // collinear: no second axis
        {NiVec3(0, 0, 0), NiVec3(0, 0, 0), NiVec3(0, 2, 0)},              // no first edge
        {NiVec3(0, 0, 0), NiVec3(1e-6f, 0, 0), NiVec3(0, 1, 0)},          // first edge exactly 1e-6 long
        {NiVec3(0, 0, 0), NiVec3(1.1e-6f, 0, 0), NiVec3(0, 1, 0)},        // just longer
        {NiVec3(-0.0f, 0, -0.0f), NiVec3(0, -0.0f, 2), NiVec3(-0.0f, 3, 0)},
        {NiVec3(1e18f, -1e18f, 3), NiVec3(-2e18f, 1, 1e-20f), NiVec3(7, 1e-30f, 1e18f)},
        {NiVec3(fNaN, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)},
        {NiVec3(0, 0, 0), NiVec3(fInfinity, 0, 0), NiVec3(0, 1, 0)},
        {NiVec3(741.4646f, -889.639771f, -556.013672f), NiVec3(-272.526184f, -586.561646f, 662.655762f),
         NiVec3(-1038.93359f, -357.485291f, 1583.76587f)},                 // a sliver far out
    };
    // Four lanes and, where the processor has AVX, eight: every count up to two lane groups
    // and a tail, each triangle in every lane.
    for (const bool bEightLanes : {false, true}) {
        // Eight-lane code uses AVX instructions, which a processor without them cannot execute, so
        // that half is passed over and the four-lane half still counts.
        if (bEightLanes && !platform::CanRunAvx()) continue;
        const unsigned int uiLanes = bEightLanes ? 8 : 4;
        // The count runs to 9 for four lanes and to 17 for eight. That takes in partial groups of
        // each size, one and two full groups, and two full groups followed by a single triangle.
        for (unsigned int uiCount = 1; uiCount <= 2 * uiLanes + 1; ++uiCount) {
            // Moving the start through the table puts each triangle in each lane in turn. The
            // table has 12 entries and the index wraps, so with start 10 lane 3 holds triangle 13
            // % 12 = 1. Awkward triangles thereby sit beside ordinary ones, where a NaN or a zero
            // edge must not affect its neighbours.
            for (std::size_t uiStart = 0; uiStart < kTriangles.size(); ++uiStart) {
                std::vector<const NiVec3*> kCorners;
                for (unsigned int i = 0; i < uiCount; ++i) {
                    kCorners.push_back(kTriangles[(uiStart + i) % kTriangles.size()].data());
                }
                // The same corners also as nine floats a triangle, as a tree's build keeps them.
                std::vector<float> kFloats;
                for (const NiVec3* pkCorner : kCorners) {
                    for (int k = 0; k < 3; ++k) {
                        kFloats.insert(kFloats.end(), {pkCorner[k].x, pkCorner[k].y, pkCorner[k].z});
                    }
                }
                // The pointers are taken after the float vector is complete, because an insertion
                // may move its storage and would leave earlier pointers dangling. A triangle takes
                // nine floats, so triangle i starts at 9i.
                std::vector<const float*> kFloatCorners;
                for (unsigned int i = 0; i < uiCount; ++i) kFloatCorners.push_back(kFloats.data() + 9 * i);
                std::vector<NiOrientedBox> akBoxes[2] = {std::vector<NiOrientedBox>(uiCount),
                                                         std::vector<NiOrientedBox>(uiCount)};
                // The two calls differ in the pointer type of the corners, which selects the
                // overload: three vectors in a row here, nine floats in the next. Each writes to
                // its own boxes, and both are held against the same lone fit.
                NiOBBTreeLeaf::FitTriangles(uiCount, kCorners.data(), akBoxes[0].data(), bEightLanes);
                NiOBBTreeLeaf::FitTriangles(uiCount, kFloatCorners.data(), akBoxes[1].data(), bEightLanes);
                for (unsigned int i = 0; i < uiCount; ++i) {
                    const NiVec3* pkCorner = kCorners[i];
                    // The lone fit is the reference, worked out again for each triangle. The lane
                    // code has to round exactly as it does, so a change to the order of operations
                    // in one must be made in the other.
                    const NiOrientedBox kAlone = NiOBBTreeLeaf::FitTriangle(pkCorner[0], pkCorner[1], pkCorner[2]);
                    for (int f = 0; f < 2; ++f) {
                        const NiOrientedBox& kTogether = akBoxes[f][i];
                        SCOPED_TRACE(testing::Message() << uiLanes << " lanes, triangle "
                                                        << (uiStart + i) % kTriangles.size() << " of " << uiCount
                                                        << (f ? ", nine floats" : ", vectors"));
                        // Bit for bit, NaNs included.
                        EXPECT_EQ(std::memcmp(&kTogether.m_kCenter, &kAlone.m_kCenter, sizeof(NiVec3)), 0);
                        EXPECT_EQ(std::memcmp(kTogether.m_akAxis, kAlone.m_akAxis, sizeof(kAlone.m_akAxis)), 0);
                        EXPECT_EQ(std::memcmp(kTogether.m_afExtent, kAlone.m_afExtent, sizeof(kAlone.m_afExtent)),
                                  0);
                    }
                }
            }
        }
    }
}

TEST(NiOBBTreeBuild, ThresholdDecidesWhereBranchesStopSplitting) {
    TriangleMesh kTwo;
    kTwo.Add(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0));
    kTwo.Add(NiVec3(5, 0, 0), NiVec3(6, 0, 0), NiVec3(5, 1, 0));
    // Thresholds below one act as one. Two triangles are more than that, so each of the three
    // values splits the root into two leaves.
    for (int iThreshold : {1, 0, -3}) {
        const auto pkTree = kTwo.Build(iThreshold);
        const NiOBBTreeNode* pkRoot = pkTree->GetRoot();
        ASSERT_FALSE(pkRoot->IsLeaf());
        ASSERT_TRUE(pkRoot->GetChild(0) && pkRoot->GetChild(1));
        EXPECT_TRUE(pkRoot->GetChild(0)->IsLeaf());
        EXPECT_TRUE(pkRoot->GetChild(1)->IsLeaf());
    }

    const TriangleMesh kFour = WavyStrip(2);
    struct Row {
        int iThreshold;
        bool bRootHasChildren;
        bool bChildrenHaveChildren;
    };
    // Four triangles split two and two: ranges of at most threshold triangles stay whole.
    const Row akRows[] = {{4, false, false}, {5, false, false}, {3, true, false}, {2, true, false}, {1, true, true}};
    // With threshold 3 the root's four triangles give 3 < 3, false, and split; the halves of two
    // give 1 < 3 and stop. With threshold 1 the halves give 1 < 1, false, and split again into
    // leaves. The halves are branches either way, since a leaf stands for one triangle.
    for (const Row& kRow : akRows) {
        SCOPED_TRACE(kRow.iThreshold);
        const auto pkTree = kFour.Build(kRow.iThreshold);
        const NiOBBTreeNode* pkRoot = pkTree->GetRoot();
        ASSERT_FALSE(pkRoot->IsLeaf());
        ASSERT_EQ(pkRoot->HasChildren(), kRow.bRootHasChildren);
        if (!kRow.bRootHasChildren) continue;
        for (int c = 0; c < 2; ++c) {
            ASSERT_FALSE(pkRoot->GetChild(c)->IsLeaf());
            EXPECT_EQ(pkRoot->GetChild(c)->HasChildren(), kRow.bChildrenHaveChildren);
        }
    }
}

TEST(NiOBBTreeBuild, ARootBranchOverOneTriangleOrNoneStaysChildlessWhateverTheThreshold) {
    TriangleMesh kMesh;
    kMesh.Add(NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 3, 0));
    for (std::uint16_t usCount : {std::uint16_t{0}, std::uint16_t{1}}) {
        for (int iThreshold : {1, 0, -1, -100}) {
            // The branch is built directly, without a NiOBBTree, which uses a leaf for one
            // triangle and no root for none. If the threshold had no floor of one, a single
            // triangle with threshold 0 would be sent to be split, and one side would have nothing
            // in it.
            const NiOBBTreeBranch kRoot(nullptr, usCount, kMesh.m_kList.data(), kMesh.m_kModel.data(),
                                        kMesh.m_kWorld.data(), iThreshold);
            EXPECT_FALSE(kRoot.HasChildren()) << usCount << " " << iThreshold;
        }
    }
}

TEST(NiOBBTreeBuild, ThresholdsOneAndZeroGiveTheSameTree) {
    const TriangleMesh kMesh = WavyStrip(20);
    const auto pkOne = kMesh.Build(1);
    const auto pkZero = kMesh.Build(0);
    const auto kOne = AllNodes(*pkOne);
    const auto kZero = AllNodes(*pkZero);
    ASSERT_EQ(kOne.size(), kZero.size());
    // Pairing by index works because AllNodes visits equal shapes in equal order. The size check
    // before it keeps the index within both vectors, and a difference in shape shows up in the
    // leaf comparison.
    for (std::size_t i = 0; i < kOne.size(); ++i) {
        EXPECT_EQ(kOne[i]->IsLeaf(), kZero[i]->IsLeaf());
        ExpectSameBox(kOne[i]->GetBox().m_kModel, kZero[i]->GetBox().m_kModel);
    }
}

TEST(NiOBBTreeBuild, EveryTriangleEndsInOneLeafInsideEveryBoxAboveIt) {
    const TriangleMesh kMesh = WavyStrip(37);
    const auto pkTree = kMesh.Build();
    using Triple = std::array<const NiVec3*, 3>;
    // A multiset keeps repeats, so a triangle stored in two leaves would make the final comparison
    // fail; a plain set would hide it. The triples hold addresses in corner order, so a leaf with
    // its corners rotated would also fail.
    std::multiset<Triple> kLeaves;
    for (const NiOBBTreeNode* pkNode : AllNodes(*pkTree)) {
        if (pkNode->IsLeaf()) {
            EXPECT_FALSE(pkNode->HasChildren());
            const auto* pkLeaf = static_cast<const NiOBBTreeLeaf*>(pkNode);
            kLeaves.insert({&pkLeaf->GetVertex(0), &pkLeaf->GetVertex(1), &pkLeaf->GetVertex(2)});
        } else {
            // Threshold 1: every branch splits in two.
            EXPECT_TRUE(pkNode->GetChild(0) && pkNode->GetChild(1));
        }
        // Each node is checked against all the corners below it, not just those of its children,
        // so an inner box that is too small shows even if the boxes under it are right. The cost
        // grows with the depth of the tree, which is fine for 74 triangles.
        for (const NiVec3* pkVertex : LeafVertices(*pkNode)) {
            // The box under test is in model space while the leaf knows world vertices, so the
            // address is turned into a vertex number and the model position is looked up by it.
            const NiVec3& kModel = kMesh.m_kModel[static_cast<std::size_t>(pkVertex - kMesh.m_kWorld.data())];
            EXPECT_TRUE(BoxHolds(pkNode->GetBox().m_kModel, kModel));
        }
    }
    // Each leaf points at its own triangle's world vertices, in list order, once.
    std::multiset<Triple> kTriangles;
    for (std::size_t i = 0; i < kMesh.m_kList.size(); i += 3) {
        kTriangles.insert({&kMesh.m_kWorld[kMesh.m_kList[i]], &kMesh.m_kWorld[kMesh.m_kList[i + 1]],
                           &kMesh.m_kWorld[kMesh.m_kList[i + 2]]});
    }
    EXPECT_EQ(kLeaves, kTriangles);
}

TEST(NiOBBTreeBuild, RecordsHoldWhatEachTriangleGivesAlone) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInfinity = std::numeric_limits<float>::infinity();
    SeededCoordinates kCoordinates(5);
    // Full mantissas, so that the order of every sum shows.
    auto Next = [&kCoordinates]() { return kCoordinates() * 0.7f; };
    // Two groups of eight and a tail of three; a NaN, an infinity, zeros of both signs, a point.
    TriangleMesh kMesh;
    // SeededCoordinates gives multiples of 2^-20, whose sums often come out exact; the factor 0.7
    // fills the low bits so that rounding shows. On every third triangle, apart from the special
    // ones, the factor 1e18 puts the corners at very different sizes, where adding in another
    // order would change the result.
    for (int i = 0; i < 19; ++i) {
        const NiVec3 kV(Next(), i == 4 ? fNaN : Next(), (i % 2) ? -0.0f : Next());
        kMesh.Add(kV, i == 11 ? NiVec3(fInfinity, 0, 0) : NiVec3(Next(), Next(), Next()),
                  i == 7 ? kV : NiVec3((i % 3 ? 1.0f : 1e18f) * Next(), Next(), -0.0f));
    }
    // Bytes are compared because the mesh holds a NaN and zeros of both signs: EXPECT_EQ would
    // fail on two identical NaNs and pass +0 against -0.
    const auto ExpectSameFloat = [](float fBuilt, float fAlone) {
        EXPECT_EQ(std::memcmp(&fBuilt, &fAlone, sizeof(float)), 0) << fBuilt << " against " << fAlone;
    };
    for (const bool bRecordsOnly : {false, true}) {
        const NiOBBTreeBranch::BuildData kData(kMesh.GetTriangleCount(), kMesh.m_kList.data(), kMesh.m_kModel.data(),
                                               kMesh.m_kWorld.data(), bRecordsOnly);
        for (int i = 0; i < static_cast<int>(kMesh.GetTriangleCount()); ++i) {
            SCOPED_TRACE(testing::Message() << "triangle " << i << (bRecordsOnly ? ", records only" : ""));
            const NiVec3 akCorner[3] = {kMesh.m_kModel[kMesh.m_kList[3 * i]], kMesh.m_kModel[kMesh.m_kList[3 * i + 1]],
                                        kMesh.m_kModel[kMesh.m_kList[3 * i + 2]]};
            // The area is half the length of the cross product of the two edges from the first
            // corner, which is zero for triangle 7, where the third corner repeats the first.
            const NiVec3 kCross = (akCorner[1] - akCorner[0]).Cross(akCorner[2] - akCorner[0]);
            const float fArea = 0.5f * std::sqrt(kCross.Dot(kCross));
            // Floating-point addition is not associative, so the order is part of what is tested:
            // the first two corners are added, then the third, and the sum is multiplied by
            // ONE_THIRD. Adding in another order could change the last bit and fail the
            // comparison.
            const NiVec3 kCentroid = (akCorner[2] + (akCorner[0] + akCorner[1])) * NiOBBTreeNode::ONE_THIRD;
            // The six products are xx, xy, xz, yy, yz and zz, which is the upper half of a
            // symmetric matrix. They are summed over the centroid first and then the three
            // corners, again in an order that the build has to match.
            float afMoment[6] = {};
            for (const NiVec3& kPoint : {kCentroid, akCorner[0], akCorner[1], akCorner[2]}) {
                const float afProduct[6] = {kPoint.x * kPoint.x, kPoint.x * kPoint.y, kPoint.x * kPoint.z,
                                            kPoint.y * kPoint.y, kPoint.y * kPoint.z, kPoint.z * kPoint.z};
                for (int k = 0; k < 6; ++k) afMoment[k] += afProduct[k];
            }
            // v0, v1, v2 and the centroid, x, y and z each.
            const float afPoint[12] = {akCorner[0].x, akCorner[0].y, akCorner[0].z, akCorner[1].x,
                                       akCorner[1].y, akCorner[1].z, akCorner[2].x, akCorner[2].y,
                                       akCorner[2].z, kCentroid.x,   kCentroid.y,   kCentroid.z};
            const NiOBBTreeBranch::BuildData::Record& kRecord = kData.m_apkRecord[0][i];
            // The weighted part of a record is laid out as the area in slot 0, the centroid times
            // the area in 1 to 3, the six products times the area in 4 to 9, and the triangle's
            // number in 10. Numbers of 16 bits fit a float exactly, so the last survives the
            // conversion. Adding up whole records gives the sums a covariance needs.
            ExpectSameFloat(kRecord.m_afWeighted[0], fArea);
            for (int d = 0; d < 3; ++d) ExpectSameFloat(kRecord.m_afWeighted[1 + d], afPoint[9 + d] * fArea);
            for (int k = 0; k < 6; ++k) ExpectSameFloat(kRecord.m_afWeighted[4 + k], fArea * afMoment[k]);
            ExpectSameFloat(kRecord.m_afWeighted[10], static_cast<float>(i));
            for (int e = 0; e < 12; ++e) ExpectSameFloat(kRecord.m_afPoint[e], afPoint[e]);
            // The separate area and centroid entries are compared just for data built in full.
            // FitBox and Partition are called on such data in these tests, and the records-only
            // form is handed to a branch's constructor.
            if (!bRecordsOnly) {
                const NiOBBTreeBranch::BuildData::Triangle& kTriangle = kData.m_akTriangle[i];
                ExpectSameFloat(kTriangle.m_fArea, fArea);
                for (int d = 0; d < 3; ++d) {
                    const float afCentroid[3] = {kTriangle.m_kCentroid.x, kTriangle.m_kCentroid.y,
                                                 kTriangle.m_kCentroid.z};
                    ExpectSameFloat(afCentroid[d], afPoint[9 + d]);
                }
            }
        }
    }
}

TEST(NiOBBTreeBuild, LeavesReadWhateverIsLaterWrittenToTheWorldVertices) {
    TriangleMesh kMesh;
    kMesh.Add(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0));
    kMesh.Add(NiVec3(5, 0, 0), NiVec3(6, 0, 0), NiVec3(5, 1, 0));
    const auto pkTree = kMesh.Build();
    const auto* pkLeaf = static_cast<const NiOBBTreeLeaf*>(pkTree->GetRoot()->GetChild(0));
    const NiOrientedBox kBefore = pkLeaf->GetBox().m_kModel;
    // The vertices are changed in place, so their addresses stay the same and the leaf sees the
    // new z at once. All of them started at z = 0, so it does not matter which triangle ended up
    // in child 0. The model box was fitted from the model array and stays as it was.
    for (NiVec3& kVertex : kMesh.m_kWorld) kVertex = kVertex + NiVec3(0, 0, 7);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(pkLeaf->GetVertex(k).z, 7.0f);
    ExpectSameBox(pkLeaf->GetBox().m_kModel, kBefore);
}

TEST(NiOBBTreeBuild, CentroidsUseTheFloatNearestOneThird) {
    TriangleMesh kMesh;
    kMesh.Add(NiVec3(0, 0, 0), NiVec3(2, 0, 0), NiVec3(3, 3, 0));
    const NiOBBTreeBranch::BuildData kData(1, kMesh.m_kList.data(), kMesh.m_kModel.data(), kMesh.m_kWorld.data());
    // 5 x 0.33333334 rounds above 5 / 3.
    EXPECT_EQ(kData.m_akTriangle[0].m_kCentroid.x, 1.66666675f);
    // The x coordinates add up to 5. Dividing by 3 gives the float just below the product, about
    // 1.66666663, so the pair of checks tells a multiplication by the rounded third from a
    // division. A change from one to the other would alter centroids in the last bit.
    EXPECT_NE(kData.m_akTriangle[0].m_kCentroid.x, 5.0f / 3.0f);
    EXPECT_EQ(kData.m_akTriangle[0].m_fArea, 3.0f);
}

// The covariance of the build, in double precision, from its definition.
void ExpectedCovariance(const TriangleMesh& kMesh, double (&adMean)[3], double (&adCovariance)[3][3]) {
    // Works from the mesh's list directly, without the build's records, so a mistake there is not
    // repeated here. Double precision keeps its own rounding well below the tolerances. The total
    // area must not be zero, since the results are divided by it.
    double dWeight = 0.0;
    double adSum[3] = {};
    double adSecond[3][3] = {};
    for (std::size_t t = 0; t < kMesh.m_kList.size() / 3; ++t) {
        double adV[3][3];
        for (int c = 0; c < 3; ++c) {
            const NiVec3& kV = kMesh.m_kModel[kMesh.m_kList[3 * t + c]];
            adV[c][0] = kV.x;
            adV[c][1] = kV.y;
            adV[c][2] = kV.z;
        }
        double adE0[3];
        double adE1[3];
        double adCentroid[3];
        for (int r = 0; r < 3; ++r) {
            adE0[r] = adV[1][r] - adV[0][r];
            adE1[r] = adV[2][r] - adV[0][r];
            adCentroid[r] = (adV[0][r] + adV[1][r] + adV[2][r]) / 3.0;
        }
        const double adCross[3] = {adE0[1] * adE1[2] - adE0[2] * adE1[1], adE0[2] * adE1[0] - adE0[0] * adE1[2],
                                   adE0[0] * adE1[1] - adE0[1] * adE1[0]};
        const double dArea =
            0.5 * std::sqrt(adCross[0] * adCross[0] + adCross[1] * adCross[1] + adCross[2] * adCross[2]);
        dWeight += dArea;
        for (int r = 0; r < 3; ++r) {
            adSum[r] += dArea * adCentroid[r];
            for (int c = 0; c < 3; ++c) {
                // Each triangle stands for four points, its centroid and its three corners, each
                // weighted with the area.
                adSecond[r][c] += dArea * (adCentroid[r] * adCentroid[c] + adV[0][r] * adV[0][c] +
                                           adV[1][r] * adV[1][c] + adV[2][r] * adV[2][c]);
            }
        }
    }
    for (int r = 0; r < 3; ++r) adMean[r] = adSum[r] / dWeight;
    for (int r = 0; r < 3; ++r) {
        // Four points to a triangle make the total weight four times the area, hence the factor
        // 0.25. The mean can use the centroid alone: the corners add up to three centroids, so the
        // average of the four points is the centroid again.
        for (int c = 0; c < 3; ++c) adCovariance[r][c] = 0.25 / dWeight * adSecond[r][c] - adMean[r] * adMean[c];
    }
}

TEST(NiOBBTreeBuild, CovarianceWeighsEachTriangleByItsArea) {
    TriangleMesh kMesh;
    kMesh.Add(NiVec3(0, 0, 0), NiVec3(2, 0, 0), NiVec3(0, 1, 1));
    kMesh.Add(NiVec3(3, 1, 0), NiVec3(7, 2, 0), NiVec3(4, 5, 2));
    kMesh.Add(NiVec3(-1, 4, 3), NiVec3(0, 4, 3), NiVec3(-1, 4.5f, 6));
    const NiOBBTreeBranch::BuildData kData(3, kMesh.m_kList.data(), kMesh.m_kModel.data(), kMesh.m_kWorld.data());
    // A range in the middle of a list, in another order.
    const std::uint16_t ausList[] = {9, 2, 0, 1, 9};
    NiVec3 kMean;
    // The range is inclusive at both ends and covers 2, 0, 1. The 9 on either side names no
    // triangle of this mesh, so a step that read one place too far would bring in something
    // foreign, and the changed order shows that triangles are looked up through the list.
    const NiMat33 kCovariance = NiOBBTreeBranch::ComputeCovariance(kData, ausList, 1, 3, kMean);

    double adMean[3];
    double adExpected[3][3];
    ExpectedCovariance(kMesh, adMean, adExpected);
    EXPECT_NEAR(kMean.x, adMean[0], 1e-5);
    EXPECT_NEAR(kMean.y, adMean[1], 1e-5);
    EXPECT_NEAR(kMean.z, adMean[2], 1e-5);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(kCovariance.GetEntry(r, c), adExpected[r][c], 1e-4) << r << c;
    }
}

TEST(NiOBBTreeBuild, TrianglesWithoutAreaWeighEquallyInsteadOfDividingByZero) {
    TriangleMesh kMesh;
    kMesh.Add(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(2, 0, 0));
    kMesh.Add(NiVec3(0, 3, 0), NiVec3(0, 3, 0), NiVec3(0, 3, 0));
    kMesh.Add(NiVec3(0, 0, 6), NiVec3(0, 0, 3), NiVec3(0, 0, 0));
    const NiOBBTreeBranch::BuildData kData(3, kMesh.m_kList.data(), kMesh.m_kModel.data(), kMesh.m_kWorld.data());
    NiVec3 kMean;
    // All three areas are zero, so weighting by area would divide zero by zero. With equal weights
    // the centroids (1, 0, 0), (0, 3, 0) and (0, 0, 3) average to (1/3, 1, 1).
    const NiMat33 kCovariance = NiOBBTreeBranch::ComputeCovariance(kData, kData.m_ausList[0].data(), 0, 2, kMean);
    ExpectNear(kMean, NiVec3(1.0f / 3.0f, 1.0f, 1.0f));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(kCovariance.GetEntry(r, c)));
    }
    // Weight 1 each: c c^T + v0 v0^T + v1 v1^T + v2 v2^T sums to diag(6, 36, 54), and the
    // covariance is a quarter of that over 3, less m m^T.
    const float afExpected[3][3] = {{0.5f - 1.0f / 9.0f, -1.0f / 3.0f, -1.0f / 3.0f},
                                    {-1.0f / 3.0f, 2.0f, -1.0f},
                                    {-1.0f / 3.0f, -1.0f, 3.5f}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(kCovariance.GetEntry(r, c), afExpected[r][c], 1e-5f);
    }

    const auto pkTree = kMesh.Build();
    // Checks that no NaN from a missing area or a missing direction gets into the boxes of
    // branches or leaves, where it would spoil later comparisons.
    for (const NiOBBTreeNode* pkNode : AllNodes(*pkTree)) {
        const NiOrientedBox& kBox = pkNode->GetBox().m_kModel;
        EXPECT_TRUE(std::isfinite(kBox.m_kCenter.x) && std::isfinite(kBox.m_kCenter.y) &&
                    std::isfinite(kBox.m_kCenter.z));
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(kBox.m_afExtent[k]));
    }
    // Nine corners are three leaves of three: triangles without area are still kept in the tree.
    EXPECT_EQ(LeafVertices(*pkTree->GetRoot()).size(), 9u);
}

// The surface of a 6 x 4 x 2 cuboid, each face a fan of four triangles about its centre
// (a fan keeps the weighted corners as symmetric as the cuboid).
TriangleMesh Cuboid(const NiXform& kPlace) {
    TriangleMesh kMesh;
    const NiVec3 kHalf(3, 2, 1);
    // The bits of a corner's number choose its signs, bit 0 for x, bit 1 for y and bit 2 for z.
    // Corner 5 is 101 in binary, so it is (3, -2, 1) before it is placed.
    auto Corner = [&](int i) {
        return kPlace.Apply(NiVec3((i & 1) ? kHalf.x : -kHalf.x, (i & 2) ? kHalf.y : -kHalf.y,
                                   (i & 4) ? kHalf.z : -kHalf.z));
    };
    // Each row goes around its face's rim, so neighbours in the row share an edge and entries 0
    // and 2 are diagonal. Listing the corners in plain number order would make the fan cross
    // itself.
    const int aiFace[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& aiQuad : aiFace) {
        // The middle of a diagonal is the centre of the face: for the first face, corners 0 and 3
        // give (0, 0, -1) before placing. With four triangles on each of six faces the mesh has
        // 24.
        const NiVec3 kMiddle = (Corner(aiQuad[0]) + Corner(aiQuad[2])) * 0.5f;
        for (int k = 0; k < 4; ++k) kMesh.Add(kMiddle, Corner(aiQuad[k]), Corner(aiQuad[(k + 1) % 4]));
    }
    return kMesh;
}

TEST(NiOBBTreeBuild, RootBoxOfACuboidIsTheCuboidInTheSolversAxisOrder) {
    NiXform kPlace;
    // The axis (0.48, 0.6, 0.64) has unit length, since 0.2304 + 0.36 + 0.4096 = 1, and lies along
    // none of the coordinate axes, so the box cannot come out right by staying aligned with the
    // world.
    kPlace.m_kRotate.MakeRotation(0.6f, 0.48f, 0.6f, 0.64f);
    kPlace.m_kTranslate = NiVec3(1, -2, 5);
    const TriangleMesh kMesh = Cuboid(kPlace);
    const auto pkTree = kMesh.Build();
    const NiOrientedBox& kBox = pkTree->GetRoot()->GetBox().m_kModel;

    // The axes are the solver's eigenvectors in its order, made right-handed.
    const NiOBBTreeBranch::BuildData kData(kMesh.GetTriangleCount(), kMesh.m_kList.data(), kMesh.m_kModel.data(),
                                           kMesh.m_kWorld.data());
    NiVec3 kMean;
    const NiMat33 kCovariance = NiOBBTreeBranch::ComputeCovariance(kData, kData.m_ausList[0].data(), 0,
                                                                     kMesh.GetTriangleCount() - 1, kMean);
    NiVec3 kValues;
    NiMat33 kVectors;
    kCovariance.SymmetricEigenDecompose(kValues, kVectors);
    // The first two axes must equal the solver's rows exactly. The third is compared with their
    // cross product instead, because turning a left-handed set into a right-handed one may make it
    // differ from the solver's row in sign.
    EXPECT_EQ(kBox.m_akAxis[0], kVectors.GetRow(0));
    EXPECT_EQ(kBox.m_akAxis[1], kVectors.GetRow(1));
    ExpectNear(kBox.m_akAxis[0].Cross(kBox.m_akAxis[1]), kBox.m_akAxis[2]);

    // Each axis lies along one of the cuboid's edges and spans it exactly.
    ExpectNear(kBox.m_kCenter, kPlace.m_kTranslate, 1e-4f);
    for (int k = 0; k < 3; ++k) {
        // Turning the axis back by the transposed rotation puts it in the cuboid's own frame,
        // where it should be a unit vector along x, y or z, of either sign. The largest component
        // names the edge, and so which of the half lengths 3, 2 and 1 the extent must match,
        // without assuming which eigenvector comes first.
        const NiVec3 kInCuboid = kPlace.m_kRotate.TransposeMulVec(kBox.m_akAxis[k]);
        const float afAlong[3] = {std::fabs(kInCuboid.x), std::fabs(kInCuboid.y), std::fabs(kInCuboid.z)};
        const int iEdge = static_cast<int>(std::max_element(afAlong, afAlong + 3) - afAlong);
        EXPECT_NEAR(afAlong[iEdge], 1.0f, 1e-4f);
        const float afHalf[3] = {3, 2, 1};
        EXPECT_NEAR(kBox.m_afExtent[k], afHalf[iEdge], 1e-4f);
    }
}

TEST(NiOBBTreeBuild, FittedFramesAreRightHanded) {
    const TriangleMesh kMesh = WavyStrip(25);
    const auto pkTree = kMesh.Build();
    for (const NiOBBTreeNode* pkNode : AllNodes(*pkTree)) {
        const NiOrientedBox& kBox = pkNode->GetBox().m_kModel;
        // The triple product is +1 for a right-handed orthonormal frame and -1 for a mirrored one.
        // A limit near 1 also rules out a zero axis or axes that lean towards each other. The walk
        // takes in leaves as well as branches, so both ways of fitting are covered.
        EXPECT_GT(kBox.m_akAxis[0].Cross(kBox.m_akAxis[1]).Dot(kBox.m_akAxis[2]), 0.999f);
    }
}

TEST(NiOBBTreeBuild, BoxesAndSplitsAreTheSameWithEightLanesOrFour) {
    SeededCoordinates Next(7);
    std::vector<TriangleMesh> kMeshes(5);
    for (int i = 0; i < 40; ++i) AddAwkwardTriangles(kMeshes, i, Next, i == 5, i == 9);
    for (std::size_t m = 0; m < kMeshes.size(); ++m) {
        const TriangleMesh& kMesh = kMeshes[m];
        NiOBBTreeBranch::BuildData kData(kMesh.GetTriangleCount(), kMesh.m_kList.data(), kMesh.m_kModel.data(),
                                         kMesh.m_kWorld.data());
        // The data chooses its lane width when it is built, and four lanes mean that there is no
        // second width to compare with, so the whole test is skipped.
        if (!kData.m_bEightLanes) GTEST_SKIP() << "no AVX on this processor";
        const std::vector<std::uint16_t>& kList = kData.m_ausList[0];
        // Every length up to two lane groups and a tail, from a few starts, and the whole mesh.
        std::vector<std::pair<int, int>> kRanges{{0, kMesh.GetTriangleCount() - 1}};
        // Lengths go up to 19, two groups of eight and a tail of three. The starts 0, 1 and 3
        // change which triangles share a group; the longest range ends at 21, within the 40
        // triangles.
        for (int iFirst : {0, 1, 3}) {
            for (int iLength = 1; iLength <= 19; ++iLength) kRanges.push_back({iFirst, iFirst + iLength - 1});
        }
        for (const auto& [iFirst, iLast] : kRanges) {
            SCOPED_TRACE(testing::Message() << "mesh " << m << ", triangles " << iFirst << ".." << iLast);
            NiOrientedBox akBox[2];
            std::vector<std::uint16_t> akSplit[2];
            int aiEnds[2][2] = {};
            for (int iEight = 0; iEight < 2; ++iEight) {
                // The width is switched on the same data, so records and lists are identical for
                // both runs and a difference can come from the lane code alone.
                kData.m_bEightLanes = iEight != 0;
                akBox[iEight] = NiOBBTreeBranch::FitBox(kData, kList.data(), iFirst, iLast);
                // A range of one has nothing to divide, so just its box is compared. Both split
                // lists are then empty and both pairs of ends zero.
                if (iFirst == iLast) continue;
                // Prefilling both lists with the same value lets them be compared whole, so a
                // write outside the range by just one of the widths also shows.
                akSplit[iEight].assign(kList.size(), 0xFFFF);
                NiOBBTreeBranch::Partition(kData, akBox[iEight], kList.data(), akSplit[iEight].data(), iFirst, iLast,
                                           aiEnds[iEight][0], aiEnds[iEight][1]);
            }
            ExpectSameBits(akBox[0], akBox[1]);
            EXPECT_EQ(akSplit[0], akSplit[1]);
            EXPECT_EQ(aiEnds[0][0], aiEnds[1][0]);
            EXPECT_EQ(aiEnds[0][1], aiEnds[1][1]);
        }
    }
}

TEST(NiOBBTreeBuild, RangesOfAFewTrianglesGetTheBoxesAndSplitsOfTheGeneralSteps) {
    SeededCoordinates Next(11);
    std::vector<TriangleMesh> kMeshes(7);
    for (int i = 0; i < 16; ++i) {
        // The all-one-point mesh has every centroid on every centre plane.
        AddAwkwardTriangles(kMeshes, i, Next, i % 5 == 2, i % 6 == 3);
        // Equal centroids in threes, on one plane.
        const float fX = static_cast<float>(i % 3);
        // The x offset repeats every three triangles, so equal centroids turn up at scattered
        // places in a range and the split has to deal with ties.
        kMeshes[5].Add(NiVec3(fX, 0, 0), NiVec3(fX + 1, 0, 0), NiVec3(fX, 1, 0));
        // Off the origin on x, mixed on y and z: the unit box's axis 0 keeps every centroid
        // on one side.
        kMeshes[6].Add(NiVec3(9 + Next(), Next(), Next()), NiVec3(9 + Next(), Next(), Next()),
                       NiVec3(9 + Next(), Next(), Next()));
    }
    const bool bHasAvx = platform::CanRunAvx();
    for (std::size_t m = 0; m < kMeshes.size(); ++m) {
        const TriangleMesh& kMesh = kMeshes[m];
        NiOBBTreeBranch::BuildData kData(kMesh.GetTriangleCount(), kMesh.m_kList.data(), kMesh.m_kModel.data(),
                                         kMesh.m_kWorld.data());
        const std::vector<std::uint16_t>& kList = kData.m_ausList[0];
        for (bool bEightLanes : {false, true}) {
            if (bEightLanes && !bHasAvx) continue;
            kData.m_bEightLanes = bEightLanes;
            // Every length up to past the few-triangle steps, from a few starts.
            for (int iFirst : {0, 1, 3}) {
                // Lengths run from 1 to 10, so the longest ranges are past the limit for the
                // few-triangle steps and both runs then take the general route. The last start
                // reaches index 12 of 16.
                for (int iLast = iFirst; iLast < iFirst + 10; ++iLast) {
                    SCOPED_TRACE(testing::Message() << "mesh " << m << ", triangles " << iFirst << ".." << iLast
                                                    << (bEightLanes ? ", eight lanes" : ", four lanes"));
                    NiOrientedBox akBox[2];
                    std::vector<std::uint16_t> akSplit[2][2];
                    int aiEnds[2][2][2] = {};
                    for (int iFew = 0; iFew < 2; ++iFew) {
                        // With a limit of 0 no range is short enough for the few-triangle steps,
                        // which makes run 0 the general reference; run 1 puts the usual limit
                        // back. Boxes, lists and ends of the two runs must agree.
                        kData.m_iFewTriangles = iFew ? NiOBBTreeBranch::BuildData::FEW_TRIANGLES : 0;
                        akBox[iFew] = NiOBBTreeBranch::FitBox(kData, kList.data(), iFirst, iLast);
                        if (iFirst == iLast) continue;
                        // Split by the fitted box, and by the unit box, whose axes more often
                        // leave a side empty.
                        const NiOrientedBox akBy[2] = {akBox[iFew], NiOrientedBox()};
                        for (int b = 0; b < 2; ++b) {
                            akSplit[iFew][b].assign(kList.size(), 0xFFFF);
                            // The data, the list and the range are those of the fit, and just the
                            // box changes. In the mesh that lies off the origin on x, the unit box
                            // leaves one side of axis 0 empty, which sends the split on to a
                            // further axis.
                            NiOBBTreeBranch::Partition(kData, akBy[b], kList.data(), akSplit[iFew][b].data(), iFirst,
                                                       iLast, aiEnds[iFew][b][0], aiEnds[iFew][b][1]);
                        }
                    }
                    ExpectSameBits(akBox[0], akBox[1]);
                    for (int b = 0; b < 2; ++b) {
                        EXPECT_EQ(akSplit[0][b], akSplit[1][b]);
                        EXPECT_EQ(aiEnds[0][b][0], aiEnds[1][b][0]);
                        EXPECT_EQ(aiEnds[0][b][1], aiEnds[1][b][1]);
                    }
                }
            }
            // Whole trees, whose builds take some steps only inside the tree: every node the
            // same, in the same place.
            for (int iThreshold : {0, 1, 2, 4}) {
                SCOPED_TRACE(testing::Message() << "mesh " << m << ", threshold " << iThreshold
                                                << (bEightLanes ? ", eight lanes" : ", four lanes"));
                std::unique_ptr<NiOBBTreeBranch> apkRoot[2];
                for (int iFew = 0; iFew < 2; ++iFew) {
                    // Each tree is built from data of its own, so nothing a build does to its
                    // working data can reach the other tree or kData, which serves as the
                    // reference.
                    NiOBBTreeBranch::BuildData kTreeData(kMesh.GetTriangleCount(), kMesh.m_kList.data(),
                                                         kMesh.m_kModel.data(), kMesh.m_kWorld.data());
                    kTreeData.m_bEightLanes = bEightLanes;
                    kTreeData.m_iFewTriangles = iFew ? NiOBBTreeBranch::BuildData::FEW_TRIANGLES : 0;
                    apkRoot[iFew] = std::make_unique<NiOBBTreeBranch>(nullptr, kTreeData, iThreshold);
                    // The build forms what it needs its own way; the general steps must agree.
                    kData.m_iFewTriangles = kTreeData.m_iFewTriangles;
                    // This compares each tree with FitBox and Partition called one step at a time.
                    // The walk that follows compares the two trees with each other, including the
                    // parts of a box that are not looked at here.
                    ExpectBranchOfTheGeneralSteps(kData, kMesh, kList, 0, kMesh.GetTriangleCount() - 1, iThreshold,
                                                  *apkRoot[iFew]);
                }
                std::vector<std::pair<const NiOBBTreeNode*, const NiOBBTreeNode*>> kPending{
                    {apkRoot[0].get(), apkRoot[1].get()}};
                while (!kPending.empty()) {
                    const auto [pkGeneral, pkFew] = kPending.back();
                    kPending.pop_back();
                    // Stopping here on a mismatch protects the casts below, which need both nodes
                    // to be leaves when the first one is.
                    ASSERT_EQ(pkGeneral->IsLeaf(), pkFew->IsLeaf());
                    EXPECT_EQ(std::memcmp(&pkGeneral->GetBox(), &pkFew->GetBox(), sizeof(NiOBBTreeBox)), 0);
                    if (pkGeneral->IsLeaf()) {
                        for (int k = 0; k < 3; ++k) {
                            EXPECT_EQ(static_cast<const NiOBBTreeLeaf*>(pkGeneral)->GetVertices()[k],
                                      static_cast<const NiOBBTreeLeaf*>(pkFew)->GetVertices()[k]);
                        }
                    }
                    for (int c = 0; c < 2; ++c) {
                        // Both children have to be there or both missing before they are pushed as
                        // a pair; otherwise a null pointer would be taken from the stack and
                        // followed.
                        ASSERT_EQ(pkGeneral->GetChild(c) != nullptr, pkFew->GetChild(c) != nullptr);
                        if (pkGeneral->GetChild(c)) kPending.push_back({pkGeneral->GetChild(c), pkFew->GetChild(c)});
                    }
                }
            }
        }
    }
}

TEST(NiOBBTreeBuild, SplitsOfAFewTrianglesInATreePlaceEveryTriangleAsTheGeneralSteps) {
    // Trees whose root range is split by the few-triangle step, over many random meshes of
    // each size it takes, so that every place a triangle can go is taken.
    SeededCoordinates Next(5);
    for (int iCount = 3; iCount <= NiOBBTreeBranch::BuildData::FEW_TRIANGLES; ++iCount) {
        for (int iMesh = 0; iMesh < 40; ++iMesh) {
            TriangleMesh kMesh;
            for (int i = 0; i < iCount; ++i) {
                kMesh.Add(NiVec3(Next(), Next(), Next()), NiVec3(Next(), Next(), Next()),
                          NiVec3(Next(), Next(), Next()));
            }
            // The reference data is built in full, because the general steps read the centroids
            // that it holds separately. The tree gets records-only data instead, so the two sides
            // start from different forms of the same mesh.
            NiOBBTreeBranch::BuildData kData(kMesh.GetTriangleCount(), kMesh.m_kList.data(), kMesh.m_kModel.data(),
                                             kMesh.m_kWorld.data());
            for (bool bEightLanes : {false, true}) {
                if (bEightLanes && !platform::CanRunAvx()) continue;
                SCOPED_TRACE(testing::Message() << iCount << " triangles, mesh " << iMesh
                                                << (bEightLanes ? ", eight lanes" : ", four lanes"));
                NiOBBTreeBranch::BuildData kTreeData(kMesh.GetTriangleCount(), kMesh.m_kList.data(),
                                                     kMesh.m_kModel.data(), kMesh.m_kWorld.data(),
                                                     /*bRecordsOnly=*/true);
                kTreeData.m_bEightLanes = bEightLanes;
                const NiOBBTreeBranch kRoot(nullptr, kTreeData, 1);
                // The reference steps run at the width the tree was built with, so a difference
                // points to the few-triangle split and not to the lane count.
                kData.m_bEightLanes = bEightLanes;
                ExpectBranchOfTheGeneralSteps(kData, kMesh, kData.m_ausList[0], 0, iCount - 1, 1, kRoot);
            }
        }
    }
}

// The same check as ExpectBranchOfTheGeneralSteps (threshold 1) down to ranges of fewer than
// iFullFrom triangles, below which only the number of leaves is compared: each general step
// reads as many records as the whole list holds, so a full check of a large tree would be slow.
void ExpectLargeBranchOfTheGeneralSteps(const NiOBBTreeBranch::BuildData& kData,
                                        const std::vector<std::uint16_t>& kList, int iFirst, int iLast,
                                        int iFullFrom, const NiOBBTreeNode& kNode) {
    SCOPED_TRACE(testing::Message() << "branch over " << iFirst << ".." << iLast);
    // Threshold 1 takes each range down to single triangles, so a subtree over n triangles must
    // have n leaves. The count does not show which triangles they are; the shorter ranges in the
    // tests above are checked in full. A node that is itself a leaf counts as one.
    if (iLast - iFirst + 1 < iFullFrom) {
        std::size_t uiLeaves = 0;
        std::vector<const NiOBBTreeNode*> kPending{&kNode};
        while (!kPending.empty()) {
            const NiOBBTreeNode* pkNode = kPending.back();
            kPending.pop_back();
            uiLeaves += pkNode->IsLeaf() ? 1 : 0;
            for (int c = 0; c < 2; ++c) {
                if (pkNode->GetChild(c)) kPending.push_back(pkNode->GetChild(c));
            }
        }
        EXPECT_EQ(uiLeaves, static_cast<std::size_t>(iLast - iFirst + 1));
        return;
    }
    ASSERT_FALSE(kNode.IsLeaf());
    const NiOrientedBox kBox = NiOBBTreeBranch::FitBox(kData, kList.data(), iFirst, iLast);
    EXPECT_EQ(std::memcmp(&kNode.GetBox().m_kModel, &kBox, sizeof(kBox)), 0);
    // Allocated again at each level with the length of the whole list, so positions keep their
    // meaning all the way down. The full checks end at iFullFrom, which also limits how many of
    // these lists are made.
    std::vector<std::uint16_t> kParts(kList.size(), 0xFFFF);
    int iLowEnd = 0;
    int iHighStart = 0;
    NiOBBTreeBranch::Partition(kData, kBox, kList.data(), kParts.data(), iFirst, iLast, iLowEnd, iHighStart);
    const int aaiPart[2][2] = {{iFirst, iLowEnd}, {iHighStart, iLast}};
    for (int c = 0; c < 2; ++c) {
        // The null check comes first because the next line dereferences the child, and a fatal
        // failure returns before it does.
        ASSERT_NE(kNode.GetChild(c), nullptr);
        ExpectLargeBranchOfTheGeneralSteps(kData, kParts, aaiPart[c][0], aaiPart[c][1], iFullFrom,
                                           *kNode.GetChild(c));
    }
}

TEST(NiOBBTreeBuild, TreesOverThousandsOfTrianglesGetTheBoxesAndSplitsOfTheGeneralSteps) {
    // Enough triangles that the build takes its largest ranges alone, then a few at a time,
    // and its small ones by whole batches; the order it takes them in must not show.
    const TriangleMesh kMesh = WavyStrip(1100);
    // A strip of 1100 quads has 2200 triangles over 2202 vertices, well within 16-bit indices.
    // This data is the reference for both widths, while each tree has its own.
    NiOBBTreeBranch::BuildData kData(kMesh.GetTriangleCount(), kMesh.m_kList.data(), kMesh.m_kModel.data(),
                                     kMesh.m_kWorld.data());
    for (bool bEightLanes : {false, true}) {
        if (bEightLanes && !platform::CanRunAvx()) continue;
        SCOPED_TRACE(bEightLanes ? "eight lanes" : "four lanes");
        NiOBBTreeBranch::BuildData kTreeData(kMesh.GetTriangleCount(), kMesh.m_kList.data(), kMesh.m_kModel.data(),
                                             kMesh.m_kWorld.data(), /*bRecordsOnly=*/true);
        kTreeData.m_bEightLanes = bEightLanes;
        const NiOBBTreeBranch kRoot(nullptr, kTreeData, 1);
        kData.m_bEightLanes = bEightLanes;
        // Ranges of 48 triangles or more are checked for their box and split, and smaller ones for
        // their number of leaves.
        ExpectLargeBranchOfTheGeneralSteps(kData, kData.m_ausList[0], 0, kMesh.GetTriangleCount() - 1, 48, kRoot);
    }
}

// Split tests set the centroids by hand over a mesh of as many small triangles.
struct PartitionCase {
    // Declared before the build data, which points into its arrays: members are destroyed in
    // reverse order, so the data goes first. The box keeps its default of the unit box unless a
    // test turns its axes.
    TriangleMesh m_kMesh;
    std::unique_ptr<NiOBBTreeBranch::BuildData> m_pkData;
    NiOrientedBox m_kBox;

    explicit PartitionCase(std::initializer_list<NiVec3> kCentroids) {
        for (std::size_t i = 0; i < kCentroids.size(); ++i) {
            m_kMesh.Add(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0));
        }
        // The data is made after the last triangle has been added, because adding may move the
        // mesh's arrays and the data is given their addresses.
        m_pkData = std::make_unique<NiOBBTreeBranch::BuildData>(
            m_kMesh.GetTriangleCount(), m_kMesh.m_kList.data(), m_kMesh.m_kModel.data(), m_kMesh.m_kWorld.data());
        std::size_t i = 0;
        // Overwriting the centroids afterwards gives each triangle the position that a case needs,
        // while its corners stay the same for all. The order of the initializer list is the
        // triangle number.
        for (const NiVec3& kCentroid : kCentroids) m_pkData->m_akTriangle[i++].m_kCentroid = kCentroid;
    }

    // Runs the split on the whole given list, placed at positions 1..n of longer lists: the
    // spare slot on each side shows that nothing outside the range is written. The
    // returned ends count from the list's first entry.
    std::vector<std::uint16_t> Split(const std::vector<std::uint16_t>& kList, int& iLowEnd, int& iHighStart) {
        // For five triangles the list has seven entries with the range at 1..5. Starting at 1 and
        // not at 0 also shows that the ends count from the start of the list and not from the
        // start of the range.
        std::vector<std::uint16_t> kCurrent{0xFFFF};
        kCurrent.insert(kCurrent.end(), kList.begin(), kList.end());
        kCurrent.push_back(0xFFFF);
        std::vector<std::uint16_t> kScratch(kCurrent.size(), 0xFFFF);
        NiOBBTreeBranch::Partition(*m_pkData, m_kBox, kCurrent.data(), kScratch.data(), 1,
                                   static_cast<int>(kList.size()), iLowEnd, iHighStart);
        EXPECT_EQ(kScratch.front(), 0xFFFF);
        EXPECT_EQ(kScratch.back(), 0xFFFF);
        // Takes the front slot off again, so a low end of 3 in the padded list is reported as 2,
        // matching the returned list without its spare slots.
        --iLowEnd;
        --iHighStart;
        return std::vector<std::uint16_t>(kScratch.begin() + 1, kScratch.end() - 1);
    }
};

TEST(NiOBBTreeBuild, PartitionSplitsCentroidsOnTheCentreByTheirPlaceInTheRange) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Five centroids on the box centre, one of them a NaN: positions up to the middle go
    // low in their order, the others high in reverse order.
    PartitionCase kCase({NiVec3(0, 0, 0), NiVec3(0, 0, 0), NiVec3(fNaN, 0, 0), NiVec3(0, 0, 0), NiVec3(0, 0, 0)});
    int iLowEnd = 0;
    int iHighStart = 0;
    // The range has 3 as its middle position, so 3, 1 and 4 go low. Of the rest, 0 is put in the
    // last place and 2 before it. Triangle 2 is the NaN one; it compares neither above nor below
    // the centre and so is placed by position like the others.
    EXPECT_EQ(kCase.Split({3, 1, 4, 0, 2}, iLowEnd, iHighStart), (std::vector<std::uint16_t>{3, 1, 4, 2, 0}));
    EXPECT_EQ(iLowEnd, 2);
    EXPECT_EQ(iHighStart, 3);

    // Positive side low in list order, negative side high in reverse order.
    PartitionCase kSides({NiVec3(1, 0, 0), NiVec3(-2, 0, 0), NiVec3(3, 9, 0), NiVec3(-1, 0, 0), NiVec3(0.5f, 0, 0)});
    // On x the values are 1, -2, 3, -1 and 0.5, so 0, 2 and 4 go low. Triangle 1 is met first on
    // the negative side and takes the last place, then 3 the one before it. The 9 on y plays no
    // part, because axis 0 already gives both sides something.
    EXPECT_EQ(kSides.Split({0, 1, 2, 3, 4}, iLowEnd, iHighStart), (std::vector<std::uint16_t>{0, 2, 4, 3, 1}));
    EXPECT_EQ(iLowEnd, 2);
    EXPECT_EQ(iHighStart, 3);
}

TEST(NiOBBTreeBuild, PartitionTriesTheNextAxisWhenOneSideStaysEmpty) {
    // All on the positive side of axis 0: axis 1 decides.
    PartitionCase kCase({NiVec3(1, 1, 0), NiVec3(2, -1, 5), NiVec3(3, 2, -5), NiVec3(1, -3, 0)});
    int iLowEnd = 0;
    int iHighStart = 0;
    // On y the values are 1, -1, 2 and -3: 0 and 2 go low, 1 takes the last place and 3 the one
    // before it. An axis that fills just one side is dropped, as otherwise a child would get the
    // whole range again and the splitting would not end.
    EXPECT_EQ(kCase.Split({0, 1, 2, 3}, iLowEnd, iHighStart), (std::vector<std::uint16_t>{0, 2, 3, 1}));
    EXPECT_EQ(iLowEnd, 1);

    // The box's own axes are used, not the world's: its axis 0 is world z here.
    PartitionCase kTurned({NiVec3(1, 1, 1), NiVec3(2, 1, -1), NiVec3(3, 1, 2)});
    kTurned.m_kBox.m_akAxis[0] = NiVec3(0, 0, 1);
    kTurned.m_kBox.m_akAxis[1] = NiVec3(1, 0, 0);
    kTurned.m_kBox.m_akAxis[2] = NiVec3(0, 1, 0);
    // Along the box's axis 0 the centroids are at 1, -1 and 2, so triangle 1 goes high and the
    // first axis tried settles the split.
    EXPECT_EQ(kTurned.Split({0, 1, 2}, iLowEnd, iHighStart), (std::vector<std::uint16_t>{0, 2, 1}));
    EXPECT_EQ(iLowEnd, 1);

    // No axis separates anything: the range is split in the middle, order kept.
    PartitionCase kNone({NiVec3(1, 1, 1), NiVec3(2, 1, 3), NiVec3(3, 2, 1), NiVec3(1, 1, 2), NiVec3(4, 4, 4)});
    // All coordinates are positive, so no axis puts anything on the negative side. Five entries
    // are cut into three and two, and the high part keeps its order here, unlike after a split by
    // side. Both parts have entries, so the build can go on.
    EXPECT_EQ(kNone.Split({4, 2, 0, 1, 3}, iLowEnd, iHighStart), (std::vector<std::uint16_t>{4, 2, 0, 1, 3}));
    EXPECT_EQ(iLowEnd, 2);
    EXPECT_EQ(iHighStart, 3);
}

TEST(NiOBBTreeBuild, WorldBoxesStayModelBoxesUntilANewStampArrives) {
    const TriangleMesh kMesh = WavyStrip(3);
    const auto pkTree = kMesh.Build();
    NiXform kWorld;
    kWorld.m_kRotate.MakeZRotation(1.5707964f);
    kWorld.m_kTranslate = NiVec3(10, 20, 30);
    kWorld.m_fScale = 2.0f;

    for (const NiOBBTreeNode* pkConst : AllNodes(*pkTree)) {
        auto* pkNode = const_cast<NiOBBTreeNode*>(pkConst);
        // A copy, so that the later comparisons have the box as it was built, and so that the
        // check after the refresh would notice a changed model box.
        const NiOrientedBox kModel = pkNode->GetBox().m_kModel;
        ExpectSameBox(pkNode->GetBox().m_kWorld, kModel);
        // The node already has stamp 0, so the call returns without using the transform, although
        // it differs from the identity.
        pkNode->RefreshWorldBox(0, kWorld);
        ExpectSameBox(pkNode->GetBox().m_kWorld, kModel);

        // A stamp other than the stored one makes the node compute its world box and take over the
        // stamp. Whoever moves a tree must therefore pass a new stamp with the new transform, or
        // the old box stays in use.
        pkNode->RefreshWorldBox(7, kWorld);
        EXPECT_EQ(pkNode->GetStamp(), 7);
        const NiOrientedBox& kBox = pkNode->GetBox().m_kWorld;
        // The centre is rotated, scaled and then moved, in that order. The axes are just rotated
        // and keep unit length, and the scale goes into the extents, where doubling is exact and
        // can be compared with ==.
        ExpectNear(kBox.m_kCenter, kWorld.m_kRotate.MulVec(kModel.m_kCenter) * 2.0f + kWorld.m_kTranslate, 1e-4f);
        for (int k = 0; k < 3; ++k) {
            ExpectNear(kBox.m_akAxis[k], kWorld.m_kRotate.MulVec(kModel.m_akAxis[k]));
            EXPECT_EQ(kBox.m_afExtent[k], kModel.m_afExtent[k] * 2.0f);
        }
        ExpectSameBox(pkNode->GetBox().m_kModel, kModel);

        // The same stamp again keeps the stored box, whatever the transform now is.
        const NiOrientedBox kStored = kBox;
        // The identity transform would give back the model box, so finding the stored one shows
        // that nothing was recomputed. It is compared with a copy, because kBox is a reference
        // into the node and would change along with it.
        pkNode->RefreshWorldBox(7, NiXform());
        ExpectSameBox(pkNode->GetBox().m_kWorld, kStored);
    }
}

TEST(NiOBBTreeBuild, UpdateWorldRotatesScalesAndMovesTheModelBox) {
    NiOBBTreeBox kBox;
    kBox.SetModel(NiOrientedBox(NiVec3(1, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), 1, 2, 3));
    NiXform kWorld;
    kWorld.m_kRotate = NiMat33(0, -1, 0, 1, 0, 0, 0, 0, 1);
    kWorld.m_kTranslate = NiVec3(5, 5, 5);
    kWorld.m_fScale = 3.0f;
    kBox.UpdateWorld(kWorld);
    // The rotation takes x to y and y to -x. The centre (1, 0, 0) becomes (0, 1, 0), then (0, 3,
    // 0) with the scale, then (5, 8, 5). Whole numbers make each step exact, so the comparisons
    // need no tolerance.
    EXPECT_EQ(kBox.m_kWorld.m_kCenter, NiVec3(5, 8, 5));
    EXPECT_EQ(kBox.m_kWorld.m_akAxis[0], NiVec3(0, 1, 0));
    EXPECT_EQ(kBox.m_kWorld.m_akAxis[1], NiVec3(-1, 0, 0));
    EXPECT_EQ(kBox.m_kWorld.m_akAxis[2], NiVec3(0, 0, 1));
    EXPECT_EQ(kBox.m_kWorld.m_afExtent[0], 3.0f);
    EXPECT_EQ(kBox.m_kWorld.m_afExtent[1], 6.0f);
    EXPECT_EQ(kBox.m_kWorld.m_afExtent[2], 9.0f);
}

TEST(NiOBBTreeBuild, ATreeOverNoTrianglesHasNoRootAndFindsNothing) {
    const NiVec3 kVertex(0, 0, 0);
    // A null triangle list is accepted with a count of zero. Without triangles there is no box to
    // fit, so the root stays null, and the queries below have to check for that before they
    // descend.
    NiOBBTree kEmpty(0, nullptr, &kVertex, &kVertex, 1);
    EXPECT_EQ(kEmpty.GetRoot(), nullptr);

    TriangleMesh kMesh;
    kMesh.Add(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0));
    const auto pkOther = kMesh.Build();
    // Asked in both directions, since the tree without a root can be the one called or the one
    // passed in, and either must end the search.
    EXPECT_FALSE(kEmpty.TestCollision(pkOther.get(), nullptr, nullptr, -1, -1));
    EXPECT_FALSE(pkOther->TestCollision(&kEmpty, nullptr, nullptr, -1, -1));
    bool bCollided = false;
    EXPECT_EQ(kEmpty.FindCollisions(pkOther.get(), nullptr, nullptr, nullptr, nullptr, -1, -1, bCollided), 0);
    EXPECT_EQ(pkOther->FindCollisions(&kEmpty, nullptr, nullptr, nullptr, nullptr, -1, -1, bCollided), 0);
    EXPECT_FALSE(bCollided);
    NiRayPicker kPicker;
    bool bHit = false;
    // The ray starts above the mesh's only vertex and points straight at it. With no triangle to
    // hit, the count is 0, the flag stays false and the picker's results stay empty.
    EXPECT_EQ(kEmpty.PickTriangles(NiVec3(0, 0, 5), NiVec3(0, 0, -1), kPicker, bHit, nullptr, 1), 0);
    EXPECT_FALSE(bHit);
    EXPECT_EQ(kPicker.m_kResults.GetSize(), 0u);
}

TEST(NiOBBTreeBuild, ATreeAgainstItselfFindsNothing) {
    const TriangleMesh kMesh = WavyStrip(2);
    const auto pkTree = kMesh.Build();
    // Each triangle coincides with itself, so an ordinary descent would meet contacts at once. A
    // tree paired with itself has to be recognised and answered with no collision, in the
    // yes-or-no query as well as in the one that counts.
    EXPECT_FALSE(pkTree->TestCollision(pkTree.get(), nullptr, nullptr, 0, 0));
    bool bCollided = false;
    EXPECT_EQ(pkTree->FindCollisions(pkTree.get(), nullptr, nullptr, nullptr, nullptr, 0, 0, bCollided), 0);
    EXPECT_FALSE(bCollided);
}

}  // namespace
