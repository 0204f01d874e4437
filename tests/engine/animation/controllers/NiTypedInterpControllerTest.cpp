/*
 * Checks the float, bool and point3 interpolator controllers through small test controllers that
 * write one property of a scene node and count their writes. A time passed to AdvanceTo goes
 * through the base's update, which asks the interpolator for a value; if that succeeds, the value
 * lands in the target. The tests cover when a write is skipped, how pose and blend interpolators
 * follow the controller's kind, and who owns key arrays. The stream tests at the end build
 * old-format files by hand and check how key data linked straight from a controller turns into an
 * interpolator.
 */
#include "engine/animation/blend/NiBlendBoolInterpolator.h"
#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/blend/NiBlendPoint3Interpolator.h"
#include "engine/animation/controllers/NiBoolInterpController.h"
#include "engine/animation/controllers/NiFloatInterpController.h"
#include "engine/animation/controllers/NiPoint3InterpController.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiColorInterpolator.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/scene/NiNode.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using test_support::NifFile;
namespace nif = test_support::nif;

// The part of a scene object each test-only controller drives.
struct ScaleAccess {
    using Base = NiFloatInterpController;
    // Read and Write must work on the same property, since tests compare a pose taken through Read
    // with what they set on the node.
    static float Read(const NiAVObject& kObject) { return kObject.GetScale(); }
    static void Write(NiAVObject& kObject, float fValue) { kObject.SetScale(fValue); }
};
// Together with Base, the static Read and Write are all that TestController needs; the value type
// comes from Base::Value, here the bool kind.
struct CulledAccess {
    using Base = NiBoolInterpController;
    static bool Read(const NiAVObject& kObject) { return kObject.GetAppCulled(); }
    static void Write(NiAVObject& kObject, bool bValue) { kObject.SetAppCulled(bValue); }
};
struct TranslateAccess {
    using Base = NiPoint3InterpController;
    static NiVec3 Read(const NiAVObject& kObject) { return kObject.GetTranslate(); }
    static void Write(NiAVObject& kObject, const NiVec3& kValue) { kObject.SetTranslate(kValue); }
};

// A controller on a typed base as the concrete ones are built: the common update, then
// the value written into the target; the old key-data link after its (no) own fields.
template <class Access>
class TestController : public Access::Base {
public:
    using Value = typename Access::Base::Value;

    // The stream fixture registers this function as a creator, so that a file naming the class can
    // build one.
    static NiObject* Create() { return new TestController(); }

    // AdvanceTo and GetTargetValue dereference the same cast without a check, so both rely on the
    // target being an NiAVObject.
    bool AcceptsTarget(NiObjectNET* pkTarget) const override { return AsAVObject(pkTarget) != nullptr; }
    void AdvanceTo(float fTime) override {
        Value kValue{};
        // A false result means there is nothing to write. Returning here keeps the target
        // untouched and also comes before the unchecked target cast below, which a detached
        // controller must not reach.
        if (!this->ComputeUpdateValue(fTime, kValue)) return;
        Access::Write(*AsAVObject(this->GetTarget()), kValue);
        // Counted after the write, so the tests can tell a skipped update from one that wrote an
        // unchanged value.
        ++m_uiWrites;
    }
    // Needs an attached target: the cast result is dereferenced unchecked.
    void GetTargetValue(Value& rkValue) const override { rkValue = Access::Read(*AsAVObject(this->GetTarget())); }
    void ReadFromStream(NiObjectStream& kStream) override {
        // The base fields come first in the stream, so they have to be consumed before the link
        // that follows them.
        Access::Base::ReadFromStream(kStream);
        this->ReadOldKeyDataLink(kStream);
    }
    void ResolveLinks(NiObjectStream& kStream) override {
        // Same order as in ReadFromStream: the links of the base, then the old key-data link.
        Access::Base::ResolveLinks(kStream);
        this->ResolveOldKeyData(kStream);
    }

    // Number of updates that reached the target; updates that produced no value are not included.
    std::uint32_t m_uiWrites = 0;

private:
    static NiAVObject* AsAVObject(NiObjectNET* pkObject) {
        // The upcast to NiObject comes first, so the run-time type check starts from the root
        // type. The result is null when the object is not an NiAVObject.
        return NiDynamicCast<NiAVObject>(static_cast<NiObject*>(pkObject));
    }
};

using TestFloatController = TestController<ScaleAccess>;
using TestBoolController = TestController<CulledAccess>;
using TestPoint3Controller = TestController<TranslateAccess>;

// A float interpolator that follows something moving while the time stands still.
class FollowingFloatInterpolator : public NiFloatInterpolator {
public:
    explicit FollowingFloatInterpolator(float fValue) : NiFloatInterpolator(fValue) {}
    // Exempts the controller from skipping a repeated time, although the value here is constant;
    // the write count is what shows the difference.
    bool NeedsEveryUpdate() const override { return true; }
};

// A controller attached to a fresh node, ready for AdvanceTo. A null interpolator is allowed and
// is used by the tests that need only the target.
template <class Controller>
struct Driven {
    NiPointer<NiNode> spTarget = new NiNode();
    NiPointer<Controller> spController = new Controller();

    explicit Driven(NiInterpolator* pkInterpolator) {
        spController->SetInterpolator(pkInterpolator);
        // Most times used below, such as 0.25 and 0.75, lie inside this range; the managed test
        // also passes 3.0, which lies beyond it.
        spController->SetKeyRange(0.0f, 1.0f);
        spController->AttachTo(spTarget);
    }
};

TEST(NiTypedInterpControllerTest, ManagedControllerWritesTheBlendedValueAtEveryAdvance) {
    // As a sequence drives it: each entry evaluated at the time its sequence wrote.
    NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(true, 0.0f, 2);
    // Both entries get identical arguments apart from their value, so they count equally: (0.2 +
    // 0.6) / 2 = 0.4. The returned slots are needed to set each entry's time.
    const std::uint8_t aucSlots[] = {spBlend->AddBlendItem(new NiFloatInterpolator(0.2f), 1.0f, 0, 1.0f),
                                     spBlend->AddBlendItem(new NiFloatInterpolator(0.6f), 1.0f, 0, 1.0f)};
    for (std::uint8_t ucSlot : aucSlots) spBlend->SetTime(ucSlot, 0.5f);
    Driven<TestFloatController> kDriven(spBlend);
    kDriven.spController->SetManaged(true);
    // The repeated 0.5 would be skipped by an unmanaged controller, and 3.0 is past the key range;
    // a managed one must write in both situations.
    for (float fTime : {0.5f, 0.5f, 0.5f, 3.0f}) {
        // Resets the scale so that a missed write shows up as 1.0 instead of the 0.4 left by the
        // previous pass.
        kDriven.spTarget->SetScale(1.0f);
        kDriven.spController->AdvanceTo(fTime);
        EXPECT_FLOAT_EQ(kDriven.spTarget->GetScale(), 0.4f);
    }
    EXPECT_EQ(kDriven.spController->m_uiWrites, 4u);
    // The controller never worked out a time of its own: the entries already carry theirs.
    EXPECT_EQ(kDriven.spController->GetScaledTime(), NiTimeController::INVALID_TIME);
}

TEST(NiTypedInterpControllerTest, UnmanagedControllerWritesOnceForARepeatedTimeUnlessItsInterpolatorFollows) {
    Driven<TestFloatController> kPlain(new NiFloatInterpolator(0.5f));
    Driven<TestFloatController> kFollowing(new FollowingFloatInterpolator(0.5f));
    // Both controllers get the same two calls, so a difference in the counts can come only from
    // NeedsEveryUpdate.
    for (auto* pkDriven : {&kPlain, &kFollowing}) {
        pkDriven->spController->AdvanceTo(0.25f);
        pkDriven->spController->AdvanceTo(0.25f);
    }
    EXPECT_EQ(kPlain.spController->m_uiWrites, 1u);
    EXPECT_EQ(kFollowing.spController->m_uiWrites, 2u);

    // A new time ends the skipping, and the plain controller writes again even though its value is
    // still 0.5.
    kPlain.spController->AdvanceTo(0.75f);
    EXPECT_EQ(kPlain.spController->m_uiWrites, 2u);
}

// An interpolator that follows something moving runs at a repeated time, but not for a
// controller that was made inactive.
TEST(NiTypedInterpControllerTest, AnInactiveUnmanagedControllerWritesNothingWhateverItsInterpolator) {
    struct Case {
        const char* pcName;
        bool bFollowing;
        float fSecondTime;
    };
    // A plain interpolator at the same time is not listed, because it would be skipped even on an
    // active controller and so would prove nothing.
    const Case kCases[] = {
        {"plain, new time", false, 0.75f},
        {"following, new time", true, 0.75f},
        {"following, same time", true, 0.25f},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        NiFloatInterpolator* pkInterpolator =
            kCase.bFollowing ? new FollowingFloatInterpolator(0.5f) : new NiFloatInterpolator(0.5f);
        Driven<TestFloatController> kDriven(pkInterpolator);
        kDriven.spController->AdvanceTo(0.25f);
        // Confirms that the controller did write while active; otherwise an unchanged count at the
        // end could have another cause.
        ASSERT_EQ(kDriven.spController->m_uiWrites, 1u);
        kDriven.spController->SetActive(false);
        kDriven.spController->AdvanceTo(kCase.fSecondTime);
        EXPECT_EQ(kDriven.spController->m_uiWrites, 1u);
    }
}

TEST(NiTypedInterpControllerTest, NothingIsWrittenWithoutInterpolatorOrTargetOrWhenTheInterpolatorFails) {
    Driven<TestFloatController> kNoInterpolator(nullptr);
    // Built without a value or keys, this interpolator has nothing to compute, so the update fails
    // although interpolator and target are both present.
    Driven<TestFloatController> kUnsetPose(new NiFloatInterpolator());
    // Driven always attaches a target, so the detached controller is set up by hand with the same
    // key range.
    NiPointer<TestFloatController> spDetached = new TestFloatController();
    spDetached->SetInterpolator(new NiFloatInterpolator(2.0f));
    spDetached->SetKeyRange(0.0f, 1.0f);
    kNoInterpolator.spController->AdvanceTo(0.5f);
    kUnsetPose.spController->AdvanceTo(0.5f);
    spDetached->AdvanceTo(0.5f);
    // The counts are unsigned, so a sum of 0 here means that none of the three controllers wrote.
    EXPECT_EQ(kNoInterpolator.spController->m_uiWrites + kUnsetPose.spController->m_uiWrites + spDetached->m_uiWrites,
              0u);
    // 1.0 is the scale the new node started with.
    EXPECT_FLOAT_EQ(kUnsetPose.spTarget->GetScale(), 1.0f);
}

TEST(NiTypedInterpControllerTest, PoseInterpolatorComputesTheTargetsValueAtEveryTime) {
    // The controller has no interpolator of its own, so the pose value can come only from the
    // target.
    Driven<TestFloatController> kFloat(nullptr);
    kFloat.spTarget->SetScale(0.25f);
    NiPointer<NiInterpolator> spFloatPose = kFloat.spController->MakePoseInterpolator(0);
    ASSERT_NE(NiDynamicCast<NiFloatInterpolator>(spFloatPose.Get()), nullptr);
    // Times before, inside and far past the key range [0, 1] give the same result, because a pose
    // does not depend on time.
    for (float fTime : {-3.0f, 0.0f, 0.5f, 100.0f}) {
        float fValue = 0.0f;
        ASSERT_TRUE(spFloatPose->ComputeFloat(fTime, nullptr, fValue));
        EXPECT_FLOAT_EQ(fValue, 0.25f);
    }

    Driven<TestBoolController> kBool(nullptr);
    kBool.spTarget->SetAppCulled(true);
    NiPointer<NiInterpolator> spBoolPose = kBool.spController->MakePoseInterpolator(0);
    // Starts as the opposite of the expected value, so a call that succeeds without storing a
    // result is noticed.
    bool bValue = false;
    ASSERT_TRUE(spBoolPose->ComputeBool(7.0f, nullptr, bValue));
    EXPECT_TRUE(bValue);

    Driven<TestPoint3Controller> kPoint(nullptr);
    kPoint.spTarget->SetTranslate(NiVec3(1.0f, -2.0f, 3.0f));
    NiPointer<NiInterpolator> spPointPose = kPoint.spController->MakePoseInterpolator(0);
    NiVec3 kValue;
    ASSERT_TRUE(spPointPose->ComputePoint3(7.0f, nullptr, kValue));
    EXPECT_EQ(kValue, NiVec3(1.0f, -2.0f, 3.0f));
}

TEST(NiTypedInterpControllerTest, SyncSetsOnlyAnInterpolatorOfTheControllersKind) {
    Driven<TestFloatController> kFloat(nullptr);
    kFloat.spTarget->SetScale(0.75f);
    // Starts at 0.1, away from the target's 0.75, so the sync has a visible effect.
    NiPointer<NiFloatInterpolator> spSame = new NiFloatInterpolator(0.1f);
    NiPointer<NiPoint3Interpolator> spOther = new NiPoint3Interpolator(NiVec3(1.0f, 1.0f, 1.0f));
    NiPointer<NiTransformInterpolator> spTransform = new NiTransformInterpolator();
    kFloat.spController->SyncPoseInterpolator(spSame, 0);
    kFloat.spController->SyncPoseInterpolator(spOther, 0);
    kFloat.spController->SyncPoseInterpolator(spTransform, 0);
    // A null interpolator must be tolerated and ignored.
    kFloat.spController->SyncPoseInterpolator(nullptr, 0);
    EXPECT_FLOAT_EQ(spSame->GetPoseValue(), 0.75f);
    EXPECT_EQ(spOther->GetPoseValue(), NiVec3(1.0f, 1.0f, 1.0f));
    // The transform interpolator could hold a scale, yet the float controller leaves it unset: the
    // interpolator's type decides, not whether it has room for the value.
    EXPECT_FALSE(spTransform->GetPoseTransform().IsScaleValid());

    // The same rule the other way round: a point3 controller leaves a float interpolator at its
    // 0.1.
    Driven<TestPoint3Controller> kPoint(nullptr);
    NiPointer<NiFloatInterpolator> spFloat = new NiFloatInterpolator(0.1f);
    kPoint.spController->SyncPoseInterpolator(spFloat, 0);
    EXPECT_FLOAT_EQ(spFloat->GetPoseValue(), 0.1f);
}

TEST(NiTypedInterpControllerTest, BlendAndAcceptanceFollowTheKind) {
    NiPointer<NiInterpolator> spFloat = new NiFloatInterpolator(1.0f);
    NiPointer<NiInterpolator> spBool = new NiBoolInterpolator(true);
    NiPointer<NiInterpolator> spPoint = new NiPoint3Interpolator(NiVec3::ZERO);
    // No controller here accepts the colour interpolator, so it must be refused in all three
    // cases.
    NiPointer<NiInterpolator> spColor = new NiColorInterpolator();

    NiPointer<TestFloatController> spFloatController = new TestFloatController();
    NiPointer<TestBoolController> spBoolController = new TestBoolController();
    NiPointer<TestPoint3Controller> spPointController = new TestPoint3Controller();

    struct Case {
        // The raw pointers are borrowed from the smart pointers above, which outlive the case
        // table.
        NiInterpController* pkController;
        const NiInterpolator* pkAccepted;
        const NiTypeObject* pkBlendType;
    };
    const Case akCases[] = {
        {spFloatController, spFloat, &NiBlendFloatInterpolator::ms_kTypeObject},
        {spBoolController, spBool, &NiBlendBoolInterpolator::ms_kTypeObject},
        {spPointController, spPoint, &NiBlendPoint3Interpolator::ms_kTypeObject},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pkBlendType->GetName());
        for (const NiInterpolator* pkInterpolator : {spFloat.Get(), spBool.Get(), spPoint.Get(), spColor.Get()}) {
            // Compares identity, so each controller has to accept exactly one of the four
            // interpolators and refuse the other three.
            EXPECT_EQ(kCase.pkController->AcceptsInterpolator(pkInterpolator, 0), pkInterpolator == kCase.pkAccepted);
        }
        // The blend type and the other settings must come out the same with and without
        // accumulation.
        for (bool bAccumulate : {false, true}) {
            NiPointer<NiBlendInterpolator> spBlend =
                kCase.pkController->MakeBlendInterpolator(0, true, bAccumulate, 0.125f, 5);
            ASSERT_TRUE(spBlend);
            EXPECT_EQ(spBlend->GetTypeObject(), kCase.pkBlendType);
            EXPECT_TRUE(spBlend->GetManagerControlled());
            EXPECT_FLOAT_EQ(spBlend->GetWeightThreshold(), 0.125f);
            EXPECT_EQ(spBlend->GetArraySize(), 5);
        }
        // These controllers were never attached, so there is no target to report.
        EXPECT_EQ(kCase.pkController->GetTargetKey(), nullptr);
    }
}

// Keys made with the table's own array allocation, as the data frees them.
template <class Key>
Key* NewKeys(KeyContent eContent, std::uint32_t uiCount) {
    // The cast is unchecked: Key has to be the key type that eContent stands for with linear keys.
    return static_cast<Key*>(NiGetKeyOperations(eContent, KeyLinear).m_pfnNewArray(uiCount));
}

TEST(NiTypedInterpControllerTest, ReplaceKeysMakesDataWhenNeededAndEmptiesItWithACountOfZero) {
    NiPointer<NiFloatInterpolator> spFloat = new NiFloatInterpolator(5.0f);
    auto* pkKeys = NewKeys<NiFloatKey>(ContentFloat, 2);
    // Keys (0, 0) and (1, 2) give 1.5 at time 0.75, well away from the pose value 5.0, so the
    // result proves that the keys are used.
    pkKeys[0].m_fTime = 0.0f;
    pkKeys[0].m_fValue = 0.0f;
    pkKeys[1].m_fTime = 1.0f;
    pkKeys[1].m_fValue = 2.0f;
    spFloat->ReplaceKeys(pkKeys, 2, KeyLinear);
    ASSERT_NE(spFloat->GetKeyData(), nullptr);
    float fValue = 0.0f;
    ASSERT_TRUE(spFloat->ComputeFloat(0.75f, nullptr, fValue));
    EXPECT_FLOAT_EQ(fValue, 1.5f);
    // The search restarts: an earlier time after a later one still finds its keys.
    auto* pkLater = NewKeys<NiFloatKey>(ContentFloat, 2);
    // The new keys run from 10 to 20, so time 0.25 gives 10 + 0.25 * 10 = 12.5. A result below 2
    // would mean that the old keys are still in use.
    pkLater[0].m_fTime = 0.0f;
    pkLater[0].m_fValue = 10.0f;
    pkLater[1].m_fTime = 1.0f;
    pkLater[1].m_fValue = 20.0f;
    spFloat->ReplaceKeys(pkLater, 2, KeyLinear);
    ASSERT_TRUE(spFloat->ComputeFloat(0.25f, nullptr, fValue));
    EXPECT_FLOAT_EQ(fValue, 12.5f);

    // Stays valid through the next call because the interpolator keeps the same data object and
    // merely empties it.
    NiFloatData* pkData = spFloat->GetKeyData();
    spFloat->ReplaceKeys(nullptr, 0, KeyNone);
    EXPECT_EQ(spFloat->GetKeyData(), pkData);
    EXPECT_EQ(pkData->GetNumKeys(), 0u);

    NiPointer<NiPoint3Interpolator> spPoint = new NiPoint3Interpolator();
    // With no data yet and a count of 0 there is nothing to store, so no data object is made.
    spPoint->ReplaceKeys(nullptr, 0, KeyNone);
    EXPECT_EQ(spPoint->GetKeyData(), nullptr);
    auto* pkPositions = NewKeys<NiPositionKey>(ContentPosition, 1);
    pkPositions[0].m_fTime = 0.0f;
    pkPositions[0].m_kValue = NiVec3(1.0f, 2.0f, 3.0f);
    spPoint->ReplaceKeys(pkPositions, 1, KeyLinear);
    ASSERT_NE(spPoint->GetKeyData(), nullptr);
    EXPECT_EQ(spPoint->GetKeyData()->GetNumKeys(), 1u);
}

// The interpolator owns what it is given even when it keeps none of it: a new array with
// a count of 0 is freed (the sanitiser reports a leak otherwise), with key data or without.
TEST(NiTypedInterpControllerTest, ReplaceKeysWithACountOfZeroFreesTheArrayItWasGiven) {
    NiPointer<NiFloatInterpolator> spWithData = new NiFloatInterpolator();
    auto* pkKeys = NewKeys<NiFloatKey>(ContentFloat, 1);
    spWithData->ReplaceKeys(pkKeys, 1, KeyLinear);
    // Two arrays have to go here: the single key held so far, and the new array, which is dropped
    // because its count is given as 0.
    spWithData->ReplaceKeys(NewKeys<NiFloatKey>(ContentFloat, 2), 0, KeyLinear);
    ASSERT_NE(spWithData->GetKeyData(), nullptr);
    EXPECT_EQ(spWithData->GetKeyData()->GetNumKeys(), 0u);

    NiPointer<NiPoint3Interpolator> spWithoutData = new NiPoint3Interpolator();
    // Without key data there is no object to take the array over, so the interpolator itself has
    // to free it.
    spWithoutData->ReplaceKeys(NewKeys<NiPositionKey>(ContentPosition, 2), 0, KeyLinear);
    EXPECT_EQ(spWithoutData->GetKeyData(), nullptr);
}

class NiTypedInterpControllerStreamTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        // The registry belongs to the stream class and not to one stream, so TearDown has to
        // remove the entry again.
        NiObjectStream::RegisterCreator("TestFloatController", &TestFloatController::Create);
    }
    void TearDown() override {
        // Loaded objects are released first, while their class is still registered and the base
        // fixture is still set up.
        m_kStream.ClearTopLevelObjects();
        NiObjectStream::UnregisterCreator("TestFloatController");
        EngineStreamTest::TearDown();
    }
    // Builds block 0, the controller, and leaves block 1 to the caller, who must start it with
    // Begin(1) using the layout of pcDataClass.
    static NifFile OldController(const char* pcDataClass) {
        NifFile kFile(nif::V10_1_0_103, {"TestFloatController", pcDataClass});
        // In order: no next controller, flags, frequency 1, phase 0, key range [0, 1], no target.
        kFile.Begin(0).U32(nif::NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(nif::NONE);
        // The old key-data link, pointing at block 1; ReadOldKeyDataLink consumes it after the
        // base fields.
        kFile.Bytes().U32(1);
        return kFile;
    }
};

TEST_F(NiTypedInterpControllerStreamTest, OldFloatDataBecomesAFloatInterpolatorOverThoseKeys) {
    NifFile kFile = OldController("NiFloatData");
    // Two linear keys, (0, 1) and (1, 3), so halfway at 0.5 the value is 2.
    kFile.Begin(1).U32(2).U32(KeyLinear).F32(0.0f).F32(1.0f).F32(1.0f).F32(3.0f);
    auto* pkController = LoadTop<TestFloatController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    auto* pkInterpolator = NiDynamicCast<NiFloatInterpolator>(pkController->GetInterpolator());
    ASSERT_NE(pkInterpolator, nullptr);
    ASSERT_NE(pkInterpolator->GetKeyData(), nullptr);
    EXPECT_EQ(pkInterpolator->GetKeyData()->GetNumKeys(), 2u);
    float fValue = 0.0f;
    ASSERT_TRUE(pkInterpolator->ComputeFloat(0.5f, nullptr, fValue));
    EXPECT_FLOAT_EQ(fValue, 2.0f);
}

TEST_F(NiTypedInterpControllerStreamTest, OldConstantFloatKeysCollapseIntoThePose) {
    NifFile kFile = OldController("NiFloatData");
    // Both keys hold 4, so the curve is constant and a pose value can replace the keys.
    kFile.Begin(1).U32(2).U32(KeyLinear).F32(0.0f).F32(4.0f).F32(1.0f).F32(4.0f);
    auto* pkController = LoadTop<TestFloatController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    auto* pkInterpolator = NiDynamicCast<NiFloatInterpolator>(pkController->GetInterpolator());
    ASSERT_NE(pkInterpolator, nullptr);
    EXPECT_EQ(pkInterpolator->GetKeyData(), nullptr);
    EXPECT_FLOAT_EQ(pkInterpolator->GetPoseValue(), 4.0f);
}

TEST_F(NiTypedInterpControllerStreamTest, OldKeyDataOfAnotherKindIsALoadError) {
    NifFile kBoolData = OldController("NiBoolData");
    // The block is well formed but has no keys, so the error comes from its type alone.
    kBoolData.Begin(1).U32(0);
    EXPECT_FALSE(Load(kBoolData.End()));
    EXPECT_TRUE(m_kStream.IsDamaged());

    NifFile kNotData = OldController("NiFloatInterpolator");
    // This one handles floats but is an interpolator, not key data, so the link must be refused as
    // well.
    kNotData.Begin(1).F32(1.0f).U32(nif::NONE);
    EXPECT_FALSE(Load(kNotData.End()));
}

}  // namespace
