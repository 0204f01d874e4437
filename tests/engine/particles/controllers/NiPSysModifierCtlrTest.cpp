/*
 * Checks how a controller that drives a modifier by name finds its target, when it writes, and how
 * it survives loading and copying. The tests attach controllers to a small particle system, whose
 * modifier is looked up by name and must be of a kind the controller takes. Advancing asks the
 * interpolator for a value and hands it to that modifier; the recording modifier, the scripted
 * interpolator and the call log make these steps visible. Further tests cover pose interpolators,
 * key data in an older file layout, save and load, duplication and the described text.
 */
#include "engine/particles/controllers/NiPSysModifierCtlr.h"

#include "engine/animation/data/NiFloatData.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/controllers/NiPSysModifierActiveCtlr.h"
#include "engine/particles/system/NiPSysUpdateCtlr.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using particle_test::CallLog;
using particle_test::MakeSystem;
using particle_test::RecordingModifier;
using particle_test::ScriptedInterpolator;
using particle_test::TestFloatCtlr;
using NiPSysModifierCtlrTest = particle_test::ParticleTest;

// A modifier of another class than the recording one.
class OtherModifier : public NiPSysModifier {
public:
    explicit OtherModifier(const char* pcName) : NiPSysModifier(pcName, 0) {}
    void Advance(float, NiPSysData*) override {}
};

TEST_F(NiPSysModifierCtlrTest, AcceptsOnlyASystemHoldingAModifierOfItsNameAndKind) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    spSystem->AddModifier(new RecordingModifier("Grow", 1));
    spSystem->AddModifier(new OtherModifier("Wind"));
    NiPointer<NiNode> spNode = new NiNode();

    struct Case {
        const char* pcTrace;
        const char* pcModifierName;
        NiObjectNET* pkTarget;
        bool bAccepts;
    };
    const Case akCases[] = {
        {"the modifier's name", "Grow", spSystem, true},
        {"no modifier of that name", "Shrink", spSystem, false},
        {"a modifier of another kind", "Wind", spSystem, false},
        {"no name", nullptr, spSystem, false},
        {"not a particle system", "Grow", spNode, false},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        NiPointer<TestFloatCtlr> spController = new TestFloatCtlr(kCase.pcModifierName);
        // Asked before AttachTo, so even the system that suits the first case is refused: the
        // answer depends on the controller's own target, not just on the object passed in.
        EXPECT_FALSE(spController->AcceptsTarget(spSystem)) << "without a target of its own";
        // Attaching to an unsuitable target does not fail by itself; HasValidTarget reports the
        // mismatch afterwards.
        spController->AttachTo(kCase.pkTarget);
        EXPECT_EQ(spController->AcceptsTarget(kCase.pkTarget), kCase.bAccepts);
        EXPECT_EQ(spController->HasValidTarget(), kCase.bAccepts);
        // Detaching drops the modifier that was found, and leaves the shared system without this
        // controller for the next case.
        spController->AttachTo(nullptr);
        EXPECT_EQ(spController->GetModifier(), nullptr);
    }
    // The active controller takes a modifier of any kind.
    NiPointer<NiPSysModifierActiveCtlr> spActive = new NiPSysModifierActiveCtlr("Wind");
    spActive->AttachTo(spSystem);
    EXPECT_TRUE(spActive->HasValidTarget());
    EXPECT_EQ(spActive->GetModifier(), spSystem->GetModifierByName("Wind"));
}

TEST_F(NiPSysModifierCtlrTest, SetsTheParameterWhenTheTimeMovesOrTheInterpolatorNeedsEveryFrame) {
    struct Case {
        const char* pcTrace;
        bool bManaged;
        bool bNeedsTargets;
        std::uint32_t uiWritesAtOneTime;
    };
    const Case akCases[] = {
        {"own time, standing still: once", false, false, 1},
        {"own time, interpolator follows targets: every frame", false, true, 3},
        {"driven by a sequence: every frame", true, false, 3},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
        NiPointer<RecordingModifier> spModifier = new RecordingModifier("Grow", 1);
        spSystem->AddModifier(spModifier);
        NiPointer<TestFloatCtlr> spController = new TestFloatCtlr("Grow");
        NiPointer<ScriptedInterpolator> spInterpolator = new ScriptedInterpolator();
        spInterpolator->m_fValue = 7.5f;
        spInterpolator->m_bNeedsTargets = kCase.bNeedsTargets;
        spController->SetInterpolator(spInterpolator);
        spController->SetManaged(kCase.bManaged);
        spController->SetKeyRange(0.0f, 10.0f);
        spController->AttachTo(spSystem);
        // The first call counts as a move in time and writes. The second and third bring 2.0
        // again, so they write only if the controller is managed or its interpolator needs
        // targets, which gives 1 or 3 writes.
        for (int i = 0; i < 3; ++i) spController->AdvanceTo(2.0f);
        EXPECT_EQ(spController->m_uiWrites, kCase.uiWritesAtOneTime);
        EXPECT_EQ(spModifier->m_fValue, 7.5f);
        if (kCase.bManaged) {
            // A managed controller passes INVALID_TIME on in place of the 2.0 it was given, so its
            // interpolator has to supply a value without a time.
            EXPECT_EQ(spInterpolator->m_kTimes.front(), NiTimeController::INVALID_TIME);
        }
    }
}

TEST_F(NiPSysModifierCtlrTest, DrivesNothingWithoutAModifierOrAValue) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    spSystem->AddModifier(new RecordingModifier("Grow", 1));
    NiPointer<ScriptedInterpolator> spInterpolator = new ScriptedInterpolator();

    NiPointer<TestFloatCtlr> spUnmatched = new TestFloatCtlr("Shrink");
    spUnmatched->SetInterpolator(spInterpolator);
    spUnmatched->AttachTo(spSystem);
    spUnmatched->AdvanceTo(1.0f);
    EXPECT_EQ(spUnmatched->m_uiWrites, 0u);
    // With no modifier found, the controller stops before asking its interpolator. The empty list
    // also lets the second half reuse the interpolator and count from zero.
    EXPECT_TRUE(spInterpolator->m_kTimes.empty());

    NiPointer<TestFloatCtlr> spSilent = new TestFloatCtlr("Grow");
    // From here the interpolator reports no value. The controller still asks it once, at 1.0, but
    // leaves the modifier alone.
    spInterpolator->m_bAnswers = false;
    spSilent->SetInterpolator(spInterpolator);
    spSilent->SetKeyRange(0.0f, 10.0f);
    spSilent->AttachTo(spSystem);
    spSilent->AdvanceTo(1.0f);
    EXPECT_EQ(spSilent->m_uiWrites, 0u);
    EXPECT_EQ(spInterpolator->m_kTimes.size(), 1u);
}

TEST_F(NiPSysModifierCtlrTest, TheActiveControllerStopsAdvancesButNotNewParticles) {
    CallLog kLog;
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    NiPointer<RecordingModifier> spModifier = new RecordingModifier("Spin", 1, &kLog);
    spSystem->AddModifier(spModifier);
    NiPointer<NiPSysModifierActiveCtlr> spActive = new NiPSysModifierActiveCtlr("Spin");
    NiPointer<NiBoolInterpolator> spOff = new NiBoolInterpolator(false);
    spActive->SetInterpolator(spOff);
    spActive->SetKeyRange(0.0f, 10.0f);
    spActive->AttachTo(spSystem);
    (new NiPSysUpdateCtlr())->AttachTo(spSystem);

    // A direct step while the modifier is still active gives the one Advance in the log. The
    // updates at 1.0 and 2.0 then run the active controller, which switches the modifier off at
    // the first and has nothing to change at the second.
    spSystem->StepParticles(0.5f);
    spSystem->PropagateUpdate(1.0f, true);
    spSystem->PropagateUpdate(2.0f, true);
    spSystem->InitializeNewParticle(0);
    // The flag changed once; the step that turned it off ran after the controller.
    EXPECT_EQ(kLog, (CallLog{"Advance Spin t=0.5 last=0.5 live=0", "SetActive Spin false", "Prepare Spin 0"}));

    // Starts as true, so reading false proves that GetTargetValue took it from the modifier.
    bool bValue = true;
    spActive->GetTargetValue(bValue);
    EXPECT_FALSE(bValue);
}

TEST_F(NiPSysModifierCtlrTest, PoseInterpolatorsHoldTheCurrentParameter) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    NiPointer<RecordingModifier> spModifier = new RecordingModifier("Grow", 1);
    spModifier->m_fValue = 4.0f;
    spSystem->AddModifier(spModifier);
    NiPointer<TestFloatCtlr> spController = new TestFloatCtlr("Grow");
    spController->AttachTo(spSystem);

    // The attached controller reads the modifier's present value, 4.0, and makes an interpolator
    // that answers with it.
    NiPointer<NiInterpolator> spPose = spController->MakePoseInterpolator(0);
    float fValue = 0.0f;
    ASSERT_TRUE(spPose->ComputeFloat(0.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 4.0f);

    // A keyed float interpolator drops its keys for the pose; another kind is left alone.
    NiPointer<NiFloatData> spKeys = new NiFloatData();
    NiPointer<NiFloatInterpolator> spKeyed = new NiFloatInterpolator(spKeys);
    // A value other than the earlier 4.0 shows that syncing reads the modifier again.
    spModifier->m_fValue = 6.0f;
    spController->SyncPoseInterpolator(spKeyed, 0);
    EXPECT_EQ(spKeyed->GetKeyData(), nullptr);
    ASSERT_TRUE(spKeyed->ComputeFloat(1.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 6.0f);
    NiPointer<ScriptedInterpolator> spOther = new ScriptedInterpolator();
    spController->SyncPoseInterpolator(spOther, 0);
    EXPECT_EQ(spOther->m_fValue, 0.0f);

    NiPointer<NiBoolInterpolator> spBool = new NiBoolInterpolator(true);
    // Interpolators are matched by value type: the float controller takes the float one and
    // refuses the bool one, and the active controller does the reverse.
    EXPECT_TRUE(spController->AcceptsInterpolator(spKeyed, 0));
    EXPECT_FALSE(spController->AcceptsInterpolator(spBool, 0));
    NiPointer<NiPSysModifierActiveCtlr> spActive = new NiPSysModifierActiveCtlr("Grow");
    EXPECT_TRUE(spActive->AcceptsInterpolator(spBool, 0));
    EXPECT_FALSE(spActive->AcceptsInterpolator(spKeyed, 0));
}

// A 10.1.0.103 file: a recording modifier's float controller whose keys are float data.
test_support::NifFile OldFloatControllerFile() {
    test_support::NifFile kFile(test_support::nif::V10_1_0_103, {"TestFloatCtlr", "NiFloatData"});
    kFile.Begin(0).U32(test_support::nif::NONE).U16(0x0008).F32(1).F32(0).F32(0).F32(2).U32(test_support::nif::NONE);
    // The name is followed by the index of block 1. In this layout the controller links to its key
    // data and not to an interpolator.
    kFile.Bytes().Name("Grow").U32(1);
    // Two keys as pairs of time and value: 10 at time 0 and 30 at time 2.
    kFile.Begin(1).U32(2).U32(1).F32(0.0f).F32(10.0f).F32(2.0f).F32(30.0f);
    kFile.End();
    return kFile;
}

TEST_F(NiPSysModifierCtlrTest, AnOldFloatControllerLoadsWithAnInterpolatorOverItsKeys) {
    test_support::NifFile kFile = OldFloatControllerFile();
    auto* pkController = LoadTop<TestFloatCtlr>(kFile.Bytes());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    EXPECT_STREQ(pkController->GetModifierName(), "Grow");
    auto* pkInterpolator = NiDynamicCast<NiFloatInterpolator>(pkController->GetInterpolator());
    ASSERT_NE(pkInterpolator, nullptr);
    float fValue = 0.0f;
    ASSERT_TRUE(pkInterpolator->ComputeFloat(1.0f, nullptr, fValue));
    // Halfway between the keys: 10 + (30 - 10) * 1 / 2 = 20, which shows that the file's keys are
    // in use.
    EXPECT_EQ(fValue, 20.0f);

    // Written in today's layout: the interpolator link and no key data link.
    NiPointer<TestFloatCtlr> spCopy = test_support::RoundTrip(pkController);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_TRUE(spCopy->EqualsObject(pkController));
    EXPECT_STREQ(spCopy->GetModifierName(), "Grow");
}

// A stored modifier name whose text ends before its first character names nothing, as a
// stored length of 0 does: the writer stores both alike, so the loaded controller equals
// its saved and reloaded self.
TEST_F(NiPSysModifierCtlrTest, AModifierNameStoredWithoutCharactersLoadsAsNoName) {
    // The lengths are given because a view made from a plain literal would end at the first null
    // character, leaving all three views empty. In the last one a null comes before two letters,
    // which must not become the name.
    const std::string_view kStoredNames[] = {{"", 0}, {"\0", 1}, {"\0ab", 3}};
    for (const std::string_view kStored : kStoredNames) {
        SCOPED_TRACE(kStored.size());
        test_support::NifFile kFile(test_support::nif::V10_1_0_103, {"TestFloatCtlr", "NiFloatData"});
        kFile.Begin(0).U32(test_support::nif::NONE).U16(0x0008).F32(1).F32(0).F32(0).F32(2).U32(test_support::nif::NONE);
        // The length is written by hand so that it can count the null and what follows. The loader
        // has to consume all those bytes, or the link to block 1 after them would be read from the
        // wrong place.
        kFile.Bytes().U32(static_cast<std::uint32_t>(kStored.size())).Text(kStored).U32(1);
        kFile.Begin(1).U32(2).U32(1).F32(0.0f).F32(10.0f).F32(2.0f).F32(30.0f);
        kFile.End();
        auto* pkController = LoadTop<TestFloatCtlr>(kFile.Bytes());
        ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkController->GetModifierName(), nullptr);
        NiPointer<TestFloatCtlr> spCopy = test_support::RoundTrip(pkController);
        ASSERT_NE(spCopy, nullptr);
        EXPECT_TRUE(spCopy->EqualsObject(pkController));
    }
}

TEST_F(NiPSysModifierCtlrTest, FindsItsModifierAfterTheSystemLoads) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    spSystem->AddModifier(new RecordingModifier("Grow", 1));
    NiPointer<TestFloatCtlr> spController = new TestFloatCtlr("Grow");
    spController->SetInterpolator(new NiFloatInterpolator(3.0f));
    spController->AttachTo(spSystem);
    (new NiPSysModifierActiveCtlr("Grow"))->AttachTo(spSystem);

    NiPointer<NiParticleSystem> spCopy = test_support::RoundTrip(spSystem);
    ASSERT_NE(spCopy, nullptr);
    // The controller attached last heads the list, so the active controller comes first and the
    // float controller follows it.
    auto* pkActive = NiDynamicCast<NiPSysModifierActiveCtlr>(spCopy->GetControllers());
    ASSERT_NE(pkActive, nullptr);
    auto* pkFloat = NiDynamicCast<TestFloatCtlr>(pkActive->GetNextController());
    ASSERT_NE(pkFloat, nullptr);
    // Compared with the copy's own modifier: a loaded controller has to find its name in the
    // system it was loaded with.
    EXPECT_EQ(pkFloat->GetModifier(), spCopy->GetModifierByName("Grow"));
    EXPECT_EQ(pkActive->GetModifier(), spCopy->GetModifierByName("Grow"));
    EXPECT_TRUE(pkFloat->EqualsObject(spController));
}

TEST_F(NiPSysModifierCtlrTest, ACopyDrivesTheCopiedModifierOnlyWhenTheSystemWasCopied) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    spSystem->AddModifier(new RecordingModifier("Grow", 1));
    NiPointer<TestFloatCtlr> spController = new TestFloatCtlr("Grow");
    spController->AttachTo(spSystem);

    NiPointer<NiParticleSystem> spClone = static_cast<NiParticleSystem*>(spSystem->Duplicate());
    auto* pkCopy = NiDynamicCast<TestFloatCtlr>(spClone->GetControllers());
    ASSERT_NE(pkCopy, nullptr);
    // The copied controller comes along with its system and has to point at the modifier of the
    // copy, not at the original's.
    EXPECT_EQ(pkCopy->GetModifier(), spClone->GetModifierByName("Grow"));
    // Without this, two null pointers would satisfy the comparison above.
    EXPECT_NE(pkCopy->GetModifier(), nullptr);
    EXPECT_STREQ(pkCopy->GetModifierName(), "Grow");
    // Compares addresses, where the line above compares text: the copy must hold the name in
    // storage of its own.
    EXPECT_NE(pkCopy->GetModifierName(), spController->GetModifierName());

    NiPointer<TestFloatCtlr> spAlone = static_cast<TestFloatCtlr*>(spController->Duplicate());
    // Copied by itself, the controller has no copied system to search, and it must not keep
    // driving the original's modifier.
    EXPECT_EQ(spAlone->GetModifier(), nullptr);
}

TEST_F(NiPSysModifierCtlrTest, DescribesTheModifierNameUnderEachClassLevel) {
    NiPointer<NiPSysModifierActiveCtlr> spActive = new NiPSysModifierActiveCtlr("Spin");
    NiDescription kLines;
    spActive->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // Each line is copied into a std::string because the description is freed right after the
    // loop.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    const auto kHeader = std::find(kTexts.begin(), kTexts.end(), "--- NiPSysModifierCtlr ---");
    ASSERT_NE(kHeader, kTexts.end());
    // Only the first of these levels adds a field; the bool and active levels show a header alone.
    EXPECT_EQ(std::vector<std::string>(kHeader, kTexts.end()),
              (std::vector<std::string>{"--- NiPSysModifierCtlr ---", "Modifier Name = Spin",
                                        "--- NiPSysModifierBoolCtlr ---", "--- NiPSysModifierActiveCtlr ---"}));
}

}  // namespace
