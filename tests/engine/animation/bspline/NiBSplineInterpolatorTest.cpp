/*
 * Tests the B-spline interpolators by evaluating short channels of known control points and
 * comparing the results with values worked out apart from them. Float, point and color channels
 * run through the kValueKinds table, so one test body serves float and compact storage; the
 * transform tests take expected values from NiBSplineData's own evaluation, channel by channel. A
 * time becomes the curve parameter u = (time - start) / (end - start), and many comparisons are
 * exact, so the expected side must use the same operations in the same order. Further tests cover
 * caching, cloning, streaming, descriptions and the errors for channels that do not fit their
 * data.
 */
#include "engine/animation/bspline/NiBSplineColorInterpolator.h"
#include "engine/animation/bspline/NiBSplineCompColorInterpolator.h"
#include "engine/animation/bspline/NiBSplineCompFloatInterpolator.h"
#include "engine/animation/bspline/NiBSplineCompPoint3Interpolator.h"
#include "engine/animation/bspline/NiBSplineCompTransformInterpolator.h"
#include "engine/animation/bspline/NiBSplineFloatInterpolator.h"
#include "engine/animation/bspline/NiBSplinePoint3Interpolator.h"
#include "engine/animation/bspline/NiBSplineTransformInterpolator.h"
#include "engine/core/object/NiDescribe.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using test_support::NifBytes;
using test_support::NifFile;
namespace nif = test_support::nif;

// Marks a channel without control points. The description test expects it printed as 65535, and it
// must count as no handle even when the data is long enough to hold a channel starting at that
// index.
constexpr std::uint32_t NO_HANDLE = NiBSplineInterpolator::INVALID_HANDLE;
// Every channel below starts after two values of another channel.
constexpr std::uint32_t HANDLE = 2;
// The span of 2 keeps the parameter exact in floats: time 2.5 is u = 0.25, 3.0 is 0.5 and 3.5 is
// 0.75. The start is not 0, so code that forgot to subtract it would give a wrong u.
constexpr float START = 2.0f;
constexpr float END = 4.0f;
// A compact code c decodes to OFFSET + HALF_RANGE * (c / 32767), so 32767 gives 3, 0 gives 1 and
// -32767 gives -1.
constexpr float OFFSET = 1.0f;
constexpr float HALF_RANGE = 2.0f;

// Control point k, value j of the test channels: floats 10k + j, compact 1000k + 100j.
float FloatPoint(int k, int j) {
    // Point 3, value 2 is 32: the tens tell the control point and the units the value, so a wrong
    // stride or a wrong start shows up in the number itself.
    return static_cast<float>(10 * k + j);
}
// The products must fit in 16 bits. The largest used here is point 3, value 4 of five-value
// points, 3400, far below 32767.
std::int16_t CompactPoint(int k, int j) {
    return static_cast<std::int16_t>(1000 * k + 100 * j);
}
// The division by 32767 comes first, then the half range, then the offset. The curve's ends are
// compared with this for exact equality, so a reordering that rounds differently would break those
// tests. Code 3000 gives about 1 + 2 * 0.09156 = 1.1831.
float DecodedPoint(int k, int j) {
    return OFFSET + HALF_RANGE * (static_cast<float>(CompactPoint(k, j)) / 32767.0f);
}

// Both arrays: two values of padding, then four control points of uiDimension values.
NiBSplineData* MakeData(std::uint32_t uiDimension) {
    // The padding differs from the control points' values, so a channel read from index 0 instead
    // of from its handle gives visibly wrong results. One-value points make 2 + 4 = 6 entries,
    // four-value points 2 + 16 = 18.
    std::vector<float> kFloats = {-99.0f, -99.0f};
    std::vector<std::int16_t> kCompact = {-99, -99};
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < static_cast<int>(uiDimension); ++j) {
            kFloats.push_back(FloatPoint(k, j));
            kCompact.push_back(CompactPoint(k, j));
        }
    }
    // Returned as a raw pointer, so the caller must give it to a NiPointer or to an interpolator's
    // constructor.
    auto* pkData = new NiBSplineData();
    pkData->SetControlPoints(kFloats.data(), static_cast<std::uint32_t>(kFloats.size()));
    pkData->SetCompactControlPoints(kCompact.data(), static_cast<std::uint32_t>(kCompact.size()));
    return pkData;
}

// The cubic Bezier of the channel's four control points at u, inside or outside [0, 1].
float Bezier(float fU, int j, bool bCompact) {
    // Worked in double, so that the reference adds next to no rounding of its own to the
    // comparison. At u = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, which gives 15 for value 0 of
    // the float points. Outside [0, 1] some weights turn negative but they still add up to 1: u =
    // -0.5 gives 3.375, -3.375, 1.125 and -0.125, and the value -15.
    const double u = fU;
    const double v = 1.0 - u;
    const double weights[4] = {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u};
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) sum += weights[k] * (bCompact ? DecodedPoint(k, j) : FloatPoint(k, j));
    return static_cast<float>(sum);
}

// One of the six one-channel kinds, built and evaluated through a common shape.
struct ValueKind {
    // Compared with the name the engine's type object reports, so it must be the exact class name;
    // it also labels failures.
    const char* pcName;
    // Values per control point, and also the number of entries pfnCompute leaves in rkValues.
    std::uint32_t uiDimension;
    // Chooses whether DecodedPoint or FloatPoint gives the expected values.
    bool bCompact;
    NiBSplineInterpolator* (*pfnMake)(NiBSplineData* pkData, std::uint32_t uiHandle, NiBSplineBasisData* pkBasis);
    // Replaces the contents of rkValues whatever it returns, so a test must look at the result
    // before it trusts the values.
    bool (*pfnCompute)(NiBSplineInterpolator& kInterpolator, float fTime, std::vector<float>& rkValues);
};

// Builds a T behind the base class pointer, so that one function pointer type fits the six classes
// in the table. The time range is set here, since a new interpolator has none, and a test that
// needs another range must set it afterwards.
template <class T>
NiBSplineInterpolator* Make(NiBSplineData* pkData, std::uint32_t uiHandle, NiBSplineBasisData* pkBasis) {
    auto* pkInterpolator = new T(pkData, uiHandle, pkBasis);
    pkInterpolator->SetTimeRange(START, END);
    // Compact kinds have this two-argument setter and need it to decode their codes; for a kind
    // without it the requires expression is false and the call is not compiled. The check is by
    // the call's form, so renaming the setter or changing its parameters would silently skip it
    // and leave the compact tests with the default decoding.
    if constexpr (requires { pkInterpolator->SetOffsetAndHalfRange(OFFSET, HALF_RANGE); }) {
        pkInterpolator->SetOffsetAndHalfRange(OFFSET, HALF_RANGE);
    }
    return pkInterpolator;
}

// The three adapters turn a typed result into a vector, so that the tests can loop over j. The
// value is copied out even when the evaluation fails, and the bool is passed on for the caller to
// assert.
bool ComputeFloat(NiBSplineInterpolator& kInterpolator, float fTime, std::vector<float>& rkValues) {
    float fValue = 0.0f;
    const bool bResult = kInterpolator.ComputeFloat(fTime, nullptr, fValue);
    rkValues = {fValue};
    return bResult;
}
// x, y and z become entries 0 to 2, the order in which MakeData lays out the values of a point.
bool ComputePoint3(NiBSplineInterpolator& kInterpolator, float fTime, std::vector<float>& rkValues) {
    NiVec3 kValue;
    const bool bResult = kInterpolator.ComputePoint3(fTime, nullptr, kValue);
    rkValues = {kValue.x, kValue.y, kValue.z};
    return bResult;
}
// r, g, b and a become entries 0 to 3, again in the order of the stored values.
bool ComputeColor(NiBSplineInterpolator& kInterpolator, float fTime, std::vector<float>& rkValues) {
    NiRgba kValue;
    const bool bResult = kInterpolator.ComputeColor(fTime, nullptr, kValue);
    rkValues = {kValue.r, kValue.g, kValue.b, kValue.a};
    return bResult;
}

// A row ties a class to its dimension, its storage and the adapter for its value type. These must
// agree: an adapter for another type would fill a different number of entries than uiDimension,
// and the loops over j index by uiDimension.
const ValueKind kValueKinds[] = {
    {"NiBSplineFloatInterpolator", 1, false, &Make<NiBSplineFloatInterpolator>, &ComputeFloat},
    {"NiBSplinePoint3Interpolator", 3, false, &Make<NiBSplinePoint3Interpolator>, &ComputePoint3},
    {"NiBSplineColorInterpolator", 4, false, &Make<NiBSplineColorInterpolator>, &ComputeColor},
    {"NiBSplineCompFloatInterpolator", 1, true, &Make<NiBSplineCompFloatInterpolator>, &ComputeFloat},
    {"NiBSplineCompPoint3Interpolator", 3, true, &Make<NiBSplineCompPoint3Interpolator>, &ComputePoint3},
    {"NiBSplineCompColorInterpolator", 4, true, &Make<NiBSplineCompColorInterpolator>, &ComputeColor},
};

// Collects the lines in the order DescribeFields adds them. They are copied into strings first
// because NiFreeDescription then releases the engine's list.
std::vector<std::string> Describe(const NiObject& kObject) {
    NiDescription kLines;
    kObject.DescribeFields(kLines);
    std::vector<std::string> kTexts;
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    return kTexts;
}

// The last uiCount lines, for comparing the end of a description without fixing what comes before
// it.
std::vector<std::string> Tail(const std::vector<std::string>& kTexts, std::size_t uiCount) {
    // A shorter list comes back whole. The comparison then fails and prints what there was, where
    // the subtraction below would have formed an iterator before the beginning.
    if (kTexts.size() < uiCount) return kTexts;
    return std::vector<std::string>(kTexts.end() - static_cast<std::ptrdiff_t>(uiCount), kTexts.end());
}

// Adds nothing to the base class. The tests that load bytes read the error code and text from its
// m_kStream after a failed load.
class NiBSplineInterpolatorTest : public test_support::EngineStreamTest {};

// With four control points the spline has a single segment, so it must be the plain cubic Bezier.
// The two ends are compared exactly, the times between and beyond them within 1e-4, because the
// engine's weights may round differently from the double reference.
TEST_F(NiBSplineInterpolatorTest, ValueKindsFollowTheBezierOfFourPointsWithExactEndsAndExtrapolateOutside) {
    for (const ValueKind& kKind : kValueKinds) {
        SCOPED_TRACE(kKind.pcName);
        NiPointer<NiBSplineInterpolator> spInterpolator =
            kKind.pfnMake(MakeData(kKind.uiDimension), HANDLE, new NiBSplineBasisData(4));
        EXPECT_STREQ(spInterpolator->GetTypeObject()->GetName(), kKind.pcName);
        std::vector<float> kValues;
        ASSERT_TRUE(kKind.pfnCompute(*spInterpolator, START, kValues));
        // At u = 0 the first weight is 1 and the others are 0, so the result must be control point
        // 0 with no rounding at all. For the color kind with floats that is 0, 1, 2, 3.
        for (int j = 0; j < static_cast<int>(kKind.uiDimension); ++j) {
            EXPECT_EQ(kValues[j], kKind.bCompact ? DecodedPoint(0, j) : FloatPoint(0, j));
        }
        ASSERT_TRUE(kKind.pfnCompute(*spInterpolator, END, kValues));
        // The same at u = 1 for the last point: 30, 31, 32, 33 for the float color.
        for (int j = 0; j < static_cast<int>(kKind.uiDimension); ++j) {
            EXPECT_EQ(kValues[j], kKind.bCompact ? DecodedPoint(3, j) : FloatPoint(3, j));
        }
        // Inside, and before the start and after the end, where the curve's first and
        // last segments continue.
        for (const float fTime : {2.5f, 3.0f, 3.9f, 1.0f, 5.0f}) {
            SCOPED_TRACE(fTime);
            ASSERT_TRUE(kKind.pfnCompute(*spInterpolator, fTime, kValues));
            // The five times become u = 0.25, 0.5, 0.95, -0.5 and 1.5. The last two must not be
            // clamped: the points rise by 10 per step, so value 0 of the float kinds is 30u, which
            // is -15 at time 1 and 45 at time 5.
            const float fU = (fTime - START) / (END - START);
            for (int j = 0; j < static_cast<int>(kKind.uiDimension); ++j) {
                EXPECT_NEAR(kValues[j], Bezier(fU, j, kKind.bCompact), 1e-4f);
            }
        }
    }
}

// An interpolator remembers the last time and its value. The test changes everything the value
// depends on and asks again for the same time, then for another one.
TEST_F(NiBSplineInterpolatorTest, TheSameTimeTwiceReturnsTheCachedValueWithoutEvaluating) {
    for (const ValueKind& kKind : kValueKinds) {
        SCOPED_TRACE(kKind.pcName);
        NiPointer<NiBSplineData> spData = MakeData(kKind.uiDimension);
        NiPointer<NiBSplineInterpolator> spInterpolator = kKind.pfnMake(spData, HANDLE, new NiBSplineBasisData(4));
        std::vector<float> kFirst;
        ASSERT_TRUE(kKind.pfnCompute(*spInterpolator, 3.0f, kFirst));
        // Other control points and another basis: seen only once the time moves.
        NiPointer<NiBSplineData> spOther = MakeData(kKind.uiDimension + 1);
        spData->SetControlPoints(spOther->GetControlPoints(), spOther->GetControlPointCount());
        spData->SetCompactControlPoints(spOther->GetCompactControlPoints(), spOther->GetCompactControlPointCount());
        // Changing the count also puts the basis's last time back to -1. That serves as a witness
        // below: if it is still -1 after the second call, the basis was not evaluated.
        spInterpolator->GetBasisData()->SetNumControlPoints(5);
        std::vector<float> kAgain;
        ASSERT_TRUE(kKind.pfnCompute(*spInterpolator, 3.0f, kAgain));
        EXPECT_EQ(kAgain, kFirst);
        EXPECT_EQ(spInterpolator->GetBasisData()->GetLastTime(), -1.0f);
        // A new time drops the cached value, so the replaced points and the new count take effect,
        // and the basis records u = (3.5 - 2) / 2 = 0.75.
        ASSERT_TRUE(kKind.pfnCompute(*spInterpolator, 3.5f, kAgain));
        EXPECT_NE(kAgain, kFirst);
        EXPECT_EQ(spInterpolator->GetBasisData()->GetLastTime(), 0.75f);
    }
}

// A channel that cannot be evaluated is no failure for the value kinds: the call returns true and
// gives the constant, which is zero in every component while nobody has set it. The transform
// kinds differ, as they fail when no part has a value.
TEST_F(NiBSplineInterpolatorTest, ChannelsThatCannotBeEvaluatedKeepTheConstantValue) {
    struct Case {
        const char* pcWhat;
        bool bData;
        bool bBasis;
        std::uint32_t uiHandle;
        std::uint32_t uiNumPoints;
    };
    // A row breaks one condition. Handle 13 lies beyond the 6 entries of the one-value data, and
    // with four-value points it would need 13 + 16 = 29 entries of 18. Five points need one point
    // more than MakeData stores. Three points are too few for a cubic, which needs four.
    const Case kCases[] = {
        {"no handle", true, true, NO_HANDLE, 4},       {"no data", false, true, HANDLE, 4},
        {"no basis", true, false, HANDLE, 4},          {"handle past the data", true, true, 13, 4},
        {"more points than the data", true, true, HANDLE, 5}, {"fewer than four points", true, true, HANDLE, 3},
    };
    for (const ValueKind& kKind : kValueKinds) {
        for (const Case& kCase : kCases) {
            SCOPED_TRACE(testing::Message() << kKind.pcName << ": " << kCase.pcWhat);
            NiPointer<NiBSplineInterpolator> spInterpolator =
                kKind.pfnMake(kCase.bData ? MakeData(kKind.uiDimension) : nullptr, kCase.uiHandle,
                              kCase.bBasis ? new NiBSplineBasisData(kCase.uiNumPoints) : nullptr);
            std::vector<float> kValues;
            // Two times inside the range and one after its end: the constant does not depend on
            // where the time falls.
            for (const float fTime : {2.0f, 3.0f, 7.0f}) {
                ASSERT_TRUE(kKind.pfnCompute(*spInterpolator, fTime, kValues));
                EXPECT_EQ(kValues, std::vector<float>(kKind.uiDimension, 0.0f));
            }
        }
    }
}

// The channel has data and a basis that would fit, so the missing handle alone must select the
// constant. No time range is set either, so the constant has to come back without a usable u.
TEST_F(NiBSplineInterpolatorTest, AStreamedConstantIsReturnedAtEveryTimeWhileTheHandleIsFFFF) {
    NiPointer<NiBSplineFloatInterpolator> spFloat =
        new NiBSplineFloatInterpolator(MakeData(1), NO_HANDLE, new NiBSplineBasisData(4));
    spFloat->SetValue(2.5f);
    NiPointer<NiBSplineCompColorInterpolator> spColor =
        new NiBSplineCompColorInterpolator(MakeData(4), NO_HANDLE, new NiBSplineBasisData(4));
    spColor->SetValue(NiRgba(0.1f, 0.2f, 0.3f, 0.4f));
    const NiPointer<NiBSplineFloatInterpolator> spLoadedFloat = test_support::RoundTrip(spFloat);
    const NiPointer<NiBSplineCompColorInterpolator> spLoadedColor = test_support::RoundTrip(spColor);
    ASSERT_NE(spLoadedFloat, nullptr);
    ASSERT_NE(spLoadedColor, nullptr);
    // A channel counts as posed when it gives a constant; the query tests below show the opposite
    // for channels with a handle.
    EXPECT_TRUE(spLoadedFloat->IsChannelPosed(0));
    for (const float fTime : {-10.0f, 2.0f, 3.0f, 4.0f, 100.0f}) {
        float fValue = 0.0f;
        ASSERT_TRUE(spLoadedFloat->ComputeFloat(fTime, nullptr, fValue));
        EXPECT_EQ(fValue, 2.5f);
        NiRgba kColor;
        ASSERT_TRUE(spLoadedColor->ComputeColor(fTime, nullptr, kColor));
        EXPECT_EQ(kColor, NiRgba(0.1f, 0.2f, 0.3f, 0.4f));
    }
}

// A span of zero would make u a division by zero. The curve must stay at u = 0 instead, which
// gives control point 0 exactly, (0, 1, 2), for a time before, at and after the single instant.
TEST_F(NiBSplineInterpolatorTest, EqualStartAndEndTimesHoldTheCurvesStart) {
    NiPointer<NiBSplinePoint3Interpolator> spInterpolator =
        new NiBSplinePoint3Interpolator(MakeData(3), HANDLE, new NiBSplineBasisData(4));
    spInterpolator->SetTimeRange(3.0f, 3.0f);
    for (const float fTime : {0.0f, 3.0f, 9.0f}) {
        NiVec3 kValue;
        ASSERT_TRUE(spInterpolator->ComputePoint3(fTime, nullptr, kValue));
        EXPECT_EQ(kValue, NiVec3(FloatPoint(0, 0), FloatPoint(0, 1), FloatPoint(0, 2)));
    }
}

// A new interpolator holds FLT_MAX as its start and -FLT_MAX as its end, an inverted range that
// stands for none, and reports it as 0 to 0.
TEST_F(NiBSplineInterpolatorTest, KeyRangeIsZeroUntilSetAndNoRangeCopyExists) {
    NiPointer<NiBSplineFloatInterpolator> spInterpolator = new NiBSplineFloatInterpolator();
    // Begin at -1, so that the zeros expected below must have been written by the call.
    float fStart = -1.0f;
    float fEnd = -1.0f;
    spInterpolator->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 0.0f);
    EXPECT_EQ(fEnd, 0.0f);
    spInterpolator->SetTimeRange(1.5f, 6.0f);
    spInterpolator->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 1.5f);
    EXPECT_EQ(fEnd, 6.0f);
    // Only both markers together mean no range: one end set gives the times as they are.
    spInterpolator->SetTimeRange(1.5f, -FLT_MAX);
    spInterpolator->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 1.5f);
    EXPECT_EQ(fEnd, -FLT_MAX);
    spInterpolator->SetTimeRange(FLT_MAX, 6.0f);
    spInterpolator->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, FLT_MAX);
    EXPECT_EQ(fEnd, 6.0f);
    // These interpolators offer no copy cut down to a part of the range. A caller gets null and
    // must be ready for it, even after a range was set.
    EXPECT_EQ(spInterpolator->MakeRangeCopy(2.0f, 3.0f), nullptr);
}

// The channel queries of every kind with four control points per channel.
TEST_F(NiBSplineInterpolatorTest, ChannelQueriesGiveDimensionsDegreesHandlesAndBytes) {
    struct Case {
        // A raw pointer as long as it sits in the table; the loop below puts it into a NiPointer,
        // once per row.
        NiBSplineInterpolator* pkInterpolator;
        // One entry per channel, so its size is also the expected channel count: 1 for the value
        // kinds, 3 for the transforms in the order translation, rotation, scale.
        std::vector<std::uint32_t> kDimensions;
        bool bCompact;
    };
    // Four values per point give 18 entries, so the widest channel just fits from HANDLE: 2 + 4 *
    // 4 = 18. The transforms may point their three channels at the same place because nothing is
    // evaluated here.
    NiPointer<NiBSplineData> spData = MakeData(4);
    // Makes a new basis per interpolator, since the basis holds a count and a cache that sharing
    // would mix up.
    const auto Basis = [] { return new NiBSplineBasisData(4); };
    const std::vector<Case> kCases = {
        {new NiBSplineFloatInterpolator(spData, HANDLE, Basis()), {1}, false},
        {new NiBSplinePoint3Interpolator(spData, HANDLE, Basis()), {3}, false},
        {new NiBSplineColorInterpolator(spData, HANDLE, Basis()), {4}, false},
        {new NiBSplineCompFloatInterpolator(spData, HANDLE, Basis()), {1}, true},
        {new NiBSplineCompPoint3Interpolator(spData, HANDLE, Basis()), {3}, true},
        {new NiBSplineCompColorInterpolator(spData, HANDLE, Basis()), {4}, true},
        {new NiBSplineTransformInterpolator(spData, HANDLE, HANDLE, HANDLE, Basis()), {3, 4, 1}, false},
        {new NiBSplineCompTransformInterpolator(spData, HANDLE, HANDLE, HANDLE, Basis()), {3, 4, 1}, true},
    };
    for (const Case& kCase : kCases) {
        NiPointer<NiBSplineInterpolator> spInterpolator = kCase.pkInterpolator;
        SCOPED_TRACE(spInterpolator->GetTypeObject()->GetName());
        const auto uiChannels = static_cast<std::uint16_t>(kCase.kDimensions.size());
        EXPECT_EQ(spInterpolator->CountChannels(), uiChannels);
        EXPECT_EQ(spInterpolator->UsesCompactControlPoints(), kCase.bCompact);
        for (std::uint16_t usChannel = 0; usChannel < uiChannels; ++usChannel) {
            const std::uint32_t uiDimension = kCase.kDimensions[usChannel];
            EXPECT_EQ(spInterpolator->GetChannelDimension(usChannel), uiDimension);
            EXPECT_EQ(spInterpolator->GetChannelDegree(usChannel), 3u);
            EXPECT_EQ(spInterpolator->CountControlPoints(usChannel), 4u);
            // Control points times values times the size of a stored value. The rotation's four
            // points of four values take 64 bytes as floats and 32 as 16-bit codes.
            EXPECT_EQ(spInterpolator->GetChannelBytes(usChannel), uiDimension * 4 * (kCase.bCompact ? 2 : 4));
            EXPECT_FALSE(spInterpolator->IsChannelPosed(usChannel));
        }
        // The channel after the last does not exist.
        EXPECT_EQ(spInterpolator->GetChannelDimension(uiChannels), 0u);
        EXPECT_EQ(spInterpolator->GetChannelDegree(uiChannels), 0u);
        EXPECT_EQ(spInterpolator->CountControlPoints(uiChannels), 0u);
        EXPECT_EQ(spInterpolator->GetChannelBytes(uiChannels), 0u);
        EXPECT_EQ(spInterpolator->GetControlPointHandle(uiChannels), NO_HANDLE);
        // The handle is the first argument and the channel the second. Handle 0 is a valid one, so
        // a setter that did not ignore the missing channel would show in the next line.
        spInterpolator->SetControlPointHandle(0, uiChannels);
        EXPECT_EQ(spInterpolator->GetControlPointHandle(uiChannels), NO_HANDLE);
        // A channel without handle has no control points; without data or basis neither.
        spInterpolator->SetControlPointHandle(NO_HANDLE, 0);
        EXPECT_EQ(spInterpolator->CountControlPoints(0), 0u);
        EXPECT_EQ(spInterpolator->GetChannelBytes(0), 0u);
        // What was taken away is put back before the next thing goes: first the handle, then the
        // basis, then the data. The zeros below therefore have one cause at a time.
        spInterpolator->SetControlPointHandle(HANDLE, 0);
        spInterpolator->SetBasisData(nullptr);
        EXPECT_EQ(spInterpolator->CountControlPoints(0), 0u);
        spInterpolator->SetBasisData(Basis());
        spInterpolator->SetData(nullptr);
        EXPECT_EQ(spInterpolator->CountControlPoints(0), 0u);
    }
}

// Data is read-only during evaluation and can be shared, while the basis stores the last u and its
// weights. Two interpolators at different times would keep overwriting a shared one.
TEST_F(NiBSplineInterpolatorTest, ACloneSharesTheDataButNeverTheBasis) {
    NiPointer<NiBSplineData> spData = MakeData(4);
    NiPointer<NiBSplineCompPoint3Interpolator> spPoint =
        new NiBSplineCompPoint3Interpolator(spData, HANDLE, new NiBSplineBasisData(4));
    spPoint->SetTimeRange(START, END);
    spPoint->SetOffsetAndHalfRange(OFFSET, HALF_RANGE);
    // Rotation alone has a curve here; translation and scale keep their constants, so the clone
    // has to bring over both sorts of channel.
    NiPointer<NiBSplineCompTransformInterpolator> spTransform =
        new NiBSplineCompTransformInterpolator(spData, NO_HANDLE, HANDLE, NO_HANDLE, new NiBSplineBasisData(4));
    spTransform->SetTimeRange(START, END);
    spTransform->SetOffsetAndHalfRange(NiBSplineTransformInterpolator::ROTATION, 0.0f, 1.0f);
    spTransform->SetValue(NiQuatTransform(NiVec3(1.0f, 2.0f, 3.0f), NiQuat::IDENTITY, 2.0f));
    NiVec3 kPoint;
    NiQuatTransform kTransform;
    // Evaluating at 3.0 first fills the caches with u = 0.5. The clones must start with that
    // state, which is checked through GetLastTime.
    ASSERT_TRUE(spPoint->ComputePoint3(3.0f, nullptr, kPoint));
    ASSERT_TRUE(spTransform->ComputeTransform(3.0f, nullptr, kTransform));

    // The casts give both pointers the same type, without which the braced list has no element
    // type to loop over.
    for (NiBSplineInterpolator* pkSource : {static_cast<NiBSplineInterpolator*>(spPoint.Get()),
                                            static_cast<NiBSplineInterpolator*>(spTransform.Get())}) {
        SCOPED_TRACE(pkSource->GetTypeObject()->GetName());
        const NiPointer<NiBSplineInterpolator> spClone = static_cast<NiBSplineInterpolator*>(pkSource->Duplicate());
        EXPECT_EQ(spClone->GetData(), spData.Get());
        ASSERT_NE(spClone->GetBasisData(), nullptr);
        EXPECT_NE(spClone->GetBasisData(), pkSource->GetBasisData());
        EXPECT_EQ(spClone->GetBasisData()->GetLastTime(), 0.5f);
        // Equality goes by contents, so a basis of its own does not make the clone differ.
        EXPECT_TRUE(pkSource->EqualsObject(spClone));
    }
    const NiPointer<NiBSplineCompPoint3Interpolator> spPointClone =
        static_cast<NiBSplineCompPoint3Interpolator*>(spPoint->Duplicate());
    NiVec3 kClonePoint;
    // At a new time both must calculate afresh, each through its own basis. An exact match shows
    // that the clone also took over the times, the offset, the half range and the handle.
    ASSERT_TRUE(spPointClone->ComputePoint3(3.5f, nullptr, kClonePoint));
    ASSERT_TRUE(spPoint->ComputePoint3(3.5f, nullptr, kPoint));
    EXPECT_EQ(kClonePoint, kPoint);
    const NiPointer<NiBSplineCompTransformInterpolator> spTransformClone =
        static_cast<NiBSplineCompTransformInterpolator*>(spTransform->Duplicate());
    EXPECT_EQ(spTransformClone->GetHalfRange(NiBSplineTransformInterpolator::ROTATION), 1.0f);
    EXPECT_EQ(spTransformClone->GetValue().GetScale(), 2.0f);
}

// Saves and reloads the six value kinds and both transforms. Between them they cover channels with
// and without a handle, and the loaded object must have the same class and equal contents.
TEST_F(NiBSplineInterpolatorTest, EveryKindRoundTripsThroughTheWriter) {
    NiPointer<NiBSplineData> spData = MakeData(4);
    std::vector<NiPointer<NiBSplineInterpolator>> kInterpolators;
    for (const ValueKind& kKind : kValueKinds) kInterpolators.emplace_back(kKind.pfnMake(spData, HANDLE, new NiBSplineBasisData(4)));
    // Translation and scale have handles and rotation has none, so the file carries both handles
    // and a constant rotation. The rotation's values are in the order w, x, y, z.
    NiPointer<NiBSplineTransformInterpolator> spTransform =
        new NiBSplineTransformInterpolator(spData, HANDLE, NO_HANDLE, HANDLE, new NiBSplineBasisData(4));
    spTransform->SetValue(NiQuatTransform(NiVec3(1.0f, 2.0f, 3.0f), NiQuat(0.0f, 1.0f, 0.0f, 0.0f), 2.0f));
    kInterpolators.emplace_back(spTransform.Get());
    NiPointer<NiBSplineCompTransformInterpolator> spCompTransform =
        new NiBSplineCompTransformInterpolator(spData, NO_HANDLE, HANDLE, NO_HANDLE, new NiBSplineBasisData(4));
    // A different pair per channel, (0, 0.5), (1, 1.5) and (2, 2.5), so that a reader which mixed
    // up channels or swapped offset and half range would be noticed.
    for (std::uint16_t usChannel = 0; usChannel < 3; ++usChannel) {
        spCompTransform->SetOffsetAndHalfRange(usChannel, static_cast<float>(usChannel), 0.5f + usChannel);
    }
    kInterpolators.emplace_back(spCompTransform.Get());

    for (const NiPointer<NiBSplineInterpolator>& spInterpolator : kInterpolators) {
        SCOPED_TRACE(spInterpolator->GetTypeObject()->GetName());
        const NiPointer<NiBSplineInterpolator> spLoaded = test_support::RoundTrip(spInterpolator);
        ASSERT_NE(spLoaded, nullptr);
        EXPECT_STREQ(spLoaded->GetTypeObject()->GetName(), spInterpolator->GetTypeObject()->GetName());
        EXPECT_TRUE(spInterpolator->EqualsObject(spLoaded));
        EXPECT_EQ(spLoaded->GetStartTime(), spInterpolator->GetStartTime());
        ASSERT_NE(spLoaded->GetData(), nullptr);
        // The compact array must survive even where the interpolator reads floats: the data object
        // is written whole, whichever array is in use.
        EXPECT_EQ(spLoaded->GetData()->GetCompactControlPointCount(), spData->GetCompactControlPointCount());
        EXPECT_EQ(spLoaded->GetBasisData()->GetNumControlPoints(), 4u);
        for (std::uint16_t usChannel = 0; usChannel < spInterpolator->CountChannels(); ++usChannel) {
            EXPECT_EQ(spLoaded->GetControlPointHandle(usChannel), spInterpolator->GetControlPointHandle(usChannel));
        }
    }
    const NiPointer<NiBSplineCompTransformInterpolator> spLoaded = test_support::RoundTrip(spCompTransform);
    ASSERT_NE(spLoaded, nullptr);
    // Channel 2 is the scale, whose pair was set to offset 2 and half range 0.5 + 2 = 2.5.
    EXPECT_EQ(spLoaded->GetOffset(2), 2.0f);
    EXPECT_EQ(spLoaded->GetHalfRange(2), 2.5f);
    // A changed value makes two interpolators differ.
    spTransform->SetValue(NiQuatTransform());
    EXPECT_FALSE(spTransform->EqualsObject(test_support::RoundTrip(spCompTransform)));
}

// A one-object-per-class file: interpolator 0 of the class, data 1 (float values, then
// compact values), basis 2; the interpolator's contents after its base come from kBody.
NifBytes InterpolatorFile(const char* pcClass, std::uint32_t uiFloats, std::uint32_t uiCompact,
                          std::uint32_t uiNumPoints, std::uint32_t uiHandle, std::uint32_t uiDataLink = 1) {
    // The bytes are put together by hand, so that files can be made which the writer would not be
    // asked to write. The order of the names fixes the object indices that the links below use.
    NifFile kFile(nif::V20_0_0_4, {pcClass, "NiBSplineData", "NiBSplineBasisData"});
    NifBytes& b = kFile.Begin(0);
    // The base class's part: the time range, then the links to data and basis. uiDataLink is
    // normally 1; passing 2 links the basis as if it were data, and nif::NONE leaves the link
    // empty.
    b.F32(START).F32(END).U32(uiDataLink).U32(2);
    // The constant 7 lies outside the control points 0 to 5 of the six-value files, so a result
    // tells whether it came from the curve or from the constant.
    b.F32(7.0f).U32(uiHandle);  // float value and handle
    // The compact class reads two more floats after the handle. Without them, or with them in the
    // float class, the objects that follow would be read from the wrong place.
    if (std::string(pcClass) == "NiBSplineCompFloatInterpolator") b.F32(OFFSET).F32(HALF_RANGE);
    // b is still the reference from Begin(0) and goes on receiving the values of the later
    // objects, which relies on Begin returning the same buffer for each object.
    kFile.Begin(1).U32(uiFloats);
    // Entry i holds the value i, so a channel starting at handle h has the control points h, h +
    // 1, h + 2 and h + 3.
    for (std::uint32_t i = 0; i < uiFloats; ++i) b.F32(static_cast<float>(i));
    b.U32(uiCompact);
    for (std::uint32_t i = 0; i < uiCompact; ++i) b.U16(static_cast<std::uint16_t>(i));
    kFile.Begin(2).U32(uiNumPoints);
    return kFile.End();
}

// A channel that has data and a handle must fit when it is loaded: handle + points * dimension may
// not exceed the count of the array its class reads. Setters do not refuse such a channel, as the
// constant-value test shows; there it just falls back to the constant.
TEST_F(NiBSplineInterpolatorTest, ChannelsOutsideTheirDataAreLoadErrorsNamingTheClass) {
    struct Case {
        const char* pcWhat;
        NifBytes kBytes;
        const char* pcError;
    };
    // Handle 3 with four points needs 7 of 6 floats, and so do seven points from 0. The compact
    // case needs 2 + 4 = 6 of 5 codes, and its 20 floats must not help, since the compact class is
    // measured against the compact array. The last row's basis fits, but its data link leads to
    // object 2.
    const Case kCases[] = {
        {"handle past the floats", InterpolatorFile("NiBSplineFloatInterpolator", 6, 0, 4, 3),
         "NiBSplineFloatInterpolator has a channel whose control points lie outside its data."},
        {"more points than the floats", InterpolatorFile("NiBSplineFloatInterpolator", 6, 0, 7, 0),
         "NiBSplineFloatInterpolator has a channel whose control points lie outside its data."},
        {"compact channel past the compact values",
         InterpolatorFile("NiBSplineCompFloatInterpolator", 20, 5, 4, 2),
         "NiBSplineCompFloatInterpolator has a channel whose control points lie outside its data."},
        {"basis of three points", InterpolatorFile("NiBSplineFloatInterpolator", 6, 0, 3, 0),
         "NiBSplineFloatInterpolator has a basis of fewer than 4 control points."},
        {"data link to the basis", InterpolatorFile("NiBSplineFloatInterpolator", 6, 0, 4, 0, 2),
         "NIF file links a B-spline interpolator to data of another kind."},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        // The error text is compared whole, so it has to carry the name of the class that was
        // being loaded and not that of a base class.
        EXPECT_FALSE(Load(kCase.kBytes));
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
        EXPECT_STREQ(m_kStream.GetErrorText(), kCase.pcError);
    }
    // The same files with channels that fit, or without handle, load.
    auto* pkFits = LoadTop<NiBSplineFloatInterpolator>(InterpolatorFile("NiBSplineFloatInterpolator", 6, 0, 4, 2));
    ASSERT_NE(pkFits, nullptr) << m_kStream.GetErrorText();
    float fValue = 0.0f;
    // The end of the range gives the last control point, entry 5 of the array, whose value is 5.
    ASSERT_TRUE(pkFits->ComputeFloat(END, nullptr, fValue));
    EXPECT_EQ(fValue, 5.0f);
    // The same three-point basis that was an error above is accepted here, because without a
    // handle no channel needs it.
    EXPECT_NE(LoadTop<NiBSplineFloatInterpolator>(InterpolatorFile("NiBSplineFloatInterpolator", 6, 0, 3, NO_HANDLE)),
              nullptr);
    // The compact array is just long enough and there are no floats at all, the reverse of the
    // failing compact case.
    EXPECT_NE(LoadTop<NiBSplineCompFloatInterpolator>(InterpolatorFile("NiBSplineCompFloatInterpolator", 0, 6, 4, 2)),
              nullptr);
}

// An empty data link is valid even when the handle is set. There is nothing to measure the channel
// against, so it loads, reports no control points and returns the constant 7 from the file.
TEST_F(NiBSplineInterpolatorTest, AHandleWithoutDataLoadsAndStaysConstant) {
    auto* pkInterpolator =
        LoadTop<NiBSplineFloatInterpolator>(InterpolatorFile("NiBSplineFloatInterpolator", 0, 0, 4, 0, nif::NONE));
    ASSERT_NE(pkInterpolator, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkInterpolator->CountControlPoints(0), 0u);
    float fValue = 0.0f;
    ASSERT_TRUE(pkInterpolator->ComputeFloat(3.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 7.0f);
}

// The order of the lines is what is tested: a class writes its base's lines before its own, and
// the base puts the data and the basis after the times.
TEST_F(NiBSplineInterpolatorTest, DescribesTheTimesTheDataTheBasisThenTheKind) {
    NiPointer<NiBSplineCompFloatInterpolator> spInterpolator =
        new NiBSplineCompFloatInterpolator(MakeData(1), NO_HANDLE, new NiBSplineBasisData(4));
    spInterpolator->SetTimeRange(START, END);
    spInterpolator->SetValue(2.5f);
    const std::vector<std::string> kTexts = Describe(*spInterpolator);
    const std::vector<std::string> kTimes = {"--- NiBSplineInterpolator ---", "m_fStartTime = 2", "m_fEndTime = 4"};
    // Looks for the three lines next to one another. The assertion after it must come before
    // itTimes + 3, which would run past the end had they not been found.
    const auto itTimes = std::search(kTexts.begin(), kTexts.end(), kTimes.begin(), kTimes.end());
    ASSERT_NE(itTimes, kTexts.end());
    // The data's and the basis's own lines follow, each ending with its header or counts.
    const std::vector<std::string> kObjects(itTimes + 3, kTexts.end());
    EXPECT_NE(std::find(kObjects.begin(), kObjects.end(), "--- NiBSplineData ---"), kObjects.end());
    EXPECT_NE(std::find(kObjects.begin(), kObjects.end(), "--- NiBSplineBasisData ---"), kObjects.end());
    // The compact class adds its header and no lines for the offset and half range, so the
    // description ends with that header. The basis's header comes directly before the derived
    // classes' lines.
    EXPECT_EQ(Tail(kTexts, 5),
              (std::vector<std::string>{"--- NiBSplineBasisData ---", "--- NiBSplineFloatInterpolator ---",
                                        "m_fFloatValue = 2.5", "m_kFloatCPHandle = 65535",
                                        "--- NiBSplineCompFloatInterpolator ---"}));

    // Without data or basis nothing stands between the times and the kind's own lines. The unset
    // range prints as the two FLT_MAX markers, and the color kind prints its handle but no color.
    NiPointer<NiBSplineColorInterpolator> spColor = new NiBSplineColorInterpolator();
    EXPECT_EQ(Tail(Describe(*spColor), 4),
              (std::vector<std::string>{"m_fStartTime = 3.40282e+38", "m_fEndTime = -3.40282e+38",
                                        "--- NiBSplineColorInterpolator ---", "m_kColorACPHandle = 65535"}));
    // The handles 1 and 2 are printed as set although there is no data for them. The constant
    // transform comes first, then the handles of translation, rotation and scale.
    NiPointer<NiBSplineTransformInterpolator> spTransform =
        new NiBSplineTransformInterpolator(nullptr, 1, 2, NO_HANDLE, nullptr);
    spTransform->SetValue(NiQuatTransform(NiVec3(1.0f, 2.0f, 3.0f), NiQuat::IDENTITY, 0.5f));
    EXPECT_EQ(Tail(Describe(*spTransform), 8),
              (std::vector<std::string>{"--- NiBSplineTransformInterpolator ---", "--- NiQuatTransform ---",
                                        "m_kTranslate = (1,2,3)", "m_kRotate: (w=1,x=0,y=0,z=0)", "m_fScale = 0.5",
                                        "m_kTransCPHandle = 1", "m_kRotCPHandle = 2", "m_kScaleCPHandle = 65535"}));
}

// --- Transform kinds ------------------------------------------------------------------------

// Data whose channels are: translation at 0 (3 x 4 values), rotation at 12 (4 x 4), scale
// at 28 (1 x 4); the compact array the same layout.
struct TransformChannels {
    std::vector<float> kFloats;
    std::vector<std::int16_t> kCompact;
};
// Positions in the control point arrays, to be passed as handles. They are not channel numbers;
// those are NiBSplineTransformInterpolator::POSITION, ROTATION and SCALE. The layout takes 12 + 16
// + 4 = 32 values.
constexpr std::uint32_t TRANS = 0;
constexpr std::uint32_t ROT = 12;
constexpr std::uint32_t SCALE = 28;

// Either vector may be empty, which sets that array with a count of 0. Tests use this so that an
// interpolator reading the wrong array finds nothing there.
NiBSplineData* MakeTransformData(const std::vector<float>& kFloats, const std::vector<std::int16_t>& kCompact) {
    auto* pkData = new NiBSplineData();
    pkData->SetControlPoints(kFloats.data(), static_cast<std::uint32_t>(kFloats.size()));
    pkData->SetCompactControlPoints(kCompact.data(), static_cast<std::uint32_t>(kCompact.size()));
    return pkData;
}

// The rotation is interpolated as four plain numbers and scaled to length 1 afterwards, so the
// control points need not be unit quaternions.
TEST_F(NiBSplineInterpolatorTest, TransformChannelsEvaluateWithUnitRotationsFromAnyControlPoints) {
    // Translation (k, 2k, 3k); rotation control points of lengths 2, 0.5, 3 and 1 about z;
    // scale 1 + k.
    std::vector<float> kFloats;
    for (int k = 0; k < 4; ++k) kFloats.insert(kFloats.end(), {1.0f * k, 2.0f * k, 3.0f * k});
    // Four quaternions in the order w, x, y, z: (2, 0, 0, 0), (0, 0, 0, 0.5), (3, 0, 0, 3) and (0,
    // 0, 0, 1). At u = 0.5 the weights 1/8, 3/8, 3/8, 1/8 give w = 1.375 and z = 1.4375, a length
    // of about 1.99 that the division has to bring back to 1.
    kFloats.insert(kFloats.end(), {2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 3.0f, 0.0f, 0.0f, 3.0f,
                                   0.0f, 0.0f, 0.0f, 1.0f});
    kFloats.insert(kFloats.end(), {1.0f, 2.0f, 3.0f, 4.0f});
    NiPointer<NiBSplineTransformInterpolator> spInterpolator =
        new NiBSplineTransformInterpolator(MakeTransformData(kFloats, {}), TRANS, ROT, SCALE, new NiBSplineBasisData(4));
    // The range 0 to 1 makes the time equal to u, so fTime can stand for u in the expected values.
    spInterpolator->SetTimeRange(0.0f, 1.0f);
    for (const float fTime : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f}) {
        SCOPED_TRACE(fTime);
        NiQuatTransform kValue;
        ASSERT_TRUE(spInterpolator->ComputeTransform(fTime, nullptr, kValue));
        // A Bezier over points on a line is the line: (s, 2s, 3s) with s = 3u, scale 1 + 3u.
        EXPECT_NEAR(kValue.GetTranslate().x, 3.0f * fTime, 1e-5f);
        EXPECT_NEAR(kValue.GetTranslate().z, 9.0f * fTime, 1e-5f);
        EXPECT_NEAR(kValue.GetScale(), 1.0f + 3.0f * fTime, 1e-5f);
        const NiQuat& kRotate = kValue.GetRotate();
        EXPECT_NEAR(NiQuat::Dot(kRotate, kRotate), 1.0f, 1e-6f);
        // x is 0 in the four control points, and neither weighting nor scaling may turn it into
        // anything else.
        EXPECT_EQ(kRotate.x, 0.0f);
    }
    NiQuatTransform kValue;
    // At the ends the outer control points must come out exactly: (2, 0, 0, 0) scales to the
    // identity, and (0, 0, 0, 1) has length 1 already.
    ASSERT_TRUE(spInterpolator->ComputeTransform(0.0f, nullptr, kValue));
    EXPECT_EQ(kValue.GetRotate(), NiQuat::IDENTITY);
    ASSERT_TRUE(spInterpolator->ComputeTransform(1.0f, nullptr, kValue));
    EXPECT_EQ(kValue.GetRotate(), NiQuat(0.0f, 0.0f, 0.0f, 1.0f));
}

// The control points of a channel are equal to one another, so the curve stands still and the
// result is the decoded value itself. Translation becomes 10 + 2 = 12, 10 - 2 = 8 and, for the
// code 0, 10. The rotation's w decodes to 4 and scales to 1, and the scale is 3 - 1 = 2.
TEST_F(NiBSplineInterpolatorTest, CompactTransformDecodesEachChannelWithItsOwnOffsetAndHalfRange) {
    std::vector<std::int16_t> kCompact(32, 0);
    for (int k = 0; k < 4; ++k) {
        kCompact[TRANS + 3 * k] = 32767;      // translate x: offset + half range
        kCompact[TRANS + 3 * k + 1] = -32767; // translate y: offset - half range
        kCompact[ROT + 4 * k] = 32767;        // rotation w only
        kCompact[SCALE + k] = -32767;
    }
    NiPointer<NiBSplineCompTransformInterpolator> spInterpolator = new NiBSplineCompTransformInterpolator(
        MakeTransformData({}, kCompact), TRANS, ROT, SCALE, new NiBSplineBasisData(4));
    spInterpolator->SetTimeRange(0.0f, 1.0f);
    spInterpolator->SetOffsetAndHalfRange(NiBSplineTransformInterpolator::POSITION, 10.0f, 2.0f);
    spInterpolator->SetOffsetAndHalfRange(NiBSplineTransformInterpolator::ROTATION, 0.0f, 4.0f);
    spInterpolator->SetOffsetAndHalfRange(NiBSplineTransformInterpolator::SCALE, 3.0f, 1.0f);
    NiQuatTransform kValue;
    ASSERT_TRUE(spInterpolator->ComputeTransform(0.0f, nullptr, kValue));
    EXPECT_EQ(kValue.GetTranslate(), NiVec3(12.0f, 8.0f, 10.0f));
    EXPECT_EQ(kValue.GetRotate(), NiQuat::IDENTITY);
    EXPECT_EQ(kValue.GetScale(), 2.0f);
    // Between the ends four rounded weights are added up and their sum may miss 1 by a little, so
    // these two are compared with a tolerance.
    ASSERT_TRUE(spInterpolator->ComputeTransform(0.4f, nullptr, kValue));
    EXPECT_NEAR(kValue.GetTranslate().x, 12.0f, 1e-5f);
    EXPECT_NEAR(kValue.GetScale(), 2.0f, 1e-6f);
}

// A transform may be calculated in one pass over its three channels, but it must match three
// separate evaluations bit for bit, for floats and for compact codes.
TEST_F(NiBSplineInterpolatorTest, TransformPartsEqualTheirChannelsWithTheRotationTimesItsInverseLength) {
    // Thirty control points per channel, so the times cross end and middle segments.
    constexpr std::uint32_t POINTS = 30;
    // The channels lie one after another: translation fills 3 * 30 = 90 entries, rotation 4 * 30 =
    // 120 from index 90, and scale 30 from index 210, which makes 240 in all.
    constexpr std::uint32_t ROT_AT = 3 * POINTS;
    constexpr std::uint32_t SCALE_AT = 7 * POINTS;
    std::vector<float> kFloats(8 * POINTS);
    std::vector<std::int16_t> kCompact(8 * POINTS);
    for (std::uint32_t v = 0; v < kFloats.size(); ++v) {
        // A repeatable scatter over the 16-bit range: v = 1 gives 40503, which becomes -25033 as a
        // signed code, and v = 2 gives 15470. Neighbouring values differ widely, so reading one
        // entry too early or too late cannot go unnoticed.
        kCompact[v] = static_cast<std::int16_t>((v * 40503u) & 0xFFFF);
        kFloats[v] = static_cast<float>(kCompact[v]) / 1000.0f;
    }
    NiPointer<NiBSplineData> spData = MakeTransformData(kFloats, kCompact);
    NiPointer<NiBSplineTransformInterpolator> spFloat =
        new NiBSplineTransformInterpolator(spData, 0, ROT_AT, SCALE_AT, new NiBSplineBasisData(POINTS));
    NiPointer<NiBSplineCompTransformInterpolator> spCompact =
        new NiBSplineCompTransformInterpolator(spData, 0, ROT_AT, SCALE_AT, new NiBSplineBasisData(POINTS));
    const float afOffsets[3] = {1.5f, 0.0f, 2.0f};
    const float afHalfRanges[3] = {40.0f, 1.0f, 0.5f};
    for (std::uint16_t usChannel = 0; usChannel < 3; ++usChannel) {
        spCompact->SetOffsetAndHalfRange(usChannel, afOffsets[usChannel], afHalfRanges[usChannel]);
    }
    for (NiBSplineTransformInterpolator* pkInterpolator :
         {static_cast<NiBSplineTransformInterpolator*>(spFloat), static_cast<NiBSplineTransformInterpolator*>(spCompact)}) {
        const bool bCompact = pkInterpolator == spCompact;
        pkInterpolator->SetTimeRange(START, END);
        // The reference evaluation has a basis of its own. Using the interpolator's would fill its
        // cache beforehand and hide an error in how it calculates the weights.
        NiBSplineBasisData kBasis(POINTS);
        // The channels one at a time through the data's own evaluation.
        const auto Channel = [&](std::uint16_t usChannel, std::uint32_t uiHandle, std::uint32_t uiDimension,
                                 float fU, float* pfValues) {
            if (bCompact) {
                ASSERT_TRUE(spData->EvaluateCompactControlPoints(fU, pfValues, uiDimension, kBasis, uiHandle,
                                                                 afOffsets[usChannel], afHalfRanges[usChannel]));
            } else {
                ASSERT_TRUE(spData->EvaluateControlPoints(fU, pfValues, uiDimension, kBasis, uiHandle));
            }
        };
        // Runs from time 1.9 to 4.1 in steps of 0.01, that is u from -0.05 to 1.05. Thirty points
        // make 27 segments of about 0.037, so each is visited several times, and both ends are
        // overrun.
        for (int i = -10; i <= 210; ++i) {
            const float fTime = START + (END - START) * static_cast<float>(i) / 200.0f;
            SCOPED_TRACE(testing::Message() << (bCompact ? "compact" : "floats") << " time " << fTime);
            // Calculated back from the rounded time, as the interpolator has to do it. Taking i /
            // 200 directly could differ in the last bit and break the exact comparisons.
            const float fU = (fTime - START) / (END - START);
            float afTranslate[3];
            float afRotate[4];
            float fScale = 0.0f;
            Channel(0, 0, 3, fU, afTranslate);
            Channel(1, ROT_AT, 4, fU, afRotate);
            Channel(2, SCALE_AT, 1, fU, &fScale);
            const NiQuat kRotate(afRotate[0], afRotate[1], afRotate[2], afRotate[3]);
            NiQuatTransform kValue;
            ASSERT_TRUE(pkInterpolator->ComputeTransform(fTime, nullptr, kValue));
            EXPECT_EQ(kValue.GetTranslate(), NiVec3(afTranslate[0], afTranslate[1], afTranslate[2]));
            // Multiplied by the reciprocal of the length. Dividing each component by the length
            // would round differently and fail the equality.
            EXPECT_EQ(kValue.GetRotate(), kRotate.Times(1.0f / std::sqrt(NiQuat::Dot(kRotate, kRotate))));
            EXPECT_EQ(kValue.GetScale(), fScale);
            // The evaluated transform is also stored as the interpolator's value, which is what a
            // second call for the same time returns. It also means that evaluating overwrites the
            // constants of the channels that move.
            EXPECT_TRUE(kValue.Equals(pkInterpolator->GetValue()));
        }
    }
}

TEST_F(NiBSplineInterpolatorTest, CompactTransformsOfEveryHalfRangeEqualTheirChannelsDecodedValueByValue) {
    // Most half ranges decode through a shortcut that is exact only for them; tiny half
    // ranges with low bits take the general form. Each row is set on the same interpolator,
    // so it must switch both ways, and its clone and its loaded copy must follow.
    constexpr std::uint32_t POINTS = 30;
    constexpr std::uint32_t ROT_AT = 3 * POINTS;
    constexpr std::uint32_t SCALE_AT = 7 * POINTS;
    std::vector<std::int16_t> kCompact(8 * POINTS);
    for (std::uint32_t v = 0; v < kCompact.size(); ++v) kCompact[v] = static_cast<std::int16_t>((v * 40503u) & 0xFFFF);
    NiPointer<NiBSplineData> spData = MakeTransformData({}, kCompact);
    NiPointer<NiBSplineCompTransformInterpolator> spCompact =
        new NiBSplineCompTransformInterpolator(spData, 0, ROT_AT, SCALE_AT, new NiBSplineBasisData(POINTS));
    spCompact->SetTimeRange(START, END);
    struct Row {
        float afOffsets[3];
        float afHalfRanges[3];
    };
    // Beside ordinary sizes the rows have negative, zero and very large half ranges. Both
    // 0x1p-100f and 0x1.000002p-96f are tiny, but the first is a power of two and the second has
    // the lowest bit of its significand set, so they lie on different sides of the choice
    // described above.
    const Row kRows[] = {
        {{1.5f, 0.0f, 2.0f}, {40.0f, 1.0f, 0.5f}},
        {{0.0f, 0.0f, 2.0f}, {1e-35f, 1.0f, 0.5f}},
        {{-3.0f, 0.5f, 0.0f}, {3.3f, 0.25f, 0x1p-100f}},
        {{0.0f, 0.0f, 0.0f}, {FLT_MAX, 3.0f, 0x1.000002p-96f}},
        {{1.0f, 0.0f, 0.0f}, {-2.0f, 1.0f, 0.0f}},
    };
    // Compares bit patterns, which also tells -0 from +0 where a float comparison calls them
    // equal.
    const auto Bits = [](float fValue) { return std::bit_cast<std::uint32_t>(fValue); };
    for (const Row& kRow : kRows) {
        SCOPED_TRACE(testing::Message() << "half ranges " << kRow.afHalfRanges[0] << " " << kRow.afHalfRanges[1] << " "
                                        << kRow.afHalfRanges[2]);
        for (std::uint16_t usChannel = 0; usChannel < 3; ++usChannel) {
            spCompact->SetOffsetAndHalfRange(usChannel, kRow.afOffsets[usChannel], kRow.afHalfRanges[usChannel]);
        }
        // Copied and reloaded after the row's ranges are set, so both must choose the decoding
        // that belongs to this row and not the one of the row before.
        const NiPointer<NiBSplineCompTransformInterpolator> spClone =
            static_cast<NiBSplineCompTransformInterpolator*>(spCompact->Duplicate());
        const NiPointer<NiBSplineCompTransformInterpolator> spLoaded = test_support::RoundTrip(spCompact);
        ASSERT_NE(spLoaded, nullptr);
        NiBSplineBasisData kBasis(POINTS);
        for (int i = -10; i <= 210; i += 4) {
            const float fTime = START + (END - START) * static_cast<float>(i) / 200.0f;
            SCOPED_TRACE(testing::Message() << "time " << fTime);
            const float fU = (fTime - START) / (END - START);
            float afValues[8];
            const std::uint32_t auiHandles[3] = {0, ROT_AT, SCALE_AT};
            // Where a channel's values go in afValues: translation at 0 to 2, rotation at 3 to 6
            // and scale at 7.
            const std::uint32_t auiAt[3] = {0, 3, 7};
            const std::uint32_t auiDimensions[3] = {3, 4, 1};
            for (std::uint16_t usChannel = 0; usChannel < 3; ++usChannel) {
                ASSERT_TRUE(spData->EvaluateCompactControlPoints(fU, afValues + auiAt[usChannel], auiDimensions[usChannel],
                                                                 kBasis, auiHandles[usChannel],
                                                                 kRow.afOffsets[usChannel], kRow.afHalfRanges[usChannel]));
            }
            const NiQuat kRotate(afValues[3], afValues[4], afValues[5], afValues[6]);
            const NiQuat kUnit = kRotate.Times(1.0f / std::sqrt(NiQuat::Dot(kRotate, kRotate)));
            for (NiBSplineCompTransformInterpolator* pkInterpolator : {spCompact.Get(), spClone.Get(), spLoaded.Get()}) {
                NiQuatTransform kValue;
                ASSERT_TRUE(pkInterpolator->ComputeTransform(fTime, nullptr, kValue));
                EXPECT_EQ(Bits(kValue.GetTranslate().x), Bits(afValues[0]));
                EXPECT_EQ(Bits(kValue.GetTranslate().y), Bits(afValues[1]));
                EXPECT_EQ(Bits(kValue.GetTranslate().z), Bits(afValues[2]));
                EXPECT_EQ(kValue.GetRotate(), kUnit);
                EXPECT_EQ(Bits(kValue.GetScale()), Bits(afValues[7]));
            }
        }
    }
}

TEST_F(NiBSplineInterpolatorTest, CompactTransformsEvaluateBySixteenAndEightLanesAsByFour) {
    // Where the processor has AVX-512 (AVX2), a transform can be evaluated sixteen (eight)
    // lanes at a time; each row is evaluated by ComputeTransform, by each wide form the
    // processor has and by four lanes on twin interpolators (same data, own bases) at the same
    // times, and every bit of the results, the stored transforms and the bases' caches must
    // agree. Each layout ends the array with one channel's last value, so a read past a
    // channel reaches past the array.
    // A range from 0 gives u = -0 at the time -0.
    struct Layout {
        // Counted in multiples of the row's point count, since a channel takes as many such blocks
        // as it has values per point. 5 for the translation means that it starts at 5n and fills
        // the last three of the eight blocks.
        std::uint32_t uiTranslate, uiRotate, uiScale;
        float fStart, fEnd;
    };
    // The layouts end with the scale, the translation and the rotation in turn. Their ranges also
    // differ: with START and END the start has to be subtracted, and the span of 3 makes u a
    // rounded quotient.
    const Layout kLayouts[] = {{0, 3, 7, START, END}, {5, 0, 4, 0.0f, 1.0f}, {1, 4, 0, 0.0f, 3.0f}};
    struct Row {
        std::uint32_t uiPoints;
        float afOffsets[3];
        float afHalfRanges[3];
    };
    const float fInf = std::numeric_limits<float>::infinity();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // The point counts 4, 5, 6, 7, 9, 12 and 30 make 1, 2, 3, 4, 6, 9 and 27 segments, since n
    // points have n - 3. Small counts consist mainly of end segments, large ones mainly of middle
    // segments. The ranges include negative, infinite and NaN values, whose results must agree as
    // well.
    const Row kRows[] = {
        {4, {1.5f, 0.0f, 2.0f}, {40.0f, 1.0f, 0.5f}},
        {5, {-3.0f, 0.5f, 0.0f}, {3.3f, 0.25f, 7.0f}},
        {6, {0.0f, 0.0f, 1.0f}, {-2.0f, -1.0f, 0.0f}},
        {7, {1e30f, -0.0f, -1e-30f}, {FLT_MAX, 3.0f, 0x1p-95f}},
        {30, {0.5f, 0.0f, 1.0f}, {2.0f, 1.0f, 0x1.000002p-96f}},
        {30, {fNaN, 0.0f, fInf}, {fInf, 0.0f, 1.0f}},
        {9, {0.0f, 0.0f, 0.0f}, {1.0f, 0x1p-20f, 1.0f}},
        {12, {0.5f, 0.0f, 1.0f}, {2.0f, 1.0f, 0.5f}},
        {30, {-1.0f, 0.25f, 2.0f}, {3.0f, 0.75f, 1.5f}},
    };
    // Values of u, not times yet. 0.25 comes twice in a row to hit the cache, and -0 is followed
    // by +0, which compare equal. 0.99999994 and 1.0000001 are the floats next to 1. The 0.5 after
    // the NaN shows that evaluation recovers from it.
    const float afTimes[] = {-fInf, -1e30f, -0.5f, -1e-40f, -0.0f, 0.0f, 0.25f, 0.25f, 0.99999994f, 1.0f,
                             1.0000001f, 1.7f, 1e30f, fInf, fNaN, 0.5f};
    // The result, the stored transform and the basis's cache, as bits. The cached first
    // control point is asked for at the cached time (a hit, which changes nothing): a NaN
    // time gives NaN values whatever segment it is put in.
    const auto Bits = [](const NiBSplineCompTransformInterpolator* pkInterpolator, const NiQuatTransform& kValue) {
        std::array<std::uint32_t, 22> auiBits;
        std::memcpy(auiBits.data(), &kValue, sizeof(kValue));
        std::memcpy(auiBits.data() + 8, &pkInterpolator->GetValue(), sizeof(kValue));
        NiBSplineBasisData* pkBasis = pkInterpolator->GetBasisData();
        std::memcpy(auiBits.data() + 16, pkBasis->GetValues(), 4 * sizeof(float));
        auiBits[20] = std::bit_cast<std::uint32_t>(pkBasis->GetLastTime());
        std::uint32_t uiLast = 0;
        EXPECT_TRUE(pkBasis->ComputeBasis(pkBasis->GetLastTime(), auiBits[21], uiLast));
        return auiBits;
    };
    for (const Layout& kLayout : kLayouts) {
        for (const Row& kRow : kRows) {
            const std::uint32_t n = kRow.uiPoints;
            SCOPED_TRACE(testing::Message() << "translation at " << kLayout.uiTranslate << "n, " << n << " points, half ranges "
                                            << kRow.afHalfRanges[0] << " " << kRow.afHalfRanges[1] << " "
                                            << kRow.afHalfRanges[2]);
            // Every code, the extremes among them; the rotation of the 9-point row has no length.
            std::vector<std::int16_t> kCompact(8 * n);
            for (std::uint32_t v = 0; v < kCompact.size(); ++v) {
                // Every fifth entry is an extreme: -32768 for an even index and 32767 for an odd
                // one, so entry 0 gets -32768 and entry 5 gets 32767. The code -32768 decodes to
                // slightly more than a full half range below the offset, about 1.00003 of it.
                kCompact[v] = static_cast<std::int16_t>(v % 5 == 0 ? (v % 2 ? 32767 : -32768) : (v * 40503u) & 0xFFFF);
            }
            // With zero codes and an offset of 0 the decoded rotation is (0, 0, 0, 0). Its length
            // has no usable reciprocal, and the forms must agree on what comes of that.
            if (n == 9) std::fill(kCompact.begin() + kLayout.uiRotate * n, kCompact.begin() + (kLayout.uiRotate + 4) * n, 0);
            NiPointer<NiBSplineData> spData = MakeTransformData({}, kCompact);
            // Twin 0 goes by four lanes and is the reference, 1 goes through ComputeTransform, 2
            // by eight lanes and 3 by sixteen. They share the data, but the bases must be separate
            // because their caches are compared.
            NiPointer<NiBSplineCompTransformInterpolator> aspTwins[4];
            for (auto& rspTwin : aspTwins) {
                rspTwin = new NiBSplineCompTransformInterpolator(spData, kLayout.uiTranslate * n, kLayout.uiRotate * n,
                                                                 kLayout.uiScale * n, new NiBSplineBasisData(n));
                rspTwin->SetTimeRange(kLayout.fStart, kLayout.fEnd);
                // The same starting value for the four, as the stored transform is part of what is
                // compared.
                rspTwin->SetValue(NiQuatTransform(NiVec3(1.0f, 2.0f, 3.0f), NiQuat(0.0f, 0.6f, 0.8f, 0.0f), 5.0f));
                for (std::uint16_t usChannel = 0; usChannel < 3; ++usChannel) {
                    rspTwin->SetOffsetAndHalfRange(usChannel, kRow.afOffsets[usChannel], kRow.afHalfRanges[usChannel]);
                }
            }
            std::vector<float> kTimes(std::begin(afTimes), std::end(afTimes));
            for (int i = -20; i <= 220; i += 3) kTimes.push_back(static_cast<float>(i) / 200.0f);
            // Around the first and the last middle segment's bounds, e = 2 and e = n - 5, a few
            // floats either side of each.
            for (const int iBound : {2, static_cast<int>(n) - 5}) {
                // A bound e lies at u = e / (n - 3), for 30 points at 2/27 and 25/27. A last-bit
                // difference in scaling u would put it into the neighbouring segment there. With 4
                // points the bounds fall at u = 2 and -1, outside the curve, and are simply two
                // more times.
                float fU = static_cast<float>(iBound) / static_cast<float>(n - 3);
                // Three floats down, after which the next loop takes seven in a row: three below
                // the bound, the bound itself and three above it.
                for (int i = 0; i < 3; ++i) fU = std::nextafter(fU, -fInf);
                for (int i = 0; i < 7; ++i, fU = std::nextafter(fU, fInf)) kTimes.push_back(fU);
            }
            for (const float fU : kTimes) {
                const float fSpan = kLayout.fEnd - kLayout.fStart;
                // With a start of 0 the sum is left out, because 0 + -0 is +0 and would lose the
                // sign of a negative zero. With the range 2 to 4, u = 0.25 becomes time 2.5.
                const float fTime = kLayout.fStart == 0.0f ? fSpan * fU : kLayout.fStart + fSpan * fU;
                SCOPED_TRACE(testing::Message() << "time " << fTime);
                NiQuatTransform akValues[4];
                // Each twin is evaluated once per time, so that the four caches go through the
                // same history. The wide forms are called without asking what the processor has,
                // and their return values must match as well.
                const bool bValid = aspTwins[0]->ComputeTransformByFour(fTime, akValues[0]);
                ASSERT_EQ(bValid, aspTwins[1]->ComputeTransform(fTime, nullptr, akValues[1]));
                ASSERT_EQ(bValid, aspTwins[2]->ComputeTransformByEight(fTime, akValues[2]));
                ASSERT_EQ(bValid, aspTwins[3]->ComputeTransformBySixteen(fTime, akValues[3]));
                // Bits are compared, not floats, because NaN differs from itself and an exact
                // agreement on NaN results would otherwise count as a failure.
                const auto kBits = Bits(aspTwins[0], akValues[0]);
                EXPECT_EQ(Bits(aspTwins[1], akValues[1]), kBits) << "as ComputeTransform chooses";
                EXPECT_EQ(Bits(aspTwins[2], akValues[2]), kBits) << "by eight lanes";
                EXPECT_EQ(Bits(aspTwins[3], akValues[3]), kBits) << "by sixteen lanes";
            }
        }
    }
}

TEST_F(NiBSplineInterpolatorTest, TransformChannelsThatCannotBeEvaluatedKeepTheirConstantPartsWhileTheOthersMove) {
    // One channel at a time loses its handle or points past the data; the other two still
    // follow their curves, and restoring the handle animates all three again. The data
    // reaches past FFFF + 4 x 30, where a channel at FFFF would fit: it must still be
    // taken as no handle.
    constexpr std::uint32_t POINTS = 30;
    // 65535 + 120 + 1 = 65656 entries. A rotation at index 65535 would end at 65655 and fit, so
    // the handle's value has to be what rules it out and not the length of the array.
    constexpr std::uint32_t VALUES = NO_HANDLE + 4 * POINTS + 1;
    const std::uint32_t auiHandles[3] = {0, 3 * POINTS, 7 * POINTS};
    const std::uint32_t auiDimensions[3] = {3, 4, 1};
    std::vector<float> kFloats(VALUES);
    std::vector<std::int16_t> kCompact(VALUES);
    for (std::uint32_t v = 0; v < kFloats.size(); ++v) {
        kCompact[v] = static_cast<std::int16_t>((v * 40503u) & 0xFFFF);
        kFloats[v] = static_cast<float>(kCompact[v]) / 1000.0f;
    }
    NiPointer<NiBSplineData> spData = MakeTransformData(kFloats, kCompact);
    // Differs from what the channels give, in a unit rotation and a scale of 5, so that a kept
    // part can be recognised.
    const NiQuatTransform kConstant(NiVec3(1.0f, 2.0f, 3.0f), NiQuat(0.0f, 1.0f, 0.0f, 0.0f), 5.0f);
    for (const bool bCompact : {false, true}) {
        NiPointer<NiBSplineTransformInterpolator> spInterpolator =
            bCompact ? new NiBSplineCompTransformInterpolator(spData, auiHandles[0], auiHandles[1], auiHandles[2],
                                                              new NiBSplineBasisData(POINTS))
                     : new NiBSplineTransformInterpolator(spData, auiHandles[0], auiHandles[1], auiHandles[2],
                                                          new NiBSplineBasisData(POINTS));
        if (bCompact) {
            for (std::uint16_t usChannel = 0; usChannel < 3; ++usChannel) {
                static_cast<NiBSplineCompTransformInterpolator*>(spInterpolator.Get())
                    ->SetOffsetAndHalfRange(usChannel, 0.5f, 2.0f);
            }
        }
        spInterpolator->SetTimeRange(START, END);
        spInterpolator->SetValue(kConstant);
        // Three rounds that lose translation, rotation or scale, and a fourth that leaves the
        // channels alone.
        for (std::uint16_t usLost = 0; usLost <= 3; ++usLost) {
            // Channel usLost without its handle, then past the end of the data; 3: none lost.
            const std::uint32_t uiPastTheEnd = VALUES - auiDimensions[usLost % 3] * POINTS + 1;
            for (const std::uint32_t uiHandle : {NO_HANDLE, uiPastTheEnd}) {
                SCOPED_TRACE(testing::Message() << (bCompact ? "compact" : "floats") << " channel " << usLost
                                                << " handle " << uiHandle);
                if (usLost < 3) spInterpolator->SetControlPointHandle(uiHandle, usLost);
                NiBSplineBasisData kBasis(POINTS);
                for (int i = -10; i <= 210; i += 20) {
                    const float fTime = START + (END - START) * static_cast<float>(i) / 200.0f;
                    const float fU = (fTime - START) / (END - START);
                    float afValues[8];
                    const std::uint32_t auiAt[3] = {0, 3, 7};
                    for (std::uint16_t usChannel = 0; usChannel < 3; ++usChannel) {
                        float* pfValues = afValues + auiAt[usChannel];
                        // Evaluated with the intact handles, for the lost channel too. The
                        // expectations below then pick the constant in place of that channel's
                        // values.
                        ASSERT_TRUE(bCompact ? spData->EvaluateCompactControlPoints(fU, pfValues, auiDimensions[usChannel],
                                                                                    kBasis, auiHandles[usChannel], 0.5f, 2.0f)
                                             : spData->EvaluateControlPoints(fU, pfValues, auiDimensions[usChannel],
                                                                             kBasis, auiHandles[usChannel]));
                    }
                    const NiQuat kRotate(afValues[3], afValues[4], afValues[5], afValues[6]);
                    NiQuatTransform kValue;
                    ASSERT_TRUE(spInterpolator->ComputeTransform(fTime, nullptr, kValue));
                    EXPECT_EQ(kValue.GetTranslate(),
                              usLost == 0 ? kConstant.GetTranslate() : NiVec3(afValues[0], afValues[1], afValues[2]));
                    // The constant rotation is expected back exactly as it was set; the scaling by
                    // the inverse length belongs to the evaluated one.
                    EXPECT_EQ(kValue.GetRotate(), usLost == 1 ? kConstant.GetRotate()
                                                              : kRotate.Times(1.0f / std::sqrt(NiQuat::Dot(kRotate, kRotate))));
                    EXPECT_EQ(kValue.GetScale(), usLost == 2 ? kConstant.GetScale() : afValues[7]);
                }
                if (usLost < 3) spInterpolator->SetControlPointHandle(auiHandles[usLost], usLost);
                // Back to the constant transform for the next case.
                spInterpolator->SetValue(kConstant);
            }
        }
    }
}

// Whether a channel fits must be decided from the present array and count. A decision kept from an
// earlier call would go on reading a scale channel that has since become too long for its array.
TEST_F(NiBSplineInterpolatorTest, ATransformRechecksItsChannelsWhenTheSharedDataOrBasisChangesUnderIt) {
    // The data and the basis are shared objects that can change between evaluations: a
    // scale channel that stops fitting its array, or a count that grows past it, keeps the
    // constant scale (and is never read), and a fitting one moves again.
    constexpr std::uint32_t POINTS = 30;
    std::vector<std::int16_t> kCompact(8 * POINTS);
    for (std::uint32_t v = 0; v < kCompact.size(); ++v) kCompact[v] = static_cast<std::int16_t>((v * 40503u) & 0xFFFF);
    NiPointer<NiBSplineData> spData = MakeTransformData({}, kCompact);
    // Held by the test as well, so that its count can be changed while the interpolator uses it.
    NiPointer<NiBSplineBasisData> spBasis = new NiBSplineBasisData(POINTS);
    NiPointer<NiBSplineCompTransformInterpolator> spInterpolator =
        new NiBSplineCompTransformInterpolator(spData, 0, 3 * POINTS, 7 * POINTS, spBasis);
    for (std::uint16_t usChannel = 0; usChannel < 3; ++usChannel) spInterpolator->SetOffsetAndHalfRange(usChannel, 0.5f, 2.0f);
    spInterpolator->SetTimeRange(0.0f, 1.0f);
    const NiQuatTransform kConstant(NiVec3(1.0f, 2.0f, 3.0f), NiQuat(0.0f, 1.0f, 0.0f, 0.0f), 5.0f);
    struct Step {
        const char* pcWhat;
        std::uint32_t uiValues;
        std::uint32_t uiNumPoints;
        bool bScaleMoves;
    };
    // The scale occupies entries 210 to 239. With 239 entries its last value is missing, and with
    // 31 points it would need 241. The other two still fit with 31 points, as the translation ends
    // at 93 and the rotation at 90 + 124 = 214, so the scale alone stops.
    const Step kSteps[] = {
        {"all fit", 8 * POINTS, POINTS, true},
        {"the array loses its last value", 8 * POINTS - 1, POINTS, false},
        {"the array is whole again", 8 * POINTS, POINTS, true},
        {"the basis has one point more", 8 * POINTS, POINTS + 1, false},
        {"the basis is back", 8 * POINTS, POINTS, true},
    };
    // Moves on by 0.1 per step, so a step does not get the cached result of the one before.
    float fTime = 0.05f;
    for (const Step& kStep : kSteps) {
        SCOPED_TRACE(kStep.pcWhat);
        spData->SetCompactControlPoints(kCompact.data(), kStep.uiValues);
        spBasis->SetNumControlPoints(kStep.uiNumPoints);
        // An earlier step may have stored a scale from the curve. Setting the value again makes
        // sure that a scale that does not move is the constant 5.
        spInterpolator->SetValue(kConstant);
        NiBSplineBasisData kBasis(kStep.uiNumPoints);
        float afTranslate[3];
        ASSERT_TRUE(spData->EvaluateCompactControlPoints(fTime, afTranslate, 3, kBasis, 0, 0.5f, 2.0f));
        // Starts as the constant. Where the evaluation below is refused it is still 5, and where
        // it succeeds it holds the curve's value, so a single comparison at the end serves both
        // sorts of step.
        float fScale = kConstant.GetScale();
        EXPECT_EQ(spData->EvaluateCompactControlPoints(fTime, &fScale, 1, kBasis, 7 * POINTS, 0.5f, 2.0f),
                  kStep.bScaleMoves);
        NiQuatTransform kValue;
        ASSERT_TRUE(spInterpolator->ComputeTransform(fTime, nullptr, kValue));
        EXPECT_EQ(kValue.GetTranslate(), NiVec3(afTranslate[0], afTranslate[1], afTranslate[2]));
        EXPECT_EQ(kValue.GetScale(), fScale);
        fTime += 0.1f;
    }
}

// A transform has a validity for each of its parts. With no curve and no valid part there is
// nothing to return, so the call fails; one valid part is enough for it to succeed.
TEST_F(NiBSplineInterpolatorTest, TransformWithoutChannelsReturnsItsConstantOrFailsWhenUnset) {
    NiPointer<NiBSplineData> spData = MakeData(4);
    for (const bool bCompact : {false, true}) {
        SCOPED_TRACE(bCompact);
        NiPointer<NiBSplineTransformInterpolator> spInterpolator =
            bCompact ? new NiBSplineCompTransformInterpolator(spData, NO_HANDLE, NO_HANDLE, NO_HANDLE,
                                                              new NiBSplineBasisData(4))
                     : new NiBSplineTransformInterpolator(spData, NO_HANDLE, NO_HANDLE, NO_HANDLE,
                                                          new NiBSplineBasisData(4));
        spInterpolator->SetTimeRange(START, END);
        // Filled with valid parts beforehand, so that the invalid result expected below has to
        // come from the failing call.
        NiQuatTransform kValue(NiVec3(1.0f, 1.0f, 1.0f), NiQuat::IDENTITY, 1.0f);
        EXPECT_FALSE(spInterpolator->ComputeTransform(3.0f, nullptr, kValue));
        EXPECT_TRUE(kValue.IsInvalid());
        // A failure is not cached as a result for this time. The second call at 3.0 must therefore
        // fail as well, and not return an empty transform as if it were a success.
        EXPECT_EQ(spInterpolator->GetLastTime(), NiInterpolator::INVALID_TIME);
        EXPECT_FALSE(spInterpolator->ComputeTransform(3.0f, nullptr, kValue));
        for (std::uint16_t usChannel = 0; usChannel < 3; ++usChannel) {
            EXPECT_FALSE(spInterpolator->IsChannelPosed(usChannel));
        }

        // A new transform has no valid parts, so after SetScale the scale is its only one.
        NiQuatTransform kScaleOnly;
        kScaleOnly.SetScale(3.0f);
        spInterpolator->SetValue(kScaleOnly);
        EXPECT_TRUE(spInterpolator->IsChannelPosed(NiBSplineTransformInterpolator::SCALE));
        EXPECT_FALSE(spInterpolator->IsChannelPosed(NiBSplineTransformInterpolator::ROTATION));
        // Channel 3 does not exist and must answer false, as the other channel queries do with
        // their zeros.
        EXPECT_FALSE(spInterpolator->IsChannelPosed(3));
        // 3.0 twice in a row takes both ways to the result, the fresh one and the cached one.
        for (const float fTime : {1.0f, 3.0f, 3.0f, 8.0f}) {
            ASSERT_TRUE(spInterpolator->ComputeTransform(fTime, nullptr, kValue));
            EXPECT_EQ(kValue.GetScale(), 3.0f);
            // Success covers the transform as a whole. A caller must still ask for each part's
            // validity before using it.
            EXPECT_FALSE(kValue.IsTranslateValid());
        }
    }
}

// Older files state the validity of the three parts in separate bytes, and these must decide,
// whatever numbers stand in the parts.
TEST_F(NiBSplineInterpolatorTest, TransformsOfFilesUpTo10_1_0_109CarryValidityFlags) {
    // A compact transform of 10.1.0.109: objects begin with their group index, and the
    // transform is followed by its flags (translate 1, rotate 0, scale 1).
    NifFile kFile(nif::V10_1_0_109, {"NiBSplineCompTransformInterpolator"});
    NifBytes& b = kFile.Begin(0);
    // There is neither data nor a basis, so what the interpolator has is its constant transform.
    b.F32(START).F32(END).U32(nif::NONE).U32(nif::NONE);
    // The rotation is written as a perfectly good identity with its flag at 0. A reader that
    // ignored the flags would accept it as valid.
    b.F32(1.0f).F32(2.0f).F32(3.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(4.0f).U8(1).U8(0).U8(1);
    b.U32(NO_HANDLE).U32(NO_HANDLE).U32(NO_HANDLE);
    // Three pairs of offset and half range: translation 0.5 and 1.5, rotation 2.5 and 3.5, scale
    // 4.5 and 5.5. The two checks below take one value from the middle and the very last one, so a
    // shifted or regrouped read would show.
    b.F32(0.5f).F32(1.5f).F32(2.5f).F32(3.5f).F32(4.5f).F32(5.5f);
    auto* pkInterpolator = LoadTop<NiBSplineCompTransformInterpolator>(kFile.End());
    ASSERT_NE(pkInterpolator, nullptr) << m_kStream.GetErrorText();
    const NiQuatTransform& kValue = pkInterpolator->GetValue();
    EXPECT_FALSE(kValue.IsRotateValid());
    EXPECT_EQ(kValue.GetTranslate(), NiVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(kValue.GetScale(), 4.0f);
    EXPECT_EQ(pkInterpolator->GetOffset(NiBSplineTransformInterpolator::ROTATION), 2.5f);
    EXPECT_EQ(pkInterpolator->GetHalfRange(NiBSplineTransformInterpolator::SCALE), 5.5f);
    // Without handles a channel is posed exactly when its part is valid, so the flags carry
    // through to these answers.
    EXPECT_TRUE(pkInterpolator->IsChannelPosed(NiBSplineTransformInterpolator::POSITION));
    EXPECT_FALSE(pkInterpolator->IsChannelPosed(NiBSplineTransformInterpolator::ROTATION));
}

}  // namespace
