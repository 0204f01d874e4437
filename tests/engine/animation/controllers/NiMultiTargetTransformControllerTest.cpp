/*
 * Checks a controller that moves many targets at once, with one embedded blend interpolator per
 * target slot. Most tests build a root with named children, fill the slots with them, add sources
 * to the blends and read the children's transforms after AdvanceTo. Slots have to be created with
 * SetTargetCount before AddTarget can fill them. Other tests cover copying, comparison through
 * links that lead back to their start, description text, and loading from both written scenes and
 * hand-made bytes.
 */
#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/controllers/NiMultiTargetTransformController.h"
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using test_support::NifFile;
namespace nif = test_support::nif;

// Returns an owning pointer, so the node lives until the caller has handed it to a parent or
// dropped it.
NiPointer<NiNode> Named(const char* pcName) {
    NiPointer<NiNode> spNode = new NiNode();
    spNode->SetName(pcName);
    return spNode;
}

// A root holding `uiCount` named children, each a target of the root's controller.
struct Model {
    NiPointer<NiNode> spRoot = Named("root");
    // Raw pointers to nodes owned by spRoot, in slot order: entry i is child i of the root and
    // target i of the controller.
    std::vector<NiNode*> kChildren;
    NiPointer<NiMultiTargetTransformController> spController = new NiMultiTargetTransformController();

    explicit Model(std::uint16_t usCount) {
        // Has to come before the loop, because a controller with no slots refuses every AddTarget
        // with 0xFFFF.
        spController->SetTargetCount(usCount);
        for (std::uint16_t i = 0; i < usCount; ++i) {
            const std::string kName = "bone" + std::to_string(i);
            NiPointer<NiNode> spChild = Named(kName.c_str());
            spRoot->AddChild(spChild);
            kChildren.push_back(spChild);
            spController->AddTarget(spChild);
        }
        spController->AttachTo(spRoot);
    }
};

// Sets the translation and nothing else, so the rotation and scale stay as a default transform
// leaves them.
NiQuatTransform TranslateTo(float fX) {
    NiQuatTransform kTransform;
    kTransform.SetTranslate(NiVec3(fX, 0.0f, 0.0f));
    return kTransform;
}

// 0xFFFF is the answer for no free slot, whether there are no slots at all or both are taken. In
// between, slots are handed out in order from 0, and each has an interpolator of its own.
TEST(NiMultiTargetTransformControllerTest, AddTargetFillsFreeSlotsAndRefusesWhenFull) {
    NiPointer<NiMultiTargetTransformController> spController = new NiMultiTargetTransformController();
    NiPointer<NiNode> spA = Named("a");
    NiPointer<NiNode> spB = Named("b");
    EXPECT_EQ(spController->AddTarget(spA), 0xFFFF);

    spController->SetTargetCount(2);
    EXPECT_EQ(spController->CountInterpolators(), 2);
    EXPECT_EQ(spController->AddTarget(spA), 0);
    EXPECT_EQ(spController->AddTarget(spB), 1);
    EXPECT_EQ(spController->AddTarget(spA), 0xFFFF);
    EXPECT_EQ(spController->GetTargetAt(1), spB);
    ASSERT_NE(spController->GetInterpolatorAt(0), nullptr);
    EXPECT_NE(spController->GetInterpolatorAt(0), spController->GetInterpolatorAt(1));
}

// The lookup compares case as well, so Bone1 does not find bone1. A missing name and a null name
// both give 0xFFFF. The controller as a whole has no target key, as names belong to its slots.
TEST(NiMultiTargetTransformControllerTest, SlotsAreFoundByTheExactTargetName) {
    Model kModel(3);
    NiMultiTargetTransformController& kController = *kModel.spController;
    EXPECT_STREQ(kController.GetInterpolatorKey(2), "bone2");
    EXPECT_EQ(kController.FindInterpolatorIndex("bone1"), 1);
    EXPECT_EQ(kController.FindInterpolatorIndex("Bone1"), 0xFFFF);
    EXPECT_EQ(kController.FindInterpolatorIndex("missing"), 0xFFFF);
    EXPECT_EQ(kController.FindInterpolatorIndex(nullptr), 0xFFFF);
    EXPECT_EQ(kController.GetTargetKey(), nullptr);
    EXPECT_TRUE(kController.HasValidTarget());
}

// Both blends hold a valid source, at x = 5 and x = 6. Child 1 stays at 0 purely because its flag
// is cleared, while child 0 moves to 5. The casts change that one flag and keep the other bits.
TEST(NiMultiTargetTransformControllerTest, AdvanceSkipsTargetsWithoutSelectiveUpdate) {
    Model kModel(2);
    for (std::uint16_t i = 0; i < 2; ++i) {
        kModel.spController->GetBlendInterpolatorAt(i)->AddBlendItem(new NiTransformInterpolator(TranslateTo(5.0f + i)),
                                                                   1.0f, 0, 1.0f);
    }
    kModel.kChildren[0]->SetFlags(static_cast<std::uint16_t>(kModel.kChildren[0]->GetFlags() |
                                                             NiAVObject::SELECTIVE_UPDATE_MASK));
    kModel.kChildren[1]->SetFlags(static_cast<std::uint16_t>(kModel.kChildren[1]->GetFlags() &
                                                             ~NiAVObject::SELECTIVE_UPDATE_MASK));
    kModel.spController->AdvanceTo(0.5f);
    EXPECT_FLOAT_EQ(kModel.kChildren[0]->GetTranslate().x, 5.0f);
    EXPECT_FLOAT_EQ(kModel.kChildren[1]->GetTranslate().x, 0.0f);
}

// Each target gets exactly what its own blend computes, whatever the slot holds: no entry
// (a long run of them too), one, several of two priorities, sources without a value or
// without a time, and more sources than the controller evaluates before mixing them.
TEST(NiMultiTargetTransformControllerTest, AdvanceGivesEachTargetWhatItsBlendComputes) {
    // Slots 0 to 49 are empty except slot 7, which gets 40 sources. From slot 50 on the count is i
    // % 4, so slot 50 has two, slot 51 three, slot 52 none and slot 53 one. This places filled
    // slots next to empty ones as well as after a long empty run.
    constexpr std::uint16_t usCount = 90;
    constexpr std::uint16_t usCrowded = 7;
    Model kModel(usCount);
    for (std::uint16_t i = 0; i < usCount; ++i) {
        NiNode& kChild = *kModel.kChildren[i];
        kChild.SetFlags(static_cast<std::uint16_t>(kChild.GetFlags() | NiAVObject::SELECTIVE_UPDATE_MASK));
        NiBlendTransformInterpolator& kBlend = *kModel.spController->GetBlendInterpolatorAt(i);
        // Every third slot is manager controlled, so both ways of keeping time take part in the
        // same AdvanceTo call.
        kBlend.SetManagerControlled(i % 3 == 0);
        const unsigned int uiEntries = i == usCrowded ? 40u : i < 50 ? 0u : i % 4u;
        for (unsigned int j = 0; j < uiEntries; ++j) {
            const float fI = static_cast<float>(i);
            const float fJ = static_cast<float>(j);
            NiQuat kRotate(1.0f, 0.1f * fJ, 0.05f * fI, 0.0f);
            // Dividing by the length makes this a unit quaternion, as a rotation has to be. The
            // parts vary with i and j so that the sources really differ and a wrong mix shows up.
            kRotate = kRotate.Times(1.0f / std::sqrt(NiQuat::Dot(kRotate, kRotate)));
            // Every fifth source has no value at all; others lack their scale.
            NiQuatTransform kPose;
            // In slot 7, source 2 has no value, since 9 % 5 is 4, and source 0 loses its scale,
            // since 7 % 3 is 1. A blend therefore has to weigh translation, rotation and scale
            // over different sets of sources.
            if ((i + j) % 5 != 4) kPose = NiQuatTransform(NiVec3(fI, fJ, 1.0f), kRotate, 1.0f + 0.1f * fJ);
            if ((i + j) % 3 == 1) kPose.InvalidateScale();
            // The index returned by the blend is kept for the call below, instead of assuming that
            // source j landed in slot j.
            const std::uint8_t ucSlot = kBlend.AddBlendItem(new NiTransformInterpolator(kPose), 1.0f + fJ,
                                                            static_cast<std::int8_t>(j % 2), 1.0f);
            // Manager controlled: one entry keeps no time and gives up its share.
            if (j != 1) kBlend.SetWeightsAndTime(ucSlot, 1.0f + fJ, j == 2 ? 0.5f : 1.0f, 0.25f);
        }
    }
    // Runs before the expected values are computed, so the controller cannot profit from anything
    // the direct blend calls leave behind.
    kModel.spController->AdvanceTo(0.5f);

    for (std::uint16_t i = 0; i < usCount; ++i) {
        SCOPED_TRACE(i);
        // A fresh node has the same starting transform as an unmoved child. When the blend yields
        // no value, nothing is applied and the child must still match that start. When it yields a
        // partial value, ApplyTransform decides what is kept, just as it should for the child.
        NiPointer<NiNode> spExpected = new NiNode();
        NiQuatTransform kValue;
        if (kModel.spController->GetBlendInterpolatorAt(i)->ComputeTransform(0.5f, kModel.kChildren[i], kValue)) {
            NiTransformController::ApplyTransform(*spExpected, kValue);
        }
        // Compared exactly and not within a tolerance: the controller has to reach the same
        // floating-point results as the blend's own ComputeTransform.
        EXPECT_EQ(kModel.kChildren[i]->GetTranslate(), spExpected->GetTranslate());
        EXPECT_EQ(kModel.kChildren[i]->GetRotate(), spExpected->GetRotate());
        EXPECT_EQ(kModel.kChildren[i]->GetScale(), spExpected->GetScale());
    }
    // Fixed values guard against both sides doing nothing. Slot 0 is empty and stays at zero. In
    // slot 7 every source that has a value sits at x = 7, so any properly normalised mix must also
    // give 7.
    EXPECT_EQ(kModel.kChildren[0]->GetTranslate(), NiVec3::ZERO);
    EXPECT_FLOAT_EQ(kModel.kChildren[usCrowded]->GetTranslate().x, 7.0f);
}

// The two calls differ in all arguments but the slot index, yet give the same object, so callers
// cannot use them to configure the blend or obtain a new one.
TEST(NiMultiTargetTransformControllerTest, BlendMakerReturnsTheEmbeddedBlendWhateverTheArguments) {
    Model kModel(2);
    NiBlendInterpolator* pkEmbedded = kModel.spController->GetBlendInterpolatorAt(1);
    EXPECT_EQ(kModel.spController->MakeBlendInterpolator(1, false, true, 0.75f, 9), pkEmbedded);
    EXPECT_EQ(kModel.spController->MakeBlendInterpolator(1, true, false, 0.0f, 1), pkEmbedded);
    EXPECT_NE(pkEmbedded->GetTypeObject(), nullptr);
}

TEST(NiMultiTargetTransformControllerTest, ReleasingOutsideReferencesNeverFreesAnEmbeddedBlend) {
    Model kModel(1);
    NiBlendTransformInterpolator* pkEmbedded = kModel.spController->GetBlendInterpolatorAt(0);
    // Counted before the smart pointers exist. Their release at the end of the inner scope must
    // not bring the blend's reference count to zero, so the live count stays the same and at least
    // one reference remains.
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    {
        NiPointer<NiBlendInterpolator> spHeld = kModel.spController->MakeBlendInterpolator(0, true, false, 0.0f, 2);
        NiPointer<NiInterpolator> spAgain = kModel.spController->GetInterpolatorAt(0);
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
    EXPECT_EQ(kModel.spController->GetBlendInterpolatorAt(0), pkEmbedded);
    EXPECT_GE(pkEmbedded->GetReferenceCount(), 1u);
}

TEST(NiMultiTargetTransformControllerTest, PoseInterpolatorHoldsTheSlotTargetsTransform) {
    Model kModel(2);
    kModel.kChildren[1]->SetTranslate(NiVec3(3.0f, 4.0f, 5.0f));
    kModel.kChildren[1]->SetScale(0.5f);
    // Takes the current transform of child 1. The evaluation below passes no target object, so the
    // values must come from the interpolator itself and not from the node.
    NiPointer<NiInterpolator> spPose = kModel.spController->MakePoseInterpolator(1);
    NiQuatTransform kValue;
    ASSERT_TRUE(spPose->ComputeTransform(2.0f, nullptr, kValue));
    EXPECT_EQ(kValue.GetTranslate(), NiVec3(3.0f, 4.0f, 5.0f));
    EXPECT_FLOAT_EQ(kValue.GetScale(), 0.5f);
    NiPointer<NiInterpolator> spTransform = new NiTransformInterpolator();
    NiPointer<NiInterpolator> spFloat = new NiFloatInterpolator(1.0f);
    EXPECT_TRUE(kModel.spController->AcceptsInterpolator(spTransform, 0));
    EXPECT_FALSE(kModel.spController->AcceptsInterpolator(spFloat, 0));
}

// The unmanaged controller discards the range of 3 to 4 and takes the one its empty blends give, 0
// to 0. Once managed, the same call leaves the range as it was set.
TEST(NiMultiTargetTransformControllerTest, KeyRangeSpansTheBlendsUnlessManaged) {
    Model kModel(2);
    kModel.spController->SetKeyRange(3.0f, 4.0f);
    kModel.spController->RefreshKeyRange();
    // Empty blends widen nothing beyond 0 to 0.
    EXPECT_FLOAT_EQ(kModel.spController->GetLoKeyTime(), 0.0f);
    EXPECT_FLOAT_EQ(kModel.spController->GetHiKeyTime(), 0.0f);
    kModel.spController->SetKeyRange(3.0f, 4.0f);
    kModel.spController->SetManaged(true);
    kModel.spController->RefreshKeyRange();
    EXPECT_FLOAT_EQ(kModel.spController->GetLoKeyTime(), 3.0f);
}

TEST(NiMultiTargetTransformControllerTest, CloneKeepsTargetsThatWereNotCopiedAndMapsThoseThatWere) {
    Model kModel(2);
    NiPointer<NiNode> spOutside = Named("outside");
    // Changing the count empties the slots that Model filled. The next two targets therefore go to
    // slots 0 and 1, and slot 2 stays free, as the checks on the copy confirm.
    kModel.spController->SetTargetCount(3);
    kModel.spController->AddTarget(kModel.kChildren[0]);
    kModel.spController->AddTarget(spOutside);

    // Child 0 lies below the root and is copied with it, so slot 0 must point to the copied child.
    // The outside node is not part of the copied scene, so slot 1 keeps the original. The blends
    // are separate objects in the copy.
    NiPointer<NiNode> spRootCopy = static_cast<NiNode*>(kModel.spRoot->Duplicate());
    auto* pkCopy = NiDynamicCast<NiMultiTargetTransformController>(spRootCopy->GetControllers());
    ASSERT_NE(pkCopy, nullptr);
    ASSERT_EQ(pkCopy->CountInterpolators(), 3);
    EXPECT_NE(pkCopy->GetTargetAt(0), kModel.kChildren[0]);
    EXPECT_EQ(pkCopy->GetTargetAt(0), spRootCopy->GetAt(0));
    EXPECT_EQ(pkCopy->GetTargetAt(1), spOutside);
    EXPECT_EQ(pkCopy->GetTargetAt(2), nullptr);
    EXPECT_NE(pkCopy->GetBlendInterpolatorAt(0), kModel.spController->GetBlendInterpolatorAt(0));
    EXPECT_NE(pkCopy->GetBlendInterpolatorAt(0), nullptr);
}

TEST(NiMultiTargetTransformControllerTest, ARootThatIsItsOwnTargetDiffersFromOneWhoseTargetMovesAnother) {
    // The first root is its own target. The second's target is an outside node whose own
    // controller moves a third node that differs: only comparing the first root's
    // controller with the outside node's tells them apart.
    const auto WithTarget = [](NiNode* pkNode, NiAVObject* pkTarget) {
        auto* pkController = new NiMultiTargetTransformController();
        pkController->SetTargetCount(1);
        pkController->AddTarget(pkTarget ? pkTarget : pkNode);
        pkController->AttachTo(pkNode);
    };
    NiPointer<NiNode> spOwn = new NiNode();
    WithTarget(spOwn, nullptr);

    NiPointer<NiNode> spThird = new NiNode();
    // The difference that must be found. The walk goes from spOwn and spOther to spOwn and
    // spOutside, then to spOwn and spThird, whose scales are 1 and 3.
    spThird->SetScale(3.0f);
    NiPointer<NiNode> spOutside = new NiNode();
    WithTarget(spOutside, spThird);
    NiPointer<NiNode> spOther = new NiNode();
    WithTarget(spOther, spOutside);

    EXPECT_FALSE(spOwn->EqualsObject(spOther));
    EXPECT_FALSE(spOther->EqualsObject(spOwn));
}

TEST(NiMultiTargetTransformControllerTest, DescribesTheCountAndEachTarget) {
    Model kModel(2);
    NiDescription kLines;
    kModel.spController->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The texts are copied into strings first, because NiFreeDescription releases the lines they
    // come from.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    ASSERT_GE(kTexts.size(), 3u);
    // Counted from the end, so lines described before the controller's own do not matter. For the
    // targets, rfind with position 0 tests the beginning of the text and leaves the value after
    // the equals sign open.
    EXPECT_EQ(kTexts[kTexts.size() - 3], "m_usNumInterps = 2");
    EXPECT_EQ(kTexts[kTexts.size() - 2].rfind("Target0 = ", 0), 0u) << kTexts[kTexts.size() - 2];
    EXPECT_EQ(kTexts[kTexts.size() - 1].rfind("Target1 = ", 0), 0u) << kTexts[kTexts.size() - 1];
}

class NiMultiTargetTransformControllerStreamTest : public test_support::EngineStreamTest {
protected:
    // Writes the part of block 0 that comes before the target list: a link, the flags, four floats
    // and another link. Callers append the target count as 16 bits and then one 32-bit link per
    // target. A controller loaded from these bytes reports itself as managed.
    static NifFile ControllerFile(const std::vector<std::string>& kClasses) {
        NifFile kFile(nif::V20_0_0_4, kClasses);
        kFile.Begin(0).U32(nif::NONE).U16(0x002C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(nif::NONE);
        return kFile;
    }
};

// Equality is checked for the whole scene and again for the controller alone. The pointer check
// adds that target 1 is the loaded child itself and not merely a node equal to it.
TEST_F(NiMultiTargetTransformControllerStreamTest, RoundTripKeepsTheTargets) {
    Model kModel(2);
    kModel.spController->SetManaged(true);
    NiPointer<NiNode> spLoaded = test_support::RoundTrip(kModel.spRoot);
    ASSERT_TRUE(spLoaded);
    auto* pkController = NiDynamicCast<NiMultiTargetTransformController>(spLoaded->GetControllers());
    ASSERT_NE(pkController, nullptr);
    ASSERT_EQ(pkController->CountInterpolators(), 2);
    EXPECT_TRUE(pkController->IsManaged());
    EXPECT_EQ(pkController->GetTargetAt(1), spLoaded->GetAt(1));
    EXPECT_NE(pkController->GetBlendInterpolatorAt(1), nullptr);
    EXPECT_TRUE(spLoaded->EqualsObject(kModel.spRoot));
    EXPECT_TRUE(pkController->EqualsObject(kModel.spController));
}

TEST_F(NiMultiTargetTransformControllerStreamTest, ATargetThatIsTheControllersOwnStillCompares) {
    Model kModel(1);
    // This clears the slot that held the child, so the root becomes target 0 and slot 1 stays
    // free. The root's controller now leads back to the root, a cycle that the comparison has to
    // end.
    kModel.spController->SetTargetCount(2);
    kModel.spController->AddTarget(kModel.spRoot);
    NiPointer<NiNode> spLoaded = test_support::RoundTrip(kModel.spRoot);
    ASSERT_TRUE(spLoaded);
    EXPECT_TRUE(spLoaded->EqualsObject(kModel.spRoot));
    // A changed name must still be noticed, so the cycle may not be ended by simply answering that
    // the two are equal.
    spLoaded->SetName("renamed");
    EXPECT_FALSE(spLoaded->EqualsObject(kModel.spRoot));
}

TEST_F(NiMultiTargetTransformControllerStreamTest, BadTargetsAreLoadErrors) {
    // More targets than the file has bytes for.
    NifFile kHuge = ControllerFile({"NiMultiTargetTransformController"});
    // 65535 links of four bytes would need 262140 bytes, but a single link follows. The count has
    // to be met with a load error and not taken at its word.
    kHuge.Bytes().U16(0xFFFF).U32(nif::NONE);
    EXPECT_FALSE(Load(kHuge.End()));
    EXPECT_TRUE(m_kStream.IsDamaged());

    // A target that is not a scene object.
    NifFile kNotScene = ControllerFile({"NiMultiTargetTransformController", "NiFloatInterpolator"});
    // The link index is valid and block 1 is complete, so the class of the target is what makes
    // this load fail.
    kNotScene.Bytes().U16(1).U32(1);
    kNotScene.Begin(1).F32(1.0f).U32(nif::NONE);
    EXPECT_FALSE(Load(kNotScene.End()));
}

TEST_F(NiMultiTargetTransformControllerStreamTest, FreeSlotsLoadAsFreeSlots) {
    NifFile kFile = ControllerFile({"NiMultiTargetTransformController"});
    // Two empty links still count as two slots. That they are free shows in the last check, where
    // AddTarget accepts even a null target and answers with slot 0.
    kFile.Bytes().U16(2).U32(nif::NONE).U32(nif::NONE);
    auto* pkController = LoadTop<NiMultiTargetTransformController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkController->CountInterpolators(), 2);
    EXPECT_EQ(pkController->GetTargetAt(0), nullptr);
    EXPECT_TRUE(pkController->IsManaged());
    EXPECT_EQ(pkController->AddTarget(nullptr), 0);
}

}  // namespace
