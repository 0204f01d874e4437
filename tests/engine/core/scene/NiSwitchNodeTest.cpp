/*
 * Update passes are driven by hand at chosen times, and what reached a child is read back from the
 * times its TestLeaf recorded. MakeSwitch builds the common scene. A case then picks an index,
 * propagates one or more updates, moves the index and calls CatchUpActiveChild, which brings a
 * child that missed updates up to the latest one. Behind this lie the switch's update number and a
 * number per child, which a change of children starts again. The last cases build file bytes with
 * SceneFile and load them, to check how stored indices and old flag words are read.
 */
#include "engine/core/scene/NiBillboardNode.h"
#include "engine/core/scene/NiSwitchNode.h"

#include "tests/engine/core/scene/SceneStreamFixture.h"
#include "tests/engine/core/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using scene_test::AddController;
using scene_test::SceneFile;
using scene_test::TestLeaf;
using test_support::NifBytes;
using namespace scene_test::versions;

// A switch node with `uiCount` leaves of radius 1, each moved one unit further along X.
NiPointer<NiSwitchNode> MakeSwitch(std::uint32_t uiCount, std::vector<TestLeaf*>& rkLeaves) {
    // Leaf 0 sits at X = 1, leaf 1 at X = 2 and so on, so a bound or world position tells which
    // leaf it came from. The vector holds bare pointers and keeps nothing alive: an entry may be
    // used while the switch, or another owner, still holds that leaf.
    NiPointer<NiSwitchNode> spSwitch = new NiSwitchNode();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        auto* pkLeaf = new TestLeaf();
        pkLeaf->SetTranslate(NiVec3(static_cast<float>(i + 1), 0, 0));
        spSwitch->AddChild(pkLeaf);
        rkLeaves.push_back(pkLeaf);
    }
    return spSwitch;
}

// The index -1 stands for no active child, so catching up has nothing to work on and returns null.
TEST(NiSwitchNodeTest, ANewSwitchShowsNothingAndUpdatesOnlyItsActiveChild) {
    NiPointer<NiSwitchNode> spSwitch = new NiSwitchNode();
    EXPECT_EQ(spSwitch->GetIndex(), -1);
    EXPECT_TRUE(spSwitch->GetUpdateOnlyActive());
    EXPECT_EQ(spSwitch->CatchUpActiveChild(), nullptr);
}

// With two children the accepted indices are -1, 0 and 1. A refused call leaves the earlier index
// in place, which is why 1 is still there after 2 and -2 were tried.
TEST(NiSwitchNodeTest, AnIndexOutsideTheChildrenIsRefused) {
    std::vector<TestLeaf*> kLeaves;
    NiPointer<NiSwitchNode> spSwitch = MakeSwitch(2, kLeaves);
    EXPECT_TRUE(spSwitch->SetIndex(1));
    EXPECT_FALSE(spSwitch->SetIndex(2));
    EXPECT_FALSE(spSwitch->SetIndex(-2));
    EXPECT_EQ(spSwitch->GetIndex(), 1);
    EXPECT_TRUE(spSwitch->SetIndex(-1));
    EXPECT_EQ(spSwitch->GetActiveChild(), nullptr);
}

// Leaf 1 misses the updates at 1.0 and 2.0. Catching up replays just the latest of them, so it
// records 2.0 and not both times.
TEST(NiSwitchNodeTest, InactiveChildrenFallBehindAndCatchUpOnceWhenShown) {
    std::vector<TestLeaf*> kLeaves;
    NiPointer<NiSwitchNode> spSwitch = MakeSwitch(2, kLeaves);
    spSwitch->SetIndex(0);
    spSwitch->PropagateUpdate(1.0f, true);
    spSwitch->PropagateUpdate(2.0f, true);
    EXPECT_EQ(kLeaves[0]->m_kUpdateTimes, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_TRUE(kLeaves[1]->m_kUpdateTimes.empty());
    // The switch's bound is the active child's, not a merge.
    EXPECT_TRUE(spSwitch->GetWorldBound().Equals(NiSphereBound(NiVec3(1, 0, 0), 1.0f)));

    spSwitch->SetIndex(1);
    EXPECT_EQ(spSwitch->CatchUpActiveChild(), kLeaves[1]);
    EXPECT_EQ(kLeaves[1]->m_kUpdateTimes, std::vector<float>{2.0f});
    // A second catch-up still returns the active child but finds it up to date, so no further time
    // is recorded. Leaf 0, now inactive, keeps its two.
    EXPECT_EQ(spSwitch->CatchUpActiveChild(), kLeaves[1]);
    EXPECT_EQ(kLeaves[1]->m_kUpdateTimes.size(), 1u);
    EXPECT_EQ(kLeaves[0]->m_kUpdateTimes.size(), 2u);
}

// The first update asks for controllers in both rounds and the second asks in one. Leaf 1 misses
// both, and the catch-up follows the second: with false its controller does not run at all,
// although the missed update at 1.0 had asked for it.
TEST(NiSwitchNodeTest, ControllersRunInAnUpdateAndInALaterCatchUpOnlyWhenThatUpdateAsked) {
    for (const bool bRunControllers : {false, true}) {
        SCOPED_TRACE(bRunControllers);
        std::vector<TestLeaf*> kLeaves;
        NiPointer<NiSwitchNode> spSwitch = MakeSwitch(2, kLeaves);
        const scene_test::TestController* pkController = AddController(*kLeaves[1], false);
        const scene_test::TestController* pkOwn = AddController(*spSwitch, false);
        spSwitch->SetIndex(0);
        spSwitch->PropagateUpdate(1.0f, true);
        spSwitch->PropagateUpdate(2.0f, bRunControllers);
        // The switch's own controller takes part in the updates directly, so it counts one run for
        // 1.0 and a second when 2.0 asks as well.
        EXPECT_EQ(pkOwn->m_kTimes.size(), bRunControllers ? 2u : 1u);
        spSwitch->SetIndex(1);
        spSwitch->CatchUpActiveChild();
        EXPECT_EQ(kLeaves[1]->m_kUpdateTimes, std::vector<float>{2.0f});
        EXPECT_EQ(pkController->m_kTimes.size(), bRunControllers ? 1u : 0u);
    }
}

// Leaves 0 and 1 missed the update at 3.0 and receive it from the capture. Leaf 2 was active and
// already has it, so one entry per leaf also shows that it is not updated twice.
TEST(NiSwitchNodeTest, CapturingTheModelBoundCatchesUpEveryChild) {
    std::vector<TestLeaf*> kLeaves;
    NiPointer<NiSwitchNode> spSwitch = MakeSwitch(3, kLeaves);
    spSwitch->SetIndex(2);
    spSwitch->SetTranslate(NiVec3(0, 4, 0));
    spSwitch->PropagateUpdate(3.0f, false);
    spSwitch->CaptureModelBound();
    for (TestLeaf* pkLeaf : kLeaves) EXPECT_EQ(pkLeaf->m_kUpdateTimes, std::vector<float>{3.0f});
    // The captured bound lies in the switch's own space: the active leaf's world centre is (3, 4,
    // 0), and without the switch's translation of (0, 4, 0) it is (3, 0, 0).
    EXPECT_TRUE(spSwitch->GetModelBound().Equals(NiSphereBound(NiVec3(3, 0, 0), 1.0f)));
}

// Adding the children leaves the count at 1, and one update raises it to 2, which the active child
// takes over. A change of children puts the count back to 1 and gives the new child 0, so that
// child counts as behind from the start.
TEST(NiSwitchNodeTest, AddingReplacingOrRemovingAChildStartsTheCountAgain) {
    std::vector<TestLeaf*> kLeaves;
    NiPointer<NiSwitchNode> spSwitch = MakeSwitch(2, kLeaves);
    spSwitch->SetIndex(1);
    spSwitch->PropagateUpdate(1.0f, false);
    EXPECT_EQ(spSwitch->GetUpdateNumber(), 2u);
    EXPECT_EQ(spSwitch->GetChildUpdateNumber(1), 2u);

    spSwitch->AddChild(new TestLeaf());
    EXPECT_EQ(spSwitch->GetUpdateNumber(), 1u);
    EXPECT_EQ(spSwitch->GetChildUpdateNumber(2), 0u);
    spSwitch->PropagateUpdate(2.0f, false);
    spSwitch->ReplaceChildAt(1, new TestLeaf());
    EXPECT_EQ(spSwitch->GetUpdateNumber(), 1u);
    EXPECT_EQ(spSwitch->GetChildUpdateNumber(1), 0u);
}

// Child update numbers begin again after a change of children; a child that last saw an
// old number equal to a new one has still missed the updates between.
TEST(NiSwitchNodeTest, AChildBehindBeforeTheCountStartsAgainIsStillCaughtUp) {
    struct Case {
        const char* pcWhat;
        // The lambdas below capture nothing, so they convert to plain function pointers.
        void (*pfnChange)(NiSwitchNode&);
    };
    const Case akCases[] = {
        {"adding", [](NiSwitchNode& rkSwitch) { rkSwitch.AddChild(new TestLeaf()); }},
        {"replacing", [](NiSwitchNode& rkSwitch) { rkSwitch.ReplaceChildAt(2, new TestLeaf()); }},
        {"removing", [](NiSwitchNode& rkSwitch) { rkSwitch.RemoveChildAt(2); }},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcWhat);
        std::vector<TestLeaf*> kLeaves;
        NiPointer<NiSwitchNode> spSwitch = MakeSwitch(3, kLeaves);
        // A counted pointer keeps the leaf alive on its own account, whatever the change does to
        // the children.
        NiPointer<TestLeaf> spBehind = kLeaves[1];
        // Leaf 1 is updated at 1.0 while the count goes from 1 to 2, then misses 2.0 and 3.0. The
        // change puts the count back to 1 and the update at 4.0 makes it 2 again, the number leaf
        // 1 saw last. Comparing that old number alone would take the leaf for up to date, and 4.0
        // would be lost.
        spSwitch->SetIndex(1);
        spSwitch->PropagateUpdate(1.0f, false);
        spSwitch->SetIndex(0);
        spSwitch->PropagateUpdate(2.0f, false);
        spSwitch->PropagateUpdate(3.0f, false);
        kCase.pfnChange(*spSwitch);
        spSwitch->PropagateUpdate(4.0f, false);
        spSwitch->SetIndex(1);
        EXPECT_EQ(spSwitch->CatchUpActiveChild(), spBehind);
        EXPECT_EQ(spBehind->m_kUpdateTimes, (std::vector<float>{1.0f, 4.0f}));
    }
}

// Taking away a child other than the active one leaves the index as it was, while losing the
// active child sets it to -1, so that it cannot go on naming a slot whose child has gone.
TEST(NiSwitchNodeTest, RemovingTheActiveChildLeavesNoActiveChild) {
    std::vector<TestLeaf*> kLeaves;
    NiPointer<NiSwitchNode> spSwitch = MakeSwitch(3, kLeaves);
    spSwitch->SetIndex(1);
    spSwitch->RemoveChildAt(2);
    EXPECT_EQ(spSwitch->GetIndex(), 1);
    spSwitch->RemoveChild(kLeaves[1]);
    EXPECT_EQ(spSwitch->GetIndex(), -1);
    // A child moving to another parent leaves the same way.
    spSwitch->SetIndex(0);
    // AddChild on the other node takes the leaf away from the switch without any call on the
    // switch itself, and the index must still follow.
    NiPointer<NiNode> spOther = new NiNode();
    spOther->AddChild(kLeaves[0]);
    EXPECT_EQ(spSwitch->GetIndex(), -1);
}

TEST(NiSwitchNodeTest, ReplacingTheActiveChildWithItselfKeepsItShown) {
    // A middle slot and the last one (whose removal would shorten the array), by both forms.
    for (const std::uint32_t uiSlot : {1u, 2u}) {
        for (const bool bCounted : {false, true}) {
            SCOPED_TRACE(testing::Message() << "slot " << uiSlot << (bCounted ? ", counted" : ", raw"));
            std::vector<TestLeaf*> kLeaves;
            NiPointer<NiSwitchNode> spSwitch = MakeSwitch(3, kLeaves);
            spSwitch->SetIndex(static_cast<std::int32_t>(uiSlot));
            // ReplaceChildAt has one form for a bare pointer and one for a counted pointer, and
            // both are given the child that already fills the slot.
            NiAVObject* pkChild = spSwitch->GetAt(uiSlot);
            const NiPointer<NiAVObject> spPrevious =
                bCounted ? spSwitch->ReplaceChildAt(uiSlot, NiPointer<NiAVObject>(pkChild))
                         : spSwitch->ReplaceChildAt(uiSlot, pkChild);
            // Null comes back because nothing was displaced. The index, the parent link and the
            // array length must all come through, which a plain remove followed by an add would
            // not ensure.
            EXPECT_EQ(spPrevious, nullptr);
            EXPECT_EQ(spSwitch->GetIndex(), static_cast<std::int32_t>(uiSlot));
            EXPECT_EQ(spSwitch->GetActiveChild(), kLeaves[uiSlot]);
            EXPECT_EQ(kLeaves[uiSlot]->GetParent(), spSwitch);
            EXPECT_EQ(spSwitch->GetArrayCount(), 3u);
        }
    }
}

TEST(NiSwitchNodeTest, WithoutActiveChildTheBoundStaysAndControllersDoNotRun) {
    std::vector<TestLeaf*> kLeaves;
    NiPointer<NiSwitchNode> spSwitch = MakeSwitch(1, kLeaves);
    scene_test::TestController* pkController = AddController(*spSwitch, false);
    spSwitch->SetWorldBound(NiSphereBound(NiVec3(9, 9, 9), 2.0f));
    spSwitch->PropagateUpdate(1.0f, true);
    EXPECT_TRUE(spSwitch->GetWorldBound().Equals(NiSphereBound(NiVec3(9, 9, 9), 2.0f)));
    // The update at 1.0 did run the switch's controller once, even with no active child. The
    // direct RunControllers call at 2.0 adds nothing to that.
    EXPECT_EQ(pkController->m_kTimes.size(), 1u);
    spSwitch->RunControllers(2.0f);
    EXPECT_EQ(pkController->m_kTimes.size(), 1u);
    // An update without an active child leaves the old bound standing, whereas asking for the
    // bound directly yields one of radius 0.
    spSwitch->ComputeWorldBound();
    EXPECT_EQ(spSwitch->GetWorldBound().m_fRadius, 0.0f);
}

TEST(NiSwitchNodeTest, WithUpdateOnlyActiveOffEveryChildIsUpdated) {
    std::vector<TestLeaf*> kLeaves;
    NiPointer<NiSwitchNode> spSwitch = MakeSwitch(2, kLeaves);
    spSwitch->SetUpdateOnlyActive(false);
    spSwitch->SetIndex(0);
    spSwitch->PropagateUpdate(1.0f, false);
    EXPECT_EQ(kLeaves[1]->m_kUpdateTimes, std::vector<float>{1.0f});
    // Here the bound is a merge: spheres of radius 1 at X = 1 and X = 2 span 0 to 3, which gives
    // radius 1.5.
    EXPECT_EQ(spSwitch->GetWorldBound().m_fRadius, 1.5f);
}

TEST(NiSwitchNodeTest, TheSelectivePassReachesOnlyTheActiveChild) {
    std::vector<TestLeaf*> kLeaves;
    NiPointer<NiSwitchNode> spSwitch = MakeSwitch(2, kLeaves);
    spSwitch->SetIndex(1);
    bool bSelective = false;
    bool bRigid = false;
    // The flags must be computed before the selective pass, since they decide which objects take
    // part in it.
    spSwitch->ComputeUpdateFlags(bSelective, true, bRigid);
    spSwitch->SetTranslate(NiVec3(0, 0, 5));
    spSwitch->PropagateSelectiveUpdate(4.0f);
    // Leaf 0 was not reached, so its world position is still the initial zero although its local X
    // is 1. Leaf 1 combines its own X = 2 with the switch's Z = 5.
    EXPECT_TRUE(kLeaves[0]->GetWorldTranslate().Equals(NiVec3::ZERO));
    EXPECT_TRUE(kLeaves[1]->GetWorldTranslate().Equals(NiVec3(2, 0, 5)));
    EXPECT_EQ(spSwitch->GetChildUpdateNumber(1), spSwitch->GetUpdateNumber());
}

TEST(NiSwitchNodeTest, TheSelectivePassesLeaveAStillActiveChildThatIsUpToDateAlone) {
    std::vector<TestLeaf*> kLeaves;
    NiPointer<NiSwitchNode> spSwitch = MakeSwitch(1, kLeaves);
    const scene_test::TestController* pkController = AddController(*kLeaves[0], false);
    spSwitch->SetIndex(0);
    // This update runs no controllers and brings the leaf up to date, so a controller time or
    // second update time found below could come only from the selective passes.
    spSwitch->PropagateUpdate(1.0f, false);
    kLeaves[0]->SetFlags(0x10);
    spSwitch->SetFlags(0x12);
    spSwitch->PropagateSelectiveUpdate(2.0f);
    spSwitch->PropagateRigidUpdate(3.0f);
    EXPECT_TRUE(pkController->m_kTimes.empty());
    EXPECT_EQ(kLeaves[0]->m_kUpdateTimes, std::vector<float>{1.0f});
}

TEST(NiSwitchNodeTest, ASelectivePassUpdatesInFullAnActiveChildThatMissedUpdates) {
    // A controller moving leaf 0 makes the switch take the non-rigid pass.
    for (const bool bRigid : {true, false}) {
        std::vector<TestLeaf*> kLeaves;
        NiPointer<NiSwitchNode> spSwitch = MakeSwitch(2, kLeaves);
        AddController(*spSwitch, false);
        // The added controller reports that it drives its target's transform, which rules out the
        // rigid pass.
        if (!bRigid) AddController(*kLeaves[0], true);
        spSwitch->SetIndex(0);
        spSwitch->PropagateUpdate(1.0f, true);
        bool bSelective = false;
        bool bSubtreeRigid = true;
        spSwitch->ComputeUpdateFlags(bSelective, false, bSubtreeRigid);
        // Without this check, both rounds could take the same pass and one of the two paths would
        // go untested.
        ASSERT_EQ(spSwitch->GetSelectiveUpdateRigid(), bRigid);

        // Leaf 1 missed the update and takes no part in the selective pass itself.
        spSwitch->SetIndex(1);
        spSwitch->RunSelectiveUpdate(2.0f);
        // TestLeaf records a time in PropagateUpdate, so the entry 2.0 shows that leaf 1 received
        // a full update and not just a selective one.
        EXPECT_EQ(kLeaves[1]->m_kUpdateTimes, std::vector<float>{2.0f}) << "rigid " << bRigid;
        EXPECT_TRUE(kLeaves[1]->GetWorldTranslate().Equals(NiVec3(2, 0, 0))) << "rigid " << bRigid;
        EXPECT_TRUE(spSwitch->GetWorldBound().Equals(NiSphereBound(NiVec3(2, 0, 0), 1.0f))) << "rigid " << bRigid;
    }
}

TEST(NiSwitchNodeTest, CopiesKeepIndexAndFlagButNotTheBookkeeping) {
    std::vector<TestLeaf*> kLeaves;
    NiPointer<NiSwitchNode> spSwitch = MakeSwitch(2, kLeaves);
    spSwitch->SetIndex(1);
    spSwitch->SetUpdateOnlyActive(false);
    spSwitch->PropagateUpdate(1.0f, false);
    NiPointer<NiSwitchNode> spCopy = NiDynamicCast<NiSwitchNode>(spSwitch->Duplicate());
    ASSERT_NE(spCopy, nullptr);
    EXPECT_EQ(spCopy->GetIndex(), 1);
    EXPECT_FALSE(spCopy->GetUpdateOnlyActive());
    EXPECT_TRUE(spCopy->EqualsObject(spSwitch));
    // One difference is made at a time and undone before the next, so each failed comparison has a
    // single cause: first the index, then the flag, then the translation.
    spCopy->SetIndex(0);
    EXPECT_FALSE(spCopy->EqualsObject(spSwitch));
    spCopy->SetIndex(1);
    spCopy->SetUpdateOnlyActive(true);
    EXPECT_FALSE(spCopy->EqualsObject(spSwitch));
    // The node's own fields count as well.
    spCopy->SetUpdateOnlyActive(false);
    ASSERT_TRUE(spCopy->EqualsObject(spSwitch));
    spCopy->SetTranslate(NiVec3(0, 0, 1));
    EXPECT_FALSE(spCopy->EqualsObject(spSwitch));
}

using NiSwitchNodeStreamTest = scene_test::SceneStreamFixture;

TEST_F(NiSwitchNodeStreamTest, AnIndexNamingNoChildIsKeptButNeverUsed) {
    SceneFile kFile(V20_0_0_4, {"NiSwitchNode", "TestLeaf"});
    kFile.Begin(0);
    kFile.SceneObject(0);
    kFile.Children({1});
    // The switch's own part at this version is a u16 followed by the index. The index 7 names no
    // child, as there is just one. Loading keeps it, though SetIndex refuses such a value, and
    // lookups by it give null.
    kFile.Bytes().U16(1).I32(7);
    kFile.Begin(1);
    kFile.SceneObject(0);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    NiSwitchNode* pkSwitch = Top<NiSwitchNode>();
    EXPECT_EQ(pkSwitch->GetIndex(), 7);
    EXPECT_EQ(pkSwitch->GetActiveChild(), nullptr);
    pkSwitch->PropagateUpdate(1.0f, false);
    EXPECT_EQ(pkSwitch->CatchUpActiveChild(), nullptr);
}

TEST_F(NiSwitchNodeStreamTest, OldFilesKeepSwitchAndBillboardSettingsInTheObjectFlags) {
    struct Case {
        std::uint16_t usStored;
        bool bUpdateOnlyActive;
        std::uint16_t usMode;
    };
    // The stored word loses bits 1 to 3 and moves down by three, so bit 12 ends up as
    // bit 9 and bit 11 as bit 8.
    for (const Case& kCase : {Case{0x0004, false, 0}, Case{0x0804, true, 1}, Case{0x1004, false, 2}}) {
        // For 0x0804, clearing bits 1 to 3 leaves 0x0800, and the shift makes it 0x0100:
        // update-only-active is on and the mode is 1. For 0x1004 the result is 0x0200: the switch
        // setting is off and the mode is 2.
        SCOPED_TRACE(kCase.usStored);
        SceneFile kFile(V5_0_0_1, {"NiNode", "NiSwitchNode", "NiBillboardNode"});
        kFile.Begin(0);
        kFile.SceneObject(0x0004);
        kFile.Children({1, 2});
        kFile.Begin(1);
        kFile.SceneObject(kCase.usStored);
        kFile.Children({});
        // At this version the index follows the children directly, without the u16 that the newer
        // layout has before it.
        kFile.Bytes().I32(-1);
        kFile.Begin(2);
        kFile.SceneObject(kCase.usStored);
        kFile.Children({});
        NiObjectStream kStream;
        const NifBytes& kBytes = kFile.End();
        ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kStream.GetErrorText();
        auto* pkRoot = NiDynamicCast<NiNode>(kStream.GetTopLevelObjectAt(0));
        ASSERT_NE(pkRoot, nullptr);
        auto* pkSwitch = NiDynamicCast<NiSwitchNode>(pkRoot->GetAt(0));
        auto* pkBillboard = NiDynamicCast<NiBillboardNode>(pkRoot->GetAt(1));
        ASSERT_TRUE(pkSwitch && pkBillboard);
        EXPECT_EQ(pkSwitch->GetUpdateOnlyActive(), kCase.bUpdateOnlyActive);
        EXPECT_EQ(pkBillboard->GetMode(), kCase.usMode);
        // The settings are taken out of the flag word once read, so none of these bits remains
        // among the object's flags.
        EXPECT_EQ(pkSwitch->GetFlags(), 0);
    }
}

}  // namespace
