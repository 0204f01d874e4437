/*
 * Tests evaluating key arrays at a time, mainly through the searching calls that remember the last
 * segment in an index passed by reference. That index is both input and output: the search resumes
 * from it, restarts from key 0 when it is unusable, and leaves the segment it ended on, so the
 * tests check it along with the value. Other tests cover the clamping calls, step keys, segments
 * of no length, and a call that evaluates colours for many times at once.
 */
#include "engine/animation/interpolators/NiKeyValueAt.h"

#include "tests/engine/animation/interpolators/KeyTestSupport.h"
#include "tests/engine/animation/interpolators/KeyValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using key_test::KeyArray;
using key_test::Values;

struct PairCase {
    KeyContent eContent;
    KeyKind eKind;
};

// Three keys at 0, 1 and 2 with distinct values; tangents and TCB parameters 0.
void ThreeKeys(KeyArray& kKeys) {
    const std::vector<Values> kValues = {
        {1.0f, 2.0f, 3.0f, 0.0f}, {3.0f, 0.0f, 1.0f, 0.0f}, {4.0f, 4.0f, 0.0f, 1.0f}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        Values kValue = kValues[i];
        // Bool keys read false, true, false, so neighbouring keys differ and picking the wrong one
        // shows.
        if (kKeys.m_eContent == ContentBool) kValue = {i == 1 ? 1.0f : 0.0f};
        key_test::SetKey(*kKeys.Key(i), kKeys.m_eContent, kKeys.m_eKind, static_cast<float>(i), kValue);
    }
    kKeys.FillDerived();
}

// Reads a key back as an array of one key, which gives its own value at any time and in the form
// the searching calls return, so the two can be compared exactly.
Values KeyValue(KeyArray& kKeys, std::uint32_t uiIndex) {
    return key_test::ValueAt(kKeys.m_eContent, kKeys.m_eKind, 0.0f, kKeys.Key(uiIndex), 1, kKeys.Stride());
}

TEST(KeyValueAt, AtAKeysTimeTheValueIsThatKeysFromEitherSide) {
    // Rotations appear only as step keys, which return a key unchanged. The blending rotation
    // kinds need a tolerance and unit quaternions, and have their own test below.
    const PairCase kCases[] = {{ContentFloat, KeyLinear},    {ContentFloat, KeyStep},     {ContentFloat, KeyBezier},
                               {ContentFloat, KeyTcb},       {ContentPosition, KeyLinear}, {ContentPosition, KeyStep},
                               {ContentPosition, KeyBezier}, {ContentPosition, KeyTcb},    {ContentColor, KeyLinear},
                               {ContentColor, KeyStep},      {ContentBool, KeyStep},       {ContentRotation, KeyStep}};
    for (const PairCase& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << int(kCase.eContent) << "/" << kCase.eKind);
        KeyArray kKeys(kCase.eContent, kCase.eKind, 3);
        ThreeKeys(kKeys);
        // From key 0 the search ends on the segment before key 1 (u = 1) ...
        std::uint32_t uiLast = 0;
        key_test::ExpectValuesNear(key_test::ValueAt(kCase.eContent, kCase.eKind, 1.0f, kKeys.m_pkKeys, 3,
                                                     kKeys.Stride(), &uiLast),
                                   KeyValue(kKeys, 1), 0.0f);
        EXPECT_EQ(uiLast, 0u);
        // ... and from key 1 on the segment after it (u = 0).
        uiLast = 1;
        key_test::ExpectValuesNear(key_test::ValueAt(kCase.eContent, kCase.eKind, 1.0f, kKeys.m_pkKeys, 3,
                                                     kKeys.Stride(), &uiLast),
                                   KeyValue(kKeys, 1), 0.0f);
        EXPECT_EQ(uiLast, 1u);
    }
}

TEST(KeyValueAt, RotationsAtAKeysTimeAreThatKeyWithinTheSlerpAccuracy) {
    for (KeyKind eKind : {KeyLinear, KeyBezier, KeyTcb}) {
        SCOPED_TRACE(eKind);
        KeyArray kKeys(ContentRotation, eKind, 3);
        key_test::SetKey(*kKeys.Key(0), ContentRotation, eKind, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f});
        key_test::SetKey(*kKeys.Key(1), ContentRotation, eKind, 1.0f, {0.6f, 0.8f, 0.0f, 0.0f});
        key_test::SetKey(*kKeys.Key(2), ContentRotation, eKind, 2.0f, {0.0f, 0.6f, 0.8f, 0.0f});
        kKeys.FillDerived();
        // Starting from 0 reaches the middle key at the end of the first segment, and starting
        // from 1 at the beginning of the second, so both ends of the blend are checked.
        for (std::uint32_t uiStart : {0u, 1u}) {
            std::uint32_t uiLast = uiStart;
            key_test::ExpectValuesNear(
                key_test::ValueAt(ContentRotation, eKind, 1.0f, kKeys.m_pkKeys, 3, kKeys.Stride(), &uiLast),
                {0.6f, 0.8f, 0.0f, 0.0f}, 2e-3f);
        }
    }
}

// Float linear keys at times 0 .. n-1 with the value 10 times the time.
void Ramp(KeyArray& kKeys) {
    for (std::uint32_t i = 0; i < kKeys.m_uiCount; ++i) {
        key_test::SetKey(*kKeys.Key(i), ContentFloat, KeyLinear, static_cast<float>(i), {10.0f * i});
    }
}

TEST(KeyValueAt, ATimeBeforeTheRememberedKeyRestartsFromTheFirstKey) {
    KeyArray kKeys(ContentFloat, KeyLinear, 10);
    Ramp(kKeys);
    std::uint32_t uiLast = 0;
    EXPECT_FLOAT_EQ(FloatValueAt(8.5f, kKeys.m_pkKeys, KeyLinear, 10, uiLast, 8), 85.0f);
    EXPECT_EQ(uiLast, 8u);
    // uiLast is 8 from the call above, and key 8 is later than 0.5, so the search cannot go
    // forward from there and must begin again at key 0.
    EXPECT_FLOAT_EQ(FloatValueAt(0.5f, kKeys.m_pkKeys, KeyLinear, 10, uiLast, 8), 5.0f);
    EXPECT_EQ(uiLast, 0u);
    // An index the array no longer reaches (its keys were replaced) starts over too.
    uiLast = 1000;
    EXPECT_FLOAT_EQ(FloatValueAt(2.5f, kKeys.m_pkKeys, KeyLinear, 10, uiLast, 8), 25.0f);
    EXPECT_EQ(uiLast, 2u);
}

// The four-keys-a-step scan must end where the one-key-a-step scan ends.
TEST(KeyValueAt, TheFastScanEndsOnTheSegmentOfAPlainScanFromEveryStart) {
    // Counts from 2 to 13 combined with every start leave many different numbers of keys to scan,
    // so the fast steps end with differing remainders and near the end of the array.
    for (std::uint32_t uiCount = 2; uiCount <= 13; ++uiCount) {
        KeyArray kKeys(ContentFloat, KeyLinear, uiCount);
        Ramp(kKeys);
        for (std::uint32_t uiStart = 0; uiStart < uiCount; ++uiStart) {
            // Steps of 0.25 add up without rounding, so the times hit the whole-number key times
            // exactly, besides falling before, between and after the keys.
            for (float fTime = -1.0f; fTime <= static_cast<float>(uiCount); fTime += 0.25f) {
                // The plain scan: back to 0 if the starting key is later than the time, then
                // forward while the next key is strictly earlier. From key 5 at time 3.25 it
                // restarts and ends on 3; at time 3 exactly it ends on 2, the segment before the
                // key.
                std::uint32_t uiExpected = static_cast<float>(uiStart) > fTime ? 0 : uiStart;
                while (uiExpected + 1 < uiCount && static_cast<float>(uiExpected + 1) < fTime) ++uiExpected;
                std::uint32_t uiLast = uiStart;
                const float fValue = FloatValueAt(fTime, kKeys.m_pkKeys, KeyLinear, uiCount, uiLast, 8);
                ASSERT_EQ(uiLast, uiExpected) << uiCount << " keys from " << uiStart << " at " << fTime;
                const float fLast = 10.0f * static_cast<float>(uiCount - 1);
                // Past the last key its value is held, but before the first key the line is
                // extended, so time -1 gives -10.
                EXPECT_FLOAT_EQ(fValue, fTime > static_cast<float>(uiCount - 1) ? fLast : 10.0f * fTime);
            }
        }
    }
}

TEST(KeyValueAt, SearchingHoldsTheLastKeyAndExtrapolatesBeforeTheFirstWhileClampingHoldsBoth) {
    KeyArray kKeys(ContentFloat, KeyLinear, 2);
    key_test::SetKey(*kKeys.Key(0), ContentFloat, KeyLinear, 1.0f, {10.0f});
    key_test::SetKey(*kKeys.Key(1), ContentFloat, KeyLinear, 2.0f, {20.0f});
    std::uint32_t uiLast = 0;
    // With an index the first segment is extended backwards: 10 + (0 - 1) * 10 = 0. The calls
    // below without an index clamp to the first key and give 10.
    EXPECT_FLOAT_EQ(FloatValueAt(0.0f, kKeys.m_pkKeys, KeyLinear, 2, uiLast, 8), 0.0f);
    EXPECT_FLOAT_EQ(FloatValueAt(3.0f, kKeys.m_pkKeys, KeyLinear, 2, uiLast, 8), 20.0f);
    EXPECT_FLOAT_EQ(FloatValueAt(0.0f, kKeys.m_pkKeys, KeyLinear, 2, 8), 10.0f);
    EXPECT_FLOAT_EQ(FloatValueAt(3.0f, kKeys.m_pkKeys, KeyLinear, 2, 8), 20.0f);
    EXPECT_FLOAT_EQ(FloatValueAt(1.5f, kKeys.m_pkKeys, KeyLinear, 2, 8), 15.0f);
}

TEST(KeyValueAt, StepKeysSwitchExactlyAtTheLaterKey) {
    for (KeyContent eContent : {ContentFloat, ContentPosition, ContentRotation, ContentColor, ContentBool}) {
        SCOPED_TRACE(int(eContent));
        KeyArray kKeys(eContent, KeyStep, 3);
        ThreeKeys(kKeys);
        // The largest float below 1. With keys at 0 and 1 it serves both as a time and as the
        // fraction passed to Interpolated.
        const float fJustBefore = std::nextafter(1.0f, 0.0f);
        key_test::ExpectValuesNear(key_test::ValueAt(eContent, KeyStep, fJustBefore, kKeys.m_pkKeys, 3, kKeys.Stride()),
                                   KeyValue(kKeys, 0), 0.0f);
        key_test::ExpectValuesNear(
            key_test::Interpolated(eContent, KeyStep, fJustBefore, kKeys.Key(0), kKeys.Key(1)), KeyValue(kKeys, 0),
            0.0f);
        key_test::ExpectValuesNear(key_test::Interpolated(eContent, KeyStep, 1.0f, kKeys.Key(0), kKeys.Key(1)),
                                   KeyValue(kKeys, 1), 0.0f);
    }
}

// Only a file can hold two keys with one time.
TEST(KeyValueAt, ASegmentOfNoLengthGivesItsLaterKeyInsteadOfNaN) {
    KeyArray kKeys(ContentFloat, KeyLinear, 4);
    key_test::SetKey(*kKeys.Key(0), ContentFloat, KeyLinear, 0.0f, {1.0f});
    key_test::SetKey(*kKeys.Key(1), ContentFloat, KeyLinear, 1.0f, {2.0f});
    key_test::SetKey(*kKeys.Key(2), ContentFloat, KeyLinear, 1.0f, {5.0f});
    key_test::SetKey(*kKeys.Key(3), ContentFloat, KeyLinear, 2.0f, {6.0f});
    // Starting at key 1, the search stays there, because key 2 at the same time is not strictly
    // earlier. Time minus key time and segment length are then both 0, and a plain division would
    // give NaN.
    std::uint32_t uiLast = 1;
    EXPECT_EQ(FloatValueAt(1.0f, kKeys.m_pkKeys, KeyLinear, 4, uiLast, 8), 5.0f);

    KeyArray kPair(ContentPosition, KeyBezier, 2);
    key_test::SetKey(*kPair.Key(0), ContentPosition, KeyBezier, 1.0f, {1.0f, 1.0f, 1.0f});
    key_test::SetKey(*kPair.Key(1), ContentPosition, KeyBezier, 1.0f, {2.0f, 3.0f, 4.0f});
    kPair.FillDerived();
    uiLast = 0;
    // Time 0 lies before both keys at 1, so here a plain division would be -1 / 0, an infinity
    // rather than NaN. The later key is expected again.
    const NiVec3 kValue = PositionValueAt(0.0f, kPair.m_pkKeys, KeyBezier, 2, uiLast, kPair.Stride());
    EXPECT_EQ(kValue, NiVec3(2.0f, 3.0f, 4.0f));
}

}  // namespace

namespace {

bool SameBits(const NiRgba& kA, const NiRgba& kB) {
    // Comparing bytes lets identical NaN results match, which == on floats would reject, and tells
    // 0 from -0.
    return std::memcmp(&kA, &kB, sizeof(NiRgba)) == 0;
}

// The colours of many times at once must be, bit for bit, those of each time searched
// alone from key 0, for every colour kind, for keys at another stride, and for times
// before, on, between and after the keys (a segment of no length among them).
TEST(KeyValueAt, ColoursOfManyTimesAreThoseOfEachTimeSearchedFromTheFirstKey) {
    const float afKeyTimes[] = {0.0f, 0.25f, 0.5f, 0.5f, 0.75f, 0.9f, 1.0f};
    constexpr std::uint32_t KEYS = 7;
    KeyArray kKeys(ContentColor, KeyLinear, KEYS);
    for (std::uint32_t i = 0; i < KEYS; ++i) {
        const float f = static_cast<float>(i);
        // One component rises, one falls, one stays constant and one goes up to 6, so mixed-up
        // components or clamping to 1 would show.
        key_test::SetKey(*kKeys.Key(i), ContentColor, KeyLinear, afKeyTimes[i], {0.1f * f, 1.0f - 0.1f * f, 0.3f, f});
    }
    // The same keys 8 bytes apart.
    constexpr std::uint8_t WIDE = sizeof(NiColorKey) + 8;
    // The gaps keep the 0xEE filler, so reading at the wrong stride picks up bytes that belong to
    // no key.
    std::vector<unsigned char> kWide(KEYS * WIDE, 0xEE);
    for (std::uint32_t i = 0; i < KEYS; ++i) std::memcpy(&kWide[i * WIDE], kKeys.Key(i), sizeof(NiColorKey));
    const auto* pkWide = reinterpret_cast<const NiAnimKey*>(kWide.data());

    // The times are deliberately out of order and include a NaN followed by 0.2, so what the batch
    // call remembers from one time must not affect the next.
    const std::vector<float> kTimes = {0.6f, -0.5f, 0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 0.55f, 0.8f,
                                       0.9f, 0.95f, 1.0f, 1.5f, 0.7f, std::nanf(""), 0.2f};
    struct Case {
        const NiAnimKey* pkKeys;
        std::uint32_t uiCount;
        std::uint8_t ucStride;
    };
    // Besides the full array at both strides, this covers two keys, one key, a count of 0, and a
    // null array with a nonzero count.
    const Case kCases[] = {{kKeys.m_pkKeys, KEYS, sizeof(NiColorKey)},
                           {pkWide, KEYS, WIDE},
                           {kKeys.m_pkKeys, 2, sizeof(NiColorKey)},
                           {kKeys.m_pkKeys, 1, sizeof(NiColorKey)},
                           {kKeys.m_pkKeys, 0, sizeof(NiColorKey)},
                           {nullptr, KEYS, sizeof(NiColorKey)}};
    for (const KeyKind eKind : {KeyLinear, KeyStep, KeyNone}) {
        for (const Case& kCase : kCases) {
            SCOPED_TRACE(testing::Message() << "kind " << eKind << ", " << kCase.uiCount << " keys, stride "
                                            << int(kCase.ucStride));
            // Filled with 9s so that an output the batch call failed to write would not match the
            // single result.
            std::vector<NiRgba> kValues(kTimes.size(), NiRgba(9, 9, 9, 9));
            ColorValuesAt(kTimes.data(), static_cast<std::uint32_t>(kTimes.size()), kValues.data(), kCase.pkKeys,
                          eKind, kCase.uiCount, kCase.ucStride);
            for (std::size_t i = 0; i < kTimes.size(); ++i) {
                std::uint32_t uiLast = 0;
                const NiRgba kAlone =
                    ColorValueAt(kTimes[i], kCase.pkKeys, eKind, kCase.uiCount, uiLast, kCase.ucStride);
                EXPECT_TRUE(SameBits(kValues[i], kAlone)) << "time " << kTimes[i];
            }
        }
    }
    // The searching form blends linear keys exactly as the pair's table operation does.
    std::uint32_t uiLast = 0;
    const NiRgba kSearched = ColorValueAt(0.3f, kKeys.m_pkKeys, KeyLinear, KEYS, uiLast, sizeof(NiColorKey));
    // The time 0.3 lies between keys 1 and 2, a fraction of about 0.2. With tolerance 0, this
    // expression has to round just as the search's own fraction does.
    const float fU = (0.3f - 0.25f) / (0.5f - 0.25f);
    key_test::ExpectValuesNear({kSearched.r, kSearched.g, kSearched.b, kSearched.a},
                               key_test::Interpolated(ContentColor, KeyLinear, fU, kKeys.Key(1), kKeys.Key(2)), 0.0f);
}

}  // namespace
