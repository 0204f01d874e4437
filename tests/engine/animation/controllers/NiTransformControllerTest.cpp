/*
 * Checks the controller that moves a scene object by the transform its single interpolator
 * computes. Driven joins a target with known start values, a controller and an interpolator; a
 * test then advances the time and looks at which parts of the target changed. Parts builds poses
 * in which only chosen parts are valid, since the controller must leave the others alone. Further
 * tests cover managed and unmanaged updates, making pose and blend interpolators, and the key
 * range. The stream tests load hand-written blocks of several file versions, then round trip,
 * clone and describe controllers.
 */
#include "engine/animation/blend/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test_support::NifFile;
namespace nif = test_support::nif;

// A quaternion holds the half angle. For a quarter turn that is 45 degrees, whose sine and cosine
// are both sqrt(0.5).
const NiQuat kQuarterTurnZ(std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f));
// The start values differ from the 7, 8, 9 and the scales that Parts sets, so a part that was left
// alone can be told from one that was written.
const NiVec3 kStartTranslate(1.0f, 2.0f, 3.0f);
constexpr float kStartScale = 1.5f;

// A part that is not asked for is never set and so stays invalid in the result. Validity, not a
// neutral value, is what tells the controller to skip it.
NiQuatTransform Parts(bool bTranslate, bool bRotate, bool bScale, float fScale = 2.0f) {
    NiQuatTransform kTransform;
    if (bTranslate) kTransform.SetTranslate(NiVec3(7.0f, 8.0f, 9.0f));
    if (bRotate) kTransform.SetRotate(kQuarterTurnZ);
    if (bScale) kTransform.SetScale(fScale);
    return kTransform;
}

// The rotation is not set, so tests compare it with the identity to see whether it was touched.
NiPointer<NiNode> MakeTarget() {
    NiPointer<NiNode> spNode = new NiNode();
    spNode->SetTranslate(kStartTranslate);
    spNode->SetScale(kStartScale);
    return spNode;
}

// An active clamped controller over [0, 1] on a new node, driven by a pose interpolator.
struct Driven {
    NiPointer<NiNode> spTarget = MakeTarget();
    NiPointer<NiTransformController> spController = new NiTransformController();

    // A null interpolator is allowed and gives a controller that has nothing to apply.
    explicit Driven(NiInterpolator* pkInterpolator) {
        spController->SetInterpolator(pkInterpolator);
        spController->SetKeyRange(0.0f, 1.0f);
        spController->AttachTo(spTarget);
    }
};

// The flags tell whether a part must take the pose's value or keep the start value. Scale is given
// as a number instead, because the value applied can differ from the one in the pose.
struct PartCase {
    const char* pcName;
    NiQuatTransform kPose;
    bool bTranslateChanges;
    bool bRotateChanges;
    float fExpectedScale;
};

TEST(NiTransformControllerTest, AppliesOnlyTheValidPartsAndTheAbsoluteScale) {
    // Where scale is not valid, the start scale 1.5 must survive. A pose scale of -3 reaches the
    // target as 3.
    const PartCase akCases[] = {
        {"rotation only", Parts(false, true, false), false, true, kStartScale},
        {"translation only", Parts(true, false, false), true, false, kStartScale},
        {"scale only", Parts(false, false, true), false, false, 2.0f},
        {"negative scale", Parts(false, false, true, -3.0f), false, false, 3.0f},
        {"all parts", Parts(true, true, true), true, true, 2.0f},
    };
    for (const PartCase& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        Driven kDriven(new NiTransformInterpolator(kCase.kPose));
        kDriven.spController->AdvanceTo(0.5f);
        const NiNode& kNode = *kDriven.spTarget;
        // Checked from both sides: the translation must equal either the pose's or the start
        // value, so a partly written vector fails too.
        EXPECT_EQ(kNode.GetTranslate() == NiVec3(7.0f, 8.0f, 9.0f), kCase.bTranslateChanges);
        EXPECT_EQ(kNode.GetTranslate() == kStartTranslate, !kCase.bTranslateChanges);
        EXPECT_EQ(kNode.GetRotate() == NiMat33::IDENTITY, !kCase.bRotateChanges);
        if (kCase.bRotateChanges) {
            // Exact equality is fair here because the expected matrix comes from the same
            // quaternion through the library's own conversion.
            EXPECT_EQ(kNode.GetRotate(), NiQuatTransform::RotationMatrix(kQuarterTurnZ));
        }
        EXPECT_FLOAT_EQ(kNode.GetScale(), kCase.fExpectedScale);
    }
}

TEST(NiTransformControllerTest, BlendedNegativeScaleIsAppliedAsItsAbsoluteValue) {
    NiPointer<NiBlendTransformInterpolator> spBlend = new NiBlendTransformInterpolator(false, 0.0f, 2);
    // Both items carry the same weight and priority, so the blend is the average of -2 and -4,
    // which is -3. The target must end with scale 3.
    spBlend->AddBlendItem(new NiTransformInterpolator(Parts(false, false, true, -2.0f)), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(new NiTransformInterpolator(Parts(false, false, true, -4.0f)), 1.0f, 0, 1.0f);
    Driven kDriven(spBlend);
    kDriven.spController->AdvanceTo(0.25f);
    EXPECT_FLOAT_EQ(kDriven.spTarget->GetScale(), 3.0f);
}

TEST(NiTransformControllerTest, UnmanagedControllerSkipsARepeatedTimeButManagedOneWritesEveryTime) {
    Driven kDriven(new NiTransformInterpolator(Parts(false, false, true)));
    kDriven.spController->AdvanceTo(0.5f);
    ASSERT_FLOAT_EQ(kDriven.spTarget->GetScale(), 2.0f);

    // Changed by hand so that another write is visible: scale 2 coming back means that the
    // controller wrote again, 1.5 means that it skipped.
    kDriven.spTarget->SetScale(kStartScale);
    kDriven.spController->AdvanceTo(0.5f);
    EXPECT_FLOAT_EQ(kDriven.spTarget->GetScale(), kStartScale);

    // A managed controller may get a new value for the same time, for example when blend weights
    // change, so a repeated time is no reason to skip it.
    kDriven.spController->SetManaged(true);
    kDriven.spController->AdvanceTo(0.5f);
    EXPECT_FLOAT_EQ(kDriven.spTarget->GetScale(), 2.0f);
    // The managed update leaves no valid scaled time behind that a later update could take for a
    // repeat.
    EXPECT_EQ(kDriven.spController->GetScaledTime(), NiTimeController::INVALID_TIME);
}

TEST(NiTransformControllerTest, WithoutInterpolatorOrFailingInterpolatorTheTargetStays) {
    Driven kNoInterpolator(nullptr);
    kNoInterpolator.spController->AdvanceTo(0.5f);
    // An interpolator with neither pose nor keys has no valid part to deliver, so this update must
    // end like the one without an interpolator.
    Driven kUnsetPose(new NiTransformInterpolator());
    kUnsetPose.spController->AdvanceTo(0.5f);
    for (const Driven* pkDriven : {&kNoInterpolator, &kUnsetPose}) {
        EXPECT_EQ(pkDriven->spTarget->GetTranslate(), kStartTranslate);
        EXPECT_EQ(pkDriven->spTarget->GetRotate(), NiMat33::IDENTITY);
        EXPECT_FLOAT_EQ(pkDriven->spTarget->GetScale(), kStartScale);
    }
}

TEST(NiTransformControllerTest, SingleSlotAnswersEveryIndexAndText) {
    NiPointer<NiTransformController> spController = new NiTransformController();
    NiPointer<NiInterpolator> spInterpolator = new NiTransformInterpolator(Parts(true, true, true));
    // The index is ignored: what is stored at 7 is read back at 3, because there is one slot only.
    spController->SetInterpolatorAt(spInterpolator, 7);
    EXPECT_EQ(spController->CountInterpolators(), 1);
    // Unknown and null texts give index 0 as well. A result of 0 is therefore no proof that the
    // text matched something.
    EXPECT_EQ(spController->FindInterpolatorIndex("names nothing"), 0);
    EXPECT_EQ(spController->FindInterpolatorIndex(nullptr), 0);
    EXPECT_EQ(spController->GetInterpolatorAt(3), spInterpolator);
    EXPECT_EQ(spController->GetInterpolatorKey(0), nullptr);
    EXPECT_EQ(spController->GetTargetKey(), nullptr);
    EXPECT_FALSE(spController->IsManaged());
}

TEST(NiTransformControllerTest, AcceptsSceneObjectsAndTransformInterpolatorsOnly) {
    NiPointer<NiTransformController> spController = new NiTransformController();
    EXPECT_FALSE(spController->HasValidTarget());
    NiPointer<NiNode> spNode = MakeTarget();
    spController->AttachTo(spNode);
    EXPECT_TRUE(spController->HasValidTarget());
    EXPECT_TRUE(spController->DrivesTransform());

    NiPointer<NiInterpolator> spTransform = new NiTransformInterpolator();
    NiPointer<NiInterpolator> spFloat = new NiFloatInterpolator(1.0f);
    EXPECT_TRUE(spController->AcceptsInterpolator(spTransform, 0));
    EXPECT_FALSE(spController->AcceptsInterpolator(spFloat, 0));
    // Null is not an acceptable interpolator here, although SetInterpolator takes null to leave
    // the slot empty.
    EXPECT_FALSE(spController->AcceptsInterpolator(nullptr, 0));
}

TEST(NiTransformControllerTest, PoseInterpolatorsHoldTheTargetsCurrentTransform) {
    Driven kDriven(nullptr);
    NiMat33 kTurned = NiQuatTransform::RotationMatrix(kQuarterTurnZ);
    kDriven.spTarget->SetRotate(kTurned);

    NiPointer<NiInterpolator> spPose = kDriven.spController->MakePoseInterpolator(0);
    NiQuatTransform kValue;
    // The time does not matter, as the interpolator holds a constant pose taken from the target.
    ASSERT_TRUE(spPose->ComputeTransform(0.75f, kDriven.spTarget, kValue));
    EXPECT_EQ(kValue.GetTranslate(), kStartTranslate);
    // A quaternion and its negative describe the same rotation, and the way back from a matrix may
    // yield either. The dot product of equal unit rotations is thus 1 or -1, hence the absolute
    // value.
    EXPECT_NEAR(std::fabs(NiQuat::Dot(kValue.GetRotate(), kQuarterTurnZ)), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(kValue.GetScale(), kStartScale);

    // A sync takes the target's transform into a transform interpolator, and leaves an
    // interpolator of another kind alone.
    NiPointer<NiTransformInterpolator> spStale = new NiTransformInterpolator(Parts(true, false, true));
    // The stale pose starts with translation (7, 8, 9), scale 2 and no valid rotation. Afterwards
    // all three parts must come from the target, including the rotation that was missing.
    kDriven.spController->SyncPoseInterpolator(spStale, 0);
    EXPECT_EQ(spStale->GetPoseTransform().GetTranslate(), kStartTranslate);
    EXPECT_FLOAT_EQ(spStale->GetPoseTransform().GetScale(), kStartScale);
    EXPECT_TRUE(spStale->GetPoseTransform().IsRotateValid());

    NiPointer<NiFloatInterpolator> spFloat = new NiFloatInterpolator(0.5f);
    kDriven.spController->SyncPoseInterpolator(spFloat, 0);
    EXPECT_FLOAT_EQ(spFloat->GetPoseValue(), 0.5f);
}

TEST(NiTransformControllerTest, BlendMakerAccumulatesOnlyWhenAsked) {
    NiPointer<NiTransformController> spController = new NiTransformController();
    // The two calls pass opposite flags, first managed without accumulation, then the reverse. If
    // the two arguments were mixed up, both the class and the managed state would come out wrong.
    NiPointer<NiBlendInterpolator> spPlain = spController->MakeBlendInterpolator(0, true, false, 0.25f, 4);
    NiPointer<NiBlendInterpolator> spAccum = spController->MakeBlendInterpolator(0, false, true, 0.5f, 3);
    ASSERT_TRUE(spPlain && spAccum);
    EXPECT_EQ(spPlain->GetTypeObject(), &NiBlendTransformInterpolator::ms_kTypeObject);
    EXPECT_EQ(spAccum->GetTypeObject(), &NiBlendAccumTransformInterpolator::ms_kTypeObject);
    EXPECT_TRUE(spPlain->GetManagerControlled());
    EXPECT_FLOAT_EQ(spPlain->GetWeightThreshold(), 0.25f);
    EXPECT_EQ(spPlain->GetArraySize(), 4);
    EXPECT_FALSE(spAccum->GetManagerControlled());
    EXPECT_FLOAT_EQ(spAccum->GetWeightThreshold(), 0.5f);
    EXPECT_EQ(spAccum->GetArraySize(), 3);
}

TEST(NiTransformControllerTest, KeyRangeIsRefreshedOnlyWhileUnmanaged) {
    NiPointer<NiTransformController> spController = new NiTransformController();
    spController->SetKeyRange(5.0f, 6.0f);
    // There is no interpolator to supply a range, so the refresh replaces [5, 6] by [0, 0].
    spController->RefreshKeyRange();
    EXPECT_FLOAT_EQ(spController->GetLoKeyTime(), 0.0f);
    EXPECT_FLOAT_EQ(spController->GetHiKeyTime(), 0.0f);

    spController->SetKeyRange(5.0f, 6.0f);
    // While managed, the range is left as it was set, so the same refresh must keep [5, 6].
    spController->SetManaged(true);
    spController->RefreshKeyRange();
    EXPECT_FLOAT_EQ(spController->GetLoKeyTime(), 5.0f);
    EXPECT_FLOAT_EQ(spController->GetHiKeyTime(), 6.0f);
}

class NiTransformControllerStreamTest : public test_support::EngineStreamTest {
protected:
    // The time controller's fields: no next controller, the flags, frequency 1, phase 0,
    // key range [0, 1], no target.
    static void WriteTimeController(test_support::NifBytes& b, std::uint16_t usFlags) {
        // Only the fields shared by all time controllers. The caller appends what its class and
        // version add, such as the managed byte or the link to the next block.
        b.U32(nif::NONE).U16(usFlags).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(nif::NONE);
    }
};

TEST_F(NiTransformControllerStreamTest, OldKeyframeControllerLoadsWithAnInterpolatorOverItsData) {
    NifFile kFile(nif::V10_1_0_103, {"NiKeyframeController", "NiKeyframeData"});
    WriteTimeController(kFile.Begin(0), 0x000C);
    // In this version the controller links its keyframe data directly: block 1, not an
    // interpolator.
    kFile.Bytes().U32(1);
    // No rotation keys; two linear translation keys; no scale keys.
    kFile.Begin(1).U32(0).U32(2).U32(KeyLinear);
    // Each key is a time followed by x, y and z: (0, 0, 0) at time 0 and (2, 0, 0) at time 1.
    // Halfway, x must be 1.
    kFile.Bytes().F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(2.0f).F32(0.0f).F32(0.0f);
    kFile.Bytes().U32(0);
    auto* pkController = LoadTop<NiTransformController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    // The old class name is accepted on loading, but the object made is a NiTransformController.
    EXPECT_STREQ(pkController->GetTypeObject()->GetName(), "NiTransformController");
    auto* pkInterpolator = NiDynamicCast<NiTransformInterpolator>(pkController->GetInterpolator());
    ASSERT_NE(pkInterpolator, nullptr);
    ASSERT_NE(pkInterpolator->GetKeyData(), nullptr);
    EXPECT_EQ(pkInterpolator->GetKeyCount(NiTransformInterpolator::POSITION), 2u);

    NiQuatTransform kValue;
    ASSERT_TRUE(pkInterpolator->ComputeTransform(0.5f, nullptr, kValue));
    EXPECT_FLOAT_EQ(kValue.GetTranslate().x, 1.0f);
    // Missing rotation keys must leave the rotation invalid rather than make it the identity, or
    // the controller would reset the target's own rotation.
    EXPECT_FALSE(kValue.IsRotateValid());
}

TEST_F(NiTransformControllerStreamTest, OldKeyframeControllerCollapsesConstantKeysIntoThePose) {
    NifFile kFile(nif::V10_1_0_103, {"NiKeyframeController", "NiKeyframeData"});
    WriteTimeController(kFile.Begin(0), 0x000C);
    kFile.Bytes().U32(1);
    kFile.Begin(1).U32(0).U32(2).U32(KeyLinear);
    // Both keys hold the same translation (4, 0, 0), so the keys carry no motion.
    kFile.Bytes().F32(0.0f).F32(4.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(4.0f).F32(0.0f).F32(0.0f);
    kFile.Bytes().U32(0);
    auto* pkController = LoadTop<NiTransformController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    auto* pkInterpolator = NiDynamicCast<NiTransformInterpolator>(pkController->GetInterpolator());
    ASSERT_NE(pkInterpolator, nullptr);
    // The constant moves into the pose and the keys are gone. Code that counts keys must not take
    // 0 to mean that there is no translation; the pose's valid flag tells that.
    EXPECT_EQ(pkInterpolator->GetKeyCount(NiTransformInterpolator::POSITION), 0u);
    EXPECT_TRUE(pkInterpolator->GetPoseTransform().IsTranslateValid());
    EXPECT_FLOAT_EQ(pkInterpolator->GetPoseTransform().GetTranslate().x, 4.0f);
}

TEST_F(NiTransformControllerStreamTest, ManagedByteIsReadOnlyFrom10_1_0_104To10_1_0_108) {
    struct Case {
        std::uint32_t uiVersion;
        bool bHasByte;
    };
    for (const Case& kCase : {Case{nif::V10_1_0_104, true}, Case{nif::V10_1_0_108, true},
                              Case{nif::V10_1_0_109, false}}) {
        SCOPED_TRACE(kCase.uiVersion);
        NifFile kFile(kCase.uiVersion, {"NiTransformController", "NiTransformInterpolator"});
        WriteTimeController(kFile.Begin(0), 0x000C);
        // Written only where the reader expects it. One byte too many or too few would shift the
        // interpolator link that follows.
        if (kCase.bHasByte) kFile.Bytes().U8(1);
        kFile.Bytes().U32(1);
        // A pose with every part set, then the 10.1.0.109-and-older part flags, no data.
        kFile.Begin(1).F32(1.0f).F32(2.0f).F32(3.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
        kFile.Bytes().U8(1).U8(1).U8(1).U32(nif::NONE);
        auto* pkController = LoadTop<NiTransformController>(kFile.End());
        ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
        // The byte 1 makes the controller managed. Where it is absent, the controller must stay
        // unmanaged, as a newly built one is.
        EXPECT_EQ(pkController->IsManaged(), kCase.bHasByte);
        EXPECT_NE(NiDynamicCast<NiTransformInterpolator>(pkController->GetInterpolator()), nullptr);
    }
}

TEST_F(NiTransformControllerStreamTest, LinksOfTheWrongKindAreLoadErrors) {
    NifFile kNotInterpolator(nif::V20_0_0_4, {"NiTransformController", "NiTransformData"});
    WriteTimeController(kNotInterpolator.Begin(0), 0x000C);
    kNotInterpolator.Bytes().U32(1);
    // A transform data block with no keys, well formed in itself. It is the class of the linked
    // block that must make the load fail.
    kNotInterpolator.Begin(1).U32(0).U32(0).U32(0);
    EXPECT_FALSE(Load(kNotInterpolator.End()));
    EXPECT_TRUE(m_kStream.IsDamaged());

    NifFile kNotKeyframeData(nif::V10_1_0_103, {"NiKeyframeController", "NiFloatInterpolator"});
    WriteTimeController(kNotKeyframeData.Begin(0), 0x000C);
    kNotKeyframeData.Bytes().U32(1);
    // The reverse mistake in the old layout: the link that should name keyframe data leads to an
    // interpolator.
    kNotKeyframeData.Begin(1).F32(1.0f).U32(nif::NONE);
    EXPECT_FALSE(Load(kNotKeyframeData.End()));
}

TEST_F(NiTransformControllerStreamTest, RoundTripKeepsSettingsAndInterpolator) {
    NiPointer<NiTransformController> spController = new NiTransformController();
    spController->SetKeyRange(0.5f, 2.0f);
    spController->SetCycleType(NiTimeController::LOOP);
    spController->SetInterpolator(new NiTransformInterpolator(Parts(true, true, false)));
    NiPointer<NiTransformController> spLoaded = test_support::RoundTrip(spController);
    ASSERT_TRUE(spLoaded);
    // The loaded interpolator is a different object, so equality has to compare contents and not
    // pointers.
    EXPECT_TRUE(spLoaded->EqualsObject(spController));
    EXPECT_NE(spLoaded->GetInterpolator(), nullptr);

    // Lacks only the valid translation of the original pose, which is enough to make the two
    // controllers unequal. So is having no interpolator on one side.
    spLoaded->SetInterpolator(new NiTransformInterpolator(Parts(false, true, false)));
    EXPECT_FALSE(spLoaded->EqualsObject(spController));
    spLoaded->SetInterpolator(nullptr);
    EXPECT_FALSE(spLoaded->EqualsObject(spController));
}

TEST_F(NiTransformControllerStreamTest, CloneCopiesTheInterpolator) {
    NiPointer<NiTransformController> spController = new NiTransformController();
    spController->SetInterpolator(new NiTransformInterpolator(Parts(true, false, true)));
    NiPointer<NiTransformController> spClone = static_cast<NiTransformController*>(spController->Duplicate());
    ASSERT_TRUE(spClone);
    // The clone owns a separate interpolator with equal content, so replacing keys or pose in one
    // does not reach the other.
    EXPECT_NE(spClone->GetInterpolator(), spController->GetInterpolator());
    EXPECT_TRUE(spClone->EqualsObject(spController));
}

TEST_F(NiTransformControllerStreamTest, DescribesTheManagedStateAndTheInterpolator) {
    NiPointer<NiTransformController> spController = new NiTransformController();
    spController->SetManaged(true);
    spController->SetInterpolator(new NiTransformInterpolator(Parts(true, false, false)));
    NiDescription kLines;
    spController->DescribeFields(kLines);
    std::string kText;
    // The lines are joined into a string of their own before NiFreeDescription releases them. The
    // checks below read only that copy.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kText += std::string(kLines.GetAt(i)) + "\n";
    NiFreeDescription(kLines);
    EXPECT_NE(kText.find("IsManagerControlled = true"), std::string::npos) << kText;
    EXPECT_NE(kText.find("NiTransformInterpolator"), std::string::npos) << kText;
}

}  // namespace
