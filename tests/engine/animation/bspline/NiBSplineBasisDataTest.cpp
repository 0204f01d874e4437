/*
 * Checks the cubic B-spline basis and the control point arrays it weights, mostly against slower
 * reference code kept here. The basis tests compare ComputeBasis with a recursion in double
 * precision, then with single-precision formulas to the last bit, and probe its range of segments
 * and its cache. The data tests pass a basis object into the evaluation calls, so a result depends
 * on both the array and the basis, and they compare the multi-value decoders with
 * NiShortsToFloats. The last tests cover loading, saving, cloning, equality and description.
 */
#include "engine/animation/bspline/NiBSplineBasisData.h"
#include "engine/animation/bspline/NiBSplineData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/system/NiSystem.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using test_support::NifFile;
namespace nif = test_support::nif;

// The four bytes of the number are the parts of the version: 0x14 is 20, then 0, 0 and 1. Versions
// compare as plain integers, which DataFile relies on.
constexpr std::uint32_t V20_0_0_1 = 0x14000001;

// Knot k of the clamped uniform cubic knot vector of n control points.
double Knot(int k, int n) {
    // The clamp repeats each end knot four times. For n = 7 the knots for k = 0 to 10 are 0 0 0 0
    // 1 2 3 4 4 4 4. n must be at least 3, or the clamp's bounds would be reversed.
    return std::clamp(k - 3, 0, n - 3);
}

// N(i, p) at e by the textbook recursion; the end of the curve belongs to the last span.
double CoxDeBoor(int i, int p, double e, int n) {
    if (p == 0) {
        const double a = Knot(i, n);
        const double b = Knot(i + 1, n);
        // Repeated knots make empty spans, which must contribute nothing; without this, the end
        // rule below would also accept the empty spans at the end of the curve.
        if (a == b) return 0.0;
        if (e >= a && e < b) return 1.0;
        // The spans are half open, so at e = n - 3 no span would hold e and every function would
        // be 0. For n = 4 and e = 1 only i = 3, the span from 0 to 1, gives 1 here.
        return e == n - 3 && b == n - 3 ? 1.0 : 0.0;
    }
    double value = 0.0;
    const double leftSpan = Knot(i + p, n) - Knot(i, n);
    // A zero span at a repeated knot would divide by zero; the recursion counts such a term as 0,
    // so it is skipped. The right-hand term follows the same rule.
    if (leftSpan > 0.0) value += (e - Knot(i, n)) / leftSpan * CoxDeBoor(i, p - 1, e, n);
    const double rightSpan = Knot(i + p + 1, n) - Knot(i + 1, n);
    if (rightSpan > 0.0) value += (Knot(i + p + 1, n) - e) / rightSpan * CoxDeBoor(i + 1, p - 1, e, n);
    return value;
}

// Normalised times over [0, 1]: a fine grid, both ends and every segment boundary.
std::vector<float> SampleTimes(std::uint32_t uiNumPoints) {
    std::vector<float> kTimes;
    for (int i = 0; i <= 400; ++i) kTimes.push_back(static_cast<float>(i) / 400.0f);
    // Needs at least four points, as n - 3 is a divisor. For 6 points this adds 0, 1/3, 2/3 and 1,
    // the times where the set of four non-zero functions changes.
    for (std::uint32_t k = 0; k <= uiNumPoints - 3; ++k) {
        kTimes.push_back(static_cast<float>(k) / static_cast<float>(uiNumPoints - 3));
    }
    // This is the largest float below 1, so it tests the last segment just before its end, where
    // scaling by the segment count can round up to the end itself.
    kTimes.push_back(0.99999994f);
    return kTimes;
}

// Each time is checked over all n functions, not just the four returned, so a wrong window shows
// up as a missing or misplaced value.
TEST(NiBSplineBasis, MatchesTheCoxDeBoorRecursionAndSumsToOneForFourToTwelvePoints) {
    for (std::uint32_t n = 4; n <= 12; ++n) {
        NiBSplineBasisData kBasis(n);
        for (const float fU : SampleTimes(n)) {
            SCOPED_TRACE(testing::Message() << "n " << n << " u " << fU);
            std::uint32_t uiFirst = 0;
            std::uint32_t uiLast = 0;
            ASSERT_TRUE(kBasis.ComputeBasis(fU, uiFirst, uiLast));
            // Stops the test on a bad window, because the indexing into pfValues below relies on
            // exactly four values starting at uiFirst.
            ASSERT_EQ(uiLast, uiFirst + 3);
            ASSERT_LE(uiLast, n - 1);
            const float* pfValues = kBasis.GetValues();
            // The recursion works in knot units, where each segment has length 1: with 7 points,
            // time 0.5 becomes e = 2.
            const double e = static_cast<double>(fU) * (n - 3);
            for (std::uint32_t i = 0; i < n; ++i) {
                const double expected = CoxDeBoor(static_cast<int>(i), 3, e, static_cast<int>(n));
                // Functions outside the window count as 0, so the recursion must also give nearly
                // 0 there. If rounding puts a boundary time in the neighbouring segment, the test
                // still holds, since the basis is continuous across a knot.
                const float fActual = i >= uiFirst && i <= uiLast ? pfValues[i - uiFirst] : 0.0f;
                EXPECT_NEAR(fActual, expected, 2e-6) << "function " << i;
            }
            EXPECT_NEAR(pfValues[0] + pfValues[1] + pfValues[2] + pfValues[3], 1.0f, 1e-6f);
        }
    }
}

TEST(NiBSplineBasis, MiddleSegmentsGiveTheUniformCubicPolynomialsToTheBit) {
    // Away from the repeated end knots the values are the uniform cubic B-spline's
    // polynomials of the segment's parameter t, each summed in the order written here and
    // multiplied by 1/6 in single precision.
    for (const std::uint32_t n : {7u, 12u, 30u}) {
        NiBSplineBasisData kBasis(n);
        const std::uint32_t uiSegments = n - 3;
        for (int i = 0; i < 1000; ++i) {
            const float fU = static_cast<float>(i) / 1000.0f;
            std::uint32_t uiFirst = 0;
            std::uint32_t uiLast = 0;
            ASSERT_TRUE(kBasis.ComputeBasis(fU, uiFirst, uiLast));
            // Segment s depends on the knots from s - 2 to s + 3, and the uniform polynomials hold
            // only if none of them is clamped. With 12 points there are 9 segments, so segments 2
            // to 6 are compared; with 7 points there are 4, and no segment qualifies.
            if (uiFirst < 2 || uiFirst + 3 > uiSegments) continue;
            SCOPED_TRACE(testing::Message() << "n " << n << " u " << fU);
            // The parameter must be formed by these same float operations, a product and then a
            // subtraction, or its last bit could differ and spoil the exact comparison.
            const float fT = fU * static_cast<float>(uiSegments) - static_cast<float>(uiFirst);
            const float fT2 = fT * fT;
            const float fT3 = fT2 * fT;
            const float fS = 1.0f - fT;
            constexpr float SIXTH = 1.0f / 6.0f;
            // Keep the order of terms and the final multiply when editing: a form that is equal in
            // algebra, or a division by 6, can round differently and fail the equality below.
            const float afExpected[4] = {fS * fS * fS * SIXTH, (3.0f * fT3 - 6.0f * fT2 + 4.0f) * SIXTH,
                                         (-3.0f * fT3 + 3.0f * fT2 + 3.0f * fT + 1.0f) * SIXTH, fT3 * SIXTH};
            for (int k = 0; k < 4; ++k) EXPECT_EQ(kBasis.GetValues()[k], afExpected[k]) << "value " << k;
        }
    }
}

// The basis of a segment next to the curve's ends by the recursion in single precision,
// over the knots around the segment measured from its start, each span's reciprocal
// multiplied in.
std::vector<float> EndSegmentRecursion(float fT, std::uint32_t uiSegment, std::uint32_t uiSegments) {
    // Indexed by the length of a knot span. Entry 0 is not reached: the upper knot is at or after
    // the segment's end and the lower one at or before its start, so the length is 1 to 3.
    const float afInverseSpan[4] = {0.0f, 1.0f, 0.5f, 1.0f / 3.0f};
    const auto Knot = [&](int m) {
        // Knots relative to the segment's start, clamped to the curve. In segment 0 of 5, Knot(-2)
        // is 0 rather than -2, which is what makes the end segments differ from the middle ones.
        return std::clamp(static_cast<int>(uiSegment) + m, 0, static_cast<int>(uiSegments)) -
               static_cast<int>(uiSegment);
    };
    float afN[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float afLeft[4] = {};
    float afRight[4] = {};
    for (int j = 1; j <= 3; ++j) {
        afLeft[j] = fT - static_cast<float>(Knot(1 - j));
        afRight[j] = static_cast<float>(Knot(j)) - fT;
        float fSaved = 0.0f;
        for (int r = 0; r < j; ++r) {
            // Each lower-degree value is shared between two neighbours: the part weighted by
            // afRight goes into afN[r] with what was saved before, and the part weighted by afLeft
            // is carried to the next r. fTemp must be read before afN[r] is overwritten.
            const float fTemp = afN[r] * afInverseSpan[Knot(r + 1) - Knot(r + 1 - j)];
            afN[r] = fSaved + afRight[r + 1] * fTemp;
            fSaved = afLeft[j - r] * fTemp;
        }
        afN[j] = fSaved;
    }
    return std::vector<float>(afN, afN + 4);
}

TEST(NiBSplineBasis, EndSegmentsGiveTheSinglePrecisionRecursionToTheBit) {
    // Inside, before the start and past the end (the end segments extend), with signed
    // zeros, infinities and NaN, for counts whose repeated end knots meet (4 to 7 points)
    // and for longer curves.
    std::vector<float> kTimes;
    for (int i = -60; i <= 1060; ++i) kTimes.push_back(static_cast<float>(i) / 1000.0f);
    for (const float fU : {-INFINITY, -1e30f, -3.0f, -1e-40f, -0.0f, 1e-40f, 0.99999994f, 1.0000001f, 2.5f, 1e30f,
                           INFINITY, std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN()}) {
        kTimes.push_back(fU);
    }
    // Comparing bits tells -0 from +0 and lets a NaN match an identical NaN, neither of which a
    // float comparison does.
    const auto Bits = [](float fValue) { return std::bit_cast<std::uint32_t>(fValue); };
    for (const std::uint32_t n : {4u, 5u, 6u, 7u, 8u, 30u}) {
        NiBSplineBasisData kBasis(n);
        const std::uint32_t uiSegments = n - 3;
        for (const float fU : kTimes) {
            std::uint32_t uiFirst = 0;
            std::uint32_t uiLast = 0;
            ASSERT_TRUE(kBasis.ComputeBasis(fU, uiFirst, uiLast));
            // The exact opposite of the filter in the middle segment test, so between them the two
            // tests leave no kind of segment out.
            if (uiFirst >= 2 && uiFirst + 3 <= uiSegments) continue;
            SCOPED_TRACE(testing::Message() << "n " << n << " u " << fU);
            // Outside [0, 1] the first or last segment is extended, so fT leaves its usual range:
            // with 5 points, time 1.05 gives 2.1 - 1 = 1.1 in segment 1. The segment is taken from
            // the call itself; only the values are checked here.
            const float fT = fU * static_cast<float>(uiSegments) - static_cast<float>(uiFirst);
            const std::vector<float> kExpected = EndSegmentRecursion(fT, uiFirst, uiSegments);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(Bits(kBasis.GetValues()[k]), Bits(kExpected[k])) << "value " << k;
        }
    }
}

// With four points there is one segment whose knots are all 0 or 1, and the basis reduces to the
// Bernstein cubics. Inner times allow a small error, but the ends must be exact so that a curve
// starts and ends on its control points.
TEST(NiBSplineBasis, FourPointsGiveTheBernsteinCubicsWithExactEnds) {
    NiBSplineBasisData kBasis(4);
    for (const float fU : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(fU);
        std::uint32_t uiFirst = 9;
        std::uint32_t uiLast = 9;
        ASSERT_TRUE(kBasis.ComputeBasis(fU, uiFirst, uiLast));
        EXPECT_EQ(uiFirst, 0u);
        const float fV = 1.0f - fU;
        const float afBernstein[4] = {fV * fV * fV, 3.0f * fU * fV * fV, 3.0f * fU * fU * fV, fU * fU * fU};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(kBasis.GetValues()[k], afBernstein[k], 1e-6f);
    }
    std::uint32_t uiFirst = 0;
    std::uint32_t uiLast = 0;
    kBasis.ComputeBasis(0.0f, uiFirst, uiLast);
    EXPECT_EQ(std::vector<float>(kBasis.GetValues(), kBasis.GetValues() + 4), (std::vector<float>{1, 0, 0, 0}));
    kBasis.ComputeBasis(1.0f, uiFirst, uiLast);
    EXPECT_EQ(std::vector<float>(kBasis.GetValues(), kBasis.GetValues() + 4), (std::vector<float>{0, 0, 0, 1}));
}

// The expected segment is the time multiplied by n - 3 and rounded down, held between 0 and n - 4.
// With 10 points, 0.5 gives 3.5 and so 3, while 1.0 gives 7 and is held at 6; with 5 points,
// 0.4999 gives 0.9998 and so 0.
TEST(NiBSplineBasis, SegmentsRunFromTheFirstPointToTheLastFourWhateverTheTime) {
    struct Case {
        std::uint32_t uiNumPoints;
        float fU;
        std::uint32_t uiFirst;
    };
    const Case kCases[] = {
        {10, 0.0f, 0},  {10, 0.5f, 3},   {10, 0.99f, 6},   {10, 1.0f, 6},
        {10, 1.5f, 6},  {10, 1e30f, 6},  {10, -0.1f, 0},   {10, -1e30f, 0},
        {4, 1.0f, 0},   {5, 0.5f, 1},    {5, 0.4999f, 0},  {12, 1.0f, 8},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << "n " << kCase.uiNumPoints << " u " << kCase.fU);
        NiBSplineBasisData kBasis(kCase.uiNumPoints);
        std::uint32_t uiFirst = 99;
        std::uint32_t uiLast = 99;
        ASSERT_TRUE(kBasis.ComputeBasis(kCase.fU, uiFirst, uiLast));
        EXPECT_EQ(uiFirst, kCase.uiFirst);
        EXPECT_EQ(uiLast, kCase.uiFirst + 3);
    }
}

TEST(NiBSplineBasis, FewerThanFourPointsHaveNoBasis) {
    for (std::uint32_t n = 0; n < 4; ++n) {
        NiBSplineBasisData kBasis(n);
        // The 7 is a marker: a refused call must leave the caller's first index as it was.
        std::uint32_t uiFirst = 7;
        std::uint32_t uiLast = 7;
        EXPECT_FALSE(kBasis.ComputeBasis(0.5f, uiFirst, uiLast));
        EXPECT_EQ(uiFirst, 7u);
    }
}

TEST(NiBSplineBasis, ACountChangeForgetsTheCachedBasis) {
    NiBSplineBasisData kBasis(4);
    std::uint32_t uiFirst = 0;
    std::uint32_t uiLast = 0;
    kBasis.ComputeBasis(1.0f, uiFirst, uiLast);
    // Both calls use time 1, so a cache keyed on time alone would return segment 0 of the
    // four-point basis. Seven points have four segments, and time 1 belongs to segment 3.
    kBasis.SetNumControlPoints(7);
    kBasis.ComputeBasis(1.0f, uiFirst, uiLast);
    EXPECT_EQ(uiFirst, 3u);
    // The count change also forgets values cached under the time it resets to: at -1 the
    // basis is the new count's, not the old one's.
    kBasis.ComputeBasis(0.25f, uiFirst, uiLast);
    kBasis.SetNumControlPoints(5);
    kBasis.ComputeBasis(-1.0f, uiFirst, uiLast);
    // An object with no past serves as the reference, so anything left over from the 7-point basis
    // shows up as a difference.
    NiBSplineBasisData kFiveFresh(5);
    std::uint32_t uiFreshFirst = 0;
    kFiveFresh.ComputeBasis(-1.0f, uiFreshFirst, uiLast);
    EXPECT_EQ(uiFirst, uiFreshFirst);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(kBasis.GetValues()[i], kFiveFresh.GetValues()[i]) << i;
    // Before any computation nothing is cached, not even for the initial last time -1.
    NiBSplineBasisData kFresh(4);
    EXPECT_EQ(kFresh.GetLastTime(), -1.0f);
    kFresh.ComputeBasis(-1.0f, uiFirst, uiLast);
    EXPECT_NEAR(kFresh.GetValues()[0], 8.0f, 1e-5f);  // (1 - e)^3 at e = -1
}

class NiBSplineDataTest : public test_support::EngineStreamTest {};

TEST_F(NiBSplineDataTest, CompactValuesDecodeToOffsetPlusOrMinusTheHalfRange) {
    NiPointer<NiBSplineData> spData = new NiBSplineData();
    // Four control points of dimension 3; the first holds the extremes and zero.
    const std::int16_t asValues[12] = {32767, -32767, 0, 1, 2, 3, 4, 5, 6, -16384, 16384, 100};
    spData->SetCompactControlPoints(asValues, 12);
    NiBSplineBasisData kBasis(4);
    float afValues[3] = {};
    // At time 0 the weights are exactly 1, 0, 0, 0, so the result is the first point alone and can
    // be compared exactly: 10 + 4 * (32767 / 32767) is 14, and -32767 gives 6. Time 1 selects the
    // last point, whose third value is 100.
    ASSERT_TRUE(spData->EvaluateCompactControlPoints(0.0f, afValues, 3, kBasis, 0, 10.0f, 4.0f));
    EXPECT_EQ(afValues[0], 14.0f);
    EXPECT_EQ(afValues[1], 6.0f);
    EXPECT_EQ(afValues[2], 10.0f);
    ASSERT_TRUE(spData->EvaluateCompactControlPoints(1.0f, afValues, 3, kBasis, 0, 10.0f, 4.0f));
    EXPECT_EQ(afValues[2], 10.0f + 4.0f * (100.0f / 32767.0f));
}

TEST_F(NiBSplineDataTest, ValuesTakenFromItsOwnArraysAreCopiedBeforeTheArraysAreReplaced) {
    // Trimming each array to a run of its own values: the run is read before the old array
    // goes (the sanitiser build reports a read of the freed array).
    NiPointer<NiBSplineData> spData = new NiBSplineData();
    const float afPoints[6] = {1, 2, 3, 4, 5, 6};
    const std::int16_t asCompact[6] = {10, 20, 30, 40, 50, 60};
    spData->SetControlPoints(afPoints, 6);
    spData->SetCompactControlPoints(asCompact, 6);
    spData->SetControlPoints(spData->GetControlPoints() + 1, 4);
    spData->SetCompactControlPoints(spData->GetCompactControlPoints() + 2, 4);
    ASSERT_EQ(spData->GetControlPointCount(), 4u);
    ASSERT_EQ(spData->GetCompactControlPointCount(), 4u);
    EXPECT_EQ(std::vector<float>(spData->GetControlPoints(), spData->GetControlPoints() + 4),
              (std::vector<float>{2, 3, 4, 5}));
    EXPECT_EQ(std::vector<std::int16_t>(spData->GetCompactControlPoints(), spData->GetCompactControlPoints() + 4),
              (std::vector<std::int16_t>{30, 40, 50, 60}));
}

// A channel is read only if the handle plus points times dimension stays within the array and
// there are at least four points. Handle 4 with 4 points of dimension 1 ends exactly at 8 and is
// accepted; handle 5 would end at 9 and is refused.
TEST_F(NiBSplineDataTest, ChannelsThatDoNotFitTheirArrayAreNeverRead) {
    NiPointer<NiBSplineData> spData = new NiBSplineData();
    const float afPoints[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    spData->SetControlPoints(afPoints, 8);
    const std::int16_t asCompact[4] = {1, 2, 3, 4};
    spData->SetCompactControlPoints(asCompact, 4);
    struct Case {
        std::uint32_t uiHandle;
        std::uint32_t uiNumPoints;
        std::uint32_t uiDimension;
        bool bFloats;
        bool bCompact;
    };
    // Floats hold 8 values, compact values 4.
    const Case kCases[] = {
        {0, 4, 1, true, true},          {4, 4, 1, true, false},          {5, 4, 1, false, false},
        {0, 8, 1, true, false},         {0, 4, 2, true, false},          {0, 5, 2, false, false},
        {0xFFFF, 4, 1, false, false},   {0xFFFFFFFF, 4, 1, false, false}, {0, 2, 4, false, false},
        {0, 4, 5, false, false},        {0, 3, 1, false, false},          {0, 0x80000000u, 2, false, false},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << kCase.uiHandle << " " << kCase.uiNumPoints << " " << kCase.uiDimension);
        NiBSplineBasisData kBasis(kCase.uiNumPoints);
        float afValues[5] = {-7, -7, -7, -7, -7};
        EXPECT_EQ(spData->EvaluateControlPoints(0.5f, afValues, kCase.uiDimension, kBasis, kCase.uiHandle),
                  kCase.bFloats);
        // The -7 is a marker showing that a refused evaluation has not written the first output.
        if (!kCase.bFloats) {
            EXPECT_EQ(afValues[0], -7.0f);
        }
        EXPECT_EQ(spData->EvaluateCompactControlPoints(0.5f, afValues, kCase.uiDimension, kBasis, kCase.uiHandle,
                                                       0.0f, 1.0f),
                  kCase.bCompact);
    }
}

TEST_F(NiBSplineDataTest, FourValuesAtOnceDecodeAsOneAtATimeForEverySixteenBitValue) {
    struct Range {
        float fOffset;
        float fHalfRange;
    };
    for (const Range& kRange : {Range{0.0f, 1.0f}, Range{0.75f, 3.3f}, Range{-1e4f, 0.001f}}) {
        // The counter is an int because a 16-bit one could never pass 32767 and end the loop.
        // Steps of 4 from -32768 cover all 65536 values once.
        for (int first = -32768; first <= 32767; first += 4) {
            const std::int16_t asValues[4] = {static_cast<std::int16_t>(first), static_cast<std::int16_t>(first + 1),
                                              static_cast<std::int16_t>(first + 2),
                                              static_cast<std::int16_t>(first + 3)};
            float afExpected[4];
            NiShortsToFloats(asValues, kRange.fOffset, kRange.fHalfRange, afExpected, 4);
            const NiFloatLanes kLanes = NiBSplineData::DecodeCompactLanes(asValues, kRange.fOffset, kRange.fHalfRange);
            for (int i = 0; i < 4; ++i) ASSERT_EQ(kLanes[i], afExpected[i]) << first + i;
        }
    }
}

TEST_F(NiBSplineDataTest, ScaledHalfRangesDecodeAsTheGeneralFormForEverySixteenBitValue) {
    // Half ranges whose product with 2^-31 is exact take the decode without the shift and
    // the multiply by 2^-15; the others (tiny ones with low bits, NaN) must be refused.
    struct Range {
        float fOffset;
        float fHalfRange;
        bool bScaled;
    };
    // The rows sit on both sides of the limit set by the smallest float, 2^-149. 0x1p-118 times
    // 2^-31 is exactly that and is accepted; 0x1.fffffcp-96 still keeps its lowest set bit, while
    // 0x1.fffffep-96 has one bit more, which would be lost, so it is refused.
    const Range kRanges[] = {
        {0.0f, 1.0f, true},          {0.75f, 3.3f, true},          {-1e4f, 0.001f, true},
        {2.0f, -7.5f, true},         {1.0f, 0.0f, true},           {0.0f, FLT_MAX, true},
        {0.0f, 0x1p-95f, true},      {0.5f, 0x1.fffffcp-96f, true}, {0.0f, 0x1p-118f, true},
        {0.0f, 0x1.fffffep-96f, false}, {0.0f, 0x1.000002p-96f, false}, {0.0f, 1e-35f, false},
        {0.0f, 1e-40f, false},
        {0.0f, std::numeric_limits<float>::quiet_NaN(), false},
        // Signed zeros stay as they are: -0 + -0 is -0, +0 + -0 is +0.
        {-0.0f, -0.0f, true},        {-0.0f, 2.0f, true},
    };
    for (const Range& kRange : kRanges) {
        SCOPED_TRACE(testing::Message() << kRange.fOffset << " " << kRange.fHalfRange);
        const float fScaled = NiBSplineData::ScaledHalfRange(kRange.fHalfRange);
        // ScaledHalfRange reports a refusal by returning NaN, so a caller must test for it before
        // using the scaled decoders.
        ASSERT_EQ(!std::isnan(fScaled), kRange.bScaled);
        const NiFloatLanes kOffset = NiFillLanes(kRange.fOffset);
        const NiFloatLanes kHalfRange = NiFillLanes(fScaled);
        for (int first = -32768; first <= 32767; first += 8) {
            std::int16_t asValues[8];
            for (int i = 0; i < 8; ++i) asValues[i] = static_cast<std::int16_t>(first + i);
            float afExpected[8];
            NiShortsToFloats(asValues, kRange.fOffset, kRange.fHalfRange, afExpected, 8);
            const NiFloatLanes kGeneral = NiBSplineData::DecodeCompactLanes(asValues, kRange.fOffset, kRange.fHalfRange);
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(kGeneral[i]), std::bit_cast<std::uint32_t>(afExpected[i])) << first + i;
            }
            // A refused range has no usable scale, so only the general decode above is checked for
            // it.
            if (!kRange.bScaled) continue;
            NiFloatLanes akPair[2];
            NiBSplineData::DecodeScaledCompactPairs(asValues, kOffset, kHalfRange, akPair[0], akPair[1]);
            // Starts at the fifth value, so the four-value scaled decoder is held to the same
            // expected results as the second half of the pair.
            const NiFloatLanes kSecond = NiBSplineData::DecodeScaledCompactLanes(asValues + 4, kOffset, kHalfRange);
            for (int i = 0; i < 8; ++i) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(akPair[i / 4][i % 4]), std::bit_cast<std::uint32_t>(afExpected[i]))
                    << first + i;
            }
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(kSecond[i]), std::bit_cast<std::uint32_t>(afExpected[4 + i]))
                    << first + 4 + i;
            }
        }
    }
}

// Value v of a compact test array: spread over the whole 16-bit range, extremes included.
std::int16_t SpreadValue(std::uint32_t v) {
    const std::int16_t asEdges[] = {32767, -32768, -32767, 0, 1, -1};
    if (v < 6) return asEdges[v];
    // The multiplier is odd, so different v below 65536 give different 16-bit patterns. For v = 6
    // the product 243018 keeps 46410 in its low 16 bits, which reads as -19126.
    return static_cast<std::int16_t>((v * 40503u) & 0xFFFF);
}

TEST_F(NiBSplineDataTest, CompactChannelsOfEveryDimensionEqualDecodingEachValueThenWeightingInOrder) {
    // Channels decode several values at once: each value must round as the one-value
    // decode does, and each sum must add b0 p0 + b1 p1 + b2 p2 + b3 p3 in that order.
    constexpr std::uint32_t HANDLE = 3;
    constexpr float OFFSET = 0.75f;
    constexpr float HALF_RANGE = 3.3f;
    for (const std::uint32_t n : {4u, 5u, 6u, 7u, 30u}) {
        for (std::uint32_t uiDimension = 1; uiDimension <= NiBSplineData::MAX_DIMENSION; ++uiDimension) {
            // The channel ends the array, so a read past its last value would leave it.
            std::vector<std::int16_t> kValues(HANDLE + n * uiDimension);
            for (std::uint32_t v = 0; v < kValues.size(); ++v) kValues[v] = SpreadValue(v);
            NiPointer<NiBSplineData> spData = new NiBSplineData();
            spData->SetCompactControlPoints(kValues.data(), static_cast<std::uint32_t>(kValues.size()));
            NiBSplineBasisData kBasis(n);
            // A separate basis object keeps the reference from reading values that the evaluation
            // under test left in kBasis.
            NiBSplineBasisData kReferenceBasis(n);
            for (int i = -20; i <= 220; ++i) {
                const float fU = static_cast<float>(i) / 200.0f;
                SCOPED_TRACE(testing::Message() << "n " << n << " dimension " << uiDimension << " u " << fU);
                float afValues[4] = {};
                ASSERT_TRUE(spData->EvaluateCompactControlPoints(fU, afValues, uiDimension, kBasis, HANDLE, OFFSET,
                                                                 HALF_RANGE));
                std::uint32_t uiFirst = 0;
                std::uint32_t uiLast = 0;
                ASSERT_TRUE(kReferenceBasis.ComputeBasis(fU, uiFirst, uiLast));
                const float* pfBasis = kReferenceBasis.GetValues();
                for (std::uint32_t j = 0; j < uiDimension; ++j) {
                    float fExpected = 0.0f;
                    for (std::uint32_t k = 0; k < 4; ++k) {
                        float fPoint = 0.0f;
                        // Points are stored one after another, each with its uiDimension values
                        // together. With uiFirst 1, k 2, dimension 3 and j 1, the index is 3 + 3 *
                        // 3 + 1 = 13.
                        NiShortsToFloats(&kValues[HANDLE + (uiFirst + k) * uiDimension + j], OFFSET, HALF_RANGE,
                                         &fPoint, 1);
                        fExpected = k == 0 ? pfBasis[0] * fPoint : fExpected + pfBasis[k] * fPoint;
                    }
                    ASSERT_EQ(afValues[j], fExpected) << "value " << j;
                }
            }
        }
    }
}

// An NiBSplineData of the version: two floats and, from 20.0.0.1, three compact values.
test_support::NifBytes DataFile(std::uint32_t uiVersion) {
    NifFile kFile(uiVersion, {"NiBSplineData"});
    test_support::NifBytes& b = kFile.Begin(0);
    b.U32(2).F32(1.5f).F32(-2.0f);
    // As signed values 0x7FFF is 32767 and 0x8001 is -32767. Older files must omit the count as
    // well as the values, or the reader would take those bytes for whatever follows the object.
    if (uiVersion >= V20_0_0_1) b.U32(3).U16(0x7FFF).U16(0x8001).U16(0);
    return kFile.End();
}

TEST_F(NiBSplineDataTest, FilesBefore20_0_0_1HaveNoCompactValues) {
    auto* pkOld = LoadTop<NiBSplineData>(DataFile(nif::V10_2_0_0));
    ASSERT_NE(pkOld, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkOld->GetControlPointCount(), 2u);
    EXPECT_EQ(pkOld->GetControlPoints()[1], -2.0f);
    EXPECT_EQ(pkOld->GetCompactControlPointCount(), 0u);
    EXPECT_EQ(pkOld->GetCompactControlPoints(), nullptr);

    auto* pkNew = LoadTop<NiBSplineData>(DataFile(V20_0_0_1));
    ASSERT_NE(pkNew, nullptr) << m_kStream.GetErrorText();
    ASSERT_EQ(pkNew->GetCompactControlPointCount(), 3u);
    EXPECT_EQ(pkNew->GetCompactControlPoints()[0], 32767);
    EXPECT_EQ(pkNew->GetCompactControlPoints()[1], -32767);
    EXPECT_EQ(pkNew->GetControlPoints()[0], 1.5f);
}

TEST_F(NiBSplineDataTest, TheWriterWritesBothArraysAndEqualityComparesCountsOnly) {
    NiPointer<NiBSplineData> spData = new NiBSplineData();
    const float afPoints[2] = {1.5f, -2.0f};
    spData->SetControlPoints(afPoints, 2);
    const std::string kBytes = test_support::SaveToBytes(spData.Get());
    // The object's contents close the file, before the top-level list (u32 count, index).
    test_support::NifBytes kTail;
    // The tail is two floats with their count, a compact count of 0, then one top-level object
    // with index 0. Comparing only the tail keeps the test independent of the header's contents.
    kTail.U32(2).F32(1.5f).F32(-2.0f).U32(0).U32(1).U32(0);
    ASSERT_GE(kBytes.size(), kTail.Bytes().size());
    EXPECT_EQ(kBytes.substr(kBytes.size() - kTail.Bytes().size()), kTail.Bytes());

    const NiPointer<NiBSplineData> spLoaded = test_support::Load<NiBSplineData>(kBytes);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(spData->EqualsObject(spLoaded));
    const float afOther[2] = {9.0f, 9.0f};
    // The counts still match but both values differ, which equality ignores; the compact array
    // added next changes a count and so breaks it.
    spLoaded->SetControlPoints(afOther, 2);
    EXPECT_TRUE(spData->EqualsObject(spLoaded));
    const std::int16_t asCompact[1] = {1};
    spLoaded->SetCompactControlPoints(asCompact, 1);
    EXPECT_FALSE(spData->EqualsObject(spLoaded));
}

TEST_F(NiBSplineDataTest, CountsBeyondTheFileFailTheLoad) {
    NifFile kFile(V20_0_0_1, {"NiBSplineData"});
    // The compact count claims 0x40000000 values, 2 GiB of data, but a single value follows. The
    // load must fail with the damaged-stream code.
    kFile.Begin(0).U32(0).U32(0x40000000).U16(1);
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

TEST_F(NiBSplineDataTest, BasisStreamsItsCountAndClonesItsCache) {
    NiPointer<NiBSplineBasisData> spBasis = new NiBSplineBasisData(6);
    std::uint32_t uiFirst = 0;
    std::uint32_t uiLast = 0;
    // Fills the cache first, so the test can tell a copy that carries it from one that does not. A
    // saved and reloaded basis is back at last time -1, yet still equals the original because the
    // cache takes no part in equality; a clone keeps the time and all four values.
    spBasis->ComputeBasis(0.7f, uiFirst, uiLast);
    const NiPointer<NiBSplineBasisData> spLoaded = test_support::RoundTrip(spBasis);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_EQ(spLoaded->GetNumControlPoints(), 6u);
    EXPECT_EQ(spLoaded->GetLastTime(), -1.0f);
    EXPECT_TRUE(spBasis->EqualsObject(spLoaded));
    EXPECT_FALSE(spBasis->EqualsObject(NiPointer<NiBSplineBasisData>(new NiBSplineBasisData(5))));

    const NiPointer<NiBSplineBasisData> spClone = static_cast<NiBSplineBasisData*>(spBasis->Duplicate());
    ASSERT_NE(spClone.Get(), spBasis.Get());
    EXPECT_EQ(spClone->GetLastTime(), 0.7f);
    EXPECT_EQ(std::vector<float>(spClone->GetValues(), spClone->GetValues() + 4),
              std::vector<float>(spBasis->GetValues(), spBasis->GetValues() + 4));
}

TEST_F(NiBSplineDataTest, DescribesItsCounts) {
    NiPointer<NiBSplineData> spData = new NiBSplineData();
    const float afPoints[3] = {1, 2, 3};
    spData->SetControlPoints(afPoints, 3);
    NiDescription kLines;
    spData->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The texts are copied into strings of their own before NiFreeDescription releases the lines,
    // so this order must stay.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    const std::vector<std::string> kTail = {"--- NiBSplineData ---", "m_uiControlPointCount = 3",
                                            "m_uiCompactControlPointCount = 0"};
    ASSERT_GE(kTexts.size(), kTail.size());
    // Only the last three lines are compared, so lines written ahead of this class's own section
    // may change freely.
    EXPECT_EQ(std::vector<std::string>(kTexts.end() - 3, kTexts.end()), kTail);
}

}  // namespace
