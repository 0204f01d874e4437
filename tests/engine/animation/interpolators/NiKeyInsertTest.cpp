/*
 * Tests putting a key into an existing key array, copying a time range out of one, and making sure
 * a range has keys at both ends. Small builders set up known float, position and Euler curves; the
 * tests then change or copy them and compare the result with hand-worked values or samples taken
 * beforehand. Insertion may replace the array and changes its count, so both are read again from
 * the KeyArray afterwards. Euler rotations behave differently throughout, because one outer key
 * holds a separate key array for each axis.
 */
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiKeyRange.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiRotationKey.h"

#include "tests/engine/animation/interpolators/KeyTestSupport.h"
#include "tests/engine/animation/interpolators/KeyValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using key_test::KeyArray;
using key_test::Values;

// The index equals the number of earlier keys: with keys at 1, 2 and 3, time 1.5 goes to index 1
// and time 4 to index 3, one past the last.
TEST(KeyInsertion, TheInsertIndexIsAfterEveryEarlierKeyAndNoneForATakenTime) {
    KeyArray kKeys(ContentFloat, KeyLinear, 3);
    for (std::uint32_t i = 0; i < 3; ++i) kKeys.Key(i)->m_fTime = static_cast<float>(i + 1);
    const struct {
        float fTime;
        bool bFree;
        std::uint32_t uiIndex;
    } kCases[] = {{0.0f, true, 0}, {1.0f, false, 0}, {1.5f, true, 1}, {3.0f, false, 0}, {4.0f, true, 3}};
    for (const auto& kCase : kCases) {
        // 77 is no expected index, so a free case passes only if the call writes the index. For a
        // taken time the index is not checked, and the table's 0 is a filler.
        std::uint32_t uiIndex = 77;
        EXPECT_EQ(FindKeyInsertIndex(kCase.fTime, kKeys.m_pkKeys, 3, uiIndex, 8), kCase.bFree) << kCase.fTime;
        if (kCase.bFree) {
            EXPECT_EQ(uiIndex, kCase.uiIndex) << kCase.fTime;
        }
    }
    std::uint32_t uiIndex = 77;
    EXPECT_TRUE(FindKeyInsertIndex(5.0f, nullptr, 0, uiIndex, 8));
    EXPECT_EQ(uiIndex, 0u);
}

TEST(KeyInsertion, ATakenTimeIsRefusedAndLeavesTheArrayAsItWas) {
    struct PairCase {
        KeyContent eContent;
        KeyKind eKind;
    };
    for (PairCase kCase : {PairCase{ContentFloat, KeyBezier}, {ContentPosition, KeyTcb}, {ContentRotation, KeyLinear},
                           {ContentColor, KeyStep}, {ContentBool, KeyStep}}) {
        KeyArray kKeys(kCase.eContent, kCase.eKind, 2);
        kKeys.Key(1)->m_fTime = 1.0f;
        // The address is compared as well as the count, so a refused insert may not even swap in
        // an equal copy.
        NiAnimKey* pkBefore = kKeys.m_pkKeys;
        EXPECT_FALSE(kKeys.Insert(1.0f));
        EXPECT_EQ(kKeys.m_pkKeys, pkBefore);
        EXPECT_EQ(kKeys.m_uiCount, 2u);
    }
}

// A float Bezier curve over three keys with tangents on the 1/128 grid.
void FloatCurve(KeyArray& kKeys) {
    const float afTimes[] = {0.0f, 2.0f, 3.0f};
    const float afValues[] = {0.0f, 3.0f, 1.0f};
    // Every tangent here is a multiple of 1/128, so SetFloat stores it without rounding.
    const float afIn[] = {0.0f, -1.0f, 2.5f};
    const float afOut[] = {1.5f, 0.75f, 0.0f};
    for (std::uint32_t i = 0; i < 3; ++i) {
        NiFloatBezierKey& kKey = kKeys.At<NiFloatBezierKey>(i);
        kKey.m_fTime = afTimes[i];
        kKey.m_fValue = afValues[i];
        kKey.m_kInTangent.SetFloat(afIn[i]);
        kKey.m_kOutTangent.SetFloat(afOut[i]);
    }
}

void PositionCurve(KeyArray& kKeys) {
    const float afTimes[] = {0.0f, 2.0f, 3.0f};
    const NiVec3 akValues[] = {NiVec3(0, 1, 2), NiVec3(3, -1, 0), NiVec3(1, 1, 1)};
    const NiVec3 akIn[] = {NiVec3(0, 0, 0), NiVec3(-1, 2, 0.3f), NiVec3(2.5f, 0, -1)};
    const NiVec3 akOut[] = {NiVec3(1.5f, -2, 0.7f), NiVec3(0.75f, 1, 1), NiVec3(0, 0, 0)};
    for (std::uint32_t i = 0; i < 3; ++i) {
        NiPositionBezierKey& kKey = kKeys.At<NiPositionBezierKey>(i);
        kKey.m_fTime = afTimes[i];
        kKey.m_kValue = akValues[i];
        kKey.m_kInTangent = akIn[i];
        kKey.m_kOutTangent = akOut[i];
    }
    // Runs after the loop because the derived fields depend on the values and tangents just
    // stored.
    kKeys.FillDerived();
}

// Takes 39 samples from -0.4 to 3.4, so curves with keys from 0 to 3 are also checked a little
// beyond both ends. Each time is computed from the integer i, not summed, so calls before and
// after an insert use identical times and can be compared by index.
std::vector<Values> Sample(KeyArray& kKeys) {
    std::vector<Values> kSamples;
    for (int i = -4; i <= 34; ++i) {
        kSamples.push_back(
            key_test::ClampedValueAt(kKeys.m_eContent, kKeys.m_eKind, 0.1f * i, kKeys.m_pkKeys, kKeys.m_uiCount,
                                     kKeys.Stride()));
    }
    return kSamples;
}

TEST(KeyInsertion, SplittingABezierSegmentKeepsTheCurve) {
    KeyArray kFloats(ContentFloat, KeyBezier, 3);
    FloatCurve(kFloats);
    KeyArray kPositions(ContentPosition, KeyBezier, 3);
    PositionCurve(kPositions);
    for (KeyArray* pkKeys : {&kFloats, &kPositions}) {
        SCOPED_TRACE(int(pkKeys->m_eContent));
        const std::vector<Values> kBefore = Sample(*pkKeys);
        // 0.7 falls in the segment from 0 to 2 and 2.4 in the one from 2 to 3, so each original
        // segment is split once.
        ASSERT_TRUE(pkKeys->Insert(0.7f));
        ASSERT_TRUE(pkKeys->Insert(2.4f));
        ASSERT_EQ(pkKeys->m_uiCount, 5u);
        const std::vector<Values> kAfter = Sample(*pkKeys);
        // Float tangents are rounded to the 1/128 grid again.
        const float fTolerance = pkKeys->m_eContent == ContentFloat ? 1.0f / 128.0f : 1e-5f;
        for (std::size_t i = 0; i < kBefore.size(); ++i) {
            SCOPED_TRACE(i);
            key_test::ExpectValuesNear(kAfter[i], kBefore[i], fTolerance);
        }
    }
}

TEST(KeyInsertion, BeyondTheEndsTheNewKeyTakesTheEndValueAndFlatTangents) {
    KeyArray kKeys(ContentFloat, KeyBezier, 3);
    FloatCurve(kKeys);
    ASSERT_TRUE(kKeys.Insert(-1.0f));
    ASSERT_TRUE(kKeys.Insert(5.0f));
    // References are taken only after both inserts, because an insert can move the keys to a new
    // array. The new keys are at 0 and 4, the old ones at 1 to 3.
    const NiFloatBezierKey& kFirst = kKeys.At<NiFloatBezierKey>(0);
    const NiFloatBezierKey& kLast = kKeys.At<NiFloatBezierKey>(4);
    EXPECT_EQ(kFirst.m_fTime, -1.0f);
    EXPECT_EQ(kFirst.m_fValue, 0.0f);
    EXPECT_EQ(kFirst.m_kOutTangent.GetFloat(), 0.0f);
    EXPECT_EQ(kLast.m_fValue, 1.0f);
    EXPECT_EQ(kLast.m_kInTangent.GetFloat(), 0.0f);
    // The old end keys keep their tangents.
    EXPECT_EQ(kKeys.At<NiFloatBezierKey>(1).m_kOutTangent.GetFloat(), 1.5f);
}

// End keys whose tangents away from the curve are not flat: they shape nothing while the
// key is at an end, and the curve holds the end values beyond it.
TEST(KeyInsertion, BeyondTheEndsTheCurveKeepsHoldingTheEndValues) {
    KeyArray kFloats(ContentFloat, KeyBezier, 3);
    FloatCurve(kFloats);
    // Once a key exists at -0.5, this in tangent could shape the segment from -0.5 to 0, yet the
    // curve must stay at the end value there.
    kFloats.At<NiFloatBezierKey>(0).m_kInTangent.SetFloat(2.0f);
    kFloats.At<NiFloatBezierKey>(2).m_kOutTangent.SetFloat(-3.0f);
    KeyArray kPositions(ContentPosition, KeyBezier, 3);
    PositionCurve(kPositions);
    kPositions.At<NiPositionBezierKey>(0).m_kInTangent = NiVec3(2.0f, -1.0f, 0.5f);
    kPositions.At<NiPositionBezierKey>(2).m_kOutTangent = NiVec3(-3.0f, 1.0f, 4.0f);
    kPositions.FillDerived();
    for (KeyArray* pkKeys : {&kFloats, &kPositions}) {
        SCOPED_TRACE(int(pkKeys->m_eContent));
        const std::vector<Values> kBefore = Sample(*pkKeys);
        // -0.5 and 3.5 lie just outside the sampled times, so the samples from -0.4 to -0.1 and
        // from 3.1 to 3.4 fall inside the two new end segments.
        ASSERT_TRUE(pkKeys->Insert(-0.5f));
        ASSERT_TRUE(pkKeys->Insert(3.5f));
        ASSERT_EQ(pkKeys->m_uiCount, 5u);
        const std::vector<Values> kAfter = Sample(*pkKeys);
        for (std::size_t i = 0; i < kBefore.size(); ++i) {
            SCOPED_TRACE(i);
            key_test::ExpectValuesNear(kAfter[i], kBefore[i], 1e-5f);
        }
    }
}

// Tension, continuity and bias of a float, position or rotation TCB key.
struct TcbParameterSet {
    float fTension, fContinuity, fBias;
    bool operator==(const TcbParameterSet&) const = default;
};

void SetTcbParameters(KeyArray& kKeys, std::uint32_t uiIndex, const TcbParameterSet& kSet) {
    const auto Set = [&kSet](auto& kKey) {
        kKey.m_fTension = kSet.fTension;
        kKey.m_fContinuity = kSet.fContinuity;
        kKey.m_fBias = kSet.fBias;
    };
    switch (kKeys.m_eContent) {
        case ContentFloat: Set(kKeys.At<NiFloatTcbKey>(uiIndex)); break;
        case ContentPosition: Set(kKeys.At<NiPositionTcbKey>(uiIndex)); break;
        // Any content other than float or position is taken as a rotation, so this may be called
        // only on TCB arrays of those three contents. TcbParameters follows the same rule.
        default: Set(kKeys.At<NiRotationTcbKey>(uiIndex)); break;
    }
}

TcbParameterSet TcbParameters(KeyArray& kKeys, std::uint32_t uiIndex) {
    const auto Get = [](const auto& kKey) {
        return TcbParameterSet{kKey.m_fTension, kKey.m_fContinuity, kKey.m_fBias};
    };
    switch (kKeys.m_eContent) {
        case ContentFloat: return Get(kKeys.At<NiFloatTcbKey>(uiIndex));
        case ContentPosition: return Get(kKeys.At<NiPositionTcbKey>(uiIndex));
        default: return Get(kKeys.At<NiRotationTcbKey>(uiIndex));
    }
}

// Every kind with insertion: the new key holds the curve's value at its time, and a TCB
// key starts with tension, continuity and bias 0.
TEST(KeyInsertion, TheNewKeyHoldsTheValueTheCurveHadThere) {
    struct PairCase {
        KeyContent eContent;
        KeyKind eKind;
    };
    for (PairCase kCase : {PairCase{ContentFloat, KeyLinear}, {ContentFloat, KeyStep}, {ContentFloat, KeyTcb},
                           {ContentPosition, KeyLinear}, {ContentPosition, KeyStep}, {ContentPosition, KeyTcb},
                           {ContentRotation, KeyLinear}, {ContentRotation, KeyStep}, {ContentRotation, KeyBezier},
                           {ContentRotation, KeyTcb}, {ContentColor, KeyLinear}, {ContentColor, KeyStep},
                           {ContentBool, KeyStep}}) {
        SCOPED_TRACE(testing::Message() << int(kCase.eContent) << "/" << kCase.eKind);
        KeyArray kKeys(kCase.eContent, kCase.eKind, 3);
        // Each set has length 1, as 0.36 + 0.64 = 1, so the same numbers serve as unit quaternions
        // in the rotation cases.
        const std::vector<Values> kValues = {
            {0.6f, 0.8f, 0.0f, 0.0f}, {0.0f, 0.6f, 0.8f, 0.0f}, {0.6f, 0.0f, 0.0f, 0.8f}};
        for (std::uint32_t i = 0; i < 3; ++i) {
            key_test::SetKey(*kKeys.Key(i), kCase.eContent, kCase.eKind, static_cast<float>(i),
                             kCase.eContent == ContentBool ? Values{i == 0 ? 1.0f : 0.0f} : kValues[i]);
            // Set before FillDerived, since TCB tangents depend on these parameters. Being
            // nonzero, they would also show up if the new key copied them from a neighbour.
            if (kCase.eKind == KeyTcb) SetTcbParameters(kKeys, i, {0.25f, -0.25f, 0.5f});
        }
        kKeys.FillDerived();
        const Values kExpected =
            key_test::ClampedValueAt(kCase.eContent, kCase.eKind, 1.25f, kKeys.m_pkKeys, 3, kKeys.Stride());
        ASSERT_TRUE(kKeys.Insert(1.25f));
        ASSERT_EQ(kKeys.m_uiCount, 4u);
        EXPECT_EQ(kKeys.Key(2)->m_fTime, 1.25f);
        // Passing key 2 as an array of one key reads back its own value, whatever time is asked
        // for. Tolerance 0 demands exactly what the curve gave before the insert.
        key_test::ExpectValuesNear(key_test::ValueAt(kCase.eContent, kCase.eKind, 0.0f, kKeys.Key(2), 1, kKeys.Stride()),
                                   kExpected, 0.0f);
        // The derived fields of the whole array are those of the keys it now holds.
        KeyArray kRefilled(kCase.eContent, kCase.eKind, 4);
        for (std::uint32_t i = 0; i < 4; ++i) kKeys.Ops().m_pfnCopyKey(kRefilled.Key(i), kKeys.Key(i));
        kRefilled.FillDerived();
        // All four keys are compared, not only the new one, because a new neighbour can change
        // what an old key derives, as with TCB tangents.
        for (std::uint32_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(kKeys.Ops().m_pfnKeysEqual(*kKeys.Key(i), *kRefilled.Key(i))) << "key " << i;
        }
        if (kCase.eKind == KeyTcb) {
            EXPECT_EQ(TcbParameters(kKeys, 2), (TcbParameterSet{0.0f, 0.0f, 0.0f}));
            EXPECT_EQ(TcbParameters(kKeys, 1), (TcbParameterSet{0.25f, -0.25f, 0.5f}));
        }
    }
}

// An Euler key whose x axis has linear keys at 0 and 2 (angles 0 and 1) and whose z axis
// has one step key at 1.
void EulerAxes(NiEulerRotationKey& kKey) {
    const KeyOperations& kLinear = NiGetKeyOperations(ContentFloat, KeyLinear);
    // Key 0 of the x axis is never written, so this relies on a new array starting with time and
    // value 0.
    kKey.m_apkKeys[0] = kLinear.m_pfnNewArray(2);
    kKey.m_auiNumKeys[0] = 2;
    kKey.m_aeKeyKind[0] = KeyLinear;
    kKey.m_aucKeySize[0] = 8;
    key_test::SetKey(*NiAnimKey::GetKeyAt(kKey.m_apkKeys[0], 1, 8), ContentFloat, KeyLinear, 2.0f, {1.0f});
    // Slot 1, the y axis, stays without keys, which lets the tests see that an empty axis is
    // skipped and not given a key.
    kKey.m_apkKeys[2] = NiGetKeyOperations(ContentFloat, KeyStep).m_pfnNewArray(1);
    kKey.m_auiNumKeys[2] = 1;
    kKey.m_aeKeyKind[2] = KeyStep;
    kKey.m_aucKeySize[2] = 8;
    key_test::SetKey(*kKey.m_apkKeys[2], ContentFloat, KeyStep, 1.0f, {0.5f});
    // A nonzero remembered index, so the tests can see that adding keys to the axis resets it to
    // 0.
    kKey.m_auiLastIdx[0] = 1;
}

TEST(KeyInsertion, AnEulerKeyInsertsIntoEachAxisThatHasKeys) {
    KeyArray kKeys(ContentRotation, KeyEuler, 1);
    NiEulerRotationKey& kKey = kKeys.At<NiEulerRotationKey>(0);
    EulerAxes(kKey);
    // At 1.5 the x line from angle 0 at time 0 to angle 1 at time 2 gives 1.5 / 2 = 0.75, and the
    // lone z key still holds 0.5. kKey stays usable afterwards, as only the axis arrays grow.
    EXPECT_TRUE(kKeys.Insert(1.5f));
    EXPECT_EQ(kKey.m_auiNumKeys[0], 3u);
    EXPECT_EQ(kKey.m_auiNumKeys[1], 0u);
    EXPECT_EQ(kKey.m_auiNumKeys[2], 2u);
    EXPECT_EQ(kKey.m_auiLastIdx[0], 0u);
    EXPECT_FLOAT_EQ(static_cast<NiFloatKey*>(kKey.m_apkKeys[0])[1].m_fValue, 0.75f);
    EXPECT_EQ(static_cast<NiFloatKey*>(kKey.m_apkKeys[2])[1].m_fValue, 0.5f);
    // Only the z axis has no key at 2 yet.
    EXPECT_TRUE(kKeys.Insert(2.0f));
    EXPECT_EQ(kKey.m_auiNumKeys[0], 3u);
    EXPECT_EQ(kKey.m_auiNumKeys[2], 3u);

    // An empty Euler array first gets one empty Euler key, which has no axis to insert into.
    NiAnimKey* pkEmpty = nullptr;
    std::uint32_t uiCount = 0;
    const KeyOperations& kEuler = NiGetKeyOperations(ContentRotation, KeyEuler);
    // The result is false although the array changed: the count is now 1 and the pointer is set.
    // False therefore does not mean that nothing was allocated.
    EXPECT_FALSE(kEuler.m_pfnInsertKeyAt(1.0f, pkEmpty, uiCount));
    EXPECT_EQ(uiCount, 1u);
    ASSERT_NE(pkEmpty, nullptr);
    EXPECT_EQ(static_cast<NiEulerRotationKey*>(pkEmpty)->m_auiNumKeys[0], 0u);
    kEuler.m_pfnDeleteArray(pkEmpty);
}

TEST(KeyRanges, ARangeCopyKeepsTheKeysInsideWithTimesFromTheStart) {
    KeyArray kKeys(ContentFloat, KeyLinear, 3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        key_test::SetKey(*kKeys.Key(i), ContentFloat, KeyLinear, static_cast<float>(i + 1), {10.0f * (i + 1)});
    }
    std::uint32_t uiCount = 0;
    KeyArray kCopy(ContentFloat, KeyLinear, 0);
    // Both ends belong to the range, so the keys at 2 and 3 are kept. The start is subtracted from
    // their times, giving 0 and 1, while the values 20 and 30 stay.
    kCopy.m_pkKeys = CopyKeyRange(ContentFloat, KeyLinear, kKeys.m_pkKeys, 3, 2.0f, 3.0f, kCopy.m_uiCount);
    ASSERT_EQ(kCopy.m_uiCount, 2u);
    EXPECT_EQ(kCopy.Key(0)->m_fTime, 0.0f);
    EXPECT_EQ(kCopy.Key(1)->m_fTime, 1.0f);
    EXPECT_EQ(kCopy.At<NiFloatKey>(0).m_fValue, 20.0f);
    EXPECT_EQ(kCopy.At<NiFloatKey>(1).m_fValue, 30.0f);

    EXPECT_EQ(CopyKeyRange(ContentFloat, KeyLinear, kKeys.m_pkKeys, 3, 3.5f, 9.0f, uiCount), nullptr);
    EXPECT_EQ(uiCount, 0u);
}

TEST(KeyRanges, ARangeCopyKeepsDerivedFieldsAndCopiesEulerAxesOneByOne) {
    KeyArray kCurve(ContentPosition, KeyBezier, 3);
    PositionCurve(kCurve);
    KeyArray kCopy(ContentPosition, KeyBezier, 0);
    // The test does not call FillDerived on the copy, so m_kA and m_kB must already be right when
    // CopyKeyRange returns.
    kCopy.m_pkKeys = CopyKeyRange(ContentPosition, KeyBezier, kCurve.m_pkKeys, 3, 0.0f, 2.0f, kCopy.m_uiCount);
    ASSERT_EQ(kCopy.m_uiCount, 2u);
    EXPECT_EQ(kCopy.At<NiPositionBezierKey>(0).m_kA, kCurve.At<NiPositionBezierKey>(0).m_kA);
    EXPECT_EQ(kCopy.At<NiPositionBezierKey>(0).m_kB, kCurve.At<NiPositionBezierKey>(0).m_kB);

    KeyArray kEuler(ContentRotation, KeyEuler, 1);
    EulerAxes(kEuler.At<NiEulerRotationKey>(0));
    KeyArray kEulerCopy(ContentRotation, KeyEuler, 0);
    // Each axis is cut separately: x keeps its key at 2, moved to 1, z keeps its key at 1, moved
    // to 0, and y stays empty.
    kEulerCopy.m_pkKeys = CopyKeyRange(ContentRotation, KeyEuler, kEuler.m_pkKeys, 1, 1.0f, 2.0f, kEulerCopy.m_uiCount);
    ASSERT_EQ(kEulerCopy.m_uiCount, 1u);
    const NiEulerRotationKey& kAxes = kEulerCopy.At<NiEulerRotationKey>(0);
    EXPECT_EQ(kAxes.m_auiNumKeys[0], 1u);
    EXPECT_EQ(kAxes.m_apkKeys[0]->m_fTime, 1.0f);
    EXPECT_EQ(kAxes.m_auiNumKeys[1], 0u);
    EXPECT_EQ(kAxes.m_auiNumKeys[2], 1u);
    EXPECT_EQ(kAxes.m_apkKeys[2]->m_fTime, 0.0f);
    EXPECT_EQ(kAxes.m_aeKeyKind[2], KeyStep);

    // Starts at 5 to show that the count is overwritten. With no axis key from 3 to 4 the result
    // is null, not an Euler key with empty axes.
    std::uint32_t uiCount = 5;
    EXPECT_EQ(CopyKeyRange(ContentRotation, KeyEuler, kEuler.m_pkKeys, 1, 3.0f, 4.0f, uiCount), nullptr);
    EXPECT_EQ(uiCount, 0u);
}

TEST(KeyRanges, EnsuringKeysAddsThemAtBothEndsWithTheCurvesValues) {
    KeyArray kKeys(ContentFloat, KeyLinear, 5);
    for (std::uint32_t i = 0; i < 5; ++i) {
        key_test::SetKey(*kKeys.Key(i), ContentFloat, KeyLinear, static_cast<float>(i), {2.0f * i});
    }
    // The values are twice the times, so the added keys hold 3 and 7. The key at 1.5 takes index 2
    // and shifts the later ones up, which puts the key at 3.5 at index 5.
    EnsureKeysAt(ContentFloat, KeyLinear, kKeys.m_pkKeys, kKeys.m_uiCount, 1.5f, 3.5f);
    ASSERT_EQ(kKeys.m_uiCount, 7u);
    EXPECT_EQ(kKeys.Key(2)->m_fTime, 1.5f);
    EXPECT_EQ(kKeys.At<NiFloatKey>(2).m_fValue, 3.0f);
    EXPECT_EQ(kKeys.Key(5)->m_fTime, 3.5f);
    EXPECT_EQ(kKeys.At<NiFloatKey>(5).m_fValue, 7.0f);
    EnsureKeysAt(ContentFloat, KeyLinear, kKeys.m_pkKeys, kKeys.m_uiCount, 1.5f, 3.5f);
    EXPECT_EQ(kKeys.m_uiCount, 7u);

    // One key on the start stays alone; one key elsewhere gets both ends.
    KeyArray kOne(ContentFloat, KeyLinear, 1);
    key_test::SetKey(*kOne.Key(0), ContentFloat, KeyLinear, 1.0f, {4.0f});
    // The end time 3 gets no key here, because a lone key standing on the start already gives one
    // value throughout.
    EnsureKeysAt(ContentFloat, KeyLinear, kOne.m_pkKeys, kOne.m_uiCount, 1.0f, 3.0f);
    EXPECT_EQ(kOne.m_uiCount, 1u);
    EnsureKeysAt(ContentFloat, KeyLinear, kOne.m_pkKeys, kOne.m_uiCount, 0.0f, 3.0f);
    ASSERT_EQ(kOne.m_uiCount, 3u);
    EXPECT_EQ(kOne.At<NiFloatKey>(0).m_fValue, 4.0f);
    EXPECT_EQ(kOne.At<NiFloatKey>(2).m_fValue, 4.0f);

    // Kind none and pairs without insertion are left alone.
    NiAnimKey* pkNone = nullptr;
    std::uint32_t uiNone = 0;
    EnsureKeysAt(ContentPosition, KeyNone, pkNone, uiNone, 0.0f, 1.0f);
    EnsureKeysAt(ContentFloat, KeyNone, pkNone, uiNone, 0.0f, 1.0f);
    EXPECT_EQ(pkNone, nullptr);
    EXPECT_EQ(uiNone, 0u);
}

TEST(KeyRanges, EnsuringKeysOnEulerRotationsWorksAxisByAxis) {
    KeyArray kKeys(ContentRotation, KeyEuler, 1);
    NiEulerRotationKey& kKey = kKeys.At<NiEulerRotationKey>(0);
    EulerAxes(kKey);
    // x gains 0.5 and 1.5 between its keys at 0 and 2, z gains them around its key at 1, and the
    // empty y gets nothing.
    EnsureKeysAt(ContentRotation, KeyEuler, kKeys.m_pkKeys, kKeys.m_uiCount, 0.5f, 1.5f);
    EXPECT_EQ(kKeys.m_uiCount, 1u);
    EXPECT_EQ(kKey.m_auiNumKeys[0], 4u);
    EXPECT_EQ(kKey.m_auiNumKeys[1], 0u);
    EXPECT_EQ(kKey.m_auiNumKeys[2], 3u);
    EXPECT_EQ(kKey.m_auiLastIdx[0], 0u);
}

}  // namespace
