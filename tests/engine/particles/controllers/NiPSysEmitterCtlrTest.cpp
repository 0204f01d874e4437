/*
 * Tests how an emitter controller turns a birth rate and an on/off switch, both read from
 * interpolators, into particles with exact ages. Most timing tests build an EmitterRig, move it
 * through a series of times with Advance and compare the ages of each batch with births worked out
 * by hand. Each update emits the births since the last recorded time, so the order of the Advance
 * calls is part of a test. The remaining tests check the two interpolator slots, the controllers
 * of single emitter parameters, the key data of old files, and copying, saving and describing.
 */
#include "engine/particles/controllers/NiPSysEmitterCtlr.h"

#include "engine/animation/blend/NiBlendBoolInterpolator.h"
#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/data/NiBoolData.h"
#include "engine/animation/data/NiFloatData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiBoolKey.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/particles/controllers/NiPSysEmitterCtlrData.h"
#include "engine/particles/controllers/NiPSysEmitterParamCtlr.h"
#include "engine/particles/emitters/NiPSysBoxEmitter.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using particle_test::MakeSystem;
using particle_test::RecordingModifier;
using NiPSysEmitterCtlrTest = particle_test::ParticleTest;
namespace nif = test_support::nif;

using Ages = std::vector<float>;
using TimeValue = std::pair<float, float>;

// Makes a rate that runs in straight lines between (time, value) keys, which callers list in time
// order. The interpolator comes back as a raw pointer, so the caller has to put it in a slot or a
// NiPointer.
NiFloatInterpolator* LinearRate(const std::vector<TimeValue>& kKeys) {
    // The content and key type used here must match the key class of the cast and the type given
    // to ReplaceKeys, since the table's functions create and free arrays of that one layout.
    const KeyOperations& kOps = NiGetKeyOperations(ContentFloat, KeyLinear);
    auto* pkKeys = static_cast<NiFloatKey*>(kOps.m_pfnNewArray(static_cast<std::uint32_t>(kKeys.size())));
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        pkKeys[i].m_fTime = kKeys[i].first;
        pkKeys[i].m_fValue = kKeys[i].second;
    }
    auto* pkInterpolator = new NiFloatInterpolator();
    pkInterpolator->ReplaceKeys(pkKeys, static_cast<std::uint32_t>(kKeys.size()), KeyLinear);
    return pkInterpolator;
}

// Step keys of a switch: (time, on).
NiBoolInterpolator* KeyedSwitch(const std::vector<std::pair<float, bool>>& kKeys) {
    // Step keys hold their value until the next key, so {0, off}, {1, on}, {2, off} is one run
    // that is on from 1 to 2.
    const KeyOperations& kOps = NiGetKeyOperations(ContentBool, KeyStep);
    auto* pkKeys = static_cast<NiBoolKey*>(kOps.m_pfnNewArray(static_cast<std::uint32_t>(kKeys.size())));
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        pkKeys[i].m_fTime = kKeys[i].first;
        pkKeys[i].m_bValue = kKeys[i].second;
    }
    auto* pkInterpolator = new NiBoolInterpolator();
    pkInterpolator->ReplaceKeys(pkKeys, static_cast<std::uint32_t>(kKeys.size()), KeyStep);
    return pkInterpolator;
}

// A box emitter "Jet" whose particles live long, in a system whose last step was at 100,
// driven by an emitter controller with key range 0 to 10.
struct EmitterRig {
    // Both interpolators pass into the controller's slots. A test that wants to change one later,
    // such as a switch's pose value or a blend's time, keeps its own NiPointer to it.
    EmitterRig(NiInterpolator* pkRate, NiInterpolator* pkActive)
        : spSystem(MakeSystem(256)), spBox(new NiPSysBoxEmitter("Jet", 0)), spController(new NiPSysEmitterCtlr("Jet")) {
        // The long life keeps the particles from reaching the end of their lives within the few
        // time units that the tests cover.
        spBox->SetLifeSpan(100.0f);
        spSystem->AddModifier(spBox);
        // Stepping comes before AttachTo, so the controller has no part in it. It leaves the
        // system's time at 100 while the controller's times start near 0, which lets the checks on
        // m_fLastUpdate tell the two clocks apart.
        spSystem->StepParticles(100.0f);
        spController->SetInterpolatorAt(pkRate, NiPSysEmitterCtlr::BIRTH_RATE_INDEX);
        spController->SetInterpolatorAt(pkActive, NiPSysEmitterCtlr::EMITTER_ACTIVE_INDEX);
        spController->SetKeyRange(0.0f, 10.0f);
        spController->AttachTo(spSystem);
    }
    NiPSysData& Data() const { return *spSystem->GetPSysData(); }
    // The ages of the particles this update emitted; the batch is then emptied.
    Ages Advance(float fTime) {
        // Ages come back in the order of emission, oldest first within one window.
        spController->AdvanceTo(fTime);
        Ages kAges;
        for (std::uint16_t i = 0; i < Data().GetAddedParticleCount(); ++i) {
            // Added particles lie behind the base index, so the loop counter is an offset from
            // that base and not an index into the whole array.
            kAges.push_back(Data().GetParticleInfo()[Data().GetAddedParticlesBase() + i].m_fAge);
        }
        // Setting the count back keeps this batch out of the next call's ages and gives the next
        // batch the room again. The particle records themselves stay readable, and several tests
        // look at them after Advance.
        Data().SetAddedParticleCount(0);
        return kAges;
    }

    NiPointer<NiParticleSystem> spSystem;
    NiPointer<NiPSysBoxEmitter> spBox;
    NiPointer<NiPSysEmitterCtlr> spController;
};

// The sizes are compared first because the loop indexes both lists. A failed ASSERT_EQ leaves only
// this helper, and the calling test goes on. The tolerance takes up float rounding such as that in
// 0.35 - 0.3.
void ExpectAges(const Ages& kActual, const Ages& kExpected) {
    ASSERT_EQ(kActual.size(), kExpected.size());
    for (std::size_t i = 0; i < kExpected.size(); ++i) EXPECT_NEAR(kActual[i], kExpected[i], 1e-5f) << i;
}

// The texts are copied into strings before NiFreeDescription releases the lines, so the result
// stays valid on its own.
std::vector<std::string> Describe(const NiObject& kObject) {
    NiDescription kLines;
    kObject.DescribeFields(kLines);
    std::vector<std::string> kTexts;
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    return kTexts;
}

TEST_F(NiPSysEmitterCtlrTest, AConstantSwitchEmitsTheBirthsThatFellSinceTheLastUpdate) {
    EmitterRig kRig(new NiFloatInterpolator(10.0f), new NiBoolInterpolator(true));
    // The first update has no earlier time to start a window from, so it records 0 and emits
    // nothing.
    EXPECT_TRUE(kRig.Advance(0.0f).empty());
    {
        SCOPED_TRACE("0.25: births at 0.1 and 0.2");
        // At rate 10 births fall on multiples of 0.1. The window from 0 to 0.25 holds 0.1 and 0.2,
        // and their ages are 0.25 - 0.1 = 0.15 and 0.25 - 0.2 = 0.05.
        ExpectAges(kRig.Advance(0.25f), {0.15f, 0.05f});
        // Emitted at the system's time plus the window: born 0.15 before it.
        EXPECT_FLOAT_EQ(kRig.Data().GetParticleInfo()[0].m_fLastUpdate, 100.0f + 0.25f - 0.15f);
    }
    {
        SCOPED_TRACE("0.35: the birth at 0.3");
        ExpectAges(kRig.Advance(0.35f), {0.05f});
    }
    {
        SCOPED_TRACE("0.5: births at 0.4 and 0.5");
        // A birth exactly at the end of the window belongs to it, with age 0.
        ExpectAges(kRig.Advance(0.5f), {0.1f, 0.0f});
    }
    // Rewinding forgets the past: the next update only records its time.
    EXPECT_TRUE(kRig.Advance(0.3f).empty());
    // The window runs from 0.3 to 0.4. The birth at 0.3 lies on its start and is left out, so a
    // birth on the border of two windows is emitted once.
    ExpectAges(kRig.Advance(0.4f), {0.0f});
    // So does deactivation.
    kRig.spController->Deactivate();
    // With the last emission time invalid, a later update has no window to fill, just like the
    // first one.
    EXPECT_EQ(kRig.spController->GetLastEmissionTime(), NiTimeController::INVALID_TIME);
}

TEST_F(NiPSysEmitterCtlrTest, SlowRatesEmitWhenTheTimeCrossesTheNextBirthAndOffOrZeroEmitNothing) {
    EmitterRig kSlow(new NiFloatInterpolator(2.0f), new NiBoolInterpolator(true));
    kSlow.Advance(0.0f);
    EXPECT_TRUE(kSlow.Advance(0.2f).empty());
    EXPECT_TRUE(kSlow.Advance(0.4f).empty());
    // At rate 2 the first birth is due at 0.5. Windows of 0.2 are each too short for a whole
    // birth, yet the one from 0.4 to 0.6 crosses 0.5 and emits it at age 0.1. Births are tied to
    // absolute times, not counted from the window's length alone.
    ExpectAges(kSlow.Advance(0.6f), {0.1f});

    EmitterRig kOff(new NiFloatInterpolator(10.0f), new NiBoolInterpolator(false));
    kOff.Advance(0.0f);
    EXPECT_TRUE(kOff.Advance(1.0f).empty());
    EmitterRig kZero(new NiFloatInterpolator(0.0f), new NiBoolInterpolator(true));
    kZero.Advance(0.0f);
    EXPECT_TRUE(kZero.Advance(1.0f).empty());

    // An update while off does not count as the last one: turned on again, the switch
    // emits every birth since its last update while on.
    NiPointer<NiBoolInterpolator> spSwitch = new NiBoolInterpolator(true);
    // The test keeps its own pointer to the switch so that it can flip the pose value while the
    // controller is using it.
    EmitterRig kToggled(new NiFloatInterpolator(10.0f), spSwitch);
    kToggled.Advance(0.0f);
    spSwitch->SetPoseValue(0);
    EXPECT_TRUE(kToggled.Advance(0.25f).empty());
    spSwitch->SetPoseValue(1);
    // The update at 0.25 was not recorded, so the window still starts at 0 and holds the births at
    // 0.1, 0.2 and 0.3.
    ExpectAges(kToggled.Advance(0.35f), {0.25f, 0.15f, 0.05f});
}

TEST_F(NiPSysEmitterCtlrTest, AKeyedSwitchEmitsItsOnRunWithTheRateAtTheRunsMiddle) {
    // The rate is 4 at 1.5 and 6 at 2.0: four births show it was sampled at 1.5.
    EmitterRig kRig(LinearRate({{1.0f, 2.0f}, {2.0f, 6.0f}}), KeyedSwitch({{0.0f, false}, {1.0f, true}, {2.0f, false}}));
    kRig.spController->SetKeyRange(0.0f, 3.0f);
    EXPECT_TRUE(kRig.Advance(0.5f).empty());
    // The run from 1 to 2 at rate 4 has births at 1.25, 1.5, 1.75 and 2. Their ages are measured
    // at the run's end, 2, and not at the update's time of 2.5, which is why the last one is 0.
    ExpectAges(kRig.Advance(2.5f), {0.75f, 0.5f, 0.25f, 0.0f});
    // Emitted at the update's time, the birth at 2.0 having lived 0.5 of it.
    EXPECT_FLOAT_EQ(kRig.Data().GetParticleInfo()[3].m_fLastUpdate, 100.0f + 2.5f - 0.5f);
    // The run was emitted in full by the update before, so passing further beyond its end must not
    // emit it again.
    EXPECT_TRUE(kRig.Advance(2.8f).empty());
}

TEST_F(NiPSysEmitterCtlrTest, AWrapEmitsTheOldCyclesTailOnlyForAKeyedRate) {
    struct Case {
        const char* pcTrace;
        // A function and not an interpolator, so that each case creates its own rate just before
        // handing it to its rig.
        std::function<NiInterpolator*()> fnRate;
        float fTo;
        Ages kAges;
        // Emission time minus age: the tail's births are emitted at the system's time plus
        // the rest of the old cycle (0.25), the head's at that plus the new cycle's part.
        std::vector<float> kLastUpdates;
    };
    // Both keys have the value 8, so this rate equals the constant rate of the last case at each
    // time. Only the presence of keys can make the results differ.
    const auto Keyed = [] { return LinearRate({{0.0f, 8.0f}, {1.0f, 8.0f}}); };
    const Case akCases[] = {
        {"keyed rate: the tail up to its last key, then the head", Keyed, 1.25f, {0.125f, 0.0f, 0.125f, 0.0f},
         {100.125f, 100.25f, 100.375f, 100.5f}},
        {"keyed rate, half a cycle into the new one", Keyed, 1.5f, {0.125f, 0.0f, 0.375f, 0.25f, 0.125f, 0.0f},
         {100.125f, 100.25f, 100.375f, 100.5f, 100.625f, 100.75f}},
        {"constant rate: the head only", [] { return new NiFloatInterpolator(8.0f); }, 1.25f, {0.125f, 0.0f},
         {100.125f, 100.25f}},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        EmitterRig kRig(kCase.fnRate(), new NiBoolInterpolator(true));
        kRig.spController->SetCycleType(NiTimeController::LOOP);
        kRig.spController->SetKeyRange(0.0f, 1.0f);
        kRig.Advance(0.0f);
        // This emits the births up to 0.75, which are dropped here, and puts the last time a
        // quarter before the end of the cycle.
        kRig.Advance(0.75f);
        // With the cycle 0 to 1, the time 1.25 wraps to 0.25. Births at rate 8 lie 0.125 apart:
        // the tail holds 0.875 and 1, the head 0.125 and 0.25. Each part measures ages from its
        // own end, hence the two falling sequences.
        ExpectAges(kRig.Advance(kCase.fTo), kCase.kAges);
        for (std::size_t i = 0; i < kCase.kLastUpdates.size(); ++i) {
            // Advance has already set the added count to 0, but the records still stand at the
            // base index until something is written over them.
            const NiParticleInfo& kBorn = kRig.Data().GetParticleInfo()[kRig.Data().GetAddedParticlesBase() + i];
            EXPECT_FLOAT_EQ(kBorn.m_fLastUpdate, kCase.kLastUpdates[i]) << i;
        }
    }

    // A keyed switch whose run was under way when the time wrapped: the run's births up to
    // its end.
    EmitterRig kKeyed(new NiFloatInterpolator(4.0f), KeyedSwitch({{0.0f, false}, {1.0f, true}, {3.0f, false}}));
    kKeyed.spController->SetCycleType(NiTimeController::LOOP);
    kKeyed.spController->SetKeyRange(0.0f, 4.0f);
    // The first update lands inside the run from 1 to 3, so that the next one finds the run under
    // way when it wraps.
    kKeyed.Advance(2.5f);
    // The time 4.5 wraps to 0.5, where the switch is off. What is left of the run, 2.5 to 3 at
    // rate 4, has births at 2.75 and 3, with ages taken at 3.
    ExpectAges(kKeyed.Advance(4.5f), {0.25f, 0.0f});
    // Emitted at the system's time plus the rest of the old cycle and the new cycle's part.
    EXPECT_FLOAT_EQ(kKeyed.Data().GetParticleInfo()[0].m_fLastUpdate, 100.0f + (4.0f - 2.5f) + 0.5f - 0.25f);
}

TEST_F(NiPSysEmitterCtlrTest, AKeyedBirthRateIsSampledHalfwayThroughTheWindowItFills) {
    // A rate of 2t. With a constant switch, halfway between the updates: 1 at 0.5 (a birth
    // at 1), then 3 at 1.5 (births at 4/3, 5/3 and 2).
    EmitterRig kRig(LinearRate({{0.0f, 0.0f}, {4.0f, 8.0f}}), new NiBoolInterpolator(true));
    EXPECT_TRUE(kRig.Advance(0.0f).empty());
    // One birth shows the rate was taken at 0.5. The rate at the window's end, 2, would have put a
    // second birth at 0.5.
    ExpectAges(kRig.Advance(1.0f), {0.0f});
    // Three births tell the middle from the ends: the rate 2 at the start would give births at 1.5
    // and 2 only, and the rate 4 at the end would give four.
    ExpectAges(kRig.Advance(2.0f), {2.0f / 3.0f, 1.0f / 3.0f, 0.0f});

    // A keyed switch that is off when the time wraps, with a run from 1 to 3 that is still
    // on at the new time 2: halfway between the run's start and 2, again 3.
    EmitterRig kHead(LinearRate({{0.0f, 0.0f}, {4.0f, 8.0f}}), KeyedSwitch({{0.0f, false}, {1.0f, true}, {3.0f, false}}));
    kHead.spController->SetCycleType(NiTimeController::LOOP);
    kHead.spController->SetKeyRange(0.0f, 4.0f);
    // The time 3.5 lies after the run, so the switch is off before the wrap. The next update, 6,
    // wraps to 2 in the cycle 0 to 4.
    EXPECT_TRUE(kHead.Advance(3.5f).empty());
    ExpectAges(kHead.Advance(6.0f), {2.0f / 3.0f, 1.0f / 3.0f, 0.0f});
}

TEST_F(NiPSysEmitterCtlrTest, ARunStillOnTakesTheRateAtTheTimeReachedAndAWrappedTailTheRateAtItsMiddle) {
    // A rate of 2t. A keyed run from 1 to 3, still on at 2: the rate there, 4.
    EmitterRig kRig(LinearRate({{0.0f, 0.0f}, {4.0f, 8.0f}}), KeyedSwitch({{0.0f, false}, {1.0f, true}, {3.0f, false}}));
    kRig.spController->SetKeyRange(0.0f, 4.0f);
    EXPECT_TRUE(kRig.Advance(0.5f).empty());
    // At rate 4 the births are 1.25, 1.5, 1.75 and 2. The run's middle, 1.5, would have given rate
    // 3 and only three births. Unlike the wrapped case in the test before, a run reached without a
    // wrap takes the rate at the current time.
    ExpectAges(kRig.Advance(2.0f), {0.75f, 0.5f, 0.25f, 0.0f});

    // A constant switch across a wrap of the cycle 0 to 4, from 3 to 1: the old cycle's
    // tail 3 to 4 at the rate at 3.5 (7 births), then the new cycle's head at the rate at
    // 0.5 (one birth).
    EmitterRig kWrap(LinearRate({{0.0f, 0.0f}, {4.0f, 8.0f}}), new NiBoolInterpolator(true));
    kWrap.spController->SetCycleType(NiTimeController::LOOP);
    kWrap.spController->SetKeyRange(0.0f, 4.0f);
    kWrap.Advance(0.0f);
    kWrap.Advance(3.0f);
    // Tail births lie on sevenths, from 22/7 to 28/7, so their ages at 4 fall from 6/7 to 0. The
    // second 0 is the head's single birth, at 1, measured at 1.
    ExpectAges(kWrap.Advance(5.0f),
               {6.0f / 7.0f, 5.0f / 7.0f, 4.0f / 7.0f, 3.0f / 7.0f, 2.0f / 7.0f, 1.0f / 7.0f, 0.0f, 0.0f});
}

TEST_F(NiPSysEmitterCtlrTest, ASwitchWhoseLastKeyIsOnEndsItsRunAndItsWalkThere) {
    // No off key closes this run, so the last key's time, 2, serves as its end, although that
    // key's value is on.
    EmitterRig kRig(new NiFloatInterpolator(4.0f), KeyedSwitch({{0.0f, false}, {1.0f, true}, {2.0f, true}}));
    kRig.Advance(0.5f);
    ExpectAges(kRig.Advance(3.0f), {0.75f, 0.5f, 0.25f, 0.0f});
    // Still nothing, even though the switch holds its last value of on. A keyed switch gives
    // births only up to its last key, unlike a constant one.
    EXPECT_TRUE(kRig.Advance(4.0f).empty());
}

TEST_F(NiPSysEmitterCtlrTest, NothingIsEmittedInTheFrameANewSequenceTakesOver) {
    EmitterRig kRig(new NiFloatInterpolator(10.0f), new NiBoolInterpolator(true));
    kRig.spController->SetManaged(true);
    EXPECT_TRUE(kRig.Advance(0.0f).empty());
    EXPECT_EQ(kRig.Advance(0.5f).size(), 5u);
    kRig.spController->SetInterpolatorAt(new NiFloatInterpolator(10.0f), NiPSysEmitterCtlr::BIRTH_RATE_INDEX);
    // Swapping the rate interpolator of a managed controller makes the next update record its time
    // only. The births between 0.5 and 1 are dropped and not made up later.
    EXPECT_TRUE(kRig.Advance(1.0f).empty());
    // The window starts at 1, the time recorded by the empty update, and holds the five births
    // from 1.1 to 1.5.
    EXPECT_EQ(kRig.Advance(1.5f).size(), 5u);
}

TEST_F(NiPSysEmitterCtlrTest, UnderASequenceBlendTheBirthsFollowTheSequencesTime) {
    NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(true, 0.0f, 2);
    // The returned index names the item in the SetTime calls below, which stand in for a sequence
    // moving its own time.
    const std::uint8_t ucItem = spBlend->AddBlendItem(new NiFloatInterpolator(10.0f), 1.0f, 0, 1.0f);
    EmitterRig kRig(spBlend, new NiBoolInterpolator(true));
    kRig.spController->SetManaged(true);
    // The controller's own time runs 1, 2, 3; the sequence's 0, 0.5, 0.6.
    spBlend->SetTime(ucItem, 0.0f);
    EXPECT_TRUE(kRig.Advance(1.0f).empty());
    spBlend->SetTime(ucItem, 0.5f);
    // The window is the sequence's 0 to 0.5, with five births. The controller's own 1 to 2 would
    // have given ten.
    ExpectAges(kRig.Advance(2.0f), {0.4f, 0.3f, 0.2f, 0.1f, 0.0f});
    spBlend->SetTime(ucItem, 0.6f);
    ExpectAges(kRig.Advance(3.0f), {0.0f});
}

// Here the rate is a plain interpolator, so the sequence's time can be had only from the blend in
// the switch's slot. The expected ages equal those of the test before, where the blend sat in the
// rate's slot.
TEST_F(NiPSysEmitterCtlrTest, UnderASequenceBlendOfTheSwitchAloneTheBirthsFollowTheSequencesTime) {
    NiPointer<NiBlendBoolInterpolator> spBlend = new NiBlendBoolInterpolator(true, 0.0f, 2);
    const std::uint8_t ucItem = spBlend->AddBlendItem(new NiBoolInterpolator(true), 1.0f, 0, 1.0f);
    EmitterRig kRig(new NiFloatInterpolator(10.0f), spBlend);
    kRig.spController->SetManaged(true);
    // The controller's own time runs 1, 2, 3; the sequence's 0, 0.5, 0.6.
    spBlend->SetTime(ucItem, 0.0f);
    EXPECT_TRUE(kRig.Advance(1.0f).empty());
    spBlend->SetTime(ucItem, 0.5f);
    ExpectAges(kRig.Advance(2.0f), {0.4f, 0.3f, 0.2f, 0.1f, 0.0f});
    spBlend->SetTime(ucItem, 0.6f);
    ExpectAges(kRig.Advance(3.0f), {0.0f});
}

TEST_F(NiPSysEmitterCtlrTest, BirthCountsSaturateInsteadOfWrapping) {
    EmitterRig kRig(new NiFloatInterpolator(1.0f), new NiBoolInterpolator(true));
    struct Case {
        const char* pcTrace;
        float fRate;
        // A start of 0.5 makes the births before the window too many for an integer as well. If
        // both counts were clamped and then subtracted, the difference would be 0, while the test
        // expects the data to be filled.
        float fWindowStart;
        // The system was made for 256 particles, so this is the most that one batch can add.
        std::uint16_t usAdded;
    };
    const Case akCases[] = {
        // 65536 births would count as 0 if the count wrapped at 16 bits.
        {"65536 births fill the data", 65536.0f, 0.0f, 256},
        {"a product beyond every integer fills the data", 3.0e38f, 0.0f, 256},
        {"counts beyond every integer on both sides", 3.0e38f, 0.5f, 256},
        {"an infinite rate emits nothing", std::numeric_limits<float>::infinity(), 0.5f, 0},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcTrace);
        // EmitParticles is called directly so that the rate and window come from the case. The
        // rig's own rate of 1 plays no part.
        kRig.spController->EmitParticles(1.0f, 1.0f, kCase.fWindowStart, 0.0f, 1.0f, kCase.fRate);
        EXPECT_EQ(kRig.Data().GetAddedParticleCount(), kCase.usAdded);
        // Empties the batch so that the next case has room for 256 again. Otherwise its count
        // would mix with this one.
        kRig.Data().SetAddedParticleCount(0);
    }
}

TEST_F(NiPSysEmitterCtlrTest, NamesAndFillsItsTwoSlots) {
    NiPointer<NiPSysEmitterCtlr> spController = new NiPSysEmitterCtlr("Jet");
    // Each slot answers to two names, and the comparison tells "Rate" from "BirthRate". 0xFFFF
    // means that no slot matches, which is also the answer for an empty or null name.
    const std::pair<const char*, std::uint16_t> akNames[] = {
        {"BirthRate", 0}, {"birth", 0}, {"EmitterActive", 1}, {"emitterActive", 1},
        {"Rate", 0xFFFF}, {"", 0xFFFF}, {nullptr, 0xFFFF},
    };
    for (const auto& [pcName, usIndex] : akNames) {
        EXPECT_EQ(spController->FindInterpolatorIndex(pcName), usIndex) << (pcName ? pcName : "null");
    }
    EXPECT_EQ(spController->CountInterpolators(), 2);
    EXPECT_STREQ(spController->GetInterpolatorKey(0), "BirthRate");
    EXPECT_STREQ(spController->GetInterpolatorKey(1), "EmitterActive");
    // Index 2 is the first one past the two slots. The getters and makers answer it with null.
    EXPECT_EQ(spController->GetInterpolatorKey(2), nullptr);

    NiPointer<NiInterpolator> spFloat = new NiFloatInterpolator(1.0f);
    NiPointer<NiInterpolator> spBool = new NiBoolInterpolator(true);
    NiPointer<NiInterpolator> spFloatBlend = spController->MakeBlendInterpolator(0, false, false, 0.0f, 2);
    NiPointer<NiInterpolator> spBoolBlend = spController->MakeBlendInterpolator(1, false, false, 0.0f, 2);
    EXPECT_NE(NiDynamicCast<NiBlendFloatInterpolator>(spFloatBlend), nullptr);
    EXPECT_NE(NiDynamicCast<NiBlendBoolInterpolator>(spBoolBlend), nullptr);
    EXPECT_EQ(spController->MakeBlendInterpolator(2, false, false, 0.0f, 2), nullptr);
    for (std::uint16_t usIndex = 0; usIndex < 3; ++usIndex) {
        SCOPED_TRACE(usIndex);
        // The loop goes one past the last slot, so index 2 must refuse all four interpolators. A
        // slot takes both the plain and the blend form of its own value type.
        EXPECT_EQ(spController->AcceptsInterpolator(spFloat, usIndex), usIndex == 0);
        EXPECT_EQ(spController->AcceptsInterpolator(spFloatBlend, usIndex), usIndex == 0);
        EXPECT_EQ(spController->AcceptsInterpolator(spBool, usIndex), usIndex == 1);
        EXPECT_EQ(spController->AcceptsInterpolator(spBoolBlend, usIndex), usIndex == 1);
    }

    NiPointer<NiInterpolator> spRatePose = spController->MakePoseInterpolator(0);
    NiPointer<NiInterpolator> spActivePose = spController->MakePoseInterpolator(1);
    // The start values are the opposite of what is expected, so a Compute call that leaves its
    // output untouched fails the checks below.
    float fRate = -1.0f;
    bool bOn = true;
    ASSERT_TRUE(spRatePose->ComputeFloat(0.0f, nullptr, fRate));
    ASSERT_TRUE(spActivePose->ComputeBool(0.0f, nullptr, bOn));
    EXPECT_EQ(fRate, 0.0f);
    EXPECT_FALSE(bOn);
    EXPECT_EQ(spController->MakePoseInterpolator(2), nullptr);

    // The key range covers both interpolators.
    spController->SetInterpolatorAt(LinearRate({{1.0f, 1.0f}, {2.0f, 1.0f}}), 0);
    spController->SetInterpolatorAt(KeyedSwitch({{0.5f, true}, {1.5f, false}}), 1);
    spController->RefreshKeyRange();
    // The rate's keys span 1 to 2 and the switch's 0.5 to 1.5, so the range takes its start from
    // the switch and its end from the rate.
    EXPECT_EQ(spController->GetLoKeyTime(), 0.5f);
    EXPECT_EQ(spController->GetHiKeyTime(), 2.0f);
    EXPECT_EQ(spController->GetInterpolatorAt(2), nullptr);

    // Under a blend, the highest-weighted item's interpolator.
    auto* pkBlend = static_cast<NiBlendFloatInterpolator*>(spFloatBlend.Get());
    pkBlend->AddBlendItem(spFloat, 1.0f, 0, 1.0f);
    spController->SetInterpolatorAt(pkBlend, 0);
    EXPECT_EQ(spController->GetBirthRateInterpolator(), spFloat);
    spController->SetInterpolatorAt(spBool, 0);
    // With a bool interpolator put in the rate slot, the typed getter gives null instead of a
    // pointer of the wrong class.
    EXPECT_EQ(spController->GetBirthRateInterpolator(), nullptr);
}

TEST_F(NiPSysEmitterCtlrTest, EmitterControllersRejectAModifierThatIsNotAnEmitter) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    spSystem->AddModifier(new NiPSysBoxEmitter("Jet", 0));
    spSystem->AddModifier(new RecordingModifier("Grow", 1));
    const std::function<NiPSysModifierCtlr*(const char*)> afnMake[] = {
        [](const char* pcName) { return new NiPSysEmitterCtlr(pcName); },
        [](const char* pcName) { return new NiPSysEmitterSpeedCtlr(pcName); },
        [](const char* pcName) { return new NiPSysEmitterDeclinationCtlr(pcName); },
        [](const char* pcName) { return new NiPSysEmitterDeclinationVarCtlr(pcName); },
        [](const char* pcName) { return new NiPSysEmitterPlanarAngleCtlr(pcName); },
        [](const char* pcName) { return new NiPSysEmitterPlanarAngleVarCtlr(pcName); },
        [](const char* pcName) { return new NiPSysEmitterInitialRadiusCtlr(pcName); },
        [](const char* pcName) { return new NiPSysEmitterLifeSpanCtlr(pcName); },
    };
    for (const auto& fnMake : afnMake) {
        NiPointer<NiPSysModifierCtlr> spOnEmitter = fnMake("Jet");
        // "Grow" is the name of a modifier in the system, so the name lookup alone would succeed.
        // Only the check for an emitter can make this target invalid.
        NiPointer<NiPSysModifierCtlr> spOnOther = fnMake("Grow");
        SCOPED_TRACE(spOnEmitter->GetTypeObject()->GetName());
        spOnEmitter->AttachTo(spSystem);
        spOnOther->AttachTo(spSystem);
        EXPECT_TRUE(spOnEmitter->HasValidTarget());
        EXPECT_FALSE(spOnOther->HasValidTarget());
        // Detaching both leaves the shared system without them before the next pair is attached.
        spOnEmitter->AttachTo(nullptr);
        spOnOther->AttachTo(nullptr);
    }
}

TEST_F(NiPSysEmitterCtlrTest, EachParameterControllerDrivesItsOwnParameter) {
    struct Case {
        std::function<NiPSysEmitterParamCtlr*()> fnMake;
        std::function<float(const NiPSysEmitter&)> fnRead;
    };
    const Case akCases[] = {
        {[] { return new NiPSysEmitterSpeedCtlr("Jet"); }, &NiPSysEmitter::GetSpeed},
        {[] { return new NiPSysEmitterDeclinationCtlr("Jet"); }, &NiPSysEmitter::GetDeclination},
        {[] { return new NiPSysEmitterDeclinationVarCtlr("Jet"); }, &NiPSysEmitter::GetDeclinationVar},
        {[] { return new NiPSysEmitterPlanarAngleCtlr("Jet"); }, &NiPSysEmitter::GetPlanarAngle},
        {[] { return new NiPSysEmitterPlanarAngleVarCtlr("Jet"); }, &NiPSysEmitter::GetPlanarAngleVar},
        {[] { return new NiPSysEmitterInitialRadiusCtlr("Jet"); }, &NiPSysEmitter::GetInitialRadius},
        {[] { return new NiPSysEmitterLifeSpanCtlr("Jet"); }, &NiPSysEmitter::GetLifeSpan},
    };
    for (const Case& kCase : akCases) {
        NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
        NiPointer<NiPSysBoxEmitter> spBox = new NiPSysBoxEmitter("Jet", 0);
        spSystem->AddModifier(spBox);
        NiPointer<NiPSysEmitterParamCtlr> spController = kCase.fnMake();
        SCOPED_TRACE(spController->GetTypeObject()->GetName());
        // The constant -7.5 serves as a marker that the checks below look for in each parameter.
        spController->SetInterpolator(new NiFloatInterpolator(-7.5f));
        spController->SetKeyRange(0.0f, 10.0f);
        spController->AttachTo(spSystem);
        spController->AdvanceTo(1.0f);
        // Written as it is: no clamping, even where a negative value means nothing.
        EXPECT_EQ(kCase.fnRead(*spBox), -7.5f);
        std::uint32_t uiChanged = 0;
        // Reads all seven parameters and counts those equal to the marker. Exactly one proves that
        // the controller changed its own parameter and no other.
        for (const Case& kOther : akCases) uiChanged += kOther.fnRead(*spBox) == -7.5f ? 1 : 0;
        EXPECT_EQ(uiChanged, 1u);
        float fValue = 0.0f;
        // The value is read back through the controller, which must find the same parameter that
        // it writes.
        spController->GetTargetValue(fValue);
        EXPECT_EQ(fValue, -7.5f);

        const std::vector<std::string> kLines = Describe(*spController);
        ASSERT_GE(kLines.size(), 2u);
        // The last two lines are both class headings, so the concrete controller adds its name to
        // the description but no fields of its own.
        EXPECT_EQ(kLines[kLines.size() - 2], "--- NiPSysModifierFloatCtlr ---");
        EXPECT_EQ(kLines.back(), "--- " + std::string(spController->GetTypeObject()->GetName()) + " ---");

        NiPointer<NiParticleSystem> spCopy = test_support::RoundTrip(spSystem);
        ASSERT_NE(spCopy, nullptr);
        // Only one controller was attached, so the head of the loaded system's list is the one to
        // compare.
        auto* pkLoaded = NiDynamicCast<NiPSysEmitterParamCtlr>(spCopy->GetControllers());
        ASSERT_NE(pkLoaded, nullptr);
        EXPECT_EQ(pkLoaded->GetTypeObject(), spController->GetTypeObject());
        EXPECT_TRUE(pkLoaded->EqualsObject(spController));
    }
}

// A 10.1.0.103 file: an emitter controller whose keys are emitter controller data (bool
// keys without their key type), the data also listed at the top.
test_support::NifFile OldEmitterControllerFile() {
    test_support::NifFile kFile(nif::V10_1_0_103, {"NiPSysEmitterCtlr", "NiPSysEmitterCtlrData"});
    kFile.Begin(0).U32(nif::NONE).U16(0x0008).F32(1).F32(0).F32(0).F32(4).U32(nif::NONE);
    // The last number links the controller to block 1, the data, in place of separate
    // interpolators.
    kFile.Bytes().Name("Jet").U32(1);
    // Two linear rate keys, 10 at 0 and 30 at 4.
    kFile.Begin(1).U32(2).U32(KeyLinear).F32(0.0f).F32(10.0f).F32(4.0f).F32(30.0f);
    // Three switch keys, off at 0, on at 1 and off at 3. They follow their count directly, with no
    // key type between.
    kFile.Bytes().U32(3).F32(0.0f).U8(0).F32(1.0f).U8(1).F32(3.0f).U8(0);
    kFile.End({0, 1});
    return kFile;
}

TEST_F(NiPSysEmitterCtlrTest, AnOldFilesDataBecomesTheTwoInterpolators) {
    test_support::NifFile kFile = OldEmitterControllerFile();
    ASSERT_TRUE(Load(kFile.Bytes())) << m_kStream.GetErrorText();
    auto* pkController = Top<NiPSysEmitterCtlr>(0);
    auto* pkData = Top<NiPSysEmitterCtlrData>(1);
    ASSERT_NE(pkController, nullptr);
    ASSERT_NE(pkData, nullptr);
    EXPECT_STREQ(pkController->GetModifierName(), "Jet");
    // The keys now belong to the interpolators made on loading, so the data that is still listed
    // at the top is left with none.
    EXPECT_EQ(pkData->GetBirthRateKeys().GetCount(), 0u);
    EXPECT_EQ(pkData->GetActiveKeys().GetCount(), 0u);

    NiFloatInterpolator* pkRate = pkController->GetBirthRateInterpolator();
    NiBoolInterpolator* pkActive = pkController->GetActiveInterpolator();
    ASSERT_NE(pkRate, nullptr);
    ASSERT_NE(pkActive, nullptr);
    EXPECT_EQ(pkRate->GetKeyCount(0), 2u);
    EXPECT_EQ(pkActive->GetKeyCount(0), 3u);
    // The file states no type for these keys, so loading has to supply the step type.
    EXPECT_EQ(pkActive->GetKeyType(0), KeyStep);
    float fRate = 0.0f;
    ASSERT_TRUE(pkRate->ComputeFloat(2.0f, nullptr, fRate));
    // Halfway between the keys at 0 and 4, the rate is 10 + (30 - 10) * 2 / 4 = 20.
    EXPECT_FLOAT_EQ(fRate, 20.0f);
    bool bOn = false;
    ASSERT_TRUE(pkActive->ComputeBool(2.0f, nullptr, bOn));
    EXPECT_TRUE(bOn);

    // Written in today's layout: the emitter-active interpolator link.
    NiPointer<NiPSysEmitterCtlr> spCopy = test_support::RoundTrip(pkController);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_TRUE(spCopy->EqualsObject(pkController));
    EXPECT_NE(spCopy->GetActiveInterpolator(), nullptr);
}

TEST_F(NiPSysEmitterCtlrTest, TheDataStreamsBothKeyTypesAndDescribesItsKeys) {
    NiPointer<NiPSysEmitterCtlrData> spData = new NiPSysEmitterCtlrData();
    NiPointer<NiFloatInterpolator> spRate = LinearRate({{0.0f, 1.0f}, {1.0f, 2.0f}});
    NiPointer<NiBoolInterpolator> spActive = KeyedSwitch({{0.0f, true}});
    std::uint32_t uiCount = 0;
    KeyKind eKind = KeyNone;
    std::uint8_t ucStride = 0;
    // Copies of the interpolators' keys, made by the key table as the data frees them.
    const KeyOperations& kFloatOps = NiGetKeyOperations(ContentFloat, KeyLinear);
    // GetKeys fills the count, kind and stride, so it has to run before the array is created and
    // the keys are walked.
    const NiAnimKey* pkRateKeys = spRate->GetKeyData()->GetKeys(uiCount, eKind, ucStride);
    NiAnimKey* pkFloatCopy = kFloatOps.m_pfnNewArray(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        // GetKeyAt steps by the stride because the keys are handled through their base class,
        // whose size may differ from the real key's.
        kFloatOps.m_pfnCopyKey(NiAnimKey::GetKeyAt(pkFloatCopy, i, ucStride), NiAnimKey::GetKeyAt(pkRateKeys, i, ucStride));
    }
    // This must come before the switch's keys are fetched, as that call writes 1 over the rate's
    // key count in uiCount.
    spData->ReplaceBirthRateKeys(pkFloatCopy, uiCount, KeyLinear);
    const KeyOperations& kBoolOps = NiGetKeyOperations(ContentBool, KeyStep);
    NiAnimKey* pkBoolCopy = kBoolOps.m_pfnNewArray(1);
    kBoolOps.m_pfnCopyKey(pkBoolCopy, spActive->GetKeyData()->GetKeys(uiCount, eKind, ucStride));
    spData->ReplaceActiveKeys(pkBoolCopy, 1, KeyStep);

    NiPointer<NiPSysEmitterCtlrData> spCopy = test_support::RoundTrip(spData);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_TRUE(spCopy->EqualsObject(spData));
    EXPECT_EQ(spCopy->GetActiveKeys().GetKind(), KeyStep);
    NiPointer<NiPSysEmitterCtlrData> spClone = static_cast<NiPSysEmitterCtlrData*>(spData->Duplicate());
    EXPECT_TRUE(spClone->EqualsObject(spData));
    NiPointer<NiPSysEmitterCtlrData> spEmpty = new NiPSysEmitterCtlrData();
    // A comparison with empty data shows that EqualsObject looks at the keys and not just at the
    // type.
    EXPECT_FALSE(spClone->EqualsObject(spEmpty));

    const std::vector<std::string> kLines = Describe(*spData);
    ASSERT_GE(kLines.size(), 4u);
    // The description gives the rate's key type but only the count of the switch's keys, and these
    // four lines are its end.
    EXPECT_EQ(std::vector<std::string>(kLines.end() - 4, kLines.end()),
              (std::vector<std::string>{"--- NiPSysEmitterCtlrData ---", "Num Birth Rate Keys = 2",
                                        "Birth Rate Key Type = LINKEY", "Num Emitter Active Keys = 1"}));
    const std::vector<std::string> kEmpty = Describe(NiPSysEmitterCtlrData());
    EXPECT_EQ(kEmpty[kEmpty.size() - 2], "Birth Rate Key Type = Unknown");
}

TEST_F(NiPSysEmitterCtlrTest, CopiesSavesAndComparesTheSwitchInterpolator) {
    EmitterRig kRig(new NiFloatInterpolator(10.0f), KeyedSwitch({{0.0f, true}, {2.0f, false}}));
    NiPointer<NiParticleSystem> spCopy = test_support::RoundTrip(kRig.spSystem);
    ASSERT_NE(spCopy, nullptr);
    auto* pkLoaded = NiDynamicCast<NiPSysEmitterCtlr>(spCopy->GetControllers());
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_TRUE(pkLoaded->EqualsObject(kRig.spController));
    // The name has to be resolved inside the loaded system, so the link points to that system's
    // own "Jet" and not to the original's.
    EXPECT_EQ(pkLoaded->GetModifier(), spCopy->GetModifierByName("Jet"));
    ASSERT_NE(pkLoaded->GetActiveInterpolator(), nullptr);
    EXPECT_EQ(pkLoaded->GetActiveInterpolator()->GetKeyCount(0), 2u);

    NiPointer<NiParticleSystem> spClone = static_cast<NiParticleSystem*>(kRig.spSystem->Duplicate());
    auto* pkCloned = NiDynamicCast<NiPSysEmitterCtlr>(spClone->GetControllers());
    ASSERT_NE(pkCloned, nullptr);
    EXPECT_TRUE(pkCloned->EqualsObject(kRig.spController));
    // The clone has a switch interpolator of its own, so replacing or changing it leaves the
    // original controller alone.
    EXPECT_NE(pkCloned->GetEmitterActiveInterpolator(), kRig.spController->GetEmitterActiveInterpolator());
    pkCloned->SetInterpolatorAt(new NiBoolInterpolator(true), 1);
    EXPECT_FALSE(pkCloned->EqualsObject(kRig.spController));
    pkCloned->SetInterpolatorAt(nullptr, 1);
    // An empty slot against a filled one must count as different, which makes the comparison
    // handle null on one side.
    EXPECT_FALSE(pkCloned->EqualsObject(kRig.spController));

    const std::vector<std::string> kLines = Describe(*kRig.spController);
    const auto kHeader = std::find(kLines.begin(), kLines.end(), "--- NiPSysEmitterCtlr ---");
    ASSERT_NE(kHeader, kLines.end());
    // The search starts at the controller's own heading, so a match in the part written by its
    // base classes would not count.
    EXPECT_NE(std::find(kHeader, kLines.end(), "--- NiBoolInterpolator ---"), kLines.end());
}

}  // namespace
