/*
 * Checks how time controllers turn application time into scaled time, how they join an object's
 * controller chain, and what cloning, describing and streaming keep of them. Scaling carries
 * state: a call adds the weighted time since the previous one, so the order of calls inside a test
 * is part of what it checks. Most tests build a controller through one helper and read its state
 * back after each step. The stream tests write a two-object file, a controller aimed at a shape,
 * load it from memory, then inspect the flag words and the shape's data.
 */
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/object/NamedTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace {

using named_test::TestController;
using named_test::TestNamed;
using test_support::NifBytes;
using test_support::NifFile;
using namespace test_support::nif;

// The lowest finite float marks a time that has no value yet. The tests expect it for start, last
// and scaled times, and as the result of scaling with an unset key range.
constexpr float kUnset = -FLT_MAX;

// Rewrites its target's vertices.
class VertexController : public TestController {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new VertexController(); }
    // This class touches no vertices itself. The true answer is what sets it apart from
    // TestController in the tests that expect a shape's data to be marked volatile.
    bool DrivesVertices() const override { return true; }
};
NI_IMPLEMENT_TYPE(VertexController, TestController);

// A shape whose file part is empty: it brings its own data, whose consistency word says
// whether a controller marked it.
class BareShape : public NiTriShape {
public:
    NI_DECLARE_TYPE
    static constexpr std::uint16_t DATA_WORD = NiGeometryData::STATIC | 0x0005;
    static NiObject* Create() { return new BareShape(); }
    // Calls NiObject's reader directly and so skips the readers of the classes between, which
    // would expect geometry fields that the test files do not contain.
    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        auto* pkData = new NiTriShapeData();
        // Starts as STATIC so that a change to VOLATILE shows up, with low bits set so that a test
        // also notices if marking disturbs them.
        pkData->SetDirtyFlags(DATA_WORD);
        SetModelData(pkData);
    }
    // The skipped readers collected no links, so their resolving step has to be skipped as well;
    // the two overrides must stay in step.
    void ResolveLinks(NiObjectStream& kStream) override { NiObject::ResolveLinks(kStream); }
};
NI_IMPLEMENT_TYPE(BareShape, NiTriShape);

// Frequency and phase stay at their defaults of 1 and 0, so the first scaling passes the
// application time to the cycle unchanged. Passing a low key above the high one, as with FLT_MAX
// and -FLT_MAX, gives an unset range.
NiPointer<TestController> MakeController(std::uint16_t usCycle, float fLo, float fHi, bool bBackwards = false) {
    NiPointer<TestController> spController = new TestController();
    spController->SetCycleType(usCycle);
    spController->SetKeyRange(fLo, fHi);
    spController->SetPlayBackwards(bBackwards);
    return spController;
}

TEST(NiTimeControllerTest, ScalesApplicationTimeThroughEachCycleType) {
    struct Case {
        std::uint16_t usCycle;
        float fLo, fHi;
        bool bBackwards;
        float fTime, fExpected;
    };
    // LOOP wraps: 5 in [0, 2] leaves 1, and -0.5 wraps up to 1.5. Backwards mirrors the result
    // within the range: 0.5 becomes 0 + 2 - 0.5 = 1.5. REVERSE folds over twice the range: 3 in
    // [0, 2] comes back as 4 - 3 = 1. For [1, 3] at time 1 the fold gives 1, which is added to the
    // low key, hence 2. Cycle type 3 clamps. Ranges of zero length must yield their one key.
    const Case kCases[] = {
        // An unset key range turns every time into the unset marker.
        {NiTimeController::LOOP, FLT_MAX, -FLT_MAX, false, 5.0f, kUnset},
        {NiTimeController::CLAMP, FLT_MAX, -FLT_MAX, false, -3.0f, kUnset},
        {NiTimeController::LOOP, 0.0f, 2.0f, false, 5.0f, 1.0f},
        {NiTimeController::LOOP, 0.0f, 2.0f, false, -0.5f, 1.5f},
        {NiTimeController::LOOP, 1.5f, 1.5f, false, 7.0f, 1.5f},
        {NiTimeController::LOOP, 1.5f, 1.5f, false, -7.0f, 1.5f},
        {NiTimeController::CLAMP, 0.0f, 2.0f, false, 5.0f, 2.0f},
        {NiTimeController::CLAMP, 0.0f, 2.0f, true, 5.0f, 0.0f},
        {NiTimeController::CLAMP, 0.0f, 2.0f, true, 0.5f, 1.5f},
        {3, 0.0f, 2.0f, false, -1.0f, 0.0f},
        {NiTimeController::REVERSE, 0.0f, 2.0f, false, 3.0f, 1.0f},
        {NiTimeController::REVERSE, 0.0f, 2.0f, false, 5.0f, 1.0f},
        {NiTimeController::REVERSE, 0.0f, 2.0f, false, 1.5f, 1.5f},
        {NiTimeController::REVERSE, 0.0f, 2.0f, false, -1.0f, 1.0f},
        // The fold starts at the scaled time, not at its distance from lo.
        {NiTimeController::REVERSE, 1.0f, 3.0f, false, 1.0f, 2.0f},
        {NiTimeController::REVERSE, 2.0f, 2.0f, false, 9.0f, 2.0f},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << "cycle " << kCase.usCycle << " [" << kCase.fLo << ", " << kCase.fHi
                                        << "] backwards " << kCase.bBackwards << " at " << kCase.fTime);
        // Each case needs a fresh controller, because a reused one would add the next time to the
        // weighted time left by the case before.
        NiPointer<TestController> spController =
            MakeController(kCase.usCycle, kCase.fLo, kCase.fHi, kCase.bBackwards);
        EXPECT_EQ(spController->ScaleTime(kCase.fTime), kCase.fExpected);
    }
}

// Frequency weights each delta and phase is added afterwards without being accumulated. At 3.0 the
// weighted time is 3 * 2 = 6, plus phase 1 gives 7. At 4.5 the delta of 1.5 adds 3, so the
// weighted time is 9 and the result 10. The start time stays at the first scaling.
TEST(NiTimeControllerTest, AppliesFrequencyAndPhaseToTheTimeSinceTheLastScaling) {
    NiPointer<TestController> spController = MakeController(NiTimeController::LOOP, 0.0f, 100.0f);
    spController->SetFrequency(2.0f);
    spController->SetPhase(1.0f);
    EXPECT_EQ(spController->ScaleTime(3.0f), 7.0f);
    EXPECT_EQ(spController->ScaleTime(4.5f), 10.0f);
    EXPECT_EQ(spController->GetStartTime(), 3.0f);
    EXPECT_EQ(spController->GetLastTime(), 4.5f);
    EXPECT_EQ(spController->GetWeightedLastTime(), 9.0f);
}

TEST(NiTimeControllerTest, AppInitStartsAtThePhaseFromActivation) {
    NiPointer<TestController> spController = MakeController(NiTimeController::CLAMP, 0.0f, 2.0f);
    spController->SetAnimType(NiTimeController::APP_INIT);
    spController->SetFrequency(0.5f);
    spController->SetPhase(0.5f);
    // Leaves time state behind on purpose, so the checks below also show that activation discards
    // it.
    spController->ScaleTime(3.0f);
    spController->Activate(10.0f);
    EXPECT_EQ(spController->GetStartTime(), 10.0f);
    // At the moment of activation no time has passed, so the result is the phase alone. Two units
    // later, half speed adds 1: 0.5 + 2 * 0.5 = 1.5.
    EXPECT_EQ(spController->ScaleTime(10.0f), 0.5f);
    EXPECT_EQ(spController->ScaleTime(12.0f), 1.5f);

    // A phase beyond the range is clamped into it.
    spController->SetPhase(5.0f);
    spController->Activate(20.0f);
    EXPECT_EQ(spController->ScaleTime(20.0f), 2.0f);

    // With APP_INIT, deactivation clears the start time too. An application-time controller keeps
    // its start time, as the next test shows.
    spController->Deactivate();
    EXPECT_FALSE(spController->GetActive());
    EXPECT_EQ(spController->GetStartTime(), kUnset);
    EXPECT_EQ(spController->GetLastTime(), kUnset);
}

TEST(NiTimeControllerTest, AppTimeContinuesFromTheApplicationTimeAfterActivation) {
    NiPointer<TestController> spController = MakeController(NiTimeController::LOOP, 0.0f, 100.0f);
    spController->ScaleTime(4.0f);
    spController->Deactivate();
    EXPECT_EQ(spController->GetStartTime(), 4.0f);
    // The activation time of 50 is ignored in this mode. The later result of 10 is the kept
    // weighted time of 4 plus 6; had the last time survived, the delta would be only 2 and the
    // result 6.
    spController->Activate(50.0f);
    EXPECT_TRUE(spController->GetActive());
    EXPECT_EQ(spController->GetStartTime(), 4.0f);
    // The weighted time is kept and the first delta is the application time itself.
    EXPECT_EQ(spController->ScaleTime(6.0f), 10.0f);
}

// The shared cache must not hand one controller's result to another whose inputs differ
// in any part of its key.
TEST(NiTimeControllerTest, ControllersScaledOneAfterAnotherGetTheirOwnResults) {
    // Each controller differs from the first in one input, direction, range or cycle type, except
    // the last, which matches it. All are scaled at 2.5, so a cache that left one of these inputs
    // out of its key would return a neighbour's value.
    NiPointer<TestController> spForward = MakeController(NiTimeController::LOOP, 0.0f, 2.0f);
    NiPointer<TestController> spBackward = MakeController(NiTimeController::LOOP, 0.0f, 2.0f, true);
    NiPointer<TestController> spOtherRange = MakeController(NiTimeController::LOOP, 0.0f, 4.0f);
    NiPointer<TestController> spOtherCycle = MakeController(NiTimeController::CLAMP, 0.0f, 2.0f);
    NiPointer<TestController> spSame = MakeController(NiTimeController::LOOP, 0.0f, 2.0f);
    EXPECT_EQ(spForward->ScaleTime(2.5f), 0.5f);
    EXPECT_EQ(spBackward->ScaleTime(2.5f), 1.5f);
    EXPECT_EQ(spOtherRange->ScaleTime(2.5f), 2.5f);
    EXPECT_EQ(spOtherCycle->ScaleTime(2.5f), 2.0f);
    EXPECT_EQ(spSame->ScaleTime(2.5f), 0.5f);
    // The static function must agree with the backward controller above: 2.5 wraps to 0.5, which
    // is mirrored to 1.5.
    EXPECT_EQ(NiTimeController::CycleTime(2.5f, 0.0f, 2.0f, NiTimeController::LOOP, true), 1.5f);
}

// An update is skipped when the controller is inactive or when the scaled time comes out the same
// as before. Asking also stores the new scaled time, so the calls depend on one another and cannot
// be reordered.
TEST(NiTimeControllerTest, SkipsUpdatesThatWouldChangeNothing) {
    NiPointer<TestController> spController = MakeController(NiTimeController::CLAMP, 0.0f, 2.0f);
    EXPECT_EQ(spController->GetScaledTime(), kUnset);
    EXPECT_FALSE(spController->ShouldSkipUpdate(1.0f));
    EXPECT_EQ(spController->GetScaledTime(), 1.0f);
    // The same application time again.
    EXPECT_TRUE(spController->ShouldSkipUpdate(1.0f));
    EXPECT_FALSE(spController->ShouldSkipUpdate(3.0f));
    EXPECT_EQ(spController->GetScaledTime(), 2.0f);
    // Clamped to the same scaled time.
    EXPECT_TRUE(spController->ShouldSkipUpdate(4.0f));

    // With computing switched off the stored scaled time stays at 2.0 and can no longer show that
    // nothing changed, so the update must go ahead.
    spController->SetComputeScaledTime(false);
    EXPECT_FALSE(spController->ShouldSkipUpdate(0.5f));
    EXPECT_EQ(spController->GetScaledTime(), 2.0f);

    spController->SetActive(false);
    EXPECT_TRUE(spController->ShouldSkipUpdate(7.0f));
}

TEST(NiTimeControllerTest, AttachingToTheCurrentTargetOrAChainHoldingItChangesNothing) {
    NiPointer<TestNamed> spTarget = new TestNamed();
    NiPointer<TestController> spFirst = new TestController();
    NiPointer<TestController> spSecond = new TestController();
    spFirst->AttachTo(spTarget);
    spSecond->AttachTo(spTarget);
    spSecond->AttachTo(spTarget);
    // The controller attached last is at the head of the chain.
    EXPECT_EQ(spTarget->GetControllers(), spSecond.Get());
    EXPECT_EQ(spTarget->GetControllers()->CountChain(), 2u);

    // The back pointer lost, the chain kept: attaching again must not chain it twice.
    spFirst->SetTarget(nullptr);
    spFirst->AttachTo(spTarget);
    EXPECT_EQ(spFirst->GetTarget(), spTarget.Get());
    EXPECT_EQ(spTarget->GetControllers()->CountChain(), 2u);
}

TEST(NiTimeControllerTest, AVertexControllerEnteringAShapesChainMarksItsDataVolatile) {
    NiPointer<NiTriShape> spShape = new NiTriShape(new NiTriShapeData());
    NiGeometryData* pkData = spShape->GetModelData();
    // The low bits are there to show that marking replaces the consistency part of the word and
    // leaves the rest alone.
    pkData->SetDirtyFlags(NiGeometryData::STATIC | 0x0003);

    NiPointer<TestController> spPlain = new TestController();
    spPlain->AttachTo(spShape);
    EXPECT_EQ(pkData->GetDirtyFlags(), NiGeometryData::STATIC | 0x0003);

    NiPointer<VertexController> spVertex = new VertexController();
    spVertex->AttachTo(spShape);
    EXPECT_EQ(pkData->GetDirtyFlags(), NiGeometryData::VOLATILE | 0x0003);

    // Already in the chain: nothing is marked again.
    pkData->SetDirtyFlags(NiGeometryData::STATIC);
    spVertex->SetTarget(nullptr);
    spVertex->AttachTo(spShape);
    EXPECT_EQ(pkData->GetDirtyFlags(), NiGeometryData::STATIC);
}

TEST(NiTimeControllerTest, StartAnimationsActivatesEveryChainBelowTheObject) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiNode> spChild = new NiNode();
    NiPointer<NiNode> spGrandChild = new NiNode();
    ASSERT_TRUE(spRoot->AddChild(spChild));
    ASSERT_TRUE(spChild->AddChild(spGrandChild));
    NiAlphaProperty* pkProperty = new NiAlphaProperty();
    spChild->AttachProperty(pkProperty);

    std::vector<NiPointer<TestController>> kControllers;
    // The root is listed twice to give it a chain of two, so activation must walk past the head.
    // The property hangs off the child node, which checks that properties are visited as well as
    // child nodes.
    for (NiObjectNET* pkOwner : std::vector<NiObjectNET*>{spRoot, spRoot, spChild, pkProperty, spGrandChild}) {
        NiPointer<TestController> spController = new TestController();
        spController->SetAnimType(NiTimeController::APP_INIT);
        spController->AttachTo(pkOwner);
        // Starts every controller inactive, so that the active state found afterwards can only
        // come from StartAnimations.
        spController->Deactivate();
        kControllers.push_back(spController);
    }
    NiTimeController::StartAnimations(spRoot, 3.0f);
    for (const NiPointer<TestController>& spController : kControllers) {
        EXPECT_TRUE(spController->GetActive());
        EXPECT_EQ(spController->GetStartTime(), 3.0f);
    }
    // A null object must be accepted; the check is simply that the call returns.
    NiTimeController::StartAnimations(nullptr, 0.0f);
}

TEST(NiTimeControllerTest, ACloneKeepsTheTimeStateButComputesItsOwnScaledTime) {
    NiPointer<TestController> spController = MakeController(NiTimeController::LOOP, 0.0f, 10.0f);
    spController->SetComputeScaledTime(false);
    spController->SetFrequency(2.0f);
    spController->ScaleTime(1.0f);
    spController->ShouldSkipUpdate(2.0f);
    spController->SetComputeScaledTime(true);
    // Gives the original a computed scaled time, so the unset value in the copy shows that it was
    // not carried over. The weighted time is now 3 * 2 = 6.
    spController->ShouldSkipUpdate(3.0f);
    // Switched off again just before cloning, so the copy's true cannot have been copied from the
    // original.
    spController->SetComputeScaledTime(false);

    NiCloneContext kContext;
    NiPointer<NiObject> spCopy = spController->MakeClone(kContext);
    auto* pkCopy = NiDynamicCast<TestController>(spCopy.Get());
    ASSERT_NE(pkCopy, nullptr);
    EXPECT_EQ(pkCopy->GetStartTime(), 1.0f);
    EXPECT_EQ(pkCopy->GetLastTime(), 3.0f);
    EXPECT_EQ(pkCopy->GetWeightedLastTime(), 6.0f);
    EXPECT_EQ(pkCopy->GetScaledTime(), kUnset);
    EXPECT_TRUE(pkCopy->GetComputeScaledTime());
}

TEST(NiTimeControllerTest, DescribesItsSettingsTimesAndModes) {
    NiPointer<TestController> spController = MakeController(NiTimeController::REVERSE, 0.0f, 2.0f, true);
    spController->SetAnimType(NiTimeController::APP_INIT);
    spController->Activate(1.5f);
    NiDescription kLines;
    spController->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The texts are copied into strings because the description is freed on the next line.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    ASSERT_GE(kTexts.size(), 12u);
    // Only the last twelve lines are compared, so whatever precedes them may change freely. The
    // size check above keeps the iterator arithmetic in range.
    std::vector<std::string> kOwn(kTexts.end() - 12, kTexts.end());
    // The pointer's text is the platform's.
    EXPECT_EQ(kOwn[7].rfind("m_pTarget = ", 0), 0u);
    // Replaces the address, which differs between runs, so that the whole list can be compared at
    // once.
    kOwn[7] = "m_pTarget";
    EXPECT_EQ(kOwn, (std::vector<std::string>{"--- TestController ---", "m_fFrequency = 1", "m_fPhase = 0",
                                              "m_fLoKeyTime = 0", "m_fHiKeyTime = 2", "m_fStartTime = 1.5",
                                              "m_fLastTime = -3.40282e+38", "m_pTarget",
                                              "anim type = APP_INIT", "cycle type = REVERSE", "Active = true",
                                              "Play Backwards = true"}));

    // Cycle type 3 has no line of its own.
    spController->SetCycleType(3);
    spController->DescribeFields(kLines);
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) {
        // rfind with position 0 returns 0 only when the text starts with the prefix, so this
        // rejects any line that begins with it.
        EXPECT_NE(std::string(kLines.GetAt(i)).rfind("cycle type", 0), 0u) << kLines.GetAt(i);
    }
    NiFreeDescription(kLines);
}

class NiTimeControllerStreamTest : public test_support::EngineStreamTest {
protected:
    // The names registered here must be spelled as in the class list that ControllerFile writes,
    // since the loader finds the creator by that name.
    void SetUp() override {
        EngineStreamTest::SetUp();
        named_test::RegisterCreators();
        NiObjectStream::RegisterCreator("VertexController", &VertexController::Create);
        NiObjectStream::RegisterCreator("BareShape", &BareShape::Create);
    }

    // One controller of `pcClass` aimed at object 1, a bare shape.
    NifFile ControllerFile(std::uint32_t uiVersion, const char* pcClass, std::uint16_t usFlags) {
        NifFile kFile(uiVersion, {pcClass, "BareShape"});
        // The fields are the next controller (none), flags, frequency 1, phase 0, key range 0 to 1
        // and the target's object index. Object 0 is left open so that a caller can append
        // version-specific bytes; the caller must then begin object 1 and end the file.
        kFile.Begin(0).U32(NONE).U16(usFlags).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(1);
        return kFile;
    }
};

TEST_F(NiTimeControllerStreamTest, OlderFilesGiveTheirFlagWordsTheCurrentMeaning) {
    struct Case {
        std::uint32_t uiVersion;
        std::uint16_t usFileFlags;
        int iBackwardsByte;  // -1: none in the file
        std::uint16_t usFlags;
        std::uint16_t usOldFlagsSlot;
    };
    const Case kCases[] = {
        // Bits 4 and up move one up, the whole word goes to the slot, five bits stay.
        {V10_0_1_0, 0x0030, -1, 0x0000, 0x0060},
        {V10_0_1_0, 0x001D, -1, 0x000D, 0x002D},
        // The play-backwards byte of this version alone decides bit 4.
        {V10_0_1_1, 0x0008, 1, 0x0018, 0x0018},
        {V10_0_1_1, 0x0118, 0, 0x0008, 0x0108},
        // From here the word is kept whole; the managed bit only from 10.1.0.109.
        {V10_0_1_2, 0x01CC, -1, 0x01CC, 0x0000},
        {V10_1_0_108, 0x012C, -1, 0x010C, 0x0000},
        {V10_1_0_109, 0x012C, -1, 0x012C, 0x0000},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << kCase.uiVersion << " " << kCase.usFileFlags);
        NifFile kFile = ControllerFile(kCase.uiVersion, "TestController", kCase.usFileFlags);
        // The byte belongs to the end of the controller's data, so it has to be written before
        // object 1 begins.
        if (kCase.iBackwardsByte >= 0) kFile.Bytes().U8(static_cast<std::uint8_t>(kCase.iBackwardsByte));
        kFile.Begin(1);
        NiObjectStream kStream;
        const NifBytes& kBytes = kFile.End();
        ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kStream.GetErrorText();
        auto* pkController = NiDynamicCast<TestController>(kStream.GetTopLevelObjectAt(0));
        ASSERT_NE(pkController, nullptr);
        EXPECT_EQ(pkController->GetFlags(), kCase.usFlags);
        EXPECT_EQ(kStream.GetControllerFlags(), kCase.usOldFlagsSlot);
        EXPECT_NE(pkController->GetTarget(), nullptr);
    }
}

// Older files did not mark the data of shapes whose vertices a controller rewrites; the
// boundary is compared as the geometry readers compare it, at 10.0.1.16.
TEST_F(NiTimeControllerStreamTest, VertexControllersOfOlderFilesMarkTheirShapesDataVolatile) {
    struct Case {
        std::uint32_t uiVersion;
        const char* pcClass;
        std::uint16_t usDataWord;
    };
    const Case kCases[] = {
        {V10_0_1_2, "VertexController", NiGeometryData::VOLATILE | 0x0005},
        {V10_0_1_14, "VertexController", NiGeometryData::VOLATILE | 0x0005},
        {V10_0_1_16, "VertexController", BareShape::DATA_WORD},
        {V10_0_1_14, "TestController", BareShape::DATA_WORD},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << kCase.uiVersion << " " << kCase.pcClass);
        NifFile kFile = ControllerFile(kCase.uiVersion, kCase.pcClass, 0x000C);
        kFile.Begin(1);
        NiObjectStream kStream;
        // Both objects are listed as top-level so that the shape can be fetched by index 1.
        const NifBytes& kBytes = kFile.End({0, 1});
        ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kStream.GetErrorText();
        auto* pkShape = NiDynamicCast<BareShape>(kStream.GetTopLevelObjectAt(1));
        ASSERT_NE(pkShape, nullptr);
        EXPECT_EQ(pkShape->GetModelData()->GetDirtyFlags(), kCase.usDataWord);
    }
}

TEST_F(NiTimeControllerStreamTest, TimeStateIsNeitherWrittenNorCompared) {
    NiPointer<TestController> spController = MakeController(NiTimeController::LOOP, 0.5f, 2.5f, true);
    spController->SetFrequency(3.0f);
    spController->SetPhase(-1.0f);
    // Gives the original a last time of 4 and a weighted time of 12, so that equality holds
    // despite different time state and the loaded copy's unset values are a real difference.
    spController->ScaleTime(4.0f);
    NiPointer<TestController> spLoaded = test_support::RoundTrip(spController);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(spController->EqualsObject(spLoaded));
    EXPECT_EQ(spLoaded->GetFlags(), spController->GetFlags());
    EXPECT_EQ(spLoaded->GetLastTime(), kUnset);
    EXPECT_EQ(spLoaded->GetWeightedLastTime(), 0.0f);
}

}  // namespace
