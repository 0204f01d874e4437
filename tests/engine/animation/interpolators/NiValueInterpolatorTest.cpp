/*
 * Tests value interpolators for floats, bools, points, colours and rotations, which answer either
 * from key data or from a fixed pose. Small helpers build key arrays through the key operation
 * table and hand them to data objects, which the tests then pass to interpolators. The tests check
 * evaluation over time, collapsing of constant keys, time ranges, copying, streaming and the text
 * description. Several interpolators remember their last evaluation, so the order of the calls
 * within a test is part of what it checks.
 */
#include "engine/animation/blend/NiBlendColorInterpolator.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiBoolTimelineInterpolator.h"
#include "engine/animation/interpolators/NiColorInterpolator.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/animation/interpolators/NiQuaternionInterpolator.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>
#include <vector>

namespace {

using test_support::NifFile;
namespace nif = test_support::nif;

// The cast is unchecked, so Key must be the layout the table uses for this content and kind. The
// result is a raw array; callers here pass it on to a data object or an Euler key and do not free
// it themselves.
template <class Key>
Key* NewKeys(KeyContent eContent, KeyKind eKind, std::uint32_t uiCount) {
    return static_cast<Key*>(NiGetKeyOperations(eContent, eKind).m_pfnNewArray(uiCount));
}

// Builds float data of any kind from (time, value) pairs. Only these two fields are written, so
// Bezier and TCB keys keep whatever the array allocation gave their other fields. The result is a
// raw pointer that the caller must hand to an interpolator or a smart pointer.
NiFloatData* FloatData(KeyKind eKind, const std::vector<std::pair<float, float>>& kKeys) {
    auto* pkData = new NiFloatData();
    const auto uiCount = static_cast<std::uint32_t>(kKeys.size());
    NiAnimKey* pkKeys = NiGetKeyOperations(ContentFloat, eKind).m_pfnNewArray(uiCount);
    // The size of a key depends on its kind, so keys are reached by byte stride. Indexing a
    // NiFloatKey pointer would land inside a key for the larger kinds.
    const std::uint8_t ucStride = NiGetKeySize(ContentFloat, eKind);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        // Every float layout starts with the time and the value.
        auto* pkKey = static_cast<NiFloatKey*>(NiAnimKey::GetKeyAt(pkKeys, i, ucStride));
        pkKey->m_fTime = kKeys[i].first;
        pkKey->m_fValue = kKeys[i].second;
    }
    // Runs after the loop because it works on the entire array and needs the times and values in
    // place.
    NiGetKeyOperations(ContentFloat, eKind).m_pfnFillDerived(pkKeys, uiCount, ucStride);
    pkData->ReplaceKeys(pkKeys, uiCount, eKind);
    return pkData;
}

// Bool keys are made in the step kind only, so the element type is fixed and plain indexing is
// enough, unlike in FloatData.
NiBoolData* BoolData(const std::vector<std::pair<float, bool>>& kKeys) {
    auto* pkData = new NiBoolData();
    const auto uiCount = static_cast<std::uint32_t>(kKeys.size());
    auto* pkKeys = NewKeys<NiBoolKey>(ContentBool, KeyStep, uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        pkKeys[i].m_fTime = kKeys[i].first;
        pkKeys[i].m_bValue = kKeys[i].second;
    }
    pkData->ReplaceKeys(pkKeys, uiCount, KeyStep);
    return pkData;
}

class NiValueInterpolatorTest : public test_support::EngineStreamTest {};

// A bool timeline over the keys, evaluated at each step's time in turn, gives each step's value.
struct TimelineCase {
    const char* pcName;
    std::vector<std::pair<float, bool>> kKeys;
    std::vector<std::pair<float, bool>> kSteps;
};

// One interpolator serves all steps of a case, because each expected value depends on the time of
// the step before it. Reordering the steps changes the results.
void ExpectTimelineSteps(const TimelineCase& kCase) {
    SCOPED_TRACE(kCase.pcName);
    NiPointer<NiBoolTimelineInterpolator> spTimeline = new NiBoolTimelineInterpolator(BoolData(kCase.kKeys));
    for (const auto& [fTime, bExpected] : kCase.kSteps) {
        SCOPED_TRACE(fTime);
        // Starts as the opposite of the expected value, so an evaluation that returns true without
        // writing its output still fails the comparison.
        bool bValue = !bExpected;
        ASSERT_TRUE(spTimeline->ComputeBool(fTime, nullptr, bValue));
        EXPECT_EQ(bValue, bExpected);
    }
}

TEST_F(NiValueInterpolatorTest, APoseWithoutDataIsTheValueAtEveryTimeAndAnUnloadedInterpolatorFails) {
    NiPointer<NiFloatInterpolator> spPosed = new NiFloatInterpolator(2.5f);
    // CreateObject gives an interpolator with neither keys nor a pose, the state before loading.
    NiPointer<NiFloatInterpolator> spEmpty = static_cast<NiFloatInterpolator*>(NiFloatInterpolator::CreateObject());
    // Time 0 comes twice to cover a repeated evaluation at the same time; the negative time shows
    // that a pose has no range.
    for (const float fTime : {0.0f, 0.0f, 7.25f, -3.0f}) {
        float fValue = 0.0f;
        EXPECT_TRUE(spPosed->ComputeFloat(fTime, nullptr, fValue));
        EXPECT_EQ(fValue, 2.5f);
        EXPECT_FALSE(spEmpty->ComputeFloat(fTime, nullptr, fValue));
    }
    // Still invalid after four failed evaluations, so a failure does not record its time.
    EXPECT_EQ(spEmpty->GetLastTime(), NiInterpolator::INVALID_TIME);
    EXPECT_TRUE(spPosed->IsChannelPosed(0));
    EXPECT_FALSE(spEmpty->IsChannelPosed(0));
    // Other kinds are not produced.
    NiVec3 kPoint;
    EXPECT_FALSE(spPosed->ComputePoint3(1.0f, nullptr, kPoint));
    EXPECT_TRUE(spPosed->IsFloatSupported());
    EXPECT_FALSE(spPosed->IsPoint3Supported());

    NiPointer<NiBoolInterpolator> spBool = new NiBoolInterpolator();
    bool bValue = true;
    // The evaluation fails but still overwrites the output: true goes in and false comes out.
    EXPECT_FALSE(spBool->ComputeBool(1.0f, nullptr, bValue));
    EXPECT_FALSE(bValue);
}

// Freezing an interpolator at one of its own keys: the pose is read from the keys that
// setting it lets go of (the interpolator held the only reference to them).
TEST_F(NiValueInterpolatorTest, APoseTakenFromTheInterpolatorsOwnKeysIsKeptWhenTheKeysGo) {
    NiPointer<NiFloatInterpolator> spInterpolator =
        new NiFloatInterpolator(FloatData(KeyLinear, {{0.0f, 4.0f}, {1.0f, 8.0f}}));
    const auto* pkKeys = static_cast<const NiFloatKey*>(spInterpolator->GetKeyData()->GetArray().GetKeys());
    spInterpolator->SetPoseValue(pkKeys[1].m_fValue);
    EXPECT_EQ(spInterpolator->GetKeyData(), nullptr);
    float fValue = 0.0f;
    // At time 0 the linear keys would give 4, so reading 8 proves that the value comes from the
    // pose taken from key 1.
    ASSERT_TRUE(spInterpolator->ComputeFloat(0.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 8.0f);
}

TEST_F(NiValueInterpolatorTest, ASecondEvaluationAtTheSameTimeDoesNotSearchTheKeysAgain) {
    // The test keeps its own reference to the data so that it can swap the keys underneath the
    // interpolator later.
    NiPointer<NiFloatData> spData = FloatData(KeyLinear, {{0.0f, 0.0f}, {2.0f, 4.0f}});
    NiPointer<NiFloatInterpolator> spInterpolator = new NiFloatInterpolator(spData.Get());
    float fValue = 0.0f;
    // Time 1 is halfway between the keys at 0 and 2, so the value is halfway from 0 to 4.
    ASSERT_TRUE(spInterpolator->ComputeFloat(1.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 2.0f);
    // New keys under the interpolator show only once the time moves.
    NiPointer<NiFloatData> spOther = FloatData(KeyLinear, {{0.0f, 10.0f}, {2.0f, 10.0f}});
    // The replacement keys are copied one by one into a new array, so the two data objects do not
    // end up holding the same array.
    NiAnimKey* pkKeys = NiGetKeyOperations(ContentFloat, KeyLinear).m_pfnNewArray(2);
    NiGetKeyOperations(ContentFloat, KeyLinear).m_pfnCopyKey(pkKeys, spOther->GetArray().GetKeys());
    // The 8 is the stride of a linear float key: a four-byte time and a four-byte value.
    NiGetKeyOperations(ContentFloat, KeyLinear)
        .m_pfnCopyKey(NiAnimKey::GetKeyAt(pkKeys, 1, 8), NiAnimKey::GetKeyAt(spOther->GetArray().GetKeys(), 1, 8));
    spData->ReplaceKeys(pkKeys, 2, KeyLinear);
    // Same time as before, so the remembered 2 comes back although the new keys hold 10
    // throughout.
    ASSERT_TRUE(spInterpolator->ComputeFloat(1.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 2.0f);
    // The old keys would give 3 at 1.5, so 10 shows that the new ones were searched.
    ASSERT_TRUE(spInterpolator->ComputeFloat(1.5f, nullptr, fValue));
    EXPECT_EQ(fValue, 10.0f);
}

TEST_F(NiValueInterpolatorTest, ABoolTimelineReportsAPulseItSteppedOverOnce) {
    NiPointer<NiBoolTimelineInterpolator> spTimeline =
        new NiBoolTimelineInterpolator(BoolData({{0.0f, false}, {1.0f, true}, {2.0f, false}, {3.0f, false}}));
    NiPointer<NiBoolInterpolator> spPlain =
        new NiBoolInterpolator(BoolData({{0.0f, false}, {1.0f, true}, {2.0f, false}, {3.0f, false}}));
    // Going from 0.5 to 2.5 passes the true key at 1 and the false key at 2. The timeline reports
    // the missed true, while the plain interpolator gives the false that holds at 2.5. No key lies
    // between 2.5 and 2.6, so the pulse is not reported again.
    const std::pair<float, bool> kSteps[] = {{0.5f, false}, {2.5f, true}, {2.6f, false}};
    for (const auto& [fTime, bExpected] : kSteps) {
        SCOPED_TRACE(fTime);
        bool bValue = !bExpected;
        ASSERT_TRUE(spTimeline->ComputeBool(fTime, nullptr, bValue));
        EXPECT_EQ(bValue, bExpected);
        ASSERT_TRUE(spPlain->ComputeBool(fTime, nullptr, bValue));
        EXPECT_FALSE(bValue);
    }
    // Wrapping back to the start passes keys 3 (false) and 0 (false): no pulse.
    bool bValue = true;
    ASSERT_TRUE(spTimeline->ComputeBool(0.25f, nullptr, bValue));
    EXPECT_FALSE(bValue);
}

// A time that lands exactly on a key shows that key's value; the key before it, where the
// search's segment starts, was stepped over as well.
TEST_F(NiValueInterpolatorTest, ABoolTimelineLandingOnAKeyReportsThePulseJustBeforeIt) {
    // In the first case, 0.5 to 2 lands on a false key but passes the true one at 1, so true is
    // reported. In the second, 1 to 4 lands on true but passes the false key at 3. In the third,
    // going from 2.5 back to 1 passes the key at 3 and then the true key at 0, which outweighs the
    // false at 1.
    const TimelineCase kCases[] = {
        {"forward", {{0.0f, false}, {1.0f, true}, {2.0f, false}, {3.0f, false}}, {{0.5f, false}, {2.0f, true}}},
        {"forward from a key", {{0.0f, true}, {1.0f, true}, {2.0f, true}, {3.0f, false}, {4.0f, true}},
         {{1.0f, true}, {4.0f, false}}},
        {"after wrapping to the start", {{0.0f, true}, {1.0f, false}, {2.0f, false}, {3.0f, false}},
         {{2.5f, false}, {1.0f, true}}},
    };
    for (const TimelineCase& kCase : kCases) ExpectTimelineSteps(kCase);
}

// Every key of the other value passed since the last evaluation counts: pulses in a row
// are each reported, and after the time wraps the keys after the last evaluation count
// as well as those before the new one.
TEST_F(NiValueInterpolatorTest, ABoolTimelineReportsEachPulsePassedSinceTheLastEvaluation) {
    // In the first case, 0.5 to 2.5 passes the true key at 1, and 2.5 to 4.5 passes the one at 3,
    // so two successive evaluations give true; 4.6 passes nothing. In the second, going from 1.5
    // back to 0.5 first runs to the end past the true key at 2, so true is reported although every
    // key near the new time is false.
    const TimelineCase kCases[] = {
        {"two pulses", {{0.0f, false}, {1.0f, true}, {2.0f, false}, {3.0f, true}, {4.0f, false}, {5.0f, false}},
         {{0.5f, false}, {2.5f, true}, {4.5f, true}, {4.6f, false}}},
        {"a pulse after the last evaluation, then a wrap", {{0.0f, false}, {1.0f, false}, {2.0f, true}, {3.0f, false}},
         {{1.5f, false}, {0.5f, true}}},
    };
    for (const TimelineCase& kCase : kCases) ExpectTimelineSteps(kCase);
}

TEST_F(NiValueInterpolatorTest, CollapsingKeepsOnlyKeysThatChangeTheValue) {
    struct Case {
        const char* pcName;
        KeyKind eKind;
        std::vector<std::pair<float, float>> kKeys;
        bool bCollapsed;
        float fPose;
    };
    // A pose of -FLT_MAX means that none was set. Equal linear or step keys become a pose of 3,
    // but equal Bezier keys stay, as their tangents can bend the curve between them. With 3 3 4
    // the data stays and no pose is written. A single key becomes its own value, even for TCB. An
    // empty list loses its data too, but has no value to leave as a pose.
    const Case kCases[] = {
        {"linear 3 3 3", KeyLinear, {{0.0f, 3.0f}, {1.0f, 3.0f}, {2.0f, 3.0f}}, true, 3.0f},
        {"step 3 3 3", KeyStep, {{0.0f, 3.0f}, {1.0f, 3.0f}, {2.0f, 3.0f}}, true, 3.0f},
        {"Bezier 3 3 3", KeyBezier, {{0.0f, 3.0f}, {1.0f, 3.0f}, {2.0f, 3.0f}}, false, -FLT_MAX},
        {"linear 3 3 4", KeyLinear, {{0.0f, 3.0f}, {1.0f, 3.0f}, {2.0f, 4.0f}}, false, -FLT_MAX},
        {"one TCB key", KeyTcb, {{5.0f, 7.0f}}, true, 7.0f},
        {"no keys", KeyLinear, {}, true, -FLT_MAX},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiFloatInterpolator> spInterpolator = new NiFloatInterpolator(FloatData(kCase.eKind, kCase.kKeys));
        spInterpolator->CollapseConstantKeys();
        EXPECT_EQ(spInterpolator->GetKeyData() == nullptr, kCase.bCollapsed);
        EXPECT_EQ(spInterpolator->GetPoseValue(), kCase.fPose);
    }

    // A single Euler key carries its animation in its axes and stays.
    NiPointer<NiRotData> spRotations = new NiRotData();
    // One key is the count that collapsed in the TCB case above, so this checks that the Euler
    // kind is treated differently.
    spRotations->ReplaceKeys(NiGetKeyOperations(ContentRotation, KeyEuler).m_pfnNewArray(1), 1, KeyEuler);
    NiPointer<NiQuaternionInterpolator> spRotation = new NiQuaternionInterpolator(spRotations.Get());
    spRotation->CollapseConstantKeys();
    EXPECT_EQ(spRotation->GetKeyData(), spRotations.Get());
}

// An Euler rotation is one key that holds a separate float key array for each axis, so its time
// range has to be gathered from those arrays and not from the outer key.
TEST_F(NiValueInterpolatorTest, AnEulerRotationsTimeRangeRunsOverItsAxes) {
    using AxisTimes = std::pair<std::uint32_t, std::pair<float, float>>;
    struct Case {
        std::vector<AxisTimes> kAxes;
        float fStart, fEnd;
    };
    // The earliest first key and the latest last key may lie on any two axes.
    const Case kCases[] = {{{{0, {0.5f, 2.0f}}, {2, {1.0f, 3.0f}}}, 0.5f, 3.0f},
                           {{{0, {1.0f, 4.0f}}, {2, {0.25f, 2.0f}}}, 0.25f, 4.0f},
                           {{{0, {1.0f, 2.0f}}, {1, {0.5f, 5.0f}}, {2, {0.75f, 3.0f}}}, 0.5f, 5.0f}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << kCase.fStart << " to " << kCase.fEnd);
        NiAnimKey* pkKeys = NiGetKeyOperations(ContentRotation, KeyEuler).m_pfnNewArray(1);
        auto* pkEuler = static_cast<NiEulerRotationKey*>(pkKeys);
        // Axes that a case does not list stay as the allocation left them and must not affect the
        // range. In the first two cases axis 1 is such an axis; counting it as time 0 would pull
        // the start down to 0.
        for (const auto& [uiAxis, kTimes] : kCase.kAxes) {
            // Only the times are set, since the range does not depend on the values.
            auto* pkAxis = NewKeys<NiFloatKey>(ContentFloat, KeyLinear, 2);
            pkAxis[0].m_fTime = kTimes.first;
            pkAxis[1].m_fTime = kTimes.second;
            // These four fields describe the axis array together: where it is, how many keys it
            // has, their kind and their stride. They must agree with the array allocated above.
            pkEuler->m_apkKeys[uiAxis] = pkAxis;
            pkEuler->m_auiNumKeys[uiAxis] = 2;
            pkEuler->m_aeKeyKind[uiAxis] = KeyLinear;
            pkEuler->m_aucKeySize[uiAxis] = NiGetKeySize(ContentFloat, KeyLinear);
        }
        NiPointer<NiRotData> spRotations = new NiRotData();
        spRotations->ReplaceKeys(pkKeys, 1, KeyEuler);
        NiPointer<NiQuaternionInterpolator> spRotation = new NiQuaternionInterpolator(spRotations.Get());
        // No expected start or end is 0, so a call that leaves the outputs alone fails.
        float fStart = 0.0f;
        float fEnd = 0.0f;
        spRotation->GetKeyTimeRange(fStart, fEnd);
        EXPECT_EQ(fStart, kCase.fStart);
        EXPECT_EQ(fEnd, kCase.fEnd);
    }
}

TEST_F(NiValueInterpolatorTest, ChannelQueriesAndTimeRangeAnswerForTheKeyData) {
    NiPointer<NiFloatInterpolator> spInterpolator =
        new NiFloatInterpolator(FloatData(KeyLinear, {{0.5f, 1.0f}, {1.0f, 2.0f}, {4.0f, 3.0f}}));
    EXPECT_EQ(spInterpolator->CountKeyChannels(), 1u);
    EXPECT_EQ(spInterpolator->GetKeyCount(0), 3u);
    EXPECT_EQ(spInterpolator->GetKeyType(0), KeyLinear);
    EXPECT_EQ(spInterpolator->GetKeyContent(0), ContentFloat);
    EXPECT_EQ(spInterpolator->GetKeyStride(0), 8u);
    EXPECT_EQ(spInterpolator->GetKeyAt(1, 0)->m_fTime, 1.0f);
    // Index 3 is one past the last of the three keys and gives null.
    EXPECT_EQ(spInterpolator->GetKeyAt(3, 0), nullptr);
    EXPECT_FALSE(spInterpolator->IsChannelPosed(0));
    float fStart = 0.0f;
    float fEnd = 0.0f;
    spInterpolator->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 0.5f);
    EXPECT_EQ(fEnd, 4.0f);

    NiPointer<NiPoint3Interpolator> spPoint = new NiPoint3Interpolator();
    EXPECT_EQ(spPoint->GetKeyCount(0), 0u);
    EXPECT_EQ(spPoint->GetKeyType(0), KeyNone);
    EXPECT_EQ(spPoint->GetKeyArray(0), nullptr);
    // The content is fixed by the interpolator's class, so it is known even without data, while
    // the kind is KeyNone.
    EXPECT_EQ(spPoint->GetKeyContent(0), ContentPosition);
    // Both variables still hold 0.5 and 4 from the float interpolator, so the zeros show that the
    // call writes them even without keys.
    spPoint->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 0.0f);
    EXPECT_EQ(fEnd, 0.0f);
}

TEST_F(NiValueInterpolatorTest, RangeCopyHoldsTheKeysOfTheRangeAndSharesNothingWithTheSource) {
    NiPointer<NiFloatInterpolator> spInterpolator =
        new NiFloatInterpolator(FloatData(KeyLinear, {{0.0f, 10.0f}, {1.0f, 11.0f}, {2.0f, 12.0f}, {3.0f, 13.0f}}));
    float fValue = 0.0f;
    // Evaluates the source near its end first, so the copy is taken from an interpolator that has
    // already been used.
    ASSERT_TRUE(spInterpolator->ComputeFloat(2.5f, nullptr, fValue));
    NiPointer<NiInterpolator> spCopy = spInterpolator->MakeRangeCopy(1.0f, 2.0f);
    auto* pkCopy = NiDynamicCast<NiFloatInterpolator>(spCopy.Get());
    ASSERT_NE(pkCopy, nullptr);
    ASSERT_NE(pkCopy->GetKeyData(), spInterpolator->GetKeyData());
    // The keys at 1 and 2 both count, so the range includes its ends.
    EXPECT_EQ(pkCopy->GetKeyCount(0), 2u);
    EXPECT_EQ(spInterpolator->GetKeyCount(0), 4u);
    ASSERT_TRUE(pkCopy->ComputeFloat(0.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 11.0f);
    // The times of the copy are moved so that the range starts at 0: the source key at 2 now lies
    // at 1 and gives 12. Unmoved keys would give 11 here.
    ASSERT_TRUE(pkCopy->ComputeFloat(1.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 12.0f);

    // A clone shares the data.
    NiPointer<NiFloatInterpolator> spClone = static_cast<NiFloatInterpolator*>(spInterpolator->Duplicate());
    EXPECT_EQ(spClone->GetKeyData(), spInterpolator->GetKeyData());
    EXPECT_TRUE(spClone->EqualsObject(spInterpolator));
}

TEST_F(NiValueInterpolatorTest, EveryKindRoundTripsWithItsDataAndPose) {
    NiPointer<NiRotData> spRotations = new NiRotData();
    auto* pkRotations = NewKeys<NiRotationKey>(ContentRotation, KeyLinear, 2);
    pkRotations[0].m_kValue = NiQuat::IDENTITY;
    pkRotations[1].m_fTime = 1.0f;
    pkRotations[1].m_kValue = NiQuat(0.0f, 1.0f, 0.0f, 0.0f);
    spRotations->ReplaceKeys(pkRotations, 2, KeyLinear);

    // The list mixes interpolators backed by keys with ones that hold only a pose, so both the
    // data link and the pose value pass through the stream.
    const NiPointer<NiInterpolator> kInterpolators[] = {
        new NiFloatInterpolator(FloatData(KeyLinear, {{0.0f, 1.0f}, {1.0f, 2.0f}})),
        new NiPoint3Interpolator(NiVec3(1.0f, 2.0f, 3.0f)),
        new NiQuaternionInterpolator(spRotations.Get()),
        new NiColorInterpolator(NiRgba(0.25f, 0.5f, 0.75f, 1.0f)),
        new NiBoolInterpolator(true),
        new NiBoolTimelineInterpolator(BoolData({{0.0f, true}})),
    };
    for (const auto& spInterpolator : kInterpolators) {
        SCOPED_TRACE(spInterpolator->GetTypeObject()->GetName());
        const NiPointer<NiInterpolator> spLoaded = test_support::RoundTrip(spInterpolator);
        ASSERT_NE(spLoaded, nullptr);
        EXPECT_TRUE(spInterpolator->EqualsObject(spLoaded));
    }
}

TEST_F(NiValueInterpolatorTest, AKeyDataLinkOfTheWrongClassIsALoadError) {
    NifFile kFile(nif::V20_0_0_4, {"NiFloatInterpolator", "NiPosData"});
    // Block 0 writes its pose value and then a link to block 1. That block is position data with a
    // zero count, not the float data this class needs, so the link is what makes the load fail.
    kFile.Begin(0).F32(1.0f).U32(1);
    kFile.Begin(1).U32(0);
    EXPECT_FALSE(Load(kFile.End()));
}

TEST_F(NiValueInterpolatorTest, DescribesThePoseAndTheDataPointerAfterEachClassHeader) {
    NiPointer<NiBoolTimelineInterpolator> spTimeline = new NiBoolTimelineInterpolator(true);
    NiDescription kLines;
    spTimeline->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The lines are copied into strings before they are freed, as the checks below need them
    // afterwards.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    // The line before the last header holds a pointer that differs from run to run, so the actual
    // text is placed in the expected list and its prefix is checked separately. The size test is
    // needed because this list is built before the assertion on the number of lines.
    const std::vector<std::string> kTail = {"--- NiInterpolator ---", "--- NiKeyBasedInterpolator ---",
                                            "--- NiBoolInterpolator ---",  "m_bBoolValue = 1",
                                            kTexts.size() >= 2 ? kTexts[kTexts.size() - 2] : "",
                                            "--- NiBoolTimelineInterpolator ---"};
    ASSERT_GE(kTexts.size(), kTail.size());
    // Only the end is compared, which leaves room for lines described ahead of the NiInterpolator
    // header.
    EXPECT_EQ(std::vector<std::string>(kTexts.end() - static_cast<std::ptrdiff_t>(kTail.size()), kTexts.end()), kTail);
    EXPECT_EQ(kTexts[kTexts.size() - 2].rfind("m_spBoolData = ", 0), 0u);

    NiPointer<NiColorInterpolator> spColor = new NiColorInterpolator(NiRgba(0.25f, 0.5f, 0.75f, 1.0f));
    spColor->DescribeFields(kLines);
    // The pose is described before the data pointer, so it is the second line from the end.
    EXPECT_STREQ(kLines.GetAt(kLines.GetSize() - 2), "m_kColorValue = (0.250,0.500,0.750,1.000)");
    NiFreeDescription(kLines);
    NiPointer<NiQuaternionInterpolator> spRotation = new NiQuaternionInterpolator(NiQuat::IDENTITY);
    spRotation->DescribeFields(kLines);
    EXPECT_STREQ(kLines.GetAt(kLines.GetSize() - 2), "m_kQuaternionValue: (w=1,x=0,y=0,z=0)");
    NiFreeDescription(kLines);
}

TEST_F(NiValueInterpolatorTest, DescribesTheWidestColourWhole) {
    // An unset colour is the widest there is: four of the largest float's 44 characters.
    const std::string kWidest = "-340282346638528859811704183484516925440.000";
    // With the label, brackets and commas the line has 197 characters: 17 before the first number,
    // four times 44, three commas and the closing bracket. A shorter line buffer would cut it off.
    const std::string kExpected = "m_kColorValue = (" + kWidest + "," + kWidest + "," + kWidest + "," + kWidest + ")";
    NiPointer<NiInterpolator> aspColours[] = {new NiColorInterpolator(), new NiBlendColorInterpolator()};
    for (const NiPointer<NiInterpolator>& spColour : aspColours) {
        SCOPED_TRACE(spColour->GetTypeObject()->GetName());
        NiDescription kLines;
        spColour->DescribeFields(kLines);
        std::vector<std::string> kTexts;
        for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
        NiFreeDescription(kLines);
        // Finds the line by its prefix rather than its position, so one check serves both classes
        // whatever else they describe.
        const auto itLine = std::find_if(kTexts.begin(), kTexts.end(),
                                         [](const std::string& kText) { return kText.rfind("m_kColorValue", 0) == 0; });
        ASSERT_NE(itLine, kTexts.end());
        EXPECT_EQ(*itLine, kExpected);
    }
}

}  // namespace
