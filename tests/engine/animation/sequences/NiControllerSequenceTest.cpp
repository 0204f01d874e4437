/*
 * Drives controller sequences with explicit application times and checks the state, sequence time
 * and blend entries that result. Most playing tests attach their sequences to a manager's model
 * first, so that sequences on one bone share its blend, then call StartPlaying, Update and
 * StopPlaying by hand. Starting and stopping take a duration but no moment, so the first Update
 * afterwards fixes when the clock or the ease begins, and tests send that update before they
 * measure. Later tests let the manager do the updating for sequences synchronised through morph
 * keys. The remaining ones need no playback and cover time mapping, slot growth, tag texts, added
 * controllers and cloning.
 */
#include "engine/animation/controllers/NiTransformController.h"

#include "tests/engine/animation/sequences/SequenceTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace sequence_test;

// Two sequences on one bone, so that the blend holds two entries and keeps each entry's
// weight and ease factor.
struct TwoSequences {
    Rig kRig{1};
    NiPointer<NiControllerSequence> spA = TransformSequence("a", {"bone0"});
    NiPointer<NiControllerSequence> spB = TransformSequence("b", {"bone0"});

    // These are EXPECT checks because the fatal ASSERT form returns from the function, which a
    // constructor does not allow. A failed attachment is still reported, but the test body runs
    // on.
    TwoSequences() {
        EXPECT_TRUE(kRig.pkManager->AttachSequence(spA));
        EXPECT_TRUE(kRig.pkManager->AttachSequence(spB));
    }
};

TEST(NiControllerSequenceTest, EaseInRisesFromZeroToOneOverItsDuration) {
    TwoSequences kSetup;
    NiControllerSequence& kA = *kSetup.spA;
    // B starts first without an ease so that the blend holds two entries; with A alone there would
    // be no separate ease factor per entry to look at.
    ASSERT_TRUE(kSetup.spB->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    ASSERT_TRUE(kA.StartPlaying(0, true, 1.0f, 0.5f, nullptr));
    EXPECT_EQ(kA.GetState(), NiControllerSequence::SEQ_EASE_IN);
    NiBlendInterpolator* pkBlend = BlendOf(kA);
    ASSERT_NE(pkBlend, nullptr);
    ASSERT_EQ(pkBlend->GetInterpCount(), 2);

    // StartPlaying knew the duration 0.5 but not the time, so this first update sets the window
    // from 10 to 10.5. At 10.25 the factor is 0.25 / 0.5 = 0.5, and reaching the end of the window
    // at 10.5 switches the state to animating.
    kA.Update(10.0f, true);
    EXPECT_FLOAT_EQ(kA.GetEaseBegin(), 10.0f);
    EXPECT_FLOAT_EQ(kA.GetEaseEnd(), 10.5f);
    EXPECT_FLOAT_EQ(pkBlend->GetEaseSpinner(EntryOf(kA)), 0.0f);
    kA.Update(10.25f, true);
    EXPECT_FLOAT_EQ(pkBlend->GetEaseSpinner(EntryOf(kA)), 0.5f);
    kA.Update(10.5f, true);
    EXPECT_EQ(kA.GetState(), NiControllerSequence::SEQ_ANIMATING);
    EXPECT_FLOAT_EQ(pkBlend->GetEaseSpinner(EntryOf(kA)), 1.0f);
}

TEST(NiControllerSequenceTest, EaseOutEndsInactiveWithItsEntriesGone) {
    TwoSequences kSetup;
    NiControllerSequence& kA = *kSetup.spA;
    ASSERT_TRUE(kSetup.spB->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    ASSERT_TRUE(kA.StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    kA.Update(1.0f, true);
    ASSERT_TRUE(kA.StopPlaying(1.0f));
    EXPECT_EQ(kA.GetState(), NiControllerSequence::SEQ_EASE_OUT);
    // As with easing in, this update opens the window, here from 2 to 3. The factor falls instead
    // of rising: at 2.5 it is (3 - 2.5) / 1 = 0.5.
    kA.Update(2.0f, true);
    NiBlendInterpolator* pkBlend = BlendOf(kA);
    kA.Update(2.5f, true);
    EXPECT_FLOAT_EQ(pkBlend->GetEaseSpinner(EntryOf(kA)), 0.5f);
    kA.Update(3.0f, true);
    EXPECT_EQ(kA.GetState(), NiControllerSequence::SEQ_INACTIVE);
    // The entry left is B's: finishing the ease-out removes A's own entries and leaves the others
    // in the blend alone. Stopping the now inactive sequence is refused with false.
    EXPECT_EQ(pkBlend->GetInterpCount(), 1);
    EXPECT_FALSE(kA.StopPlaying(0.0f));
}

TEST(NiControllerSequenceTest, StartWithoutRestartFollowsApplicationTimeAsIfNeverStopped) {
    Rig kRig(1);
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", {"bone0"}, 0.0f, 100.0f);
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spSequence));
    ASSERT_TRUE(spSequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    spSequence->Update(0.0f, true);
    spSequence->Update(3.0f, true);
    ASSERT_TRUE(spSequence->StopPlaying(0.0f));
    // The second argument is the restart flag. Without it the time goes on with the application
    // clock through the pause: 3 was reached at 3, so 20 gives 20. The key range up to 100 keeps
    // that value from being wrapped or clamped.
    ASSERT_TRUE(spSequence->StartPlaying(0, false, 1.0f, 0.0f, nullptr));
    spSequence->Update(20.0f, true);
    EXPECT_FLOAT_EQ(spSequence->GetLastScaledTime(), 20.0f);
    // The only entry's time lives in the blend's single time.
    EXPECT_FLOAT_EQ(BlendOf(*spSequence)->GetTime(EntryOf(*spSequence)), 20.0f);

    // With restart the next update is time 0 again.
    ASSERT_TRUE(spSequence->StopPlaying(0.0f));
    ASSERT_TRUE(spSequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    spSequence->Update(50.0f, true);
    // The restart makes application time 50 the sequence time 0, which at frequency 1 is an offset
    // of -50.
    EXPECT_FLOAT_EQ(spSequence->GetTimeOffset(), -50.0f);
}

// The sequence time is the frequency summed over the application time it played; a
// frequency change must not leak into a later restart or into a start that goes on.
TEST(NiControllerSequenceTest, StartsAfterAFrequencyChangeRestartAtZeroOrGoOnWhereTheyStopped) {
    // Each case is a small script of these steps. The value is the application time for UPDATE and
    // the new frequency for FREQUENCY, and the other kinds ignore it.
    enum Kind { UPDATE, FREQUENCY, STOP, RESTART, GO_ON };
    struct Step {
        Kind eKind;
        float fValue;
    };
    struct Case {
        const char* pcName;
        std::vector<Step> kSteps;
        float fExpected;
    };
    // Each case starts with a restart, updates at 0 and 1 at frequency 1 (time 1), then
    // turns the frequency to 2 and updates at 2 (time 3).
    const Case kCases[] = {
        {"restart", {{STOP, 0.0f}, {RESTART, 0.0f}, {UPDATE, 10.0f}}, 0.0f},
        {"go on", {{STOP, 0.0f}, {GO_ON, 0.0f}, {UPDATE, 4.0f}}, 7.0f},
        {"go on after two stops", {{STOP, 0.0f}, {GO_ON, 0.0f}, {STOP, 0.0f}, {GO_ON, 0.0f}, {UPDATE, 4.0f}}, 7.0f},
        {"restart after a change while stopped",
         {{STOP, 0.0f}, {FREQUENCY, 0.5f}, {RESTART, 0.0f}, {UPDATE, 10.0f}, {UPDATE, 12.0f}},
         1.0f},
        {"go on after a change while stopped", {{STOP, 0.0f}, {FREQUENCY, 0.5f}, {GO_ON, 0.0f}, {UPDATE, 4.0f}}, 4.0f},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        Rig kRig(1);
        // The wide key range keeps every time in the cases away from its ends, so the results show
        // the clock alone and not the cycling.
        NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", {"bone0"}, -100.0f, 100.0f);
        ASSERT_TRUE(kRig.pkManager->AttachSequence(spSequence));
        ASSERT_TRUE(spSequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
        spSequence->Update(0.0f, true);
        spSequence->Update(1.0f, true);
        spSequence->SetFrequency(2.0f);
        spSequence->Update(2.0f, true);
        // One unit at frequency 1 and one at frequency 2 give 1 + 2 = 3. The new frequency must
        // not be applied to the time already played, which would give 4.
        ASSERT_FLOAT_EQ(spSequence->GetLastScaledTime(), 3.0f);
        for (const Step& kStep : kCase.kSteps) {
            switch (kStep.eKind) {
                case UPDATE: spSequence->Update(kStep.fValue, true); break;
                case FREQUENCY: spSequence->SetFrequency(kStep.fValue); break;
                case STOP: ASSERT_TRUE(spSequence->StopPlaying(0.0f)); break;
                case RESTART: ASSERT_TRUE(spSequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr)); break;
                case GO_ON: ASSERT_TRUE(spSequence->StartPlaying(0, false, 1.0f, 0.0f, nullptr)); break;
            }
        }
        EXPECT_FLOAT_EQ(spSequence->GetLastScaledTime(), kCase.fExpected);
    }
}

TEST(NiControllerSequenceTest, ScaledTimeCyclesOrClampsOverTheKeyRange) {
    struct Case {
        std::uint32_t uiCycle;
        float fFirst, fLast, fFrequency, fLocal, fExpected;
    };
    // LOOP wraps by the length of the range: 2.5 becomes 0.5, -0.5 becomes 1.5, and 3.5 in the
    // range 1 to 3 becomes 1.5. The end itself stays, so 2 is 2 and not 0. The frequency is
    // applied before wrapping: 1.5 * 2 = 3, then 1. A range of length 0 gives its single time,
    // where a plain modulo would divide by zero.
    const Case kCases[] = {
        {NiControllerSequence::LOOP, 0.0f, 2.0f, 1.0f, 2.0f, 2.0f},
        {NiControllerSequence::LOOP, 0.0f, 2.0f, 1.0f, 2.5f, 0.5f},
        {NiControllerSequence::LOOP, 0.0f, 2.0f, 1.0f, -0.5f, 1.5f},
        {NiControllerSequence::LOOP, 1.0f, 1.0f, 1.0f, 7.0f, 1.0f},
        {NiControllerSequence::LOOP, 0.0f, 2.0f, 2.0f, 1.5f, 1.0f},
        {NiControllerSequence::LOOP, 1.0f, 3.0f, 1.0f, 3.5f, 1.5f},
        {NiControllerSequence::CLAMP, 0.0f, 2.0f, 1.0f, 2.5f, 2.0f},
        {NiControllerSequence::CLAMP, 1.0f, 2.0f, 1.0f, 0.5f, 1.0f},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << "cycle " << kCase.uiCycle << " at " << kCase.fLocal);
        NiPointer<NiControllerSequence> spSequence = new NiControllerSequence("s");
        spSequence->SetCycleType(kCase.uiCycle);
        spSequence->SetKeyRange(kCase.fFirst, kCase.fLast);
        spSequence->SetFrequency(kCase.fFrequency);
        EXPECT_FLOAT_EQ(spSequence->ComputeScaledTime(kCase.fLocal, false), kCase.fExpected);
        // Without commit nothing is kept.
        EXPECT_EQ(spSequence->GetLastTime(), NiControllerSequence::INVALID_TIME);
    }
}

TEST(NiControllerSequenceTest, BlendIntoHandsOverFromSourceToDestination) {
    TwoSequences kSetup;
    NiControllerSequence& kSource = *kSetup.spA;
    NiControllerSequence& kDestination = *kSetup.spB;
    ASSERT_TRUE(kSource.StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    // The two updates half a unit apart bring the source to time 0.5, the frame it is then
    // expected to hold during the transition.
    kSource.Update(1.0f, true);
    kSource.Update(1.5f, true);

    ASSERT_TRUE(kSource.BlendInto(&kDestination, 0.0f, 4.0f, 2, 1.0f, 0.5f, nullptr));
    EXPECT_EQ(kSource.GetState(), NiControllerSequence::SEQ_TRANSITION_SOURCE);
    EXPECT_EQ(kDestination.GetState(), NiControllerSequence::SEQ_TRANSITION_TARGET);
    // A duration of 0 becomes 0.0001.
    EXPECT_FLOAT_EQ(kSource.GetEaseEnd(), 0.0001f);
    EXPECT_FLOAT_EQ(kDestination.GetEaseEnd(), 0.0001f);
    EXPECT_FLOAT_EQ(kSource.GetHoldTime(), 0.5f);
    EXPECT_FLOAT_EQ(kDestination.GetHoldTime(), 4.0f);
    EXPECT_EQ(BlendOf(kSource)->GetPriority(EntryOf(kSource)), 2);

    // After the transition the destination animates from its start time.
    kDestination.Update(2.0f, true);
    kDestination.Update(3.0f, true);
    EXPECT_EQ(kDestination.GetState(), NiControllerSequence::SEQ_ANIMATING);
    EXPECT_FLOAT_EQ(kDestination.GetLastScaledTime(), 4.0f);
    // and plays on from there.
    kDestination.Update(3.5f, true);
    EXPECT_FLOAT_EQ(kDestination.GetLastScaledTime(), 4.5f);
    // The source is updated separately and goes through the same two steps: opening its window,
    // then passing its end, which takes it out of play.
    kSource.Update(2.0f, true);
    kSource.Update(3.0f, true);
    EXPECT_EQ(kSource.GetState(), NiControllerSequence::SEQ_INACTIVE);
}

// During a transition the source holds the time it reached and the destination the frame
// asked for, whatever frequencies either played at before.
TEST(NiControllerSequenceTest, BlendIntoHoldsItsFramesAfterFrequencyChanges) {
    struct Case {
        const char* pcName;
        bool bSourcePlaying;
        float fSourceFrequencyAfterStop;
        float fDestinationFrequencyAfterStop;
    };
    const Case kCases[] = {
        {"destination's frequency changed while it was stopped", true, 1.0f, 2.0f},
        {"stopped source's frequency changed since", false, 2.0f, 1.0f},
        {"both changed", false, 0.5f, 3.0f},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        TwoSequences kSetup;
        NiControllerSequence& kA = *kSetup.spA;
        NiControllerSequence& kB = *kSetup.spB;
        kA.SetKeyRange(-100.0f, 100.0f);
        kB.SetKeyRange(-100.0f, 100.0f);
        // Each plays from 0 to 2 at frequency 1 and stops there, at time 2.
        for (NiControllerSequence* pkSequence : {&kA, &kB}) {
            ASSERT_TRUE(pkSequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
            pkSequence->Update(0.0f, true);
            pkSequence->Update(2.0f, true);
            ASSERT_TRUE(pkSequence->StopPlaying(0.0f));
        }
        kA.SetFrequency(kCase.fSourceFrequencyAfterStop);
        kB.SetFrequency(kCase.fDestinationFrequencyAfterStop);
        // A source that stays stopped is held at the 2 it stopped at. If it plays on first, the
        // frame it reached is read back from it, so the check compares the held frame with the
        // last one shown.
        float fSourceHeld = 2.0f;
        if (kCase.bSourcePlaying) {
            ASSERT_TRUE(kA.StartPlaying(0, false, 1.0f, 0.0f, nullptr));
            kA.Update(3.0f, true);
            fSourceHeld = kA.GetLastScaledTime();
        }
        // The source need not be playing: in two of the cases BlendInto has to start it again from
        // its stopped time. The duration 1 runs from the updates at 3.5, so both sequences are
        // still in the transition when their times are read.
        ASSERT_TRUE(kA.BlendInto(&kB, 1.0f, 5.0f, 0, 1.0f, 1.0f, nullptr));
        kA.Update(3.5f, true);
        kB.Update(3.5f, true);
        EXPECT_FLOAT_EQ(kA.GetLastScaledTime(), fSourceHeld);
        // The destination shows the requested frame 5 at frequencies 2, 1 and 3 alike. A hold time
        // converted with an outdated frequency would give another frame here.
        EXPECT_FLOAT_EQ(kB.GetLastScaledTime(), 5.0f);
    }
}

TEST(NiControllerSequenceTest, StartingAPlayingSequenceAgainIsRefusedAndChangesNothing) {
    TwoSequences kSetup;
    NiControllerSequence& kA = *kSetup.spA;
    ASSERT_TRUE(kA.StartPlaying(0, true, 1.0f, 0.5f, nullptr));
    NiBlendInterpolator* pkBlend = BlendOf(kA);
    ASSERT_NE(pkBlend, nullptr);
    // Every argument that could leave a trace differs from the first start. Had it been accepted,
    // the priority would be 3, or a second entry would exist, or the missing ease would have ended
    // the ease-in.
    EXPECT_FALSE(kA.StartPlaying(3, true, 0.25f, 0.0f, nullptr));
    EXPECT_EQ(kA.GetState(), NiControllerSequence::SEQ_EASE_IN);
    EXPECT_EQ(pkBlend->GetInterpCount(), 1);
    EXPECT_EQ(pkBlend->GetPriority(EntryOf(kA)), 0);
}

TEST(NiControllerSequenceTest, ADestinationStoppedMidTransitionPlaysOnFreelyWhenStartedAgain) {
    TwoSequences kSetup;
    NiControllerSequence& kA = *kSetup.spA;
    NiControllerSequence& kB = *kSetup.spB;
    ASSERT_TRUE(kA.StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    kA.Update(0.0f, true);
    kA.Update(1.0f, true);
    ASSERT_TRUE(kA.BlendInto(&kB, 1.0f, 5.0f, 0, 1.0f, 1.0f, nullptr));
    kB.Update(1.5f, true);
    EXPECT_FLOAT_EQ(kB.GetLastScaledTime(), 5.0f);
    // Stopped at once, the frame it was held at is forgotten.
    ASSERT_TRUE(kB.StopPlaying(0.0f));
    ASSERT_TRUE(kB.StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    kB.Update(2.0f, true);
    kB.Update(2.25f, true);
    EXPECT_FLOAT_EQ(kB.GetLastScaledTime(), 0.25f);
}

TEST(NiControllerSequenceTest, BlendIntoAPlayingDestinationFailsAndLeavesTheSourcePlaying) {
    TwoSequences kSetup;
    ASSERT_TRUE(kSetup.spB->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    EXPECT_FALSE(kSetup.spA->BlendInto(kSetup.spB, 1.0f, 0.0f, 0, 1.0f, 1.0f, nullptr));
    // The source was idle before the call, so it is the failed BlendInto itself that started it:
    // the source is set playing before the destination turns out to be busy, and it is not stopped
    // again.
    EXPECT_EQ(kSetup.spA->GetState(), NiControllerSequence::SEQ_ANIMATING);
    EXPECT_EQ(kSetup.spB->GetState(), NiControllerSequence::SEQ_ANIMATING);
}

TEST(NiControllerSequenceTest, TimeSyncIsRefusedForRingsAndUnmatchedMorphKeys) {
    // These sequences have no slots and no manager. Synchronising depends on the text keys, the
    // key range and the chain of sources, so nothing else is needed here.
    auto Synced = [](const char* pcName, NiTextKeyExtraData* pkKeys) {
        NiPointer<NiControllerSequence> spSequence = new NiControllerSequence(pcName);
        spSequence->SetTextKeys(pkKeys);
        spSequence->SetKeyRange(0.0f, 2.0f);
        return spSequence;
    };
    NiPointer<NiTextKeyExtraData> spKeys = TextKeys({{0.0f, "morph:a"}, {1.0f, "morph:b"}});
    NiPointer<NiControllerSequence> spA = Synced("a", spKeys);
    NiPointer<NiControllerSequence> spB = Synced("b", spKeys);
    NiPointer<NiControllerSequence> spC = Synced("c", spKeys);

    // A now follows B. To refuse a ring, a start has to walk the whole chain of sources: B onto C
    // is refused because C follows A and A follows B, although C does not name B directly. A ring
    // would leave no sequence with a clock of its own.
    ASSERT_TRUE(spA->StartPlaying(0, true, 1.0f, 0.0f, spB));
    EXPECT_EQ(spA->GetTimeSyncSequence(), spB);
    // B synchronised to A, whose source is B: refused, nothing changes.
    EXPECT_FALSE(spB->StartPlaying(0, true, 1.0f, 0.0f, spA));
    EXPECT_EQ(spB->GetState(), NiControllerSequence::SEQ_INACTIVE);
    EXPECT_EQ(spB->GetTimeSyncSequence(), nullptr);
    // Further along the chain, and to itself.
    ASSERT_TRUE(spC->StartPlaying(0, true, 1.0f, 0.0f, spA));
    EXPECT_FALSE(spB->StartPlaying(0, true, 1.0f, 0.0f, spC));
    EXPECT_FALSE(spB->StartPlaying(0, true, 1.0f, 0.0f, spB));

    struct Case {
        const char* pcWhat;
        NiPointer<NiTextKeyExtraData> spMine;
        NiPointer<NiTextKeyExtraData> spTheirs;
        bool bAccepted;
    };
    // Morph keys are matched by their text, not by time or order, and each side needs every key of
    // the other. The match is exact in letter case, the colon belongs to the marker, and two
    // sequences without morph keys do not match even if their keys are equal.
    const Case kCases[] = {
        {"same morph keys", spKeys, TextKeys({{0.0f, "morph:b"}, {3.0f, "morph:a"}}), true},
        {"morph key missing here", TextKeys({{0.0f, "morph:a"}}), spKeys, false},
        {"morph key missing there", spKeys, TextKeys({{0.0f, "morph:a"}}), false},
        {"letter case differs", spKeys, TextKeys({{0.0f, "morph:A"}, {1.0f, "morph:b"}}), false},
        {"no morph keys", TextKeys({{0.0f, "start"}}), TextKeys({{0.0f, "start"}}), false},
        {"keys without the colon", TextKeys({{0.0f, "morphA"}}), TextKeys({{0.0f, "morphA"}}), false},
        {"no text keys there", spKeys, nullptr, false},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        NiPointer<NiControllerSequence> spMine = Synced("mine", kCase.spMine);
        NiPointer<NiControllerSequence> spTheirs = Synced("theirs", kCase.spTheirs);
        // The question and the start have to agree. CanTimeSyncWith comes first and must not
        // change the sequence, or the start after it would be affected.
        EXPECT_EQ(spMine->CanTimeSyncWith(spTheirs), kCase.bAccepted);
        EXPECT_EQ(spMine->StartPlaying(0, true, 1.0f, 0.0f, spTheirs), kCase.bAccepted);
    }
}

TEST(NiControllerSequenceTest, MorphTimeMapsPosesBetweenSequencesOfDifferentLengths) {
    NiPointer<NiControllerSequence> spSource = new NiControllerSequence("source");
    spSource->SetTextKeys(TextKeys({{0.0f, "morph:A"}, {1.0f, "morph:B"}}));
    spSource->SetKeyRange(0.0f, 2.0f);
    NiPointer<NiControllerSequence> spTarget = new NiControllerSequence("target");
    spTarget->SetTextKeys(TextKeys({{0.0f, "morph:A"}, {3.0f, "morph:B"}}));
    spTarget->SetKeyRange(0.0f, 4.0f);

    struct Case {
        float fSource, fExpected;
    };
    // Between A and B; past B, wrapping round to A; on A, reached from the last key.
    const Case kCases[] = {{0.5f, 1.5f}, {1.5f, 3.5f}, {0.0f, 4.0f}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.fSource);
        EXPECT_FLOAT_EQ(spTarget->MapMorphTime(spSource, kCase.fSource), kCase.fExpected);
    }

    // Sources over [0, 2] and targets over [0, 4] with other keys: the span round the pose,
    // mapped into the target's keys and folded back into its range.
    struct KeyCase {
        const char* pcWhat;
        NiPointer<NiTextKeyExtraData> spSourceKeys;
        NiPointer<NiTextKeyExtraData> spTargetKeys;
        float fSource, fExpected;
    };
    // With B at 1 and A at 3, A to B runs over the target's end, from 3 to 1 + 4 = 5: a quarter
    // gives 3.5, three quarters give 4.5, folded to 0.5. Before the first source key the span
    // starts at 1 - 2 = -1 and ends at 0.5, so 0.25 is 1.25 / 1.5 = 5/6 of it. A single key spans
    // a whole cycle: 1.0 lies 0.5 / 2 = 0.25 past it, giving 0.5 + 0.25 * 4 = 1.5.
    const KeyCase kKeyCases[] = {
        {"target keys in the other order", TextKeys({{0.0f, "morph:A"}, {1.0f, "morph:B"}}),
         TextKeys({{1.0f, "morph:B"}, {3.0f, "morph:A"}}), 0.25f, 3.5f},
        {"target keys in the other order, past the range", TextKeys({{0.0f, "morph:A"}, {1.0f, "morph:B"}}),
         TextKeys({{1.0f, "morph:B"}, {3.0f, "morph:A"}}), 0.75f, 0.5f},
        {"before the first source key, from the last one a cycle earlier",
         TextKeys({{0.5f, "morph:A"}, {1.0f, "morph:B"}}), TextKeys({{0.0f, "morph:A"}, {3.0f, "morph:B"}}), 0.25f,
         3.0f + 5.0f / 6.0f},
        {"one key on both sides, below the range", TextKeys({{0.5f, "morph:A"}}), TextKeys({{0.5f, "morph:A"}}),
         0.0f, 3.5f},
        {"one key on both sides, wrapped", TextKeys({{0.5f, "morph:A"}}), TextKeys({{0.5f, "morph:A"}}), 1.0f, 1.5f},
    };
    for (const KeyCase& kCase : kKeyCases) {
        SCOPED_TRACE(kCase.pcWhat);
        NiPointer<NiControllerSequence> spFrom = new NiControllerSequence("from");
        spFrom->SetTextKeys(kCase.spSourceKeys);
        spFrom->SetKeyRange(0.0f, 2.0f);
        NiPointer<NiControllerSequence> spTo = new NiControllerSequence("to");
        spTo->SetTextKeys(kCase.spTargetKeys);
        spTo->SetKeyRange(0.0f, 4.0f);
        EXPECT_FLOAT_EQ(spTo->MapMorphTime(spFrom, kCase.fSource), kCase.fExpected);
    }

    // Two morph keys at one time: no interval to divide, the fraction is 0.
    NiPointer<NiControllerSequence> spFlat = new NiControllerSequence("flat");
    spFlat->SetTextKeys(TextKeys({{1.0f, "morph:A"}, {1.0f, "morph:B"}}));
    spFlat->SetKeyRange(1.0f, 1.0f);
    const float fMapped = spTarget->MapMorphTime(spFlat, 1.0f);
    // The range of this source has length 0 too, so neither the span nor the cycle can serve as a
    // divisor. Either division would produce a NaN or an infinity, which this check catches.
    EXPECT_TRUE(std::isfinite(fMapped));
}

// A follower (morph keys at 0 and 3 of 4) time-synchronised to a source (at 0 and 1 of 2),
// both playing from time 10.
struct SyncedPair {
    // The result of the set-up is kept in bPlaying, as a constructor cannot use the fatal checks;
    // each test asserts it first. The chain stops at the first failure. The final AdvanceTo starts
    // both clocks at 10, so later times are offsets from there.
    SyncedPair() {
        spSource->SetTextKeys(TextKeys({{0.0f, "morph:A"}, {1.0f, "morph:B"}}));
        spFollower->SetTextKeys(TextKeys({{0.0f, "morph:A"}, {3.0f, "morph:B"}}));
        bPlaying = kRig.pkManager->AttachSequence(spSource) && kRig.pkManager->AttachSequence(spFollower) &&
                   spSource->StartPlaying(0, true, 1.0f, 0.0f, nullptr) &&
                   spFollower->StartPlaying(0, true, 1.0f, 0.0f, spSource);
        kRig.pkManager->AdvanceTo(10.0f);
    }
    Rig kRig{1};
    NiPointer<NiControllerSequence> spSource =
        TransformSequence("source", {"bone0"}, 0.0f, 2.0f, NiControllerSequence::LOOP);
    NiPointer<NiControllerSequence> spFollower =
        TransformSequence("follower", {"bone0"}, 0.0f, 4.0f, NiControllerSequence::LOOP);
    bool bPlaying = false;
};

TEST(NiControllerSequenceTest, SyncedSequenceFollowsItsSourcesPose) {
    SyncedPair kPair;
    ASSERT_TRUE(kPair.bPlaying);
    kPair.kRig.pkManager->AdvanceTo(10.5f);
    EXPECT_FLOAT_EQ(kPair.spSource->GetLastScaledTime(), 0.5f);
    // On its own clock the follower would show 0.5 as well. 1.5 is the source's pose, halfway from
    // A to B, mapped to its own keys at 0 and 3.
    EXPECT_FLOAT_EQ(kPair.spFollower->GetLastScaledTime(), 1.5f);
}

// The follower's own frequency plays no part in which pose it shows.
TEST(NiControllerSequenceTest, ASyncedSequenceFollowsItsSourceAcrossItsOwnFrequencyChanges) {
    struct Step {
        float fTime;
        float fFollowerFrequency;
        float fExpected;
    };
    // The expected times follow from the source alone, which is at 0.25, 0.5, 1.5 and 1.75. The
    // first two lie between A and B and are tripled to 0.75 and 1.5; the others lie between B and
    // the next A, whose span has length 1 on both sides, and give 3.5 and 3.75.
    const Step kSteps[] = {{10.25f, 2.0f, 0.75f}, {10.5f, 0.5f, 1.5f}, {11.5f, 0.5f, 3.5f}, {11.75f, 4.0f, 3.75f}};
    SyncedPair kPair;
    ASSERT_TRUE(kPair.bPlaying);
    for (const Step& kStep : kSteps) {
        SCOPED_TRACE(kStep.fTime);
        kPair.spFollower->SetFrequency(kStep.fFollowerFrequency);
        kPair.kRig.pkManager->AdvanceTo(kStep.fTime);
        EXPECT_FLOAT_EQ(kPair.spFollower->GetLastScaledTime(), kStep.fExpected);
    }
}

// A source whose clock has not started yet: one started in the same frame but updated after
// its follower (a later slot), at twice the speed, is brought to that frame first; one never
// started leaves the follower on its own clock.
TEST(NiControllerSequenceTest, ASyncedSequenceFollowsASourceWhoseClockHasNotStartedYet) {
    struct Case {
        const char* pcName;
        bool bFollowerFirst;
        bool bSourcePlays;
        float afExpected[3];
    };
    const float afTimes[3] = {10.0f, 10.25f, 10.5f};
    // At frequency 2 the source is at 0, 0.5 and 1. The start maps to 4, since A is reached from
    // the last key, then halfway to B is 1.5 and B itself is 3. The slot order must make no
    // difference. Without a running source the follower counts 0, 0.25, 0.5 by itself.
    const Case kCases[] = {
        {"source in the earlier slot", false, true, {4.0f, 1.5f, 3.0f}},
        {"source in the later slot", true, true, {4.0f, 1.5f, 3.0f}},
        {"source never started", true, false, {0.0f, 0.25f, 0.5f}},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        Rig kRig{1};
        NiPointer<NiControllerSequence> spSource =
            TransformSequence("source", {"bone0"}, 0.0f, 2.0f, NiControllerSequence::LOOP);
        NiPointer<NiControllerSequence> spFollower =
            TransformSequence("follower", {"bone0"}, 0.0f, 4.0f, NiControllerSequence::LOOP);
        spSource->SetTextKeys(TextKeys({{0.0f, "morph:A"}, {1.0f, "morph:B"}}));
        spFollower->SetTextKeys(TextKeys({{0.0f, "morph:A"}, {3.0f, "morph:B"}}));
        spSource->SetFrequency(2.0f);
        // The manager gives out slots in the order of attachment, so swapping this pair decides
        // which of the two is updated first in a frame.
        NiControllerSequence* apkOrder[2] = {spSource, spFollower};
        if (kCase.bFollowerFirst) std::swap(apkOrder[0], apkOrder[1]);
        ASSERT_TRUE(kRig.pkManager->AttachSequence(apkOrder[0]));
        ASSERT_TRUE(kRig.pkManager->AttachSequence(apkOrder[1]));
        if (kCase.bSourcePlays) {
            ASSERT_TRUE(spSource->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
        }
        ASSERT_TRUE(spFollower->StartPlaying(0, true, 1.0f, 0.0f, spSource));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(afTimes[i]);
            kRig.pkManager->AdvanceTo(afTimes[i]);
            EXPECT_FLOAT_EQ(spFollower->GetLastScaledTime(), kCase.afExpected[i]);
            // The blend must be given the mapped time as well, because a sequence that knew the
            // right time but wrote another would still show the wrong pose.
            EXPECT_FLOAT_EQ(BlendOf(*spFollower)->GetTime(EntryOf(*spFollower)), kCase.afExpected[i]);
        }
    }
}

TEST(NiControllerSequenceTest, AZeroFrequencyNeverDividesByZero) {
    TwoSequences kSetup;
    NiControllerSequence& kA = *kSetup.spA;
    kA.SetFrequency(0.0f);
    kSetup.spB->SetFrequency(0.0f);
    ASSERT_TRUE(kA.StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    kA.Update(1.0f, true);
    kA.Update(2.0f, true);
    // Turning a sequence time back into application time would divide by the frequency. Stopping
    // therefore has to leave the offset as it was, and the comparison also catches a NaN, which
    // equals nothing, not even itself.
    const float fOffset = kA.GetTimeOffset();
    ASSERT_TRUE(kA.StopPlaying(0.0f));
    EXPECT_FLOAT_EQ(kA.GetTimeOffset(), fOffset);

    ASSERT_TRUE(kA.StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    kA.Update(3.0f, true);
    ASSERT_TRUE(kA.BlendInto(kSetup.spB, 1.0f, 2.0f, 0, 1.0f, 1.0f, nullptr));
    // BlendInto has to work out hold times for both sides while both frequencies are 0. The
    // destination must still hold the requested frame 2.
    EXPECT_TRUE(std::isfinite(kA.GetHoldTime()));
    EXPECT_FLOAT_EQ(kSetup.spB->GetHoldTime(), 2.0f);
}

TEST(NiControllerSequenceTest, AnItemWithoutABlendEntryIsSkippedWhileWritingAndStopping) {
    Rig kRig(1);
    NiPointer<NiControllerSequence> spSequence = TransformSequence("full", {"bone0"});
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spSequence));
    NiBlendInterpolator* pkBlend = BlendOf(*spSequence);
    ASSERT_NE(pkBlend, nullptr);
    // Fill the blend until it cannot take another entry.
    NiPointer<NiInterpolator> spOther = new NiTransformInterpolator(TranslateTo(2.0f));
    // The loop ends when the blend reports that it is full, so the test does not depend on how
    // many entries it can take. The weight 0.25 marks these entries as foreign to the sequence,
    // which plays at weight 1.
    while (pkBlend->AddBlendItem(spOther, 0.25f, 0, 1.0f) != NiBlendInterpolator::INVALID_INDEX) {
    }
    const std::uint8_t ucCount = pkBlend->GetInterpCount();

    ASSERT_TRUE(spSequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    // The start succeeds even though its slot got no entry; the slot records that with
    // NO_BLEND_INDEX. Updating and stopping must test for this value, since using it as an index
    // would touch an entry that is not the sequence's or none at all.
    EXPECT_EQ(EntryOf(*spSequence), NiSequenceItem::NO_BLEND_INDEX);
    spSequence->Update(1.0f, true);
    for (std::uint8_t i = 0; i < pkBlend->GetArraySize(); ++i) EXPECT_FLOAT_EQ(pkBlend->GetWeight(i), 0.25f);
    ASSERT_TRUE(spSequence->StopPlaying(0.0f));
    EXPECT_EQ(pkBlend->GetInterpCount(), ucCount);
}

TEST(NiControllerSequenceTest, SlotsFillTheFirstEmptyOneAndGrowByTheGrowBy) {
    NiPointer<NiControllerSequence> spSequence = new NiControllerSequence("s", 1, 2);
    NiSequenceTargetTag kTag = TransformTag(*spSequence, "bone0");
    // Kept in a pointer of its own because the sequence is going to turn it down; this reference
    // frees it whether or not a slot takes it.
    NiPointer<NiInterpolator> spRefused = new NiTransformInterpolator();
    EXPECT_EQ(spSequence->AddItem(new NiTransformInterpolator(), kTag), 0u);
    // The single slot is taken, so the sequence grows by 2 to a capacity of 3 and uses slot 1. The
    // next item finds slot 2 empty and needs no growth. With a grow-by of 0 a full sequence stays
    // at 3 and returns INVALID_SLOT.
    EXPECT_EQ(spSequence->AddItem(new NiTransformInterpolator(), kTag), 1u);
    EXPECT_EQ(spSequence->GetItemCapacity(), 3u);
    EXPECT_STREQ(spSequence->GetTagAt(1)->GetTargetName(), "bone0");
    EXPECT_EQ(spSequence->GetTagAt(1)->GetPropertyType(), nullptr);
    EXPECT_EQ(spSequence->AddItem(new NiTransformInterpolator(), kTag), 2u);
    spSequence->SetItemGrowBy(0);
    EXPECT_EQ(spSequence->AddItem(spRefused, kTag), NiControllerSequence::INVALID_SLOT);
    EXPECT_EQ(spSequence->GetItemCapacity(), 3u);
}

TEST(NiControllerSequenceTest, AnItemAddedWithATagOfItsOwnSlotsKeepsThatTagWhenTheSlotsGrow) {
    NiPointer<NiControllerSequence> spSequence = new NiControllerSequence("s", 1, 1);
    ASSERT_EQ(spSequence->AddItem(new NiTransformInterpolator(), TransformTag(*spSequence, "bone0")), 0u);
    // Every slot is used: the slots grow while the tag is read from the first of them.
    for (std::uint32_t i = 1; i < 4; ++i) {
        // With a grow-by of 1 each of the three additions has to grow. The argument refers into
        // the slots being replaced, so AddItem must take its copy before the old ones go;
        // otherwise it would read a tag that no longer exists. The palette is checked next to the
        // name because the tag's pointer to it has to survive as well.
        ASSERT_EQ(spSequence->AddItem(new NiTransformInterpolator(), *spSequence->GetTagAt(i - 1)), i);
        EXPECT_EQ(spSequence->GetItemCapacity(), i + 1);
        EXPECT_STREQ(spSequence->GetTagAt(i)->GetTargetName(), "bone0");
        EXPECT_EQ(spSequence->GetTagAt(i)->m_spPalette, spSequence->GetStringPalette());
    }
}

TEST(NiControllerSequenceTest, TargetTextNamesAPropertyOnlyWithThePropMarker) {
    struct Case {
        const char* pcTarget;
        const char* pcObject;
        const char* pcProperty;
    };
    // The marker is the word PROP in capitals on a line of its own. If it is spelled differently,
    // the object name still ends at the first line break, and the rest is dropped without being
    // taken for a property.
    const Case kCases[] = {
        {"body\nPROP\nNiMaterialProperty", "body", "NiMaterialProperty"},
        {"body\nprop\nNiMaterialProperty", "body", nullptr},
        {"body\nPROPS\nNiMaterialProperty", "body", nullptr},
        {"body", "body", nullptr},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcTarget);
        NiPointer<NiControllerSequence> spSequence = new NiControllerSequence("s", 1, 1);
        NiPointer<NiTransformController> spController = new NiTransformController();
        spController->SetInterpolator(new NiTransformInterpolator());
        ASSERT_TRUE(spSequence->AddInterpolatorsFromController(kCase.pcTarget, spController));
        const NiSequenceTargetTag* pkTag = spSequence->GetTagAt(0);
        EXPECT_STREQ(pkTag->GetTargetName(), kCase.pcObject);
        if (kCase.pcProperty) {
            EXPECT_STREQ(pkTag->GetPropertyType(), kCase.pcProperty);
        } else {
            // The offset itself is checked here, so an absent property is told apart from an empty
            // text stored in the palette.
            EXPECT_EQ(pkTag->m_uiPropertyTypeOffset, NiSequenceTargetTag::NO_TEXT);
        }
        EXPECT_STREQ(pkTag->GetControllerType(), "NiTransformController");
        EXPECT_EQ(pkTag->m_uiControllerIdOffset, NiSequenceTargetTag::NO_TEXT);
        EXPECT_EQ(pkTag->m_uiInterpolatorIdOffset, NiSequenceTargetTag::NO_TEXT);
        // The slot keeps the controller that was passed in, not a copy, so later changes to it
        // through either pointer are seen by both.
        EXPECT_EQ(spSequence->GetItemAt(0)->m_spController, spController);
    }

    // Parts of any length are kept whole.
    const std::string kLong(600, 'x');
    NiPointer<NiControllerSequence> spSequence = new NiControllerSequence("s", 1, 1);
    NiPointer<NiTransformController> spController = new NiTransformController();
    spController->SetInterpolator(new NiTransformInterpolator());
    ASSERT_TRUE(spSequence->AddInterpolatorsFromController((kLong + "\nPROP\n" + kLong).c_str(), spController));
    EXPECT_EQ(std::string(spSequence->GetTagAt(0)->GetTargetName()), kLong);
    EXPECT_EQ(std::string(spSequence->GetTagAt(0)->GetPropertyType()), kLong);
}

TEST(NiControllerSequenceTest, AddedControllerTakesTheSequencesTiming) {
    NiPointer<NiControllerSequence> spSequence = new NiControllerSequence("s", 1, 1);
    spSequence->SetCycleType(NiControllerSequence::CLAMP);
    spSequence->SetFrequency(2.5f);
    NiPointer<NiTransformController> spController = new NiTransformController();
    spController->SetInterpolator(new NiTransformInterpolator());
    // The controller is set to the opposite of what the sequence wants, so the checks below can
    // pass only if AddController overwrites its cycle type and direction.
    spController->SetCycleType(NiTimeController::LOOP);
    spController->SetPlayBackwards(true);
    ASSERT_TRUE(spSequence->AddController("bone0", spController));
    EXPECT_EQ(spController->GetCycleType(), NiTimeController::CLAMP);
    EXPECT_FALSE(spController->GetPlayBackwards());
    EXPECT_FLOAT_EQ(spController->GetFrequency(), 2.5f);

    // The rig serves here just as a source of a controller manager. A null target name and a
    // manager as the controller are both refused with false.
    Rig kRig(0);
    EXPECT_FALSE(spSequence->AddController(nullptr, spController));
    EXPECT_FALSE(spSequence->AddController("root", kRig.pkManager));
}

TEST(NiControllerSequenceTest, CloneSharesPaletteAndTextKeysAndCopiesTheRest) {
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", {"bone0", "bone1"}, 0.0f, 3.0f);
    spSequence->SetTextKeys(TextKeys({{0.0f, "start"}}));
    spSequence->SetAccumRootName("root");
    NiPointer<NiControllerSequence> spCopy = static_cast<NiControllerSequence*>(spSequence->Duplicate());
    EXPECT_TRUE(spCopy->EqualsObject(spSequence));
    // These comparisons are between addresses. The palette and the text keys must be the same
    // objects in both sequences, while the interpolators and the name text must be separate ones
    // with equal contents. The clone belongs to no manager until it is attached.
    EXPECT_EQ(spCopy->GetStringPalette(), spSequence->GetStringPalette());
    EXPECT_EQ(spCopy->GetTextKeys(), spSequence->GetTextKeys());
    EXPECT_NE(spCopy->GetInterpolatorAt(1), spSequence->GetInterpolatorAt(1));
    EXPECT_NE(spCopy->GetName(), spSequence->GetName());
    EXPECT_EQ(spCopy->GetOwner(), nullptr);

    // Renaming the clone must break the equality found above, so the comparison does take the name
    // into account.
    spCopy->SetName("run");
    EXPECT_FALSE(spCopy->EqualsObject(spSequence));
}

}  // namespace
