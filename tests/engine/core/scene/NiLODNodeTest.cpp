/*
 * Checks how a level-of-detail node picks the child to show for a camera, and how its data is
 * compared, copied and loaded. Two kinds of data drive the choice: near and far ranges measured
 * along the view direction, and screen proportions measured against the apparent size of a bound.
 * A selection case hands data to the node, adds leaves, calls RefreshWorld so that the data gets
 * its world-space centre, ranges or bound, and then passes a camera to SelectLevel. The raw data
 * and leaf pointers stay usable because the node holds those objects.
 */
#include "engine/core/scene/NiCameraView.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/scene/NiRangeLODData.h"
#include "engine/core/scene/NiScreenLODData.h"

#include "tests/engine/core/scene/SceneStreamFixture.h"
#include "tests/engine/core/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

namespace {

using scene_test::SceneFile;
using scene_test::TestLeaf;
using test_support::NifBytes;
using namespace scene_test::versions;

// A camera at `kPosition` looking down -Z with +Y up.
NiCameraView CameraLookingDownZ(const NiVec3& kPosition) {
    NiCameraView kCamera;
    kCamera.m_kWorld.m_kTranslate = kPosition;
    // The columns are view direction, up and right, in that order. Right is direction cross up,
    // (0, 0, -1) x (0, 1, 0) = (1, 0, 0), so a changed direction needs a changed third column to
    // keep this a rotation.
    kCamera.m_kWorld.m_kRotate.SetColumns(NiVec3(0, 0, -1), NiVec3(0, 1, 0), NiVec3(1, 0, 0));
    return kCamera;
}

// The result is a bare new object, so the caller must hand it to a node or an NiPointer. The count
// is set before the ranges because SetRange refuses an index at or beyond the count.
NiRangeLODData* MakeRanges(std::initializer_list<std::pair<float, float>> kRanges) {
    auto* pkRanges = new NiRangeLODData();
    pkRanges->SetRangeCount(static_cast<std::uint32_t>(kRanges.size()));
    std::uint32_t i = 0;
    for (const auto& [fNear, fFar] : kRanges) pkRanges->SetRange(i++, fNear, fFar);
    return pkRanges;
}

// Ownership passes to the caller as with MakeRanges. Proportions are expected from largest to
// smallest, since a level is found by taking the first one the size reaches; n proportions
// separate n + 1 levels.
NiScreenLODData* MakeProportions(std::initializer_list<float> kProportions) {
    auto* pkScreen = new NiScreenLODData();
    pkScreen->SetProportionCount(static_cast<std::uint32_t>(kProportions.size()));
    std::uint32_t i = 0;
    for (float fProportion : kProportions) pkScreen->SetProportion(i++, fProportion);
    return pkScreen;
}

TEST(NiLODNodeTest, ANewLODNodeStartsAtIndexZeroWithSelectionOn) {
    NiPointer<NiLODNode> spLOD = new NiLODNode();
    EXPECT_EQ(spLOD->GetIndex(), 0);
    EXPECT_TRUE(spLOD->GetLODSelectionEnabled());
    EXPECT_EQ(spLOD->GetLODData(), nullptr);
    // Index 0 points at a slot that does not exist yet, and the lookup must answer null for it.
    EXPECT_EQ(spLOD->GetActiveChild(), nullptr);
}

TEST(NiLODNodeTest, DepthTwentyPicksTheSecondRangeAndFallsBackWhenItsChildIsMissing) {
    NiPointer<NiLODNode> spLOD = new NiLODNode();
    spLOD->SetLODData(MakeRanges({{0.0f, 10.0f}, {10.0f, 100.0f}}));
    spLOD->AddChild(new TestLeaf());
    spLOD->AddChild(new TestLeaf());
    spLOD->RefreshWorld(0.0f, false);
    // The centre is at the origin, so the depth is 20, which lies in 10 to 100 and gives index 1.
    const NiCameraView kCamera = CameraLookingDownZ(NiVec3(0, 0, 20));
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 1);

    spLOD->RemoveChildAt(1);
    // Removing the last slot shrinks the array to one entry; replacing slot 1 with null grows it
    // back to two. The range still picks index 1, but that slot is now empty, so the selection has
    // to step back to child 0.
    spLOD->ReplaceChildAt(1, nullptr);
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 0);
    EXPECT_EQ(spLOD->GetActiveChild(), spLOD->GetAt(0));
}

TEST(NiLODNodeTest, RangesUseDepthAlongTheViewScaledByTheNodeAndTheCamera) {
    NiPointer<NiLODNode> spLOD = new NiLODNode();
    auto* pkRanges = MakeRanges({{0.0f, 10.0f}, {10.0f, 100.0f}});
    pkRanges->SetCenter(NiVec3(0, 0, 1));
    spLOD->SetLODData(pkRanges);
    for (int i = 0; i < 2; ++i) spLOD->AddChild(new TestLeaf());
    spLOD->SetScale(2.0f);
    spLOD->RefreshWorld(0.0f, false);
    // The node's scale of 2 acts on the centre and on the distances: (0, 0, 1) becomes (0, 0, 2),
    // and the ranges become 0 to 20 and 20 to 200.
    EXPECT_TRUE(pkRanges->GetWorldCenter().Equals(NiVec3(0, 0, 2)));
    float fNear = 0.0f;
    float fFar = 0.0f;
    ASSERT_TRUE(pkRanges->GetWorldRange(0, fNear, fFar));
    EXPECT_EQ(fFar, 20.0f);

    // Far to the side but only 15 deep: the first range, now 0 to 20.
    NiCameraView kCamera = CameraLookingDownZ(NiVec3(500, 0, 17));
    // The depth is 17 - 2 = 15 along the view. A straight-line distance would be over 500 because
    // of the sideways offset and would miss both ranges.
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 0);
    // The camera's adjustment multiplies the depth: 15 * 2 = 30 falls in 20 to 200. With 100 the
    // depth is 1500, beyond the last range, and the answer is -1 for no level.
    kCamera.m_fLODAdjust = 2.0f;
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 1);
    kCamera.m_fLODAdjust = 100.0f;
    EXPECT_EQ(spLOD->SelectLevel(kCamera), -1);
}

TEST(NiLODNodeTest, ARangeHoldsItsNearEndButNotItsFarEndAndItsCentreTurnsWithTheNode) {
    NiPointer<NiLODNode> spLOD = new NiLODNode();
    auto* pkRanges = MakeRanges({{0.0f, 10.0f}, {10.0f, 100.0f}});
    pkRanges->SetCenter(NiVec3(0, 0, 1));
    spLOD->SetLODData(pkRanges);
    for (int i = 0; i < 2; ++i) spLOD->AddChild(new TestLeaf());
    // A quarter turn that carries the node's +Z to world +Y.
    NiMat33 kTurn;
    // The columns say where the node's axes go: X stays, Y goes to -Z and Z goes to +Y. The centre
    // (0, 0, 1) therefore lands on (0, 1, 0).
    kTurn.SetColumns(NiVec3(1, 0, 0), NiVec3(0, 0, -1), NiVec3(0, 1, 0));
    spLOD->SetRotate(kTurn);
    spLOD->RefreshWorld(0.0f, false);
    EXPECT_TRUE(pkRanges->GetWorldCenter().Equals(NiVec3(0, 1, 0)));

    // Exactly ten deep: the second range starts there and the first ends there.
    NiCameraView kCamera = CameraLookingDownZ(NiVec3(0, 1, 10));
    // If both ends counted as inside, the first range would win here and the result would be 0.
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 1);
    // Looking away from the centre the depth counts the same.
    kCamera.m_kWorld.m_kRotate.SetColumns(NiVec3(0, 0, 1), NiVec3(0, 1, 0), NiVec3(-1, 0, 0));
    // The signed depth is now -10; its size is what gets compared, so the level stays 1.
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 1);
}

TEST(NiLODNodeTest, WithSelectionOffOrNoDataTheIndexStays) {
    NiPointer<NiLODNode> spLOD = new NiLODNode();
    for (int i = 0; i < 2; ++i) spLOD->AddChild(new TestLeaf());
    // An index other than 0 shows that SelectLevel leaves the stored value alone instead of
    // resetting it.
    spLOD->SetIndex(1);
    const NiCameraView kCamera = CameraLookingDownZ(NiVec3(0, 0, 5));
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 1);
    spLOD->SetLODData(MakeRanges({{0.0f, 10.0f}, {10.0f, 100.0f}}));
    // Depth 5 would pick index 0 if the new data were consulted, so an answer of 1 proves that the
    // switch stops the selection.
    spLOD->SetLODSelectionEnabled(false);
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 1);
    spLOD->SetLODSelectionEnabled(true);
    // The refresh gives the data its world values before they are used; 5 then lies in 0 to 10 and
    // the index moves to 0.
    spLOD->RefreshWorld(0.0f, false);
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 0);
}

TEST(NiLODNodeTest, ForcedRangeLevelsCountRangesByNearDistance) {
    NiPointer<NiRangeLODData> spRanges = MakeRanges({{20.0f, 50.0f}, {0.0f, 10.0f}, {10.0f, 20.0f}});
    // Unsorted ranges: each pass takes the first range beyond the last near distance.
    EXPECT_EQ(spRanges->GetForcedLevel(0), 0);
    // Negative requests act like level 0.
    EXPECT_EQ(spRanges->GetForcedLevel(-5), 0);
    NiPointer<NiRangeLODData> spSorted = MakeRanges({{0.0f, 10.0f}, {10.0f, 20.0f}, {20.0f, 50.0f}});
    // Two passes: the first takes near distance 0, the second takes 10, which is index 1. Asking
    // for level 9 runs out of farther ranges and stays on the last one found, index 2. With no
    // ranges there is nothing to find and the answer is -1.
    EXPECT_EQ(spSorted->GetForcedLevel(1), 1);
    EXPECT_EQ(spSorted->GetForcedLevel(9), 2);
    NiPointer<NiRangeLODData> spEmpty = new NiRangeLODData();
    EXPECT_EQ(spEmpty->GetForcedLevel(0), -1);
}

TEST(NiLODNodeTest, GrowingTheRangesKeepsTheFirstOnes) {
    NiPointer<NiRangeLODData> spRanges = MakeRanges({{1.0f, 2.0f}});
    spRanges->SetRangeCount(3);
    float fNear = 0.0f;
    float fFar = 0.0f;
    ASSERT_TRUE(spRanges->GetRange(0, fNear, fFar));
    EXPECT_EQ(fNear, 1.0f);
    // Three ranges have indices 0 to 2, so 3 is refused. Dropping the count to 0 makes even index
    // 0 fail.
    EXPECT_FALSE(spRanges->SetRange(3, 0.0f, 1.0f));
    spRanges->SetRangeCount(0);
    EXPECT_FALSE(spRanges->GetRange(0, fNear, fFar));
}

TEST(NiLODNodeTest, ScreenProportionsPickTheFirstLevelTheSizeReaches) {
    NiPointer<NiScreenLODData> spScreen = MakeProportions({0.5f, 0.1f});
    struct Case {
        float fSize;
        std::int32_t iLevel;
    };
    // A size equal to a proportion reaches it, as 0.5 and 0.1 show. 0.3 misses 0.5 but reaches
    // 0.1, giving level 1; 0.05 reaches neither and gets level 2, one past the last proportion
    // index.
    for (const Case& kCase : {Case{0.3f, 1}, Case{0.6f, 0}, Case{0.05f, 2}, Case{0.5f, 0}, Case{0.1f, 1}}) {
        EXPECT_EQ(spScreen->GetLevelForScreenSize(kCase.fSize), kCase.iLevel) << kCase.fSize;
    }
    // Forced levels are clamped to 0 through the number of proportions, here 2.
    EXPECT_EQ(spScreen->GetForcedLevel(-3), 0);
    EXPECT_EQ(spScreen->GetForcedLevel(9), 2);
    EXPECT_EQ(spScreen->GetForcedLevel(1), 1);
}

TEST(NiLODNodeTest, ScreenSizeIsTheRadiusOverTheDistanceScaledByTheViewVolume) {
    NiPointer<NiLODNode> spLOD = new NiLODNode();
    NiScreenLODData* pkScreen = MakeProportions({0.5f, 0.1f});
    pkScreen->SetBound(NiSphereBound(NiVec3::ZERO, 1.0f));
    spLOD->SetLODData(pkScreen);
    // Two proportions make three levels, so three children are needed for level 2 to have a child
    // and not fall back to a finer one.
    for (int i = 0; i < 3; ++i) spLOD->AddChild(new TestLeaf());
    spLOD->RefreshWorld(0.0f, false);

    // Radius 1 at distance 10 through a view 1 wide: 2 * 0.1 = 0.2, the second level.
    NiCameraView kCamera = CameraLookingDownZ(NiVec3(0, 0, 10));
    EXPECT_FLOAT_EQ(NiScreenLODData::ComputeScreenSize(pkScreen->GetWorldBound(), kCamera), 0.2f);
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 1);
    // The adjustment multiplies the size, so a larger value gives a finer level, the reverse of
    // its effect on ranges. 0.2 * 3 = 0.6 reaches 0.5 and gives level 0; 0.2 * 0.2 = 0.04 reaches
    // nothing and gives level 2.
    kCamera.m_fLODAdjust = 3.0f;
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 0);
    kCamera.m_fLODAdjust = 0.2f;
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 2);
    // An orthographic view takes the radius alone: 2 * 1.
    kCamera.m_fLODAdjust = 1.0f;
    kCamera.m_kFrustum.SetOrthographic(true);
    EXPECT_EQ(spLOD->SelectLevel(kCamera), 0);
    // A camera inside the bound always gets the finest level.
    kCamera = CameraLookingDownZ(NiVec3(0, 0, 0.5f));
    EXPECT_EQ(pkScreen->GetLODLevel(kCamera, *spLOD), 0);
}

TEST(NiLODNodeTest, ScreenSizeTakesTheNarrowerSideOfTheViewVolume) {
    // Radius 1 at distance 10: one tenth, times 2 over the narrower of width and height.
    const NiSphereBound kBound(NiVec3::ZERO, 1.0f);
    struct Case {
        float fLeft, fRight, fTop, fBottom;
        float fSize;
    };
    // The sides are right minus left and top minus bottom. The first view is 0.5 by 1, so 0.1 * 2
    // / 0.5 = 0.4; the second is 1 by 0.2, so its height gives 1.0. The third is off centre, 4
    // wide and 1 high, which gives 0.2 from the height.
    for (const Case& kCase : {Case{-0.25f, 0.25f, 0.5f, -0.5f, 0.4f}, Case{-0.5f, 0.5f, 0.1f, -0.1f, 1.0f},
                              Case{-1.0f, 3.0f, 0.5f, -0.5f, 0.2f}}) {
        NiCameraView kCamera = CameraLookingDownZ(NiVec3(0, 0, 10));
        kCamera.m_kFrustum.m_fLeft = kCase.fLeft;
        kCamera.m_kFrustum.m_fRight = kCase.fRight;
        kCamera.m_kFrustum.m_fTop = kCase.fTop;
        kCamera.m_kFrustum.m_fBottom = kCase.fBottom;
        EXPECT_FLOAT_EQ(NiScreenLODData::ComputeScreenSize(kBound, kCamera), kCase.fSize) << kCase.fRight;
    }
}

TEST(NiLODNodeTest, OnlyACameraStrictlyInsideTheBoundIsGivenTheFinestLevelOutright) {
    // Proportions far above any size a camera at the bound can see.
    NiPointer<NiLODNode> spLOD = new NiLODNode();
    // Sizes 4 and 2 both miss the lower proportion of 10, so a result of 0 can come from the
    // inside check alone and not from the size comparison.
    NiScreenLODData* pkScreen = MakeProportions({50.0f, 10.0f});
    pkScreen->SetBound(NiSphereBound(NiVec3::ZERO, 1.0f));
    spLOD->SetLODData(pkScreen);
    for (int i = 0; i < 3; ++i) spLOD->AddChild(new TestLeaf());
    spLOD->RefreshWorld(0.0f, false);
    // Inside, at half the radius: size 4 would give the coarsest level, but inside is finest.
    EXPECT_EQ(pkScreen->GetLODLevel(CameraLookingDownZ(NiVec3(0, 0, 0.5f)), *spLOD), 0);
    // On the surface the camera is not inside: size 2 * 1 / 1 = 2 reaches no proportion.
    const NiCameraView kOnSurface = CameraLookingDownZ(NiVec3(0, 0, 1.0f));
    EXPECT_FLOAT_EQ(NiScreenLODData::ComputeScreenSize(pkScreen->GetWorldBound(), kOnSurface), 2.0f);
    EXPECT_EQ(pkScreen->GetLODLevel(kOnSurface, *spLOD), 2);
}

TEST(NiLODNodeTest, ScreenDataWithoutABoundTakesItsChildrensOnce) {
    NiPointer<NiLODNode> spLOD = new NiLODNode();
    // No bound is set here, so the refresh has to derive one from the child.
    NiScreenLODData* pkScreen = MakeProportions({0.5f});
    spLOD->SetLODData(pkScreen);
    auto* pkLeaf = new TestLeaf(NiSphereBound(NiVec3::ZERO, 2.0f));
    pkLeaf->SetTranslate(NiVec3(0, 3, 0));
    spLOD->AddChild(pkLeaf);
    spLOD->SetTranslate(NiVec3(10, 0, 0));
    spLOD->RefreshWorld(1.0f, false);
    // The leaf's offset (0, 3, 0) plus the node's (10, 0, 0) gives the world centre. The data also
    // stores the bound in the node's own frame, where the node's shift is taken out again.
    EXPECT_TRUE(pkScreen->GetWorldBound().Equals(NiSphereBound(NiVec3(10, 3, 0), 2.0f)));
    EXPECT_TRUE(pkScreen->GetBound().Equals(NiSphereBound(NiVec3(0, 3, 0), 2.0f)));
}

TEST(NiLODNodeTest, LODNodesWithDataOfDifferentKindsAreUnequal) {
    NiPointer<NiLODNode> spRanges = new NiLODNode();
    NiPointer<NiLODNode> spScreen = new NiLODNode();
    spRanges->SetLODData(new NiRangeLODData());
    spScreen->SetLODData(new NiScreenLODData());
    // Both directions are checked because each call compares from a different kind of data.
    EXPECT_FALSE(spRanges->EqualsObject(spScreen));
    EXPECT_FALSE(spScreen->EqualsObject(spRanges));
    NiPointer<NiLODNode> spNone = new NiLODNode();
    // A node without data must differ from one with data, without following the null pointer.
    EXPECT_FALSE(spNone->EqualsObject(spRanges));
    NiPointer<NiLODNode> spOtherRanges = new NiLODNode();
    spOtherRanges->SetLODData(new NiRangeLODData());
    // Two separate but equal data objects count as equal, so the comparison goes by content and
    // not by address.
    EXPECT_TRUE(spOtherRanges->EqualsObject(spRanges));
}

TEST(NiLODNodeTest, ScreenDataEqualityComparesBothBoundsAndEveryProportion) {
    // Builds a fresh, equal object per call, so that each case below differs from the base in one
    // respect.
    const auto Make = [] {
        NiPointer<NiScreenLODData> spScreen = MakeProportions({0.5f, 0.25f});
        spScreen->SetBound(NiSphereBound(NiVec3(1, 2, 3), 4.0f));
        return spScreen;
    };
    NiPointer<NiScreenLODData> spBase = Make();
    ASSERT_TRUE(Make()->EqualsObject(spBase));

    NiPointer<NiScreenLODData> spOther = Make();
    spOther->SetBound(NiSphereBound(NiVec3(1, 2, 3), 5.0f));
    EXPECT_FALSE(spOther->EqualsObject(spBase)) << "model bound";

    spOther = Make();
    spOther->SetProportion(1, 0.2f);
    EXPECT_FALSE(spOther->EqualsObject(spBase)) << "proportion";

    // The same model bound carried to another place in the world.
    spOther = Make();
    NiPointer<NiLODNode> spLOD = new NiLODNode();
    spLOD->SetLODData(spOther);
    spLOD->SetTranslate(NiVec3(10, 0, 0));
    spLOD->RefreshWorld(0.0f, false);
    // This guards the next check: with equal model bounds, the difference must come from the world
    // bound, which the refresh put at (11, 2, 3) while the base was not refreshed.
    ASSERT_TRUE(spOther->GetBound().Equals(spBase->GetBound()));
    EXPECT_FALSE(spOther->EqualsObject(spBase)) << "world bound";
}

TEST(NiLODNodeTest, ACopyGetsItsOwnCopyOfTheData) {
    NiPointer<NiLODNode> spLOD = new NiLODNode();
    NiScreenLODData* pkScreen = MakeProportions({0.5f, 0.25f});
    pkScreen->SetBound(NiSphereBound(NiVec3(1, 2, 3), 4.0f));
    spLOD->SetLODData(pkScreen);
    NiPointer<NiLODNode> spCopy = NiDynamicCast<NiLODNode>(spLOD->Duplicate());
    ASSERT_NE(spCopy, nullptr);
    auto* pkCopied = NiDynamicCast<NiScreenLODData>(spCopy->GetLODData());
    ASSERT_NE(pkCopied, nullptr);
    // Different addresses but equal contents show a deep copy. With shared data, changing a
    // proportion through one node would change the other.
    EXPECT_NE(pkCopied, pkScreen);
    EXPECT_EQ(pkCopied->GetProportion(1), 0.25f);
    EXPECT_TRUE(pkCopied->GetBound().Equals(pkScreen->GetBound()));
    EXPECT_TRUE(spCopy->EqualsObject(spLOD));
}

TEST(NiLODNodeTest, ACopyOfARefreshedNodeKeepsItsSelectionSwitchAndItsDataWhole) {
    struct Case {
        const char* pcName;
        bool bScreenData;
        bool bSelection;
    };
    for (const Case& kCase : {Case{"screen data, selection on", true, true}, Case{"screen data, selection off", true, false},
                              Case{"range data, selection off", false, false}}) {
        NiPointer<NiLODNode> spLOD = new NiLODNode();
        if (kCase.bScreenData) {
            NiScreenLODData* pkScreen = MakeProportions({0.5f});
            pkScreen->SetBound(NiSphereBound(NiVec3(1, 2, 3), 4.0f));
            spLOD->SetLODData(pkScreen);
        } else {
            spLOD->SetLODData(MakeRanges({{0.0f, 10.0f}}));
        }
        spLOD->AddChild(new TestLeaf());
        spLOD->SetTranslate(NiVec3(10, 0, 0));
        spLOD->SetLODSelectionEnabled(kCase.bSelection);
        // Refreshing before the copy gives the data world values that differ from its model
        // values. Equality of screen data includes the world bound, so a copy that lost it would
        // fail below.
        spLOD->RefreshWorld(0.0f, false);

        NiPointer<NiLODNode> spCopy = NiDynamicCast<NiLODNode>(spLOD->Duplicate());
        ASSERT_NE(spCopy, nullptr) << kCase.pcName;
        EXPECT_EQ(spCopy->GetLODSelectionEnabled(), kCase.bSelection) << kCase.pcName;
        EXPECT_TRUE(spCopy->EqualsObject(spLOD)) << kCase.pcName;
        // Copies the data alone as well, so a failure can be told apart from one in the node's own
        // copying.
        NiPointer<NiObject> spDataCopy = spLOD->GetLODData()->Duplicate();
        EXPECT_TRUE(spDataCopy->EqualsObject(spLOD->GetLODData())) << kCase.pcName;
    }
}

using NiLODNodeStreamTest = scene_test::SceneStreamFixture;

TEST_F(NiLODNodeStreamTest, AnOldLODNodeBuildsRangeDataFromItsInlineRanges) {
    // The file lists two objects and neither is a data object, so the range data found after
    // loading must have been built by the node's loader.
    SceneFile kFile(V10_0_1_2, {"NiLODNode", "TestLeaf"});
    kFile.Begin(0);
    kFile.SceneObject(0);
    kFile.Children({1});
    kFile.Bytes().U16(1).I32(0);
    // The order is centre, range count, then a near and far pair per range. The writes have to
    // follow the order in which the loader reads, or the later fields shift.
    kFile.Bytes().F32(1).F32(2).F32(3).U32(2).F32(0).F32(10).F32(10).F32(50);
    kFile.Begin(1);
    kFile.SceneObject(0);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    auto* pkRanges = NiDynamicCast<NiRangeLODData>(Top<NiLODNode>()->GetLODData());
    ASSERT_NE(pkRanges, nullptr);
    EXPECT_TRUE(pkRanges->GetCenter().Equals(NiVec3(1, 2, 3)));
    ASSERT_EQ(pkRanges->GetRangeCount(), 2u);
    float fNear = 0.0f;
    float fFar = 0.0f;
    ASSERT_TRUE(pkRanges->GetRange(1, fNear, fFar));
    EXPECT_EQ(fNear, 10.0f);
    EXPECT_EQ(fFar, 50.0f);
}

}  // namespace
