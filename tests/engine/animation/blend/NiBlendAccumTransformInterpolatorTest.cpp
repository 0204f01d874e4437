/*
 * Tests how a blend turns the poses of looping sources into one running root motion that goes on
 * from cycle to cycle. Most tests add sources to a two-slot blend, compute it at a chosen series
 * of times through OutputAt, and compare the translation with a hand-worked sum. The order of the
 * computes matters, because each one is measured against the time and pose the previous one left
 * in the entry's record. An earlier time than the last counts as a loop of the [0, 1] cycle. The
 * remaining tests cover the records themselves: growth, file layout, round trip, cloning, equality
 * and description.
 */
#include "engine/animation/blend/NiBlendAccumTransformInterpolator.h"
#include "engine/core/object/NiDescribe.h"

#include "tests/engine/animation/blend/BlendTestSources.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

using blend_test::LinearTranslation;
using test_support::NifFile;
namespace nif = test_support::nif;

// Compares axis by axis within 1e-5, since the expected sums pick up float rounding. The checks
// are non-fatal, so one call can report all three axes, but a failure is reported at these lines
// and not at the caller's.
void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected) {
    EXPECT_NEAR(kActual.x, kExpected.x, 1e-5f);
    EXPECT_NEAR(kActual.y, kExpected.y, 1e-5f);
    EXPECT_NEAR(kActual.z, kExpected.z, 1e-5f);
}

// Moves along x by one per cycle of [0, 1].
NiTransformInterpolator* Walk() {
    // Position equals time here, so a change in time reads directly as distance: from 0.25 to 0.5
    // is 0.25 along x.
    return LinearTranslation(NiVec3(0.0f, 0.0f, 0.0f), NiVec3(1.0f, 0.0f, 0.0f));
}

// Walk() turned a quarter about z for good.
NiTransformInterpolator* TurnedWalk() {
    // The quaternion takes half the angle, w first: for 90 degrees both cos 45 and sin 45 are
    // sqrt(0.5), about 0.7071.
    const float fHalf = std::sqrt(0.5f);
    NiTransformInterpolator* pkWalk = Walk();
    NiQuatTransform kTurn;
    kTurn.SetRotate(NiQuat(fHalf, 0.0f, 0.0f, fHalf));
    // The walk has no rotation keys, so the pose supplies the rotation while the keys go on
    // driving the translation.
    pkWalk->SetPoseTransform(kTurn);
    return pkWalk;
}

// The translation of a compute at fTime (through the entry's time when manager controlled).
NiVec3 OutputAt(NiBlendAccumTransformInterpolator& kBlend, float fTime) {
    // A manager-controlled blend reads a time per entry, so the time passed to ComputeTransform is
    // not enough and each filled slot is given fTime first. Empty slots are skipped.
    if (kBlend.GetManagerControlled()) {
        for (std::uint8_t i = 0; i < kBlend.GetArraySize(); ++i) {
            if (kBlend.GetInterpolator(i)) kBlend.SetTime(i, fTime);
        }
    }
    NiQuatTransform kValue;
    // These stay EXPECT because the fatal ASSERT macros need a function returning void. After a
    // failure the function still returns whatever kValue holds, so a second mismatch in the caller
    // may only be a consequence of this one.
    EXPECT_TRUE(kBlend.ComputeTransform(fTime, nullptr, kValue));
    EXPECT_TRUE(kValue.IsTranslateValid());
    return kValue.GetTranslate();
}

// Adds nothing to its base, whose Load, LoadTop and m_kStream the tests with hand-built files use.
class NiBlendAccumTransformInterpolatorTest : public test_support::EngineStreamTest {};

TEST_F(NiBlendAccumTransformInterpolatorTest, ALoopingSourceGainsOneCyclePerLoopInsteadOfJumpingBack) {
    for (const bool bManagerControlled : {false, true}) {
        // Names the mode in failure messages, which would otherwise look the same for both passes.
        SCOPED_TRACE(bManagerControlled);
        // Each mode needs a blend of its own, or the second pass would start from the 3.0 the
        // first one reached.
        NiPointer<NiBlendAccumTransformInterpolator> spBlend =
            new NiBlendAccumTransformInterpolator(bManagerControlled, 0.0f, 2);
        spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
        // Steps of 0.3 through cycles of 1: times 0, 0.3, 0.6, 0.9, 0.2, ...
        for (int iStep = 0; iStep <= 10; ++iStep) {
            // The step from 0.9 to 0.2 is a loop: 0.1 is left of the old cycle and 0.2 is done of
            // the new one, so the output still grows by 0.3, from 0.9 to 1.2. Step 10 is back at
            // time 0 with three whole cycles behind it.
            const float fTime = std::fmod(0.3f * static_cast<float>(iStep), 1.0f);
            ExpectNear(OutputAt(*spBlend, fTime), NiVec3(0.3f * static_cast<float>(iStep), 0.0f, 0.0f));
        }
        NiQuatTransform kAccumulated;
        ASSERT_TRUE(spBlend->GetAccumulatedTransform(kAccumulated));
        ExpectNear(kAccumulated.GetTranslate(), NiVec3(3.0f, 0.0f, 0.0f));
    }
}

TEST_F(NiBlendAccumTransformInterpolatorTest, EntriesComingAndGoingCauseNoJump) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    // The outputs are dropped, but the calls are needed: they put the walk's record in motion
    // before the second source joins.
    for (const float fTime : {0.0f, 0.25f}) OutputAt(*spBlend, fTime);
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(0.5f, 0.0f, 0.0f));

    // A second source moving along y twice as fast joins at equal weight.
    ASSERT_EQ(spBlend->AddBlendItem(LinearTranslation(NiVec3(0.0f, 0.0f, 0.0f), NiVec3(0.0f, 2.0f, 0.0f)), 1.0f, 0,
                                    1.0f),
              1);
    // The joining source has no earlier time to measure a change from, so its first compute adds
    // nothing and the output holds still.
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(0.5f, 0.0f, 0.0f));
    NiQuatTransform kAccumulated;
    // With two sources at work there is no single accumulated transform to hand out, so the call
    // reports false.
    EXPECT_FALSE(spBlend->GetAccumulatedTransform(kAccumulated));
    // Each source gives half of its own change over 0.25: x gains 0.25 / 2 = 0.125 and y gains 0.5
    // / 2 = 0.25. The loop further down covers 0.5 of a cycle, adding 0.25 to x and 1.0 / 2 = 0.5
    // to y.
    ExpectNear(OutputAt(*spBlend, 0.75f), NiVec3(0.625f, 0.25f, 0.0f));
    // The same time again changes nothing.
    ExpectNear(OutputAt(*spBlend, 0.75f), NiVec3(0.625f, 0.25f, 0.0f));
    // Across the loop: the rest of the cycle and the new one's start.
    ExpectNear(OutputAt(*spBlend, 0.25f), NiVec3(0.875f, 0.75f, 0.0f));

    // The second source leaves: the first goes on from the blended place.
    ASSERT_NE(spBlend->RemoveBlendItem(1), nullptr);
    ExpectNear(OutputAt(*spBlend, 0.25f), NiVec3(0.875f, 0.75f, 0.0f));
    // Alone again, the walk counts in full: x gains the whole 0.25, and y keeps the 0.75 the
    // departed source left behind.
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(1.125f, 0.75f, 0.0f));

    // The last one leaving keeps its pose in the running transform.
    ASSERT_NE(spBlend->RemoveBlendItem(0), nullptr);
    NiQuatTransform kValue;
    // An empty blend has no output, so the place reached is read from the running transform
    // instead.
    EXPECT_FALSE(spBlend->ComputeTransform(0.6f, nullptr, kValue));
    ExpectNear(spBlend->GetAccumValue().GetTranslate(), NiVec3(1.125f, 0.75f, 0.0f));
    spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    // The new walk's own pose at 0.7 does not show: its first compute only sets the starting
    // point. The next one adds 0.9 - 0.7 = 0.2.
    ExpectNear(OutputAt(*spBlend, 0.7f), NiVec3(1.125f, 0.75f, 0.0f));
    ExpectNear(OutputAt(*spBlend, 0.9f), NiVec3(1.325f, 0.75f, 0.0f));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, ATurnedSourceMovesTheRootInItsOwnFrameOnBothPaths) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(TurnedWalk(), 1.0f, 0, 1.0f);
    // Sets the start that later poses are measured from. At 0.5 the source stands at (0.5, 0, 0)
    // turned by +90 degrees; seen from the turned start, that offset is turned back by 90 degrees
    // and becomes (0, -0.5, 0).
    OutputAt(*spBlend, 0.0f);
    // Walking along its x, turned a quarter about z, the root goes along -y from where it
    // started, facing where it started.
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(0.0f, -0.5f, 0.0f));
    spBlend->AddBlendItem(TurnedWalk(), 1.0f, 0, 1.0f);
    // Both sources make the same movement, so their mean equals either one, and the joining source
    // again causes no jump.
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(0.0f, -0.5f, 0.0f));
    ExpectNear(OutputAt(*spBlend, 0.75f), NiVec3(0.0f, -0.75f, 0.0f));
    // A w of 1 means no rotation: the sources' constant quarter turn must not find its way into
    // the running transform, or the heading would drift from the start.
    EXPECT_NEAR(spBlend->GetAccumValue().GetRotate().w, 1.0f, 1e-6f);
    // Across the loop both the rest of the old cycle and the new cycle's start go along -y.
    ExpectNear(OutputAt(*spBlend, 0.25f), NiVec3(0.0f, -1.25f, 0.0f));
    // The one left after a removal goes on from there without a jump.
    ASSERT_NE(spBlend->RemoveBlendItem(1), nullptr);
    ExpectNear(OutputAt(*spBlend, 0.25f), NiVec3(0.0f, -1.25f, 0.0f));
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(0.0f, -1.5f, 0.0f));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, TheAccumulatedTransformOfASingleSourceIncludesItsPresentPose) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    for (const float fTime : {0.0f, 0.25f}) OutputAt(*spBlend, fTime);
    // No loop has happened by 0.6, so the distance is just the walk's pose at that time. The
    // accumulated transform below has to agree with this output, not with the 0.25 of the update
    // before.
    ExpectNear(OutputAt(*spBlend, 0.6f), NiVec3(0.6f, 0.0f, 0.0f));
    NiQuatTransform kAccumulated;
    ASSERT_TRUE(spBlend->GetAccumulatedTransform(kAccumulated));
    ExpectNear(kAccumulated.GetTranslate(), NiVec3(0.6f, 0.0f, 0.0f));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, TheSourceLeftAfterARemovalStartsAfreshWithoutACycleChange) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    for (const float fTime : {0.0f, 0.5f}) OutputAt(*spBlend, fTime);
    spBlend->AddBlendItem(LinearTranslation(NiVec3(0.0f, 0.0f, 0.0f), NiVec3(0.0f, 2.0f, 0.0f)), 1.0f, 0, 1.0f);
    OutputAt(*spBlend, 0.5f);
    ExpectNear(OutputAt(*spBlend, 0.75f), NiVec3(0.625f, 0.25f, 0.0f));

    // The walk's record forgets its blended updates: an earlier time next is no loop of its
    // own, so the output stays where the blend left it and goes on from there.
    ASSERT_NE(spBlend->RemoveBlendItem(1), nullptr);
    // Taken as a loop from 0.75, this time would add half a cycle and give x = 1.125. The next
    // compute shows that tracking has resumed, with 0.25 added at full weight.
    ExpectNear(OutputAt(*spBlend, 0.25f), NiVec3(0.625f, 0.25f, 0.0f));
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(0.875f, 0.25f, 0.0f));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, ASingleTurnedSourceLoopsOnAlongItsOwnHeading) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(TurnedWalk(), 1.0f, 0, 1.0f);
    OutputAt(*spBlend, 0.0f);
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(0.0f, -0.5f, 0.0f));
    // The whole cycle's step is taken in the source's frame: on along -y, not off along x.
    ExpectNear(OutputAt(*spBlend, 0.25f), NiVec3(0.0f, -1.25f, 0.0f));
    // From 0.5 to 0.25 the source covers 0.5 + 0.25 = 0.75, and from 0.25 to 0 another 0.75 + 0,
    // which brings the total to 2.0.
    ExpectNear(OutputAt(*spBlend, 0.0f), NiVec3(0.0f, -2.0f, 0.0f));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, AnEntryWithoutWeightIsNotTrackedUntilItGainsWeight) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    // The second source is in the array from the start but has weight 0, unlike one that joins
    // later.
    spBlend->AddBlendItem(LinearTranslation(NiVec3(0.0f, 0.0f, 0.0f), NiVec3(0.0f, 2.0f, 0.0f)), 0.0f, 0, 1.0f);
    for (const float fTime : {0.0f, 0.25f}) OutputAt(*spBlend, fTime);
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(0.5f, 0.0f, 0.0f));
    // Weighted in at last, the second source starts from where it is now: no share of the
    // way it went while it had no weight.
    ASSERT_TRUE(spBlend->SetWeight(1, 1.0f));
    // The walk now has half the weight, so x gains 0.125. The second source is only starting its
    // record here, so y stays 0; had it been tracked all along, y would already show 0.25.
    ExpectNear(OutputAt(*spBlend, 0.75f), NiVec3(0.625f, 0.0f, 0.0f));
    ExpectNear(OutputAt(*spBlend, 1.0f), NiVec3(0.75f, 0.25f, 0.0f));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, RotationEntriesOfAtMostTheTinyLimitAreWrittenAsZeroAndLargerOnesKept) {
    // One slot whose record rotation holds entries at, just above and well above 1e-8.
    NifFile kFile(nif::V20_0_0_4, {"NiBlendAccumTransformInterpolator"});
    // The rows below hold, in order, the record's last transform, its delta, its rotation row by
    // row, and the blend's running transform. Each transform takes eight floats: translation,
    // rotation with w first, scale.
    auto& b = kFile.Begin(0).U8(NiBlendInterpolator::MANAGER_CONTROLLED).U8(1).F32(0.0f);
    b.F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    b.F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    b.F32(1.0f).F32(1e-8f).F32(-1e-8f).F32(2e-8f).F32(1.0f).F32(-2e-8f).F32(1e-7f).F32(-1e-6f).F32(1.0f);
    b.F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    auto* pkBlend = LoadTop<NiBlendAccumTransformInterpolator>(kFile.End());
    ASSERT_NE(pkBlend, nullptr) << m_kStream.GetErrorText();
    // Loading keeps the tiny entry as it stands, so the zeros checked after the round trip come
    // from writing.
    EXPECT_EQ(pkBlend->GetAccumRecord(0)->m_kRotation.GetEntry(0, 1), 1e-8f);

    const NiPointer<NiBlendAccumTransformInterpolator> spLoaded = test_support::RoundTrip(pkBlend);
    ASSERT_NE(spLoaded, nullptr);
    const NiMat33& kWritten = spLoaded->GetAccumRecord(0)->m_kRotation;
    // The limit is inclusive and applies to the magnitude: 1e-8 and -1e-8 become 0, while 2e-8 and
    // -2e-8 stay. The kept entries are compared exactly, since a float written and read back does
    // not change.
    const float afExpected[3][3] = {{1.0f, 0.0f, 0.0f}, {2e-8f, 1.0f, -2e-8f}, {1e-7f, -1e-6f, 1.0f}};
    for (int iRow = 0; iRow < 3; ++iRow) {
        for (int iCol = 0; iCol < 3; ++iCol) {
            EXPECT_EQ(kWritten.GetEntry(iRow, iCol), afExpected[iRow][iCol]) << iRow << ", " << iCol;
        }
    }
}

TEST_F(NiBlendAccumTransformInterpolatorTest, SourcesBlendedFromTheStartGiveTheMeanOfTheirPosesFirst) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(LinearTranslation(NiVec3(0.0f, 0.0f, 0.0f), NiVec3(0.0f, 2.0f, 0.0f)), 1.0f, 0, 1.0f);
    // Neither source has a past here, so the first output is the mean of the poses (0.5, 0, 0) and
    // (0, 1, 0). This differs from a source joining a running blend, which adds nothing at first.
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(0.25f, 0.5f, 0.0f));
    ExpectNear(OutputAt(*spBlend, 0.75f), NiVec3(0.375f, 0.75f, 0.0f));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, AnEntryWithoutATimeGivesUpItsShareOfTheChange) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(true, 0.0f, 2);
    spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(LinearTranslation(NiVec3(0.0f, 0.0f, 0.0f), NiVec3(0.0f, 2.0f, 0.0f)), 1.0f, 0, 1.0f);
    // Only the walk is ever given a time: the other's half of the weight is left out.
    NiQuatTransform kValue;
    // OutputAt would give a time to each filled slot, so the times are set by hand here. The walk
    // then takes over the full weight and moves 0.5; a half share would give 0.25.
    for (const float fTime : {0.0f, 0.5f}) {
        spBlend->SetTime(0, fTime);
        ASSERT_TRUE(spBlend->ComputeTransform(fTime, nullptr, kValue));
    }
    ExpectNear(kValue.GetTranslate(), NiVec3(0.5f, 0.0f, 0.0f));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, BlendsWithOtherRunningTransformsAreNotEqual) {
    // One walk is shared by all the blends, so their sources cannot be what makes them unequal.
    const NiPointer<NiTransformInterpolator> spWalk = Walk();
    auto blendAfter = [&spWalk](std::initializer_list<float> kTimes) {
        NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
        spBlend->AddBlendItem(spWalk, 1.0f, 0, 1.0f);
        for (const float fTime : kTimes) OutputAt(*spBlend, fTime);
        return spBlend;
    };
    const NiPointer<NiBlendAccumTransformInterpolator> spFromZero = blendAfter({0.0f, 0.5f});
    EXPECT_TRUE(spFromZero->EqualsObject(blendAfter({0.0f, 0.5f})));
    // Started at 0.5 the running transform undoes the pose at 0.5, not the one at 0.
    EXPECT_FALSE(spFromZero->EqualsObject(blendAfter({0.5f})));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, FullArraysGrowTheirRecordsToo) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    for (int i = 0; i < 3; ++i) spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    // The third item no longer fits in two slots, and the array grows to four, not three. The
    // records must grow with it: index 3 is valid and index 4 is past the end.
    EXPECT_EQ(spBlend->GetArraySize(), 4);
    ASSERT_NE(spBlend->GetAccumRecord(3), nullptr);
    EXPECT_EQ(spBlend->GetAccumRecord(4), nullptr);
    OutputAt(*spBlend, 0.0f);
    ExpectNear(OutputAt(*spBlend, 0.5f), NiVec3(0.5f, 0.0f, 0.0f));
    // The third entry landed in the grown part, so its time shows that the new records are really
    // used.
    EXPECT_EQ(spBlend->GetAccumRecord(2)->m_fEntryTime, 0.5f);
}

TEST_F(NiBlendAccumTransformInterpolatorTest, RoundTripAndCloneKeepRecordsAndTheRunningTransform) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(LinearTranslation(NiVec3(0.0f, 1.0f, 0.0f), NiVec3(0.0f, 3.0f, 0.0f)), 3.0f, 0, 1.0f);
    OutputAt(*spBlend, 0.0f);
    OutputAt(*spBlend, 0.5f);

    const NiPointer<NiBlendAccumTransformInterpolator> spLoaded = test_support::RoundTrip(spBlend);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(spBlend->EqualsObject(spLoaded));
    EXPECT_TRUE(spLoaded->GetAccumValue().Equals(spBlend->GetAccumValue()));
    EXPECT_TRUE(spLoaded->GetAccumRecord(1)->m_kLast.Equals(spBlend->GetAccumRecord(1)->m_kLast));
    EXPECT_TRUE(spLoaded->GetAccumRecord(1)->m_kDelta.Equals(spBlend->GetAccumRecord(1)->m_kDelta));
    // The entry time is not written to the file, so a loaded record is back at -FLT_MAX, the unset
    // value. EqualsObject above still holds, so it does not compare this field. A clone, by
    // contrast, keeps the time.
    EXPECT_EQ(spLoaded->GetAccumRecord(0)->m_fEntryTime, -FLT_MAX);

    const NiPointer<NiBlendAccumTransformInterpolator> spClone =
        static_cast<NiBlendAccumTransformInterpolator*>(spBlend->Duplicate());
    EXPECT_TRUE(spBlend->EqualsObject(spClone));
    EXPECT_EQ(spClone->GetAccumRecord(0)->m_fEntryTime, 0.5f);
    // Both go on alike.
    ExpectNear(OutputAt(*spClone, 0.75f), OutputAt(*spBlend, 0.75f));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, TinyRotationEntriesAreWrittenAsZero) {
    // A source tilted by a tiny rotation gives its record a rotation with tiny entries.
    const NiQuatTransform kTilted(NiVec3(0.0f, 0.0f, 0.0f), NiQuat(1.0f, 2e-9f, 0.0f, 0.0f), 1.0f);
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(new NiTransformInterpolator(kTilted), 1.0f, 0, 1.0f);
    OutputAt(*spBlend, 0.0f);
    // Without this check the test could pass for the wrong reason: an entry already zero in memory
    // would be zero in the file too. The sign does not matter here.
    ASSERT_GT(std::fabs(spBlend->GetAccumRecord(1)->m_kRotation.GetEntry(1, 2)), 0.0f);

    const NiPointer<NiBlendAccumTransformInterpolator> spLoaded = test_support::RoundTrip(spBlend);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_EQ(spLoaded->GetAccumRecord(1)->m_kRotation.GetEntry(1, 2), 0.0f);
    EXPECT_EQ(spLoaded->GetAccumRecord(1)->m_kRotation.GetEntry(2, 1), 0.0f);
    EXPECT_EQ(spLoaded->GetAccumRecord(1)->m_kRotation.GetEntry(0, 0), 1.0f);
    // The record in memory keeps its entries.
    EXPECT_GT(std::fabs(spBlend->GetAccumRecord(1)->m_kRotation.GetEntry(1, 2)), 0.0f);
}

TEST_F(NiBlendAccumTransformInterpolatorTest, ReadsRecordsAfterTheBlendsFields) {
    NifFile kFile(nif::V20_0_0_4, {"NiBlendAccumTransformInterpolator"});
    // A manager-controlled blend of one slot, its record and the running transform.
    auto& b = kFile.Begin(0).U8(NiBlendInterpolator::MANAGER_CONTROLLED).U8(1).F32(0.0f);
    b.F32(1.0f).F32(2.0f).F32(3.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    // The delta has a translation only. Its four rotation floats and its scale are -FLT_MAX, which
    // marks a part as unset, hence the IsRotateValid check below.
    b.F32(0.5f).F32(0.0f).F32(0.0f).F32(-FLT_MAX).F32(-FLT_MAX).F32(-FLT_MAX).F32(-FLT_MAX).F32(-FLT_MAX);
    b.F32(0.0f).F32(-1.0f).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    b.F32(7.0f).F32(8.0f).F32(9.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(2.0f);
    auto* pkBlend = LoadTop<NiBlendAccumTransformInterpolator>(kFile.End());
    ASSERT_NE(pkBlend, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkBlend->GetAccumValue().GetTranslate(), NiVec3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(pkBlend->GetAccumValue().GetScale(), 2.0f);
    const NiAccumRecord* pkRecord = pkBlend->GetAccumRecord(0);
    ASSERT_NE(pkRecord, nullptr);
    EXPECT_EQ(pkRecord->m_kLast.GetTranslate(), NiVec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(pkRecord->m_kDelta.IsRotateValid());
    EXPECT_EQ(pkRecord->m_kRotation.GetEntry(0, 1), -1.0f);
    EXPECT_EQ(pkRecord->m_fEntryTime, -FLT_MAX);

    // Records the file cannot hold.
    NifFile kShort(nif::V20_0_0_4, {"NiBlendAccumTransformInterpolator"});
    // Promises three records, but only a single float follows the blend's own fields, so reading
    // runs out of data within the first record and the load must fail.
    kShort.Begin(0).U8(NiBlendInterpolator::MANAGER_CONTROLLED).U8(3).F32(0.0f).F32(1.0f);
    EXPECT_FALSE(Load(kShort.End()));
}

TEST_F(NiBlendAccumTransformInterpolatorTest, DescribesTheRunningTransform) {
    NiPointer<NiBlendAccumTransformInterpolator> spBlend = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(Walk(), 1.0f, 0, 1.0f);
    NiDescription kLines;
    // No compute has run yet, so the running transform is still unset and its translation prints
    // as -FLT_MAX.
    spBlend->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // Copies the lines into strings of its own, because the description is freed right after.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    const std::vector<std::string> kTail = {"m_ucSingleIdx = 0", "--- NiBlendAccumTransformInterpolator ---",
                                            "--- NiQuatTransform ---",
                                            "m_kTranslate = (-3.40282e+38,-3.40282e+38,-3.40282e+38)"};
    // Guards the iterator arithmetic below, which steps back six lines from the end: the four
    // compared ones and the last two, which are left out.
    ASSERT_GE(kTexts.size(), kTail.size() + 2);
    EXPECT_EQ(std::vector<std::string>(kTexts.end() - static_cast<std::ptrdiff_t>(kTail.size()) - 2, kTexts.end() - 2),
              kTail);
}

}  // namespace
