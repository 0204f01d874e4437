/*
 * Checks a scene node that keeps its children in an array which may have empty slots. The tests
 * follow the links between parent and child, then the passes that run down the tree: full
 * refreshes, controller runs and the flag-driven selective and rigid updates. Transforms and
 * controller times travel down, while bounds are merged on the way back up to the ancestors. The
 * remaining tests cover name lookup, pushed transforms, copying, equality and destruction. Flags
 * set by hand stand in for ComputeUpdateFlags where a test needs an exact pass, and counters are
 * reset after the refresh that prepares the tree.
 */
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/core/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

namespace {

using scene_test::AddController;
using scene_test::TestCollision;
using scene_test::TestController;
using scene_test::TestLeaf;
using scene_test::TestProperty;

// Gives the slot as a plain pointer for comparison with null and with the tests' own pointers; an
// empty slot comes back as null.
NiAVObject* Child(const NiNode& kNode, std::uint32_t uiIndex) {
    return kNode.GetAt(uiIndex);
}

TEST(NiNodeTest, AddingAChildAgainMovesItToTheEndOrTheFirstEmptySlot) {
    NiPointer<NiNode> spNode = new NiNode();
    NiPointer<TestLeaf> spA = new TestLeaf();
    NiPointer<TestLeaf> spB = new TestLeaf();
    ASSERT_TRUE(spNode->AddChild(spA));
    ASSERT_TRUE(spNode->AddChild(spB));
    EXPECT_EQ(spA->GetParent(), spNode);

    // The child is first taken out of slot 0, which stays empty, and then appended: the array goes
    // from A, B to empty, B, A.
    EXPECT_TRUE(spNode->AddChild(spA));
    EXPECT_EQ(spNode->GetArrayCount(), 3u);
    EXPECT_EQ(Child(*spNode, 0), nullptr);
    EXPECT_EQ(Child(*spNode, 2), spA);
    // One reference is the test's own and one is the node's; a third would mean that the old slot
    // was not released.
    EXPECT_EQ(spA->GetReferenceCount(), 2u);

    // Taking A out of the last slot shrinks the array to empty, B. The true argument then asks for
    // the first empty slot, so A returns to slot 0 and the length stays 2.
    EXPECT_TRUE(spNode->AddChild(spA, true));
    EXPECT_EQ(Child(*spNode, 0), spA);
    EXPECT_EQ(spNode->GetArrayCount(), 2u);
    EXPECT_EQ(spNode->GetChildCount(), 2u);
}

TEST(NiNodeTest, AChildLeavesItsOldParentWhenAddedElsewhere) {
    NiPointer<NiNode> spFirst = new NiNode();
    NiPointer<NiNode> spSecond = new NiNode();
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    spFirst->AddChild(spLeaf);
    spSecond->AddChild(spLeaf);
    EXPECT_EQ(spFirst->GetChildCount(), 0u);
    EXPECT_EQ(spLeaf->GetParent(), spSecond);
    // The test and the second node hold the leaf; the first node must have dropped its reference
    // during the move.
    EXPECT_EQ(spLeaf->GetReferenceCount(), 2u);
}

TEST(NiNodeTest, RemovingTheLastSlotShrinksTheArrayButAMiddleSlotStaysEmpty) {
    NiPointer<NiNode> spNode = new NiNode();
    NiPointer<TestLeaf> spLeaves[3] = {new TestLeaf(), new TestLeaf(), new TestLeaf()};
    for (auto& spLeaf : spLeaves) spNode->AddChild(spLeaf);

    // A middle slot is emptied and not closed up, so the indices of later children stay valid.
    EXPECT_EQ(spNode->RemoveChildAt(1), spLeaves[1]);
    EXPECT_EQ(spLeaves[1]->GetParent(), nullptr);
    EXPECT_EQ(spNode->GetArrayCount(), 3u);
    EXPECT_EQ(spNode->RemoveChildAt(2), spLeaves[2]);
    // The array shrinks by one slot here, although slot 1 before it is empty too.
    EXPECT_EQ(spNode->GetArrayCount(), 2u);
    // An index past the end and a child that has already left both give null and change nothing.
    EXPECT_EQ(spNode->RemoveChildAt(5), nullptr);
    EXPECT_EQ(spNode->RemoveChild(spLeaves[2]), nullptr);
    EXPECT_EQ(spNode->RemoveChild(spLeaves[0]), spLeaves[0]);
}

TEST(NiNodeTest, ReplacingBeyondTheEndGrowsTheArrayAndGivesBackTheOldChild) {
    NiPointer<NiNode> spNode = new NiNode();
    NiPointer<TestLeaf> spA = new TestLeaf();
    NiPointer<TestLeaf> spB = new TestLeaf();
    // Null here means that slot 4 had no earlier child. The array grows to five slots, with 0 to 3
    // empty.
    EXPECT_EQ(spNode->ReplaceChildAt(4, spA), nullptr);
    EXPECT_EQ(spNode->GetArrayCount(), 5u);
    EXPECT_EQ(spA->GetParent(), spNode);
    EXPECT_EQ(spNode->ReplaceChildAt(4, spB), spA);
    EXPECT_EQ(spA->GetParent(), nullptr);
    // Replacing with null is a way to empty a slot; the child that sat there is handed back.
    EXPECT_EQ(spNode->ReplaceChildAt(4, nullptr), spB);
    EXPECT_EQ(spNode->GetChildCount(), 0u);
}

TEST(NiNodeTest, ANodeRefusesItselfAndItsAncestorsAsChildren) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiNode> spMiddle = new NiNode();
    NiPointer<NiNode> spLow = new NiNode();
    spRoot->AddChild(spMiddle);
    spMiddle->AddChild(spLow);
    // Accepting an ancestor would close a loop, and a pass that goes down through the children
    // would not end.
    EXPECT_FALSE(spLow->AddChild(spRoot));
    EXPECT_FALSE(spLow->AddChild(spLow));
    // ReplaceChildAt answers null for a refusal as well as for an empty slot, so the parent and
    // the array length checked next are what show that nothing changed.
    EXPECT_EQ(spLow->ReplaceChildAt(0, spMiddle), nullptr);
    EXPECT_EQ(spMiddle->GetParent(), spRoot);
    EXPECT_EQ(spLow->GetArrayCount(), 0u);
    EXPECT_FALSE(spLow->AddChild(nullptr));
}

TEST(NiNodeTest, AChildOfBoundOneAtFourGivesTheRootThatWorldBound) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkLeaf = new TestLeaf(NiSphereBound(NiVec3::ZERO, 1.0f));
    spRoot->AddChild(spNode);
    spNode->AddChild(pkLeaf);
    spNode->SetTranslate(NiVec3(4, 0, 0));
    // The refresh starts at the middle node, which places the leaf's unit bound at (4, 0, 0).
    spNode->RefreshWorld(0.0f, true);
    EXPECT_TRUE(spNode->GetWorldBound().Equals(NiSphereBound(NiVec3(4, 0, 0), 1.0f)));
    // The bound travels up to the root without the root being updated.
    EXPECT_TRUE(spRoot->GetWorldBound().Equals(NiSphereBound(NiVec3(4, 0, 0), 1.0f)));
}

TEST(NiNodeTest, AnAncestorsBoundShrinksWhenAChildMovesBackIn) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkStill = new TestLeaf(NiSphereBound(NiVec3::ZERO, 1.0f));
    auto* pkMoving = new TestLeaf(NiSphereBound(NiVec3::ZERO, 1.0f));
    spRoot->AddChild(spNode);
    spNode->AddChild(pkStill);
    spNode->AddChild(pkMoving);
    pkMoving->SetTranslate(NiVec3(10, 0, 0));
    spRoot->RefreshWorld(0.0f, false);
    // The spheres cover -1 to 1 and 9 to 11 along x, so the merged one runs from -1 to 11: centre
    // 5, radius 6.
    EXPECT_TRUE(spRoot->GetWorldBound().Equals(NiSphereBound(NiVec3(5, 0, 0), 6.0f)));

    pkMoving->SetTranslate(NiVec3(2, 0, 0));
    // Refreshing the leaf alone must rebuild the bounds above it from the children. The span is
    // now -1 to 3, centre 1 and radius 2; merging into the old bound would have kept radius 6.
    pkMoving->RefreshWorld(0.0f, false);
    EXPECT_TRUE(spNode->GetWorldBound().Equals(NiSphereBound(NiVec3(1, 0, 0), 2.0f)));
    EXPECT_TRUE(spRoot->GetWorldBound().Equals(NiSphereBound(NiVec3(1, 0, 0), 2.0f)));

    pkMoving->SetTranslate(NiVec3(-2, 0, 0));
    spRoot->RefreshWorld(0.0f, false);
    // The same holds for a refresh from the top: -3 to 1 gives centre -1 and radius 2.
    EXPECT_TRUE(spRoot->GetWorldBound().Equals(NiSphereBound(NiVec3(-1, 0, 0), 2.0f)));
}

TEST(NiNodeTest, ChildrenWithoutBoundsLeaveTheNodeWithoutOne) {
    NiPointer<NiNode> spNode = new NiNode();
    // A radius of 0 means no bound, so the centre (7, 7, 7) must not pull the merged sphere
    // towards it. An empty node counts the same way.
    spNode->AddChild(new TestLeaf(NiSphereBound(NiVec3(7, 7, 7), 0.0f)));
    spNode->AddChild(new NiNode());
    spNode->RefreshWorld(0.0f, false);
    EXPECT_EQ(spNode->GetWorldBound().m_fRadius, 0.0f);

    spNode->AddChild(new TestLeaf(NiSphereBound(NiVec3(0, 0, 3), 2.0f)));
    spNode->RefreshWorld(0.0f, false);
    // The result equals the one real bound exactly, which shows that the two empty ones were left
    // out of the merge.
    EXPECT_TRUE(spNode->GetWorldBound().Equals(NiSphereBound(NiVec3(0, 0, 3), 2.0f)));
}

TEST(NiNodeTest, UpdatesComposeTransformsDownwardInChildOrder) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkLeaf = new TestLeaf();
    spRoot->AddChild(spNode);
    spNode->AddChild(pkLeaf);
    NiMat33 kTurn;
    kTurn.MakeZRotation(NiHalfPi);
    spRoot->SetRotate(kTurn);
    spRoot->SetScale(2.0f);
    spNode->SetTranslate(NiVec3(1, 0, 0));
    pkLeaf->SetTranslate(NiVec3(0, 1, 0));
    spRoot->RefreshWorld(3.0f, true);
    // Composition runs from parent to child, root first. With a turn, a scale and two offsets in
    // play, a swapped order would put the leaf somewhere else. The root has no parent, so its
    // local transform is also its world transform.
    const NiXform kExpected = NiXform::Compose(NiXform::Compose(spRoot->GetLocalTransform(), spNode->GetLocalTransform()),
                                               pkLeaf->GetLocalTransform());
    EXPECT_FALSE(pkLeaf->GetWorldTransform().Differs(kExpected));
    // A single entry shows that the leaf was visited once, with the time passed to the root.
    EXPECT_EQ(pkLeaf->m_kUpdateTimes, std::vector<float>{3.0f});
}

TEST(NiNodeTest, AParentTransformReachesGrandchildrenThroughEachNodesNewWorldTransform) {
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkBranch = new NiNode();
    auto* pkLeaf = new TestLeaf();
    spNode->AddChild(pkBranch);
    pkBranch->AddChild(pkLeaf);
    spNode->SetTranslate(NiVec3(1, 0, 0));
    pkBranch->SetScale(3.0f);
    pkLeaf->SetTranslate(NiVec3(0, 1, 0));
    NiMat33 kTurn;
    kTurn.MakeZRotation(NiHalfPi);
    const NiXform kParentWorld(kTurn, NiVec3(0, 0, 5), 2.0f);
    // No refresh has run before this, so the branch must hand on the world transform it has just
    // computed. Handing on its earlier one would lose the parent's turn and offset, and the leaf's
    // scale would not reach 2 * 3 = 6.
    spNode->ApplyParentTransform(kParentWorld);
    const NiXform kNodeWorld = NiXform::Compose(kParentWorld, spNode->GetLocalTransform());
    EXPECT_FALSE(spNode->GetWorldTransform().Differs(kNodeWorld));
    const NiXform kLeafWorld =
        NiXform::Compose(NiXform::Compose(kNodeWorld, pkBranch->GetLocalTransform()), pkLeaf->GetLocalTransform());
    EXPECT_FALSE(pkLeaf->GetWorldTransform().Differs(kLeafWorld));
}

TEST(NiNodeTest, RunningControllersReachesPropertiesThenTheNodeThenChildrenAndMovesNothing) {
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkLeaf = new TestLeaf();
    spNode->AddChild(pkLeaf);
    NiPointer<TestProperty> spProperty = new TestProperty(2);
    spNode->AttachProperty(spProperty);
    // The three controllers write to one shared log, so it records the order across objects and
    // not just that each one ran.
    std::vector<const TestController*> kLog;
    const TestController* pkPropertyController = AddController(*spProperty, false, &kLog);
    const TestController* pkNodeController = AddController(*spNode, false, &kLog);
    const TestController* pkLeafController = AddController(*pkLeaf, false, &kLog);
    spNode->SetTranslate(NiVec3(1, 0, 0));
    spNode->RunControllers(2.0f);
    EXPECT_EQ(kLog, (std::vector<const TestController*>{pkPropertyController, pkNodeController, pkLeafController}));
    // The local offset was set but the world position is still at the origin: running controllers
    // does not recompute transforms.
    EXPECT_TRUE(spNode->GetWorldTranslate().Equals(NiVec3::ZERO));
}

TEST(NiNodeTest, UpdateFlagsOfANodeFollowItsMovingChild) {
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkLeaf = new TestLeaf();
    spNode->AddChild(pkLeaf);
    AddController(*pkLeaf, true);
    bool bSelective = false;
    bool bRigid = true;
    spNode->ComputeUpdateFlags(bSelective, false, bRigid);
    // The mask 0x1E keeps four bits, whose effects the update tests below show: 0x02 lets a pass
    // visit the object, 0x04 lets it recompute the transform, 0x08 runs property controllers and
    // 0x10 marks it rigid. The moving leaf has 0x02 + 0x04 + 0x10 = 0x16.
    EXPECT_EQ(pkLeaf->GetFlags() & 0x1E, 0x16);
    // The node does not move itself, so it lacks 0x04, and its child moves inside it, so it lacks
    // 0x10. It keeps 0x02, without which the passes would not get to the leaf.
    EXPECT_EQ(spNode->GetFlags() & 0x1E, 0x02);
    EXPECT_TRUE(bSelective);
    EXPECT_FALSE(bRigid);
}

TEST(NiNodeTest, ANodeMovedByItsOwnControllerIsRigidInsideButNotForItsParent) {
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkLeaf = new TestLeaf();
    spNode->AddChild(pkLeaf);
    AddController(*spNode, true);
    bool bSelective = false;
    bool bRigid = true;
    spNode->ComputeUpdateFlags(bSelective, false, bRigid);
    // The node's content keeps its shape, so the node is rigid and may carry a captured bound. The
    // leaf has no controller but must follow its parent, hence the same flags.
    EXPECT_EQ(spNode->GetFlags() & 0x1E, 0x16);
    EXPECT_EQ(pkLeaf->GetFlags() & 0x1E, 0x16);
    EXPECT_TRUE(bSelective);
    // The result handed upwards is a different matter: the node moves within its parent, so the
    // parent's content is not rigid.
    EXPECT_FALSE(bRigid);
}

TEST(NiNodeTest, TheCapturedModelBoundIsInTheNodesOwnFrame) {
    NiPointer<NiNode> spNode = new NiNode();
    spNode->AddChild(new TestLeaf(NiSphereBound(NiVec3(1, 0, 0), 1.0f)));
    spNode->SetTranslate(NiVec3(0, 0, 5));
    spNode->SetScale(2.0f);
    spNode->RefreshWorld(0.0f, false);
    // World values are scale, then offset: (1, 0, 0) * 2 + (0, 0, 5) = (2, 0, 5), with radius 1 *
    // 2 = 2.
    ASSERT_TRUE(spNode->GetWorldBound().Equals(NiSphereBound(NiVec3(2, 0, 5), 2.0f)));
    // The capture starts from the world bound, so a refresh must come first. It undoes the node's
    // transform: ((2, 0, 5) - (0, 0, 5)) / 2 = (1, 0, 0), and the radius goes back to 1.
    spNode->CaptureModelBound();
    EXPECT_TRUE(spNode->GetModelBound().Equals(NiSphereBound(NiVec3(1, 0, 0), 1.0f)));
}

TEST(NiNodeTest, TheRigidUpdateCarriesTheCapturedBoundAndSkipsStillChildren) {
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkMoving = new TestLeaf(NiSphereBound(NiVec3(1, 0, 0), 1.0f));
    auto* pkStill = new TestLeaf(NiSphereBound(NiVec3(-1, 0, 0), 1.0f));
    spNode->AddChild(pkMoving);
    spNode->AddChild(pkStill);
    const TestController* pkStillController = AddController(*pkStill, false);
    spNode->RefreshWorld(0.0f, false);
    // The two unit spheres at x = 1 and x = -1 merge into centre 0 and radius 2, which is what the
    // node carries from here on.
    spNode->CaptureModelBound();
    const NiSphereBound kModel = spNode->GetModelBound();

    pkMoving->SetFlags(0x16);
    // Rigid but without 0x02, so the passes are to step over this leaf.
    pkStill->SetFlags(0x10);
    spNode->SetFlags(0x16);
    spNode->SetTranslate(NiVec3(0, 10, 0));
    // The refresh above already counted bound updates, so the counters restart here to measure the
    // next pass alone.
    pkMoving->m_uiBoundCount = 0;
    pkStill->m_uiBoundCount = 0;
    spNode->RunSelectiveUpdate(1.0f);
    // The captured bound is moved by the node's new transform to (0, 10, 0), still with radius 2,
    // and not merged again from the children.
    EXPECT_TRUE(spNode->GetWorldBound().Equals(NiSphereBound(kModel.m_kCenter + NiVec3(0, 10, 0), kModel.m_fRadius)));
    EXPECT_EQ(pkMoving->m_uiBoundCount, 1u);
    EXPECT_EQ(pkStill->m_uiBoundCount, 0u);
    // The skipped leaf keeps its old world position although its parent moved, so 0x02 may be left
    // off only where nothing above the object moves.
    EXPECT_TRUE(pkStill->GetWorldTranslate().Equals(NiVec3::ZERO));
    EXPECT_TRUE(pkStillController->m_kTimes.empty());
}

TEST(NiNodeTest, TheSelectivePassMergesStillChildrenWithoutVisitingThem) {
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkStill = new TestLeaf(NiSphereBound(NiVec3(-3, 0, 0), 1.0f));
    spNode->AddChild(pkStill);
    spNode->RefreshWorld(0.0f, false);
    // Without 0x02 the leaf is not visited, yet its stored world bound still has to count;
    // otherwise the node's rebuilt bound would lose the leaf.
    pkStill->SetFlags(0x10);
    spNode->SetFlags(0x06);
    pkStill->m_uiTransformCount = 0;
    spNode->PropagateSelectiveUpdate(1.0f);
    EXPECT_EQ(pkStill->m_uiTransformCount, 0u);
    EXPECT_TRUE(spNode->GetWorldBound().Equals(pkStill->GetWorldBound()));
}

TEST(NiNodeTest, AnUpdateWithoutControllersLeavesEveryControllerBelowStill) {
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkLeaf = new TestLeaf();
    spNode->AddChild(pkLeaf);
    const TestController* pkNodeController = AddController(*spNode, false);
    const TestController* pkLeafController = AddController(*pkLeaf, false);
    pkLeaf->SetTranslate(NiVec3(0, 3, 0));
    // The second argument decides whether controllers run. With false the transforms are still
    // recomputed, as the leaf's new position shows.
    spNode->RefreshWorld(2.0f, false);
    EXPECT_TRUE(pkNodeController->m_kTimes.empty());
    EXPECT_TRUE(pkLeafController->m_kTimes.empty());
    EXPECT_TRUE(pkLeaf->GetWorldTranslate().Equals(NiVec3(0, 3, 0)));

    spNode->RefreshWorld(4.0f, true);
    // A list holding just 4 confirms that the earlier refresh at time 2 left no entry.
    EXPECT_EQ(pkNodeController->m_kTimes, std::vector<float>{4.0f});
    EXPECT_EQ(pkLeafController->m_kTimes, std::vector<float>{4.0f});
}

TEST(NiNodeTest, UpdateFlagsMarkAnimatedPropertiesAndEmptyNodesUnderAMovingParent) {
    NiPointer<NiNode> spRoot = new NiNode();
    auto* pkAnimated = new NiNode();
    auto* pkEmpty = new NiNode();
    spRoot->AddChild(pkAnimated);
    spRoot->AddChild(pkEmpty);
    NiPointer<TestProperty> spProperty = new TestProperty(2);
    pkAnimated->AttachProperty(spProperty);
    AddController(*spProperty, false);
    AddController(*spRoot, true);
    bool bSelective = false;
    bool bRigid = true;
    spRoot->ComputeUpdateFlags(bSelective, false, bRigid);
    // 0x1E is the 0x16 of an object that follows a moving parent plus 0x08 for the controller on
    // its property.
    EXPECT_EQ(pkAnimated->GetFlags() & 0x1E, 0x1E);
    // Nothing below it moves, but its parent does: it must follow.
    EXPECT_EQ(pkEmpty->GetFlags() & 0x1E, 0x16);
}

TEST(NiNodeTest, TheSelectivePassesRunPropertyControllersAndTransformsOnlyUnderTheirFlags) {
    NiPointer<NiNode> spNode = new NiNode();
    NiPointer<TestProperty> spProperty = new TestProperty(2);
    spNode->AttachProperty(spProperty);
    const TestController* pkPropertyController = AddController(*spProperty, false);
    const TestController* pkOwnController = AddController(*spNode, false);
    // 0x02 alone: the node's own controller runs in both passes, while the property and the
    // transform wait for 0x08 and 0x04.
    spNode->SetFlags(0x02);
    // Without the transform flag the world transform stays as it was.
    spNode->SetTranslate(NiVec3(0, 0, 7));
    spNode->PropagateSelectiveUpdate(1.0f);
    spNode->PropagateRigidUpdate(2.0f);
    EXPECT_TRUE(pkPropertyController->m_kTimes.empty());
    EXPECT_EQ(pkOwnController->m_kTimes, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_TRUE(spNode->GetWorldTranslate().Equals(NiVec3::ZERO));

    // 0x0A is 0x02 + 0x08, so the property's controller now runs too, once per pass.
    spNode->SetFlags(0x0A);
    spNode->PropagateSelectiveUpdate(3.0f);
    spNode->PropagateRigidUpdate(4.0f);
    EXPECT_EQ(pkPropertyController->m_kTimes, (std::vector<float>{3.0f, 4.0f}));
}

TEST(NiNodeTest, TheSelectivePassRebuildsTheBoundSoItCanShrink) {
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkLeaf = new TestLeaf(NiSphereBound(NiVec3::ZERO, 1.0f));
    spNode->AddChild(pkLeaf);
    pkLeaf->SetTranslate(NiVec3(10, 0, 0));
    spNode->RefreshWorld(0.0f, false);
    // The leaf comes back from x = 10 to the origin. Merging its new bound into the node's old one
    // would give centre 5 and radius 6 instead of the leaf's own sphere.
    pkLeaf->SetTranslate(NiVec3::ZERO);
    pkLeaf->SetFlags(0x16);
    spNode->SetFlags(0x06);
    spNode->PropagateSelectiveUpdate(1.0f);
    EXPECT_TRUE(spNode->GetWorldBound().Equals(NiSphereBound(NiVec3::ZERO, 1.0f)));
}

TEST(NiNodeTest, TheSelectivePassSkipsStillChildrenAndSendsRigidOnesThroughTheRigidPass) {
    NiPointer<NiNode> spRoot = new NiNode();
    auto* pkRigid = new NiNode();
    auto* pkLeaf = new TestLeaf(NiSphereBound(NiVec3::ZERO, 1.0f));
    auto* pkStill = new TestLeaf(NiSphereBound(NiVec3::ZERO, 1.0f));
    spRoot->AddChild(pkRigid);
    spRoot->AddChild(pkStill);
    pkRigid->AddChild(pkLeaf);
    const TestController* pkStillController = AddController(*pkStill, false);
    spRoot->RefreshWorld(0.0f, false);
    // Captures the leaf's bound while its radius is still 1; this is the value the rigid pass will
    // carry.
    pkRigid->CaptureModelBound();
    // The leaf grows after the capture: a rigid node goes on carrying the captured bound.
    pkLeaf->m_kModelBound = NiSphereBound(NiVec3::ZERO, 3.0f);
    // The root has no 0x10 and takes the merging pass. The inner node has it and is handed to the
    // rigid pass, and the last leaf lacks 0x02 and is stepped over.
    spRoot->SetFlags(0x06);
    pkRigid->SetFlags(0x16);
    pkLeaf->SetFlags(0x16);
    pkStill->SetFlags(0x10);
    pkRigid->SetTranslate(NiVec3(0, 5, 0));
    spRoot->PropagateSelectiveUpdate(1.0f);
    EXPECT_TRUE(pkRigid->GetWorldBound().Equals(NiSphereBound(NiVec3(0, 5, 0), 1.0f)));
    // The leaf itself does get its new radius of 3, so the node's radius of 1 comes from the
    // capture and not from a leaf that was missed.
    EXPECT_TRUE(pkLeaf->GetWorldBound().Equals(NiSphereBound(NiVec3(0, 5, 0), 3.0f)));
    EXPECT_TRUE(pkStillController->m_kTimes.empty());

    // Without the rigid flag the node merges its children's bounds instead.
    pkRigid->SetFlags(0x06);
    spRoot->PropagateSelectiveUpdate(2.0f);
    EXPECT_TRUE(pkRigid->GetWorldBound().Equals(NiSphereBound(NiVec3(0, 5, 0), 3.0f)));
}

TEST(NiNodeTest, FindByNameSearchesDepthFirstInChildOrder) {
    NiPointer<NiNode> spRoot = new NiNode();
    auto* pkBranch = new NiNode();
    auto* pkDeep = new TestLeaf();
    auto* pkLater = new TestLeaf();
    pkDeep->SetName("target");
    pkLater->SetName("TARGET");
    spRoot->AddChild(pkBranch);
    spRoot->AddChild(pkLater);
    pkBranch->AddChild(pkDeep);
    // The names differ in case, so the match ignores it. The branch is searched to its end before
    // the next sibling, so the deeper leaf wins over the one directly below the root.
    EXPECT_EQ(spRoot->FindByName("Target"), pkDeep);
    EXPECT_EQ(spRoot->FindByName("none"), nullptr);
    // The node itself comes before anything below it.
    spRoot->SetName("Target");
    EXPECT_EQ(spRoot->FindByName("TARGET"), spRoot);
}

TEST(NiNodeTest, PushTransformHandsChildrenTheChangeInTheNodesFrame) {
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkLeaf = new TestLeaf();
    spNode->AddChild(pkLeaf);
    NiMat33 kRotate;
    kRotate.MakeZRotation(0.5f);
    const NiVec3 kTranslate(1, 2, 3);
    // The node's local transform is still the identity, so the change arrives unaltered. The child
    // is told to apply it even though the node was called with false.
    spNode->PushTransform(kRotate, kTranslate, false);
    EXPECT_TRUE(pkLeaf->m_kPushedRotate.Equals(kRotate));
    EXPECT_TRUE(pkLeaf->m_kPushedTranslate.Equals(kTranslate));
    EXPECT_TRUE(pkLeaf->m_bPushedApply);

    // With the node at (2, 0, 0) and scale 2, a pure shift of (4, 0, 0) is (2, 0, 0)
    // inside the node.
    spNode->SetTranslate(NiVec3(2, 0, 0));
    spNode->SetScale(2.0f);
    spNode->PushTransform(NiMat33::IDENTITY, NiVec3(4, 0, 0), true);
    EXPECT_TRUE(pkLeaf->m_kPushedRotate.Equals(NiMat33::IDENTITY));
    EXPECT_TRUE(pkLeaf->m_kPushedTranslate.Equals(NiVec3(2, 0, 0)));
    // The node's own offset stays as it was, even with true as the last argument.
    EXPECT_TRUE(spNode->GetTranslate().Equals(NiVec3(2, 0, 0)));
}

TEST(NiNodeTest, APushedChangeMovesEveryPointOfATurnedAndScaledNodeAlike) {
    // The change a child receives, applied inside the node's frame, must move each point
    // where the pushed change moves it in the parent's frame.
    NiPointer<NiNode> spNode = new NiNode();
    auto* pkLeaf = new TestLeaf();
    spNode->AddChild(pkLeaf);
    NiMat33 kLocalRotate;
    kLocalRotate.MakeZRotation(0.7f);
    spNode->SetLocalTransform(NiXform(kLocalRotate, NiVec3(1, -2, 3), 2.0f));
    NiMat33 kPush;
    kPush.FromEulerXYZ(0.3f, -0.2f, 0.5f);
    const NiVec3 kShift(4, 5, -6);
    // For a node with rotation R, offset t and scale s, matching both sides of the check gives the
    // child the rotation R^-1 * push * R and the shift R^-1 * (push * t + shift - t) / s. The
    // scale cancels in the rotation but not in the shift.
    spNode->PushTransform(kPush, kShift, true);
    const NiXform& kNode = spNode->GetLocalTransform();
    // Three points that are not on one line through the origin test the turn as well as the shift;
    // the tolerance allows for float rounding.
    for (const NiVec3& kPoint : {NiVec3(1, 0, 0), NiVec3(0, 2, 0), NiVec3(-1, 1, 3)}) {
        const NiVec3 kOutside = kPush.MulVec(kNode.Apply(kPoint)) + kShift;
        const NiVec3 kInside = kNode.Apply(pkLeaf->m_kPushedRotate.MulVec(kPoint) + pkLeaf->m_kPushedTranslate);
        EXPECT_NEAR(kInside.x, kOutside.x, 1e-4f);
        EXPECT_NEAR(kInside.y, kOutside.y, 1e-4f);
        EXPECT_NEAR(kInside.z, kOutside.z, 1e-4f);
    }
}

TEST(NiNodeTest, ACopyHasItsOwnChildrenSharesCopiedPropertiesAndNoWorldData) {
    NiPointer<NiNode> spNode = new NiNode();
    NiPointer<TestProperty> spShared = new TestProperty(3, 9);
    auto* pkA = new TestLeaf();
    auto* pkB = new TestLeaf();
    spNode->ReplaceChildAt(0, pkA);
    // Filling slots 0 and 2 leaves slot 1 empty, so the copy must keep the gap and the order.
    spNode->ReplaceChildAt(2, pkB);
    pkA->AttachProperty(spShared);
    pkB->AttachProperty(spShared);
    // The new object ties itself to the leaf on construction, which is why the pointer is not kept
    // here.
    new TestCollision(pkA);
    spNode->SetTranslate(NiVec3(1, 1, 1));
    spNode->SetAppCulled(true);
    spNode->RefreshWorld(0.0f, false);

    NiPointer<NiNode> spCopy = NiDynamicCast<NiNode>(spNode->Duplicate());
    ASSERT_NE(spCopy, nullptr);
    EXPECT_TRUE(spCopy->EqualsObject(spNode));
    ASSERT_EQ(spCopy->GetArrayCount(), 3u);
    EXPECT_EQ(spCopy->GetAt(1), nullptr);
    auto* pkCopyA = NiDynamicCast<TestLeaf>(spCopy->GetAt(0));
    auto* pkCopyB = NiDynamicCast<TestLeaf>(spCopy->GetAt(2));
    ASSERT_TRUE(pkCopyA && pkCopyB);
    EXPECT_NE(pkCopyA, pkA);
    EXPECT_EQ(pkCopyA->GetParent(), spCopy);
    NiProperty* pkCopiedProperty = pkCopyA->FindProperty(3);
    EXPECT_NE(pkCopiedProperty, spShared);
    // The property shared by two leaves is copied once, and both copied leaves refer to that one
    // copy. Two separate copies would break the sharing.
    EXPECT_EQ(pkCopyB->FindProperty(3), pkCopiedProperty);
    ASSERT_NE(pkCopyA->GetCollisionObject(), nullptr);
    EXPECT_NE(pkCopyA->GetCollisionObject(), pkA->GetCollisionObject());
    // The collision object's link back must lead to the copied leaf and not to the source leaf.
    EXPECT_EQ(pkCopyA->GetCollisionObject()->GetSceneObject(), pkCopyA);
    // The source was refreshed, but the copy starts without a world bound and needs a refresh of
    // its own. The equality check above passed all the same, so it does not look at the node's
    // world bound.
    EXPECT_EQ(spCopy->GetWorldBound().m_fRadius, 0.0f);

    pkCopyB->SetTranslate(NiVec3(0, 1, 0));
    // Equality goes down into the children: moving one copied leaf is enough to make the trees
    // differ.
    EXPECT_FALSE(spCopy->EqualsObject(spNode));
}

TEST(NiNodeTest, ACopyKeepsTrailingEmptySlots) {
    struct Case {
        std::uint32_t uiChildAt;   // where the one child sits, or kNone
        std::uint32_t uiSlots;     // the array's length, ending in empty slots
    };
    constexpr std::uint32_t kNone = ~0u;
    // The cases cover one and two empty slots at the end, a gap in front of the child, and no
    // child at all. The value kNone cannot clash with the slot numbers used here.
    for (const Case& kCase : {Case{0, 2}, Case{0, 3}, Case{1, 4}, Case{kNone, 2}}) {
        SCOPED_TRACE(kCase.uiSlots);
        NiPointer<NiNode> spNode = new NiNode();
        if (kCase.uiChildAt != kNone) spNode->ReplaceChildAt(kCase.uiChildAt, new TestLeaf());
        // Writing null to the last slot grows the array without adding a child. In the case {1, 4}
        // that leaves slot 0 empty, the child in slot 1, and slots 2 and 3 empty.
        spNode->ReplaceChildAt(kCase.uiSlots - 1, nullptr);
        ASSERT_EQ(spNode->GetArrayCount(), kCase.uiSlots);

        NiPointer<NiNode> spCopy = NiDynamicCast<NiNode>(spNode->Duplicate());
        ASSERT_NE(spCopy, nullptr);
        EXPECT_EQ(spCopy->GetArrayCount(), kCase.uiSlots);
        EXPECT_TRUE(spCopy->EqualsObject(spNode));
    }
}

TEST(NiNodeTest, EqualityLooksAtAppCullingNotAtTheOtherFlags) {
    NiPointer<NiNode> spA = new NiNode();
    NiPointer<NiNode> spB = new NiNode();
    // These are the four update bits, which ComputeUpdateFlags can set again, so a difference in
    // them does not make two nodes unequal.
    spB->SetFlags(0x1E);
    EXPECT_TRUE(spA->EqualsObject(spB));
    spB->SetAppCulled(true);
    EXPECT_FALSE(spA->EqualsObject(spB));
}

TEST(NiNodeTest, ADestroyedNodeLetsGoOfChildrenOthersStillHold) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    {
        // The node's one reference ends with this block, so it is destroyed while the test still
        // holds the leaf.
        NiPointer<NiNode> spNode = new NiNode();
        spNode->AddChild(spLeaf);
    }
    // The leaf outlives its parent, so the link must be cleared; otherwise it would point to a
    // destroyed node. The remaining reference is the test's own.
    EXPECT_EQ(spLeaf->GetParent(), nullptr);
    EXPECT_EQ(spLeaf->GetReferenceCount(), 1u);
}

}  // namespace
