/*
 * Checks the collision queries between two bounding box trees, ray picks against one tree, and the
 * ray and normal functions of a single tree box. The fixture makes a flat and an upright square,
 * gives each collision data with a tree, and queries from tree 0 against tree 1. During a search
 * the two callbacks copy the reports into global lists and answer with global numbers, which the
 * tests set beforehand. Build has to run before Find or Test, since the tree pointers start out
 * null.
 */
#include "engine/collision/NiRayPickHit.h"
#include "engine/collision/NiRayPicker.h"
#include "engine/collision/data/NiCollisionData.h"
#include "engine/collision/obbtree/NiCollisionReport.h"
#include "engine/collision/obbtree/NiOBBTree.h"
#include "engine/collision/obbtree/NiOBBTreeBox.h"
#include "engine/collision/obbtree/NiOBBTreeNode.h"
#include "engine/core/geometry/NiTriShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Copies into an array from new[], because the list's own storage does not outlive the calling
// expression. The array goes straight to the NiTriShape constructor and no other pointer to it is
// kept here.
template <class T>
T* CopyOf(std::initializer_list<T> kValues) {
    T* pkArray = new T[kValues.size()];
    std::copy(kValues.begin(), kValues.end(), pkArray);
    return pkArray;
}

// Two triangles covering the unit square in the plane z = 0.
NiTriShape* FlatSquare() {
    // Both triangles are wound so that their edges' cross product points along +z, the normal the
    // pick test expects: for 0, 1, 2 it is (1, 0, 0) x (0, 1, 0) = (0, 0, 1). The index list names
    // its type because plain literals would give an array of int.
    return new NiTriShape(4, CopyOf({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(1, 1, 0)}), nullptr,
                          nullptr, nullptr, 0, 0, 2, CopyOf<std::uint16_t>({0, 1, 2, 1, 3, 2}));
}

// Two triangles covering the square x = 0.5, y and z in [-0.5, 0.5] about (0.5, 0.5, 0): it
// pierces the flat square.
NiTriShape* UprightSquare() {
    // The corners run over y from 0.25 to 0.75 and z from -0.5 to 0.5. The square cuts z = 0 along
    // x = 0.5, and that cut crosses the flat square's diagonal x + y = 1 at y = 0.5, so both flat
    // triangles are met and a full search has more than one pair to report.
    return new NiTriShape(4,
                          CopyOf({NiVec3(0.5f, 0.25f, -0.5f), NiVec3(0.5f, 0.75f, -0.5f), NiVec3(0.5f, 0.25f, 0.5f),
                                  NiVec3(0.5f, 0.75f, 0.5f)}),
                          nullptr, nullptr, nullptr, 0, 0, 2, CopyOf<std::uint16_t>({0, 1, 2, 1, 3, 2}));
}

// What a test keeps of a report after the search has returned. The triangle pointers are reduced
// to a flag that is true when both are set, which tells a triangle contact from a box contact.
struct Seen {
    NiAVObject* pkObject0;
    NiAVObject* pkObject1;
    NiVec3 kNormal0;
    NiVec3 kNormal1;
    bool bTriangles;
    NiVec3 kPoint;
    float fTime;
};
// Globals, because the callbacks are free functions that receive nothing but the report.
std::vector<Seen> g_kSeen0;
std::vector<Seen> g_kSeen1;
int g_iAnswer0 = 0;
int g_iAnswer1 = 0;

Seen Record(const NiCollisionReport& kReport) {
    return {kReport.m_pkObject0, kReport.m_pkObject1, kReport.m_kNormal0, kReport.m_kNormal1,
            kReport.m_ppkTriangle0 != nullptr && kReport.m_ppkTriangle1 != nullptr, kReport.m_kPoint,
            kReport.m_fTime};
}
int Callback0(NiCollisionReport& kReport) {
    g_kSeen0.push_back(Record(kReport));
    return g_iAnswer0;
}
int Callback1(NiCollisionReport& kReport) {
    g_kSeen1.push_back(Record(kReport));
    return g_iAnswer1;
}

class NiOBBTreeQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The globals outlive the fixture object, which gtest makes anew for each test, so reports
        // and answers of an earlier test would otherwise leak into this one.
        g_kSeen0.clear();
        g_kSeen1.clear();
        g_iAnswer0 = g_iAnswer1 = 0;
    }

    // The shape with collision data holding a tree at the threshold, placed at the translation;
    // the tree's stamp 1 makes the queries carry its boxes into world space.
    static NiCollisionData* Attach(NiTriShape* pkShape, const NiVec3& kTranslate, int iThreshold,
                                   NiCollisionData::Callback pfnCallback) {
        // The order matters: the shape is placed and its world transform refreshed before the
        // world vertices are updated, and the stamp can be set only once BuildOBBTree has made the
        // tree.
        pkShape->SetTranslate(kTranslate);
        pkShape->RefreshWorld(0.0f, false);
        auto* pkData = new NiCollisionData();
        pkData->SetSceneObject(pkShape);
        pkData->SetCollideCallback(pfnCallback);
        pkData->BuildOBBTree(iThreshold);
        pkData->UpdateWorldVertices();
        pkData->GetOBBTree()->SetChangeStamp(1);
        return pkData;
    }

    // Returns the callbacks' combined answer, not whether anything collided; that comes back in
    // bCollided. Tree 0 is the one asked, which makes shape 0 the report's object 0 as Callback0
    // sees it.
    int Find(int iBudget0, int iBudget1, bool& bCollided) {
        return m_pkTree0->FindCollisions(m_pkTree1, m_spShape0, m_spShape1, m_spShape0, m_spShape1, iBudget0, iBudget1,
                                         bCollided);
    }
    bool Test(int iBudget0, int iBudget1) {
        return m_pkTree0->TestCollision(m_pkTree1, m_spShape0, m_spShape1, iBudget0, iBudget1);
    }
    // Shape 0 stays at the origin and only shape 1 is moved. The default threshold of 1 lets the
    // roots split their two triangles.
    void Build(const NiVec3& kTranslate1, int iThreshold0 = 1, int iThreshold1 = 1) {
        m_pkTree0 = Attach(m_spShape0, NiVec3::ZERO, iThreshold0, &Callback0)->GetOBBTree();
        m_pkTree1 = Attach(m_spShape1, kTranslate1, iThreshold1, &Callback1)->GetOBBTree();
    }

    NiPointer<NiTriShape> m_spShape0 = FlatSquare();
    NiPointer<NiTriShape> m_spShape1 = UprightSquare();
    NiOBBTree* m_pkTree0 = nullptr;
    NiOBBTree* m_pkTree1 = nullptr;
};

TEST_F(NiOBBTreeQueryTest, TreesApartFindNothingAndLeaveTheFlag) {
    // Moves the upright square to x = 5.5, well clear of the flat one, which ends at x = 1.
    Build(NiVec3(5, 0, 0));
    EXPECT_FALSE(Test(-1, -1));
    bool bCollided = false;
    EXPECT_EQ(Find(-1, -1, bCollided), 0);
    EXPECT_FALSE(bCollided);
    EXPECT_TRUE(g_kSeen0.empty());
}

TEST_F(NiOBBTreeQueryTest, BudgetsZeroGiveOneBoxContactAtTheRootsMidway) {
    Build(NiVec3::ZERO);
    EXPECT_TRUE(Test(0, 0));
    bool bCollided = false;
    // The answer is 0 although the flag becomes true, because Callback0 and Callback1 both answer
    // 0 here.
    EXPECT_EQ(Find(0, 0, bCollided), 0);
    EXPECT_TRUE(bCollided);
    ASSERT_EQ(g_kSeen0.size(), 1u);
    EXPECT_FALSE(g_kSeen0[0].bTriangles);
    EXPECT_EQ(g_kSeen0[0].fTime, 0.0f);
    // Taken from the roots' own world centres rather than from literals, which is what lets the
    // point be compared exactly.
    const NiVec3 kMid = (m_pkTree0->GetRoot()->GetBox().m_kWorld.m_kCenter +
                         m_pkTree1->GetRoot()->GetBox().m_kWorld.m_kCenter) * 0.5f;
    EXPECT_EQ(g_kSeen0[0].kPoint, kMid);
}

TEST_F(NiOBBTreeQueryTest, NegativeBudgetsReachTheTrianglesAndVisitEveryOverlappingPair) {
    Build(NiVec3::ZERO);
    EXPECT_TRUE(Test(-1, -1));
    bool bCollided = false;
    EXPECT_EQ(Find(-1, -1, bCollided), 0);
    EXPECT_TRUE(bCollided);
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(g_kSeen0.empty());
    for (const Seen& kSeen : g_kSeen0) {
        EXPECT_TRUE(kSeen.bTriangles);
        // Still triangles meet at the start, at a point of the flat square's plane.
        EXPECT_EQ(kSeen.fTime, 0.0f);
        EXPECT_NEAR(kSeen.kPoint.z, 0.0f, 1e-5f);
    }
    // While both answers are 0, a contact goes to both callbacks, so the lists grow together.
    EXPECT_EQ(g_kSeen1.size(), g_kSeen0.size());
}

TEST_F(NiOBBTreeQueryTest, ObjectOnesCallbackSeesTheReportExchangedAndItsAnswerWins) {
    Build(NiVec3::ZERO);
    g_iAnswer0 = 0;
    g_iAnswer1 = 2;
    bool bCollided = false;
    EXPECT_EQ(Find(0, 0, bCollided), 2);
    ASSERT_EQ(g_kSeen0.size(), 1u);
    ASSERT_EQ(g_kSeen1.size(), 1u);
    EXPECT_EQ(g_kSeen0[0].pkObject0, m_spShape0);
    EXPECT_EQ(g_kSeen1[0].pkObject0, m_spShape1);
    EXPECT_EQ(g_kSeen1[0].pkObject1, m_spShape0);
    EXPECT_EQ(g_kSeen1[0].kNormal0, g_kSeen0[0].kNormal1);
    EXPECT_EQ(g_kSeen1[0].kNormal1, g_kSeen0[0].kNormal0);

    struct Case {
        int iAnswer0, iAnswer1, iResult;
    };
    // In these cases a 2 from either side gives 2, whichever callback returns it; otherwise a
    // non-zero answer gives 1, so 7 comes back as 1.
    for (const Case& kCase : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 7, 1}, Case{2, 1, 2}, Case{1, 2, 2}}) {
        g_iAnswer0 = kCase.iAnswer0;
        g_iAnswer1 = kCase.iAnswer1;
        EXPECT_EQ(Find(0, 0, bCollided), kCase.iResult) << kCase.iAnswer0 << " " << kCase.iAnswer1;
    }
}

TEST_F(NiOBBTreeQueryTest, AFirstNonZeroAnswerStopsTheSearch) {
    Build(NiVec3::ZERO);
    bool bCollided = false;
    EXPECT_EQ(Find(-1, -1, bCollided), 0);
    const std::size_t uiAll = g_kSeen0.size();
    // The full search must report more than one pair, or the single report expected below would
    // not show that the search stopped early.
    ASSERT_GT(uiAll, 1u);
    g_kSeen0.clear();
    g_iAnswer0 = 1;
    EXPECT_EQ(Find(-1, -1, bCollided), 1);
    EXPECT_EQ(g_kSeen0.size(), 1u);
}

TEST_F(NiOBBTreeQueryTest, AChildlessBranchOverlappingCountsAsACollision) {
    // Threshold 4 leaves tree 1's root without children.
    Build(NiVec3::ZERO, 1, 4);
    // Makes sure the case is really set up: if the root had split, the query would pass by the
    // ordinary descent and prove nothing about a childless branch.
    ASSERT_FALSE(m_pkTree1->GetRoot()->HasChildren());
    EXPECT_TRUE(Test(-1, -1));
}

TEST_F(NiOBBTreeQueryTest, PicksAddEveryTriangleHitInWorldSpace) {
    Build(NiVec3(5, 0, 0));
    NiRayPicker kPicker;
    kPicker.m_bFrontOnly = false;
    kPicker.m_bWantNormal = true;
    bool bHit = false;
    // Down through the flat square's first triangle.
    EXPECT_EQ(m_pkTree0->PickTriangles(NiVec3(0.25f, 0.25f, 3), NiVec3(0, 0, -1), kPicker, bHit, m_spShape0, 1), 0);
    // The hit is told by the flag; the return value is 0 for hits and misses alike in this test.
    EXPECT_TRUE(bHit);
    ASSERT_EQ(kPicker.m_kResults.GetNonEmptyCount(), 1u);
    const NiRayPickHit* pkHit = kPicker.m_kResults.GetAt(0);
    EXPECT_EQ(pkHit->m_spObject, m_spShape0);
    EXPECT_FLOAT_EQ(pkHit->m_fDistance, 3.0f);
    EXPECT_EQ(pkHit->m_kPoint, NiVec3(0.25f, 0.25f, 0));
    EXPECT_EQ(pkHit->m_kNormal, NiVec3(0, 0, 1));

    // The upright square has moved to x = 5.5: a ray down its old place meets nothing.
    bool bMissed = false;
    // From x = 0.6 towards -x this would cross the unmoved square at (0.5, 0.5, 0), so a hit would
    // mean that the translation was ignored.
    EXPECT_EQ(m_pkTree1->PickTriangles(NiVec3(0.6f, 0.5f, 0), NiVec3(-1, 0, 0), kPicker, bMissed, m_spShape1, 1), 0);
    EXPECT_FALSE(bMissed);
    // Starts beyond the moved square and crosses x = 5.5 at y = 0.3, z = -0.2, inside its first
    // triangle.
    EXPECT_EQ(m_pkTree1->PickTriangles(NiVec3(6, 0.3f, -0.2f), NiVec3(-1, 0, 0), kPicker, bMissed, m_spShape1, 1), 0);
    EXPECT_TRUE(bMissed);
    // The picker is shared by the three picks and its results add up: one from the flat square,
    // none from the miss, one from here.
    EXPECT_EQ(kPicker.m_kResults.GetNonEmptyCount(), 2u);
}

NiOBBTreeBox BoxOf(const NiOrientedBox& kBox) {
    NiOBBTreeBox kTreeBox;
    kTreeBox.SetModel(kBox);
    return kTreeBox;
}

TEST(NiOBBTreeBoxRayTest, RaysFromInsideHitAndBoxesBehindMiss) {
    const NiOBBTreeBox kBox = BoxOf(NiOrientedBox(NiVec3(0, 0, 10), NiVec3(1, 0, 0), NiVec3(0, 1, 0),
                                                  NiVec3(0, 0, 1), 1, 1, 1));
    // The box spans z from 9 to 11 and x and y from -1 to 1. This ray starts at its centre.
    EXPECT_TRUE(kBox.IntersectsRay(NiVec3(0, 0, 10), NiVec3(1, 0, 0)));
    EXPECT_TRUE(kBox.IntersectsRay(NiVec3(0, 0, 0), NiVec3(0, 0, 1)));
    EXPECT_FALSE(kBox.IntersectsRay(NiVec3(0, 0, 0), NiVec3(0, 0, -1)));
    // Parallel to a slab: inside it or beside it.
    EXPECT_TRUE(kBox.IntersectsRay(NiVec3(0.5f, 0, 0), NiVec3(0, 0, 1)));
    EXPECT_FALSE(kBox.IntersectsRay(NiVec3(1.5f, 0, 0), NiVec3(0, 0, 1)));
    // Passing beside the box diagonally.
    EXPECT_FALSE(kBox.IntersectsRay(NiVec3(3, 0, 0), NiVec3(0, 1, 1)));
}

TEST(NiOBBTreeBoxRayTest, NormalsAreTheThinAxisOfFlatBoxesAndWorldDirectionsOtherwise) {
    const float fRoot = std::sqrt(0.5f);
    const NiVec3 kAxis0(fRoot, fRoot, 0), kAxis1(-fRoot, fRoot, 0), kAxis2(0, 0, 1);
    // Extent 0 along axis 1 makes the box flat, so the expected normal is axis 1 wherever the
    // point lies, even far off the box.
    const NiOBBTreeBox kFlat = BoxOf(NiOrientedBox(NiVec3(1, 2, 3), kAxis0, kAxis1, kAxis2, 2, 0, 1));
    for (const NiVec3& kPoint : {NiVec3(1, 2, 3), NiVec3(9, -4, 0), NiVec3(1, 2, 4)}) {
        EXPECT_EQ(kFlat.GetNormalAt(kPoint), kAxis1);
    }
    // A point off the centre along axis 1 of a turned box: the normal is that world axis.
    const NiOBBTreeBox kTurned = BoxOf(NiOrientedBox(NiVec3(1, 2, 3), kAxis0, kAxis1, kAxis2, 2, 1, 1));
    const NiVec3 kNormal = kTurned.GetNormalAt(NiVec3(1, 2, 3) + kAxis1);
    EXPECT_NEAR(kNormal.x, kAxis1.x, 1e-6f);
    EXPECT_NEAR(kNormal.y, kAxis1.y, 1e-6f);
    EXPECT_NEAR(kNormal.z, 0.0f, 1e-6f);
}

}  // namespace
