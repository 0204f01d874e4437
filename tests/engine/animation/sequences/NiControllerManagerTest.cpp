/*
 * Exercises a controller manager from attaching sequences through playing, saving, cloning and
 * comparing to its destruction. A Rig supplies a root node whose controller chain starts with the
 * manager, plus bones that sequences find by name. Attaching puts a sequence into a numbered slot,
 * maps its name to that slot and binds its items to controllers right behind the manager. A
 * started sequence then moves its bones when RunChain passes over the chain, manager first. Tests
 * that are only about slots, names or ownership use sequences without items.
 */
#include "engine/animation/blend/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/controllers/NiMultiTargetTransformController.h"
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/interpolators/NiLookAtInterpolator.h"
#include "engine/animation/library/NiAnimationLibrary.h"

#include "tests/engine/animation/sequences/SequenceTestRig.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace sequence_test;

// Runs the root's chain once, head first, as the scene graph does.
void RunChain(NiObjectNET& kOwner, float fTime) {
    // The next link is read only after AdvanceTo returns, so a controller has to stay in the chain
    // during its own update.
    for (NiTimeController* pkController = kOwner.GetControllers(); pkController;
         pkController = pkController->GetNextController()) {
        pkController->AdvanceTo(fTime);
    }
}

// Returns the type objects in chain order, so that a test can compare both the classes and their
// places in one step.
std::vector<const NiTypeObject*> ChainTypes(const NiObjectNET& kOwner) {
    std::vector<const NiTypeObject*> kTypes;
    for (NiTimeController* pkController = kOwner.GetControllers(); pkController;
         pkController = pkController->GetNextController()) {
        kTypes.push_back(pkController->GetTypeObject());
    }
    return kTypes;
}

// Makes a sequence with a name but no items, so attaching it has nothing to bind. The caller must
// keep the result if it needs the sequence after the manager lets go of it.
NiPointer<NiControllerSequence> Empty(const char* pcName) {
    return new NiControllerSequence(pcName, 1, 1);
}

// A controller attached beforehand shows where the newer ones go: the manager moves in front of
// it, and the controller bound later goes between the two.
TEST(NiControllerManagerTest, BoundControllersSitRightBehindTheManagerAtTheHeadOfTheChain) {
    NiPointer<NiNode> spRoot = NamedNode("root");
    NiPointer<NiNode> spBone = NamedNode("bone0");
    spRoot->AddChild(spBone);
    NiPointer<NiTransformController> spEarlier = new NiTransformController();
    spEarlier->AttachTo(spRoot);
    auto* pkManager = new NiControllerManager(spRoot);
    EXPECT_EQ(spRoot->GetControllers(), pkManager);
    EXPECT_EQ(pkManager->GetTarget(), spRoot);

    ASSERT_TRUE(pkManager->AttachSequence(TransformSequence("walk", {"bone0"})));
    // The last entry is spEarlier, pushed from first place to third. The bone gets no controller
    // of its own, because the multi-target controller on the root drives it.
    const std::vector<const NiTypeObject*> kExpected = {&NiControllerManager::ms_kTypeObject,
                                                        &NiMultiTargetTransformController::ms_kTypeObject,
                                                        &NiTransformController::ms_kTypeObject};
    EXPECT_EQ(ChainTypes(*spRoot), kExpected);
    // The cast relies on the chain order checked just above, where the multi-target controller
    // comes directly after the manager.
    auto* pkMulti = static_cast<NiMultiTargetTransformController*>(pkManager->GetNextController());
    EXPECT_TRUE(pkMulti->IsManaged());
    EXPECT_EQ(pkMulti->GetTargetAt(0), spBone);
}

TEST(NiControllerManagerTest, PlayingSequencesMoveTheirBonesThroughTheChain) {
    Rig kRig(2);
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", kRig.BoneNames());
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spSequence));
    ASSERT_TRUE(spSequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    // A single pass is enough because the manager runs first, so the controllers behind it see the
    // sequence's values for this same time.
    RunChain(*kRig.spRoot, 1.0f);
    // The 1 is the sequence's translation and not the time passed. As the activation test below
    // shows, a first update leaves a sequence at its own time 0.
    for (NiNode* pkBone : kRig.kBones) EXPECT_FLOAT_EQ(pkBone->GetTranslate().x, 1.0f) << pkBone->GetName();
}

// The second Rig argument makes the manager cumulative. In that mode the root's movement keeps a
// separate transform controller, while the bone goes through another controller.
TEST(NiControllerManagerTest, TheCumulativeAccumulationRootKeepsItsOwnAccumulatingController) {
    Rig kRig(1, true);
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", {"bone0"});
    // Lets the item array grow, as the root's item is added on top of the one for bone0.
    spSequence->SetItemGrowBy(1);
    NiPointer<NiTransformController> spRootController = new NiTransformController();
    spRootController->SetInterpolator(new NiTransformInterpolator(TranslateTo(3.0f)));
    ASSERT_TRUE(spSequence->AddController("root", spRootController));
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spSequence));
    EXPECT_STREQ(spSequence->GetAccumRootName(), "root");
    EXPECT_EQ(spSequence->GetAccumRoot(), kRig.spRoot);

    EXPECT_EQ(kRig.pkManager->GetNextController(), spRootController);
    EXPECT_EQ(spRootController->GetTarget(), kRig.spRoot);
    EXPECT_TRUE(spRootController->IsManaged());
    // The controller came with a plain transform interpolator. Binding has put an accumulating
    // blend in its place, through which sequences reach the root.
    EXPECT_NE(NiDynamicCast<NiBlendAccumTransformInterpolator>(spRootController->GetInterpolator()), nullptr);
    for (std::uint32_t i = 0; i < spSequence->GetItemCapacity(); ++i) {
        const NiSequenceTargetTag* pkTag = spSequence->GetTagAt(i);
        // The loop runs over the capacity, which can be larger than the number of items, and
        // unused places have no target name.
        if (!pkTag->GetTargetName()) continue;
        const bool bRoot = std::strcmp(pkTag->GetTargetName(), "root") == 0;
        // Compares two truth values, so it checks both directions: the root's item must use this
        // controller and the bone's item must not.
        EXPECT_EQ(spSequence->GetItemAt(i)->m_spController.Get() == spRootController.Get(), bRoot);
        EXPECT_NE(spSequence->GetItemAt(i)->m_pkBlendInterpolator, nullptr);
    }
}

// The sequences take slots 0 and 1, and the name map keeps a single slot for each name, the one
// attached last.
TEST(NiControllerManagerTest, TwoSequencesOfOneNameMapItToTheSecond) {
    Rig kRig(0);
    NiControllerManager& kManager = *kRig.pkManager;
    NiPointer<NiControllerSequence> spFirst = Empty("walk");
    NiPointer<NiControllerSequence> spSecond = Empty("walk");
    ASSERT_TRUE(kManager.AttachSequence(spFirst));
    ASSERT_TRUE(kManager.AttachSequence(spSecond));
    EXPECT_EQ(kManager.GetSlotOfName("walk"), 1u);

    // Taking out slot 0 must not drop the name, because "walk" already points to slot 1.
    EXPECT_EQ(kManager.DetachSequence(spFirst), spFirst);
    EXPECT_EQ(spFirst->GetOwner(), nullptr);
    EXPECT_EQ(kManager.GetSlotOfName("walk"), 1u);
    EXPECT_EQ(kManager.GetSequenceByName("walk"), spSecond);
    EXPECT_EQ(kManager.DetachSequenceByName("walk"), spSecond);
    EXPECT_EQ(kManager.GetSequenceCount(), 0u);
    // A name or a sequence that the manager no longer knows gives null and not a failure, so
    // callers can detach without asking first.
    EXPECT_EQ(kManager.DetachSequenceByName("walk"), nullptr);
    EXPECT_EQ(kManager.DetachSequence(spSecond), nullptr);

    // A given name renames the sequence.
    ASSERT_TRUE(kManager.AttachSequence(spFirst, "run"));
    EXPECT_STREQ(spFirst->GetName(), "run");
    EXPECT_EQ(kManager.GetSequenceByName("run"), spFirst);
}

// The new name has to be set before the name map is filled, or "walk" would find the sequence. The
// accumulation root was chosen before attaching and must survive.
TEST(NiControllerManagerTest, AttachingUnderANameRenamesTheSequenceAndKeepsItsOwnAccumulationRoot) {
    Rig kRig(1);
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", {"bone0"});
    spSequence->SetAccumRootName("bone0");
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spSequence, "run"));
    EXPECT_STREQ(spSequence->GetName(), "run");
    EXPECT_EQ(kRig.pkManager->GetSequenceByName("run"), spSequence);
    EXPECT_EQ(kRig.pkManager->GetSequenceByName("walk"), nullptr);
    EXPECT_STREQ(spSequence->GetAccumRootName(), "bone0");
}

// Both sequences end up in slot 0, one after the other. A leftover map entry from "walk" to 0
// would then return the run sequence.
TEST(NiControllerManagerTest, ASequenceDetachedByPointerTakesItsNameAlong) {
    Rig kRig(1);
    NiPointer<NiControllerSequence> spWalk = TransformSequence("walk", {"bone0"});
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spWalk));
    ASSERT_EQ(kRig.pkManager->DetachSequence(spWalk), spWalk);
    // The next sequence takes the freed slot; the old name must not find it.
    NiPointer<NiControllerSequence> spRun = TransformSequence("run", {"bone0"});
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spRun));
    EXPECT_EQ(kRig.pkManager->GetSequenceByName("walk"), nullptr);
    EXPECT_EQ(kRig.pkManager->GetSequenceByName("run"), spRun);
}

// A sequence has one owner at a time, and a second manager must refuse it without changing
// anything. Sharing between models goes through a copy, as a later test does.
TEST(NiControllerManagerTest, ASequenceOfAnotherManagerIsRefused) {
    Rig kOne(0);
    Rig kOther(0);
    NiPointer<NiControllerSequence> spSequence = Empty("walk");
    ASSERT_TRUE(kOne.pkManager->AttachSequence(spSequence));
    EXPECT_FALSE(kOther.pkManager->AttachSequence(spSequence));
    EXPECT_EQ(spSequence->GetOwner(), kOne.pkManager);
    EXPECT_EQ(kOther.pkManager->GetSequenceCount(), 0u);
    EXPECT_EQ(kOther.pkManager->DetachSequence(spSequence), nullptr);
}

TEST(NiControllerManagerTest, FreedSlotsAreReusedAndSavesWriteOnlyAttachedSequences) {
    // Saving and loading need the registered creators, so this test starts the libraries itself
    // and stops them in reverse order at the end.
    NiStaticData::Startup();
    NiAnimationLibrary::Startup();
    {
        // The inner block destroys the rig and the sequences before the libraries shut down.
        Rig kRig(0);
        NiControllerManager& kManager = *kRig.pkManager;
        NiPointer<NiControllerSequence> aspSequences[] = {Empty("a"), Empty("b"), Empty("c")};
        for (NiControllerSequence* pkSequence : aspSequences) ASSERT_TRUE(kManager.AttachSequence(pkSequence));
        ASSERT_TRUE(kManager.DetachSequence(aspSequences[0]));
        // Detaching leaves a hole and does not move the others up, so "b" and "c" keep slots 1 and
        // 2 and their mapped names stay valid.
        EXPECT_EQ(kManager.GetSequenceAt(0), nullptr);

        auto SavedSequenceNames = [&kRig]() {
            std::vector<std::string> kNames;
            NiPointer<NiNode> spLoaded = test_support::RoundTrip(kRig.spRoot);
            auto* pkLoaded = spLoaded ? NiDynamicCast<NiControllerManager>(spLoaded->GetControllers()) : nullptr;
            if (!pkLoaded) {
                // Recorded this way because the lambda returns a value, and a fatal assertion can
                // only be used where the function returns void.
                ADD_FAILURE() << "no manager loaded";
                return kNames;
            }
            // The holes are not saved: a loaded manager has exactly as many slots as sequences.
            EXPECT_EQ(pkLoaded->GetSequenceSlotCount(), pkLoaded->GetSequenceCount());
            for (std::uint32_t i = 0; i < pkLoaded->GetSequenceSlotCount(); ++i) {
                NiControllerSequence* pkSequence = pkLoaded->GetSequenceAt(i);
                kNames.emplace_back(pkSequence ? pkSequence->GetName() : "(empty)");
                if (pkSequence) {
                    // The loaded sequences must point to the loaded manager, so the owner is set
                    // again during loading.
                    EXPECT_EQ(pkSequence->GetOwner(), pkLoaded);
                }
            }
            return kNames;
        };
        EXPECT_EQ(SavedSequenceNames(), (std::vector<std::string>{"b", "c"}));

        NiPointer<NiControllerSequence> spNew = Empty("d");
        ASSERT_TRUE(kManager.AttachSequence(spNew));
        EXPECT_EQ(kManager.GetSequenceAt(0), spNew);
        EXPECT_EQ(kManager.GetSlotOfName("d"), 0u);
        // The order follows the slots and not the time of attaching: "d" came last but filled slot
        // 0.
        EXPECT_EQ(SavedSequenceNames(), (std::vector<std::string>{"d", "b", "c"}));
    }
    NiAnimationLibrary::Shutdown();
    NiStaticData::Shutdown();
}

// Covers calls that other controllers may react to but the manager ignores, then the active bit,
// which does have an effect. The manager is advanced directly, so its chain plays no part.
TEST(NiControllerManagerTest, ActivationCallsChangeNothingButTheActiveBitStopsUpdates) {
    Rig kRig(1);
    NiControllerManager& kManager = *kRig.pkManager;
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", {"bone0"});
    ASSERT_TRUE(kManager.AttachSequence(spSequence));
    ASSERT_TRUE(spSequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    const std::uint16_t usFlags = kManager.GetFlags();
    EXPECT_EQ(usFlags, NiTimeController::DEFAULT_FLAGS);
    kManager.Deactivate();
    EXPECT_EQ(kManager.GetFlags(), usFlags);
    kManager.Activate(4.0f);
    EXPECT_EQ(kManager.GetFlags(), usFlags);
    // Even an attempt to take the target away is ignored, and the manager stays with the root it
    // was built for.
    kManager.AttachTo(nullptr);
    EXPECT_EQ(kManager.GetTarget(), kRig.spRoot);

    kManager.AdvanceTo(1.0f);
    // The first update fixes the start: time 1.0 becomes the sequence's time 0.
    EXPECT_FLOAT_EQ(spSequence->GetLastTime(), 0.0f);
    kManager.SetActive(false);
    kManager.AdvanceTo(2.0f);
    // While the manager is inactive the update to 2.0 does not reach the sequence, so its last
    // time stays where it was.
    EXPECT_FLOAT_EQ(spSequence->GetLastTime(), 0.0f);
    kManager.SetActive(true);
    kManager.AdvanceTo(2.0f);
    // Measured from the start at 1.0, an update to 2.0 gives 1.0. The skipped call has left no
    // trace.
    EXPECT_FLOAT_EQ(spSequence->GetLastTime(), 1.0f);
}

TEST(NiControllerManagerTest, DestroyingTheManagerLeavesNoSequencePointingAtIt) {
    Rig kRig(1);
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", {"bone0"});
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spSequence));
    // Shows that the item really was bound, without which the null check on the blend at the end
    // would prove nothing.
    ASSERT_NE(BlendOf(*spSequence), nullptr);
    // The chain held the manager, so removing it there destroys it, and the rig's pointer must be
    // cleared before the rig itself goes. The sequence lives on through spSequence.
    kRig.spRoot->RemoveController(kRig.pkManager);
    kRig.pkManager = nullptr;
    EXPECT_EQ(spSequence->GetOwner(), nullptr);
    EXPECT_EQ(BlendOf(*spSequence), nullptr);
    // The binding goes along with the owner, so the sequence is left free of the old model's
    // controllers.
    EXPECT_EQ(spSequence->GetItemAt(0)->m_spController, nullptr);
}

// The follower takes its time from the source, given as the last argument of StartPlaying. Both
// sequences use the same text keys, so their times can be matched.
TEST(NiControllerManagerTest, DetachingASyncSourceClearsTheSequencesFollowingIt) {
    Rig kRig(1);
    NiPointer<NiTextKeyExtraData> spKeys = TextKeys({{0.0f, "morph:a"}});
    NiPointer<NiControllerSequence> spSource = TransformSequence("source", {"bone0"});
    NiPointer<NiControllerSequence> spFollower = TransformSequence("follower", {"bone0"});
    spSource->SetTextKeys(spKeys);
    spFollower->SetTextKeys(spKeys);
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spSource));
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spFollower));
    ASSERT_TRUE(spSource->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    ASSERT_TRUE(spFollower->StartPlaying(0, true, 1.0f, 0.0f, spSource));
    ASSERT_TRUE(spSource->StopPlaying(0.0f));
    ASSERT_TRUE(kRig.pkManager->DetachSequence(spSource));
    // The follower itself stays attached, so the manager has to go through its remaining sequences
    // when one of them leaves.
    EXPECT_EQ(spFollower->GetTimeSyncSequence(), nullptr);
    // Nothing is compared here; the update only has to run through with the follower no longer
    // tied to a source.
    kRig.pkManager->AdvanceTo(1.0f);
}

// Copies the whole tree from the root, so the manager, its sequences and the bindings have to be
// rebuilt around the new bones.
TEST(NiControllerManagerTest, CloningTheModelGivesACopyThatDrivesOnlyTheCopiedBones) {
    Rig kRig(2);
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", kRig.BoneNames());
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spSequence));

    NiPointer<NiNode> spCopy = static_cast<NiNode*>(kRig.spRoot->Duplicate());
    auto* pkCopyManager = NiDynamicCast<NiControllerManager>(spCopy->GetControllers());
    ASSERT_NE(pkCopyManager, nullptr);
    EXPECT_EQ(pkCopyManager->GetTarget(), spCopy);
    NiControllerSequence* pkCopySequence = pkCopyManager->GetSequenceByName("walk");
    ASSERT_NE(pkCopySequence, nullptr);
    EXPECT_NE(pkCopySequence, spSequence);
    EXPECT_EQ(pkCopySequence->GetOwner(), pkCopyManager);
    EXPECT_EQ(spSequence->GetOwner(), kRig.pkManager);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_NE(BlendOf(*pkCopySequence, i), nullptr);
        // A blend shared by both models would carry the copy's movement over to the original.
        EXPECT_NE(BlendOf(*pkCopySequence, i), BlendOf(*spSequence, i));
    }

    // Only the copied sequence is started, yet both chains run below. The original bones staying
    // at 0 therefore shows that the two models are separate and not merely that one was never
    // updated.
    ASSERT_TRUE(pkCopySequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    RunChain(*spCopy, 1.0f);
    RunChain(*kRig.spRoot, 1.0f);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(static_cast<NiAVObject*>(spCopy->GetAt(i))->GetTranslate().x, 1.0f);
        EXPECT_FLOAT_EQ(kRig.kBones[i]->GetTranslate().x, 0.0f);
    }
}

// The look-at interpolator points directly at a node, and such a link must be redirected to the
// copied node whether or not the sequence was playing when copied.
TEST(NiControllerManagerTest, CopiesOfPlayingAndIdleSequencesAimAtTheCopiedBones) {
    for (const bool bPlaying : {false, true}) {
        SCOPED_TRACE(bPlaying ? "playing" : "idle");
        Rig kRig(2);
        NiPointer<NiControllerSequence> spSequence = new NiControllerSequence("aim", 1, 0);
        // The item moves bone0 and aims it at bone1, so the target is a second bone of the same
        // model.
        spSequence->AddItem(new NiLookAtInterpolator(kRig.kBones[1], NiLookAtInterpolator::X_AXIS, false),
                            TransformTag(*spSequence, "bone0"));
        ASSERT_TRUE(kRig.pkManager->AttachSequence(spSequence));
        if (bPlaying) {
            ASSERT_TRUE(spSequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
        }

        NiPointer<NiNode> spCopy = static_cast<NiNode*>(kRig.spRoot->Duplicate());
        auto* pkCopyManager = NiDynamicCast<NiControllerManager>(spCopy->GetControllers());
        ASSERT_NE(pkCopyManager, nullptr);
        NiControllerSequence* pkCopySequence = pkCopyManager->GetSequenceByName("aim");
        ASSERT_NE(pkCopySequence, nullptr);
        auto* pkCopyLookAt = NiDynamicCast<NiLookAtInterpolator>(pkCopySequence->GetInterpolatorAt(0));
        ASSERT_NE(pkCopyLookAt, nullptr);
        // Child 1 of the copy stands for bone1. Had the link been copied as it was, it would still
        // lead to the original model's bone.
        EXPECT_EQ(pkCopyLookAt->GetLookAt(), spCopy->GetAt(1));
    }
}

// Each case builds two managers whose sequences match slot for slot; the name maps decide.
TEST(NiControllerManagerTest, ManagersAreEqualOnlyWhenTheirNamesFindTheSameSlotsBothWays) {
    struct Case {
        const char* pcName;
        // A plain function pointer is enough, as the builders capture nothing. They receive two
        // empty managers and fill both.
        void (*pfBuild)(NiControllerManager& kOne, NiControllerManager& kOther);
        bool bEqual;
    };
    const Case akCases[] = {
        {"the same names", [](NiControllerManager& kOne, NiControllerManager& kOther) {
             kOne.AttachSequence(Empty("walk"));
             kOther.AttachSequence(Empty("walk"));
         }, true},
        {"one name no longer mapped after its second holder left",
         [](NiControllerManager& kOne, NiControllerManager& kOther) {
             // The second sequence moves the name to slot 1, and its removal drops the name
             // altogether. Slot 0 still holds a "walk" that no lookup finds, while in the other
             // manager the name leads to slot 0.
             NiPointer<NiControllerSequence> spSecond = Empty("walk");
             kOne.AttachSequence(Empty("walk"));
             kOne.AttachSequence(spSecond);
             kOne.DetachSequence(spSecond);
             kOther.AttachSequence(Empty("walk"));
         }, false},
        {"one name mapped to another slot", [](NiControllerManager& kOne, NiControllerManager& kOther) {
             kOne.AttachSequence(Empty("walk"));
             kOne.AttachSequence(Empty("walk"));
             // Both managers end with a "walk" in slots 0 and 1. In the first the name maps to 1.
             // In the second the freed slot 0 is filled last, so the name maps to 0.
             NiPointer<NiControllerSequence> spFirst = Empty("walk");
             kOther.AttachSequence(spFirst);
             kOther.AttachSequence(Empty("walk"));
             kOther.DetachSequence(spFirst);
             kOther.AttachSequence(Empty("walk"));
         }, false},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        Rig kOne(0);
        Rig kOther(0);
        kCase.pfBuild(*kOne.pkManager, *kOther.pkManager);
        // Compared from both sides because one manager's map can lack a name that the other has.
        // Going only through the empty map of the second case would find no difference.
        EXPECT_EQ(kOne.pkManager->EqualsObject(kOther.pkManager), kCase.bEqual);
        EXPECT_EQ(kOther.pkManager->EqualsObject(kOne.pkManager), kCase.bEqual);
    }
}

// The copy is taken from a sequence that is already bound, but it must come out unbound. Attaching
// then finds the second rig's bones by the names both rigs share.
TEST(NiControllerManagerTest, ACopyOfABoundSequenceDrivesTheModelItIsAttachedTo) {
    Rig kFirst(2);
    Rig kSecond(2);
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", kFirst.BoneNames());
    ASSERT_TRUE(kFirst.pkManager->AttachSequence(spSequence));

    NiPointer<NiControllerSequence> spCopy = static_cast<NiControllerSequence*>(spSequence->Duplicate());
    EXPECT_EQ(spCopy->GetOwner(), nullptr);
    ASSERT_TRUE(kSecond.pkManager->AttachSequence(spCopy));
    ASSERT_TRUE(spCopy->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    RunChain(*kSecond.spRoot, 1.0f);
    // The first model is updated too, so its bones staying at 0 shows that the copy kept no link
    // to the controllers of its source.
    RunChain(*kFirst.spRoot, 1.0f);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(kSecond.kBones[i]->GetTranslate().x, 1.0f);
        EXPECT_FLOAT_EQ(kFirst.kBones[i]->GetTranslate().x, 0.0f);
    }
}

// The pass with two non-cumulative managers shows that empty rigs compare equal, so in the other
// pass the cumulative setting alone makes the difference.
TEST(NiControllerManagerTest, ManagersOfOtherCumulationAreNotEqual) {
    for (const bool bOtherCumulative : {false, true}) {
        SCOPED_TRACE(bOtherCumulative ? "other cumulative" : "both not cumulative");
        Rig kOne(0);
        Rig kOther(0, bOtherCumulative);
        EXPECT_EQ(kOne.pkManager->EqualsObject(kOther.pkManager), !bOtherCumulative);
        EXPECT_EQ(kOther.pkManager->EqualsObject(kOne.pkManager), !bOtherCumulative);
    }
}

}  // namespace
