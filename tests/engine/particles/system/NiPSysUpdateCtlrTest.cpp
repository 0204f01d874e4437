/*
 * Checks that particles step at the end of a system's controller chain and that a reset controller
 * restarts them when its time wraps. The update controller turns the time it is given into a
 * particle step, so the other controllers have to run ahead of it; the tests read both the chain
 * and a shared call log. The last tests cover what copies and files keep.
 */
#include "engine/particles/system/NiPSysUpdateCtlr.h"

#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/system/NiPSysResetOnLoopCtlr.h"
#include "engine/particles/system/NiParticleSystem.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using particle_test::CallLog;
using particle_test::LoggingController;
using particle_test::MakeSystem;
using particle_test::RecordingModifier;
using NiPSysUpdateCtlrTest = particle_test::ParticleTest;

std::vector<const NiTimeController*> Chain(const NiObjectNET& kObject) {
    std::vector<const NiTimeController*> kChain;
    for (const NiTimeController* pk = kObject.GetControllers(); pk; pk = pk->GetNextController()) kChain.push_back(pk);
    return kChain;
}

TEST_F(NiPSysUpdateCtlrTest, TheUpdateControllerRunsLastHoweverTheControllersWereAttached) {
    // The update controller is attached first, second or third in turn. Other controllers go to
    // the front of the chain, so without a rule of its own it would end up last only when attached
    // first.
    for (int iUpdateAt = 0; iUpdateAt < 3; ++iUpdateAt) {
        SCOPED_TRACE(iUpdateAt);
        CallLog kLog;
        NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
        spSystem->AddModifier(new RecordingModifier("M", 1, &kLog));
        NiPointer<NiPSysUpdateCtlr> spUpdate = new NiPSysUpdateCtlr();
        int iOther = 0;
        for (int i = 0; i < 3; ++i) {
            if (i == iUpdateAt) {
                spUpdate->AttachTo(spSystem);
            } else {
                const std::string kTag = std::to_string(iOther++);
                (new LoggingController(kTag.c_str(), &kLog))->AttachTo(spSystem);
            }
        }
        const std::vector<const NiTimeController*> kChain = Chain(*spSystem);
        ASSERT_EQ(kChain.size(), 3u);
        EXPECT_EQ(kChain.back(), spUpdate);
        EXPECT_EQ(spUpdate->GetTarget(), spSystem);
        spSystem->PropagateUpdate(1.0f, true);
        // Two entries come from the other controllers and one from the step. Being the system's
        // first, the step reports its own time as the previous one.
        ASSERT_EQ(kLog.size(), 3u);
        EXPECT_EQ(kLog.back(), "Advance M t=1 last=1 live=0");
        // Attaching again to the same system keeps it last.
        (new LoggingController("late", &kLog))->AttachTo(spSystem);
        spUpdate->AttachTo(spSystem);
        EXPECT_EQ(Chain(*spSystem).back(), spUpdate);
        EXPECT_EQ(Chain(*spSystem).size(), 4u);
    }
}

TEST_F(NiPSysUpdateCtlrTest, StepsAtTheUnboundedControllerTime) {
    CallLog kLog;
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    spSystem->AddModifier(new RecordingModifier("M", 1, &kLog));
    NiPointer<NiPSysUpdateCtlr> spUpdate = new NiPSysUpdateCtlr();
    EXPECT_EQ(spUpdate->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(spUpdate->GetHiKeyTime(), 0.0f);
    // The scaled time is 2 * time + 1: 10 gives 21 and 12 gives 25. The key range is 0 to 0 and
    // the cycle type is CLAMP, so a bounded time would be 0; the step has to use the time before
    // it is bounded.
    spUpdate->SetFrequency(2.0f);
    spUpdate->SetPhase(1.0f);
    spUpdate->AttachTo(spSystem);
    spUpdate->AdvanceTo(10.0f);
    spUpdate->AdvanceTo(10.0f);  // the same time again: no step
    spUpdate->AdvanceTo(12.0f);
    EXPECT_EQ(kLog, (CallLog{"Advance M t=21 last=21 live=0", "Advance M t=25 last=21 live=0"}));
    EXPECT_EQ(spUpdate->GetCycleType(), NiTimeController::CLAMP);
    EXPECT_EQ(spUpdate->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(spUpdate->GetHiKeyTime(), 0.0f);
    EXPECT_TRUE(spUpdate->HasValidTarget());
    spUpdate->AttachTo(nullptr);
    EXPECT_FALSE(spUpdate->HasValidTarget());
    // A detached controller has no system to step, so the log stays at two entries.
    spUpdate->AdvanceTo(13.0f);
    EXPECT_EQ(kLog.size(), 2u);
}

TEST_F(NiPSysUpdateCtlrTest, ALoopingResetControllerRestartsTheSystemOncePerWrap) {
    CallLog kLog;
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    spSystem->AddModifier(new RecordingModifier("M", 1, &kLog));
    NiPointer<NiPSysResetOnLoopCtlr> spReset = new NiPSysResetOnLoopCtlr();
    spReset->SetKeyRange(0.0f, 1.0f);
    spReset->SetCycleType(NiTimeController::CLAMP);
    spReset->AttachTo(spSystem);
    (new NiPSysUpdateCtlr())->AttachTo(spSystem);
    int iResets = 0;
    // Over the range 0 to 1 the wrapped time falls back twice: from 0.9 to 0.1 at time 1.1, and
    // from 0.95 to 0.3 at time 2.3. A step such as 1.1 to 1.5 raises it and must not reset.
    for (float fTime : {0.2f, 0.6f, 0.9f, 1.1f, 1.5f, 1.95f, 2.3f, 2.4f}) {
        spSystem->GetPSysData()->AddParticle();
        spSystem->PropagateUpdate(fTime, true);
    }
    for (const std::string& kCall : kLog) iResets += kCall == "Reset M" ? 1 : 0;
    EXPECT_EQ(iResets, 2);
    // CLAMP was asked for above, but the controller reports LOOP. A clamped time would stay at 1
    // and not fall back, so no wrap could be seen.
    EXPECT_EQ(spReset->GetCycleType(), NiTimeController::LOOP);
    EXPECT_TRUE(spReset->HasValidTarget());
    // The wrap at 2.3 emptied the system; 2.4's particle was added after it.
    EXPECT_EQ(spSystem->GetPSysData()->GetActiveVertexCount(), 1);
}

TEST_F(NiPSysUpdateCtlrTest, CopiesTakeTheControllerSettingsAndForgetTheLastSeenTime) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    NiPointer<NiPSysResetOnLoopCtlr> spReset = new NiPSysResetOnLoopCtlr();
    spReset->SetKeyRange(0.0f, 1.0f);
    spReset->SetFrequency(3.0f);
    spReset->AttachTo(spSystem);
    // Gives the source a last seen time, so that INVALID_TIME in the copy shows a fresh start and
    // not a copied value.
    spReset->AdvanceTo(0.1f);
    ASSERT_NE(spReset->GetLastSeenTime(), NiTimeController::INVALID_TIME);
    NiPointer<NiParticleSystem> spClone = static_cast<NiParticleSystem*>(spSystem->Duplicate());
    auto* pkCopy = NiDynamicCast<NiPSysResetOnLoopCtlr>(spClone->GetControllers());
    ASSERT_NE(pkCopy, nullptr);
    EXPECT_EQ(pkCopy->GetTarget(), spClone);
    EXPECT_EQ(pkCopy->GetFrequency(), 3.0f);
    EXPECT_EQ(pkCopy->GetLastSeenTime(), NiTimeController::INVALID_TIME);
}

TEST_F(NiPSysUpdateCtlrTest, ControllersStoreOnlyTheTimeControllerPart) {
    for (const char* pcClass : {"NiPSysUpdateCtlr", "NiPSysResetOnLoopCtlr"}) {
        SCOPED_TRACE(pcClass);
        test_support::NifFile kFile(0x14000001, {pcClass});
        // The first float is the frequency, 1.5, and the fourth the high key, 2. The block ends
        // with the target link, and both classes have to load from these same fields.
        kFile.Begin(0).U32(test_support::nif::NONE).U16(0x0008).F32(1.5f).F32(0.5f).F32(0).F32(2).U32(
            test_support::nif::NONE);
        kFile.End();
        auto* pkController = LoadTop<NiTimeController>(kFile.Bytes());
        ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkController->GetFrequency(), 1.5f);
        EXPECT_EQ(pkController->GetHiKeyTime(), 2.0f);
        NiPointer<NiTimeController> spCopy = test_support::RoundTrip(pkController);
        ASSERT_NE(spCopy, nullptr);
        EXPECT_TRUE(spCopy->EqualsObject(pkController));
        m_kStream.ClearTopLevelObjects();
    }
}

}  // namespace
