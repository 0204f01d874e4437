#include "engine/animation/interpolators/NiPathInterpolator.h"

#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/core/object/NiDescribe.h"

#include "tests/engine/animation/interpolators/PathTestKeys.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using path_test::BezierPath;
using path_test::ConstantPercentage;
using path_test::IdentityPercentages;
using path_test::LinearPath;
using test_support::NifFile;
namespace nif = test_support::nif;

constexpr float kRootHalf = 0.70710678f;

// A bend in the xy plane, then one in the xz plane: the curve's normal turns by a quarter
// at the middle key.
NiPosData* TwoBendPath() {
    return BezierPath({{0.0f, {0, 0, 0}, {0, 3, 0}, {0, 3, 0}},
                       {0.5f, {2, 2, 0}, {3, 0, 0}, {3, 0, 0}},
                       {1.0f, {4, 2, 2}, {0, 0, 3}, {0, 0, 3}}});
}

// The curve the game's camera flies along.
NiPosData* CameraPath() {
    return BezierPath({{0.0f, {0, 0, 0}, {12, 0, 0}, {12, 0, 0}},
                       {0.5f, {10, 0, 4}, {8, 6, 0}, {8, 6, 0}},
                       {1.0f, {20, 10, 0}, {10, 0, 0}, {10, 0, 0}}});
}

NiPointer<NiPathInterpolator> Interpolator(NiPosData* pkPath, NiFloatData* pkPct, std::uint16_t usFlags) {
    NiPointer<NiPathInterpolator> spPath = new NiPathInterpolator(pkPath, pkPct);
    spPath->GetPath().SetFlags(usFlags);
    return spPath;
}

NiQuatTransform Evaluate(NiPathInterpolator& kPath, float fTime) {
    NiQuatTransform kValue;
    EXPECT_TRUE(kPath.ComputeTransform(fTime, nullptr, kValue));
    return kValue;
}

void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance) {
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

void ExpectColumns(const NiMat33& kActual, const NiVec3 (&akExpected)[3], float fTolerance = 1e-5f) {
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(testing::Message() << "column " << c);
        ExpectNear(kActual.GetColumn(c), akExpected[c], fTolerance);
    }
}

// One Bezier segment of a path worked out on its own in double precision: the cubic
// Hermite curve through the two keys, with the earlier key's out-tangent and the later
// key's in-tangent.
struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
Vec3d operator+(const Vec3d& a, const Vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3d operator-(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d operator*(const Vec3d& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double Dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3d Cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vec3d& a) { return std::sqrt(Dot(a, a)); }
Vec3d Unit(const Vec3d& a) { return a * (1.0 / Length(a)); }
Vec3d ToDouble(const NiVec3& v) { return {v.x, v.y, v.z}; }

struct HermiteSegment {
    Vec3d m_kOut;
    Vec3d m_kA;
    Vec3d m_kB;

    HermiteSegment(const path_test::BezierPoint& kFrom, const path_test::BezierPoint& kTo) {
        const Vec3d kRise = ToDouble(kTo.kValue) - ToDouble(kFrom.kValue);
        const Vec3d kIn = ToDouble(kTo.kIn);
        m_kOut = ToDouble(kFrom.kOut);
        m_kA = kRise * 3.0 - (m_kOut * 2.0 + kIn);
        m_kB = m_kOut + kIn - kRise * 2.0;
    }
    Vec3d First(double u) const { return m_kOut + (m_kA * 2.0 + m_kB * (3.0 * u)) * u; }
    Vec3d Second(double u) const { return m_kA * 2.0 + m_kB * (6.0 * u); }
    // The bend's direction: the second derivative less its part along the tangent.
    Vec3d Normal(double u) const {
        const Vec3d d1 = First(u);
        const Vec3d d2 = Second(u);
        return Unit(d2 * Dot(d1, d1) - d1 * Dot(d1, d2));
    }
    double Curvature(double u) const {
        const Vec3d d1 = First(u);
        return Length(Cross(d1, Second(u))) / Dot(d1, d1);
    }
    // Arc length from the start to u by the five-point Gauss-Legendre rule.
    double LengthTo(double u) const {
        constexpr double kNodes[5] = {0.04691008, 0.23076534, 0.5, 0.76923466, 0.95308992};
        constexpr double kWeights[5] = {0.11846344, 0.23931433, 0.28444445, 0.23931433, 0.11846344};
        double fSum = 0.0;
        for (int k = 0; k < 5; ++k) fSum += kWeights[k] * Length(First(u * kNodes[k]));
        return u * fSum;
    }
};

double AngleBetween(const NiVec3& kA, const NiVec3& kB) {
    const Vec3d a = ToDouble(kA);
    const Vec3d b = ToDouble(kB);
    return std::acos(std::clamp(Dot(a, b) / (Length(a) * Length(b)), -1.0, 1.0));
}

TEST(NiPathInterpolatorTest, GameCameraSetupSitsAtHalfTheArcLengthFacingAlongTheTangent) {
    NiPointer<NiPosData> spKeys = CameraPath();
    NiPointer<NiPathInterpolator> spPath = new NiPathInterpolator(spKeys, IdentityPercentages());
    NiPathCurve& kCurve = spPath->GetPath();
    kCurve.SetFlag(NiPathCurve::FOLLOW, true);
    kCurve.SetFlag(NiPathCurve::CONSTANT_SPEED, true);
    kCurve.SetFollowAxis(0);
    kCurve.SetFlag(NiPathCurve::CURVE_NORMAL, false);
    spPath->UpdatePathLength();
    EXPECT_FALSE(kCurve.HasFlag(NiPathCurve::LENGTH_OUT_OF_DATE));

    // The curve measured on its own, as a fine polyline through the keys' values.
    std::uint32_t uiCount = 0;
    KeyKind eKind = KeyNone;
    std::uint8_t ucStride = 0;
    const NiAnimKey* pkKeys = spKeys->GetKeys(uiCount, eKind, ucStride);
    const auto CurveAt = [&](float fT) { return PositionValueAt(fT, pkKeys, eKind, uiCount, ucStride); };
    constexpr int kSteps = 20000;
    std::vector<float> kLengths{0.0f};
    for (int i = 1; i <= kSteps; ++i) {
        const float fT0 = static_cast<float>(i - 1) / kSteps;
        const float fT1 = static_cast<float>(i) / kSteps;
        kLengths.push_back(kLengths.back() + (CurveAt(fT1) - CurveAt(fT0)).Length());
    }
    EXPECT_NEAR(spPath->GetPathLength(), kLengths.back(), kLengths.back() * 1e-3f);
    int iHalf = 0;
    while (kLengths[iHalf] < kLengths.back() / 2) ++iHalf;
    const float fHalfTime = static_cast<float>(iHalf) / kSteps;

    const NiQuatTransform kValue = Evaluate(*spPath, 0.5f);
    ExpectNear(kValue.GetTranslate(), CurveAt(fHalfTime), 0.01f);
    NiVec3 kTangent = CurveAt(fHalfTime + 0.001f) - CurveAt(fHalfTime - 0.001f);
    Vector3Normalise(kTangent);
    ASSERT_TRUE(kValue.IsRotateValid());
    ExpectNear(NiQuatTransform::RotationMatrix(kValue.GetRotate()).GetColumn(0), kTangent, 1e-3f);
    EXPECT_FALSE(kValue.IsScaleValid());
}

TEST(NiPathInterpolatorTest, ConstantSpeedWrapsPercentagesIntoOneRound) {
    struct Case {
        float fPercent;
        float fSamePlaceAs;
    };
    const Case kCases[] = {{1.5f, 0.5f}, {-0.25f, 0.75f}, {2.0f, 0.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
    NiPointer<NiPosData> spKeys = CameraPath();
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.fPercent);
        const std::uint16_t usFlags = NiPathCurve::CONSTANT_SPEED | NiPathCurve::FOLLOW;
        NiPointer<NiPathInterpolator> spWrapped = Interpolator(spKeys, ConstantPercentage(kCase.fPercent), usFlags);
        NiPointer<NiPathInterpolator> spPlain = Interpolator(spKeys, ConstantPercentage(kCase.fSamePlaceAs), usFlags);
        const NiQuatTransform kWrapped = Evaluate(*spWrapped, 0.5f);
        const NiQuatTransform kPlain = Evaluate(*spPlain, 0.5f);
        ExpectNear(kWrapped.GetTranslate(), kPlain.GetTranslate(), 1e-4f);
        EXPECT_NEAR(std::fabs(NiQuat::Dot(kWrapped.GetRotate(), kPlain.GetRotate())), 1.0f, 1e-5f);
    }
}

TEST(NiPathInterpolatorTest, ASecondEvaluationAtTheSameTimeDoesNotComputeTheCurveAgain) {
    NiPointer<NiPathInterpolator> spPath =
        Interpolator(LinearPath({{0.0f, {0, 0, 0}}, {1.0f, {4, 0, 0}}}), IdentityPercentages(), NiPathCurve::FOLLOW);
    const NiQuatTransform kFirst = Evaluate(*spPath, 0.5f);
    ExpectNear(kFirst.GetTranslate(), NiVec3(2, 0, 0), 1e-6f);

    // Keys changed behind its back show only once the time moves.
    static_cast<NiPositionKey*>(spPath->GetKeyArray(NiPathInterpolator::PATH))[1].m_kValue = NiVec3(0, 8, 0);
    const NiQuatTransform kAgain = Evaluate(*spPath, 0.5f);
    EXPECT_TRUE(kAgain.Equals(kFirst));
    ExpectNear(Evaluate(*spPath, 0.25f).GetTranslate(), NiVec3(0, 2, 0), 1e-6f);
}

TEST(NiPathInterpolatorTest, KeySearchFindsTheSegmentAndClampsOutsideThePathKeyTimes) {
    // Path keys at 0.25, 0.5 and 0.75; the percentages follow the time, so each time is
    // the curve parameter. The order of the rows matters: the search starts where the
    // last one ended.
    NiPointer<NiPathInterpolator> spPath = Interpolator(
        LinearPath({{0.25f, {0, 0, 0}}, {0.5f, {1, 0, 0}}, {0.75f, {1, 2, 0}}}), IdentityPercentages(), 0);
    struct Case {
        float fPercent;
        NiVec3 kExpected;
    };
    const Case kCases[] = {
        {0.1f, {0, 0, 0}},      // before the first key: the first segment at its start
        {0.625f, {1, 1, 0}},    // inside the second segment
        {0.375f, {0.5f, 0, 0}}, // earlier than where the search stands: it starts again
        {0.5f, {1, 0, 0}},      // on a key
        {0.95f, {1, 2, 0}},     // after the last key: the last segment at its end
        {-3.0f, {0, 0, 0}},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.fPercent);
        ExpectNear(Evaluate(*spPath, kCase.fPercent).GetTranslate(), kCase.kExpected, 1e-6f);
    }
}

TEST(NiPathInterpolatorTest, OrientationFollowsTheFlagsAxisAndBank) {
    const float c = kRootHalf;
    struct Case {
        const char* pcName;
        std::uint16_t usFlags;
        std::uint16_t usAxis;
        std::int32_t iBankDir;
        float fMaxCurvature;
        NiVec3 akColumns[3];
    };
    constexpr std::uint16_t F = NiPathCurve::FOLLOW;
    constexpr std::uint16_t N = NiPathCurve::CURVE_NORMAL;
    constexpr std::uint16_t B = NiPathCurve::BANK;
    const Case kCases[] = {
        {"fixed up", F, 0, 1, 0.0f, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {"curve normal", F | N, 0, 1, 0.0f, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"flipped", F | N | NiPathCurve::FLIP, 0, 1, 0.0f, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
        {"along y", F | N, 1, 1, 0.0f, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
        {"along z", F | N, 2, 1, 0.0f, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        // A straight path bends nowhere, so nothing is below a maximum curvature of 0 and
        // the full angle is used.
        {"banked", F | B, 0, 1, 0.0f, {{1, 0, 0}, {0, -c, -c}, {0, c, -c}}},
        {"banked the other way", F | B, 0, -1, 0.0f, {{1, 0, 0}, {0, c, -c}, {0, c, c}}},
        // Against a sharper bend elsewhere, a straight stretch does not bank at all.
        {"banked, no bend here", F | B, 0, 1, 1.0f, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiPathInterpolator> spPath =
            Interpolator(LinearPath({{0.0f, {0, 0, 0}}, {1.0f, {3, 0, 0}}}), IdentityPercentages(), kCase.usFlags);
        NiPathCurve& kCurve = spPath->GetPath();
        kCurve.SetFollowAxis(kCase.usAxis);
        kCurve.SetBankDir(kCase.iBankDir);
        kCurve.SetMaxBankAngle(std::numbers::pi_v<float> / 4);
        kCurve.SetMaxCurvature(kCase.fMaxCurvature);
        const NiQuatTransform kValue = Evaluate(*spPath, 0.5f);
        ExpectColumns(NiQuatTransform::RotationMatrix(kValue.GetRotate()), kCase.akColumns);
    }
}

// On the bend (u, u^2, 0), whose curvature 2 / (1 + 4u^2) is 1 at u = 1/2, against a
// sharpest bend of 2: the bank is the full angle times (4 / pi) atan(1/2), here atan(1/2).
TEST(NiPathInterpolatorTest, BelowTheSharpestBendTheBankFollowsTheArcTangentOfTheCurvatureRatio) {
    NiPointer<NiPosData> spKeys =
        BezierPath({{0.0f, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {1.0f, {1, 1, 0}, {1, 2, 0}, {1, 2, 0}}});
    NiMat33 akOrientations[2];
    for (int iBanked = 0; iBanked < 2; ++iBanked) {
        const std::uint16_t usFlags = NiPathCurve::FOLLOW | (iBanked ? NiPathCurve::BANK : 0);
        NiPointer<NiPathInterpolator> spPath = Interpolator(spKeys, IdentityPercentages(), usFlags);
        spPath->GetPath().SetMaxBankAngle(std::numbers::pi_v<float> / 4);
        spPath->GetPath().SetMaxCurvature(2.0f);
        akOrientations[iBanked] = NiQuatTransform::RotationMatrix(Evaluate(*spPath, 0.5f).GetRotate());
    }
    const NiMat33 kBank = akOrientations[0].TransposeMultiply(akOrientations[1]);
    const float fTrace = kBank.GetColumn(0).x + kBank.GetColumn(1).y + kBank.GetColumn(2).z;
    EXPECT_NEAR(std::acos((fTrace - 1.0f) / 2.0f), std::atan(0.5f), 1e-4f);
}

TEST(NiPathInterpolatorTest, WithoutFollowOnlyTheTranslateIsProduced) {
    NiPointer<NiPathInterpolator> spPath =
        Interpolator(LinearPath({{0.0f, {0, 0, 0}}, {1.0f, {3, 0, 0}}}), IdentityPercentages(), 0);
    NiQuatTransform kValue = Evaluate(*spPath, 0.5f);
    EXPECT_TRUE(kValue.IsTranslateValid());
    EXPECT_FALSE(kValue.IsRotateValid());
    EXPECT_FALSE(kValue.IsScaleValid());
    // The same from the cache.
    kValue = Evaluate(*spPath, 0.5f);
    EXPECT_TRUE(kValue.IsTranslateValid());
    EXPECT_FALSE(kValue.IsRotateValid());
}

// Near a key the curve's normal is blended with the neighbouring segment's, so the
// orientation does not jump there. On a closed curve the last segment blends with the
// first, and the first with the last.
TEST(NiPathInterpolatorTest, SmoothingBlendsTheNormalAcrossKeysAndAroundClosedCurves) {
    struct Case {
        const char* pcName;
        float fSmoothing;
        bool bOpen;
        float fBefore;
        float fAfter;
        bool bContinuous;
    };
    const Case kCases[] = {
        {"middle key, no smoothing", 0.0f, true, 0.4999f, 0.5001f, false},
        {"middle key, smoothed", 0.2f, true, 0.4999f, 0.5001f, true},
        {"ends of an open curve", 0.2f, true, 0.9999f, 0.0001f, false},
        {"ends of a closed curve", 0.2f, false, 0.9999f, 0.0001f, true},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        std::uint16_t usFlags = NiPathCurve::FOLLOW | NiPathCurve::CURVE_NORMAL;
        if (kCase.bOpen) usFlags |= NiPathCurve::OPEN_CURVE;
        NiPointer<NiPathInterpolator> spPath = Interpolator(TwoBendPath(), IdentityPercentages(), usFlags);
        spPath->GetPath().SetSmoothing(kCase.fSmoothing);
        // The second column is minus the normal. The curve's own matrix is read: a normal
        // blended across a bend is not square to the tangent, so no rotation holds it.
        NiPathCurve& kCurve = spPath->GetPath();
        const NiVec3 kBefore = kCurve.OrientationAt(kCurve.SegmentAt(kCase.fBefore)).GetColumn(1);
        const NiVec3 kAfter = kCurve.OrientationAt(kCurve.SegmentAt(kCase.fAfter)).GetColumn(1);
        const float fJump = (kAfter - kBefore).Length();
        if (kCase.bContinuous) {
            EXPECT_LT(fJump, 0.05f);
        } else {
            EXPECT_GT(fJump, 0.5f);
        }
    }
}

// Within the smoothing distance s of the middle key the normal is the unit mix of the
// frames at s from the key on both sides, weighted by nearness: half and half on the key,
// all its own segment's at distance s. The bend used for banking is mixed the same way.
TEST(NiPathInterpolatorTest, SmoothingMixesNormalAndBendByDistanceFromTheKey) {
    const path_test::BezierPoint kStart{0.0f, {0, 0, 0}, {0, 3, 0}, {0, 3, 0}};
    const path_test::BezierPoint kMiddle{0.5f, {2, 2, 0}, {3, 0, 0}, {3, 0, 0}};
    const path_test::BezierPoint kEnd{1.0f, {4, 2, 2}, {0, 0, 3}, {0, 0, 3}};
    NiPointer<NiPosData> spKeys = BezierPath({kStart, kMiddle, kEnd});
    const HermiteSegment akSegments[2] = {{kStart, kMiddle}, {kMiddle, kEnd}};
    constexpr double s = 0.25;
    constexpr float kMaxCurvature = 4.0f;

    struct Case {
        float fPercent;
        int iSegment;
        // The weight of the segment's own frame at s from the key; the rest is the other's.
        double fOwnWeight;
    };
    const Case kCases[] = {
        {0.375f, 0, 1.0},  // u = 0.75: the window's edge before the key
        {0.4f, 0, 0.9},    // u = 0.8
        {0.45f, 0, 0.7},   // u = 0.9
        {0.5f, 1, 0.5},    // on the key: the later segment at u = 0
        {0.55f, 1, 0.7},   // u = 0.1
        {0.6f, 1, 0.9},    // u = 0.2
        {0.625f, 1, 1.0},  // u = 0.25: the window's edge after the key
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.fPercent);
        const HermiteSegment& kOwn = akSegments[kCase.iSegment];
        const HermiteSegment& kOther = akSegments[1 - kCase.iSegment];
        const double fOwnU = kCase.iSegment == 0 ? 1.0 - s : s;
        const double fOtherU = 1.0 - fOwnU;
        const double w = kCase.fOwnWeight;
        const Vec3d kNormal = Unit(kOwn.Normal(fOwnU) * w + kOther.Normal(fOtherU) * (1.0 - w));
        const double fBend = kOwn.Curvature(fOwnU) * w + kOther.Curvature(fOtherU) * (1.0 - w);
        ASSERT_LT(fBend, kMaxCurvature);

        NiMat33 akOrientations[2];
        for (int iBanked = 0; iBanked < 2; ++iBanked) {
            const std::uint16_t usFlags = NiPathCurve::FOLLOW | NiPathCurve::CURVE_NORMAL | NiPathCurve::OPEN_CURVE |
                                          (iBanked ? NiPathCurve::BANK : 0);
            NiPointer<NiPathInterpolator> spPath = Interpolator(spKeys, IdentityPercentages(), usFlags);
            NiPathCurve& kCurve = spPath->GetPath();
            kCurve.SetSmoothing(static_cast<float>(s));
            kCurve.SetMaxBankAngle(std::numbers::pi_v<float> / 4);
            kCurve.SetMaxCurvature(kMaxCurvature);
            const NiPathCurve::Segment kSegment = kCurve.SegmentAt(kCase.fPercent);
            ASSERT_EQ(kSegment.m_uiIndex0, static_cast<std::uint32_t>(kCase.iSegment));
            akOrientations[iBanked] = kCurve.OrientationAt(kSegment);
        }
        // The second column is minus the normal.
        ExpectNear(-akOrientations[0].GetColumn(1), NiVec3(static_cast<float>(kNormal.x),
                                                           static_cast<float>(kNormal.y),
                                                           static_cast<float>(kNormal.z)),
                   1e-5f);
        // The third column is square to the tangent, the bank's axis, so it turns by the
        // whole bank: a quarter turn times (4 / pi) atan(bend / sharpest bend).
        EXPECT_NEAR(AngleBetween(akOrientations[0].GetColumn(2), akOrientations[1].GetColumn(2)),
                    std::atan(fBend / kMaxCurvature), 1e-4);
    }
}

// Placing by arc length refines the segment parameter until the measured length along the
// segment is within 0.0001 of the share of the whole length asked for.
TEST(NiPathInterpolatorTest, ConstantSpeedPlacesEachPercentageWithinATenThousandthOfItsLength) {
    const path_test::BezierPoint kStart{0.0f, {0, 0, 0}, {12, 0, 0}, {12, 0, 0}};
    const path_test::BezierPoint kMiddle{0.5f, {10, 0, 4}, {8, 6, 0}, {8, 6, 0}};
    const path_test::BezierPoint kEnd{1.0f, {20, 10, 0}, {10, 0, 0}, {10, 0, 0}};
    const HermiteSegment akSegments[2] = {{kStart, kMiddle}, {kMiddle, kEnd}};
    const double fFirst = akSegments[0].LengthTo(1.0);
    const double fTotal = fFirst + akSegments[1].LengthTo(1.0);

    NiPointer<NiPathInterpolator> spPath =
        Interpolator(BezierPath({kStart, kMiddle, kEnd}), IdentityPercentages(), NiPathCurve::CONSTANT_SPEED);
    NiPathCurve& kCurve = spPath->GetPath();
    EXPECT_NEAR(spPath->GetPathLength(), fTotal, 1e-4);
    for (const float fPercent : {0.05f, 0.15f, 0.3f, 0.45f, 0.55f, 0.7f, 0.85f, 0.95f}) {
        SCOPED_TRACE(fPercent);
        const NiPathCurve::Segment kSegment = kCurve.SegmentAt(fPercent);
        const double fWanted = fPercent * fTotal - (kSegment.m_uiIndex0 == 1 ? fFirst : 0.0);
        ASSERT_LE(kSegment.m_uiIndex0, 1u);
        EXPECT_NEAR(akSegments[kSegment.m_uiIndex0].LengthTo(kSegment.m_fU), fWanted, 1.2e-4);
    }
}

TEST(NiPathInterpolatorTest, DegeneratePathsGiveTheirPointsAndNoNumbersThatAreNot) {
    // One key: that key, facing nowhere in particular.
    NiPointer<NiPathInterpolator> spOne = Interpolator(LinearPath({{0.0f, {1, 2, 3}}}), IdentityPercentages(),
                                                       NiPathCurve::FOLLOW | NiPathCurve::CONSTANT_SPEED);
    NiQuatTransform kValue = Evaluate(*spOne, 0.3f);
    ExpectNear(kValue.GetTranslate(), NiVec3(1, 2, 3), 0.0f);
    EXPECT_EQ(kValue.GetRotate(), NiQuat::IDENTITY);
    EXPECT_EQ(spOne->GetPathLength(), 0.0f);

    // Keys that do not move: length 0, the place is the point itself.
    NiPointer<NiPathInterpolator> spStill =
        Interpolator(LinearPath({{0.0f, {5, 5, 5}}, {0.5f, {5, 5, 5}}, {1.0f, {5, 5, 5}}}), IdentityPercentages(),
                     NiPathCurve::FOLLOW | NiPathCurve::CONSTANT_SPEED);
    EXPECT_EQ(spStill->GetPathLength(), 0.0f);
    kValue = Evaluate(*spStill, 0.7f);
    ExpectNear(kValue.GetTranslate(), NiVec3(5, 5, 5), 0.0f);
    EXPECT_FALSE(std::isnan(kValue.GetRotate().w));

    // Two keys at one time: the search finds no span to divide by.
    NiPointer<NiPathInterpolator> spStacked = Interpolator(
        LinearPath({{0.0f, {0, 0, 0}}, {0.5f, {1, 0, 0}}, {0.5f, {2, 0, 0}}, {1.0f, {3, 0, 0}}}), IdentityPercentages(), 0);
    kValue = Evaluate(*spStacked, 0.5f);
    EXPECT_FALSE(std::isnan(kValue.GetTranslate().x));

    // No keys: no length and no value.
    NiPointer<NiPathInterpolator> spEmpty = new NiPathInterpolator(new NiPosData(), IdentityPercentages());
    EXPECT_EQ(spEmpty->GetPathLength(), 0.0f);
    NiQuatTransform kUntouched;
    EXPECT_FALSE(spEmpty->ComputeTransform(0.5f, nullptr, kUntouched));
    EXPECT_FALSE(kUntouched.IsTranslateValid());
    NiPointer<NiPathInterpolator> spNoPercentages = new NiPathInterpolator(CameraPath(), nullptr);
    EXPECT_FALSE(spNoPercentages->ComputeTransform(0.5f, nullptr, kUntouched));
}

TEST(NiPathInterpolatorTest, ChannelsAndTheKeyRangeComeFromThePercentageKeys) {
    NiPointer<NiPathInterpolator> spPath = Interpolator(
        CameraPath(), path_test::LinearFloats({{0.5f, 0.0f}, {1.5f, 0.5f}, {2.5f, 1.0f}}), NiPathCurve::FOLLOW);
    EXPECT_EQ(spPath->CountKeyChannels(), 2);
    EXPECT_EQ(spPath->GetKeyContent(NiPathInterpolator::PATH), ContentPosition);
    EXPECT_EQ(spPath->GetKeyContent(NiPathInterpolator::PERCENTAGE), ContentFloat);
    EXPECT_EQ(spPath->GetKeyContent(2), ContentNone);
    EXPECT_EQ(spPath->GetKeyCount(NiPathInterpolator::PATH), 3u);
    EXPECT_EQ(spPath->GetKeyType(NiPathInterpolator::PATH), KeyBezier);
    EXPECT_FALSE(spPath->IsChannelPosed(NiPathInterpolator::PATH));

    float fStart = -1.0f;
    float fEnd = -1.0f;
    spPath->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 0.5f);
    EXPECT_EQ(fEnd, 2.5f);

    // Keys made at both ends of the percentage keys only.
    spPath->EnsureTimeRange(0.0f, 3.0f);
    EXPECT_EQ(spPath->GetKeyCount(NiPathInterpolator::PERCENTAGE), 5u);
    EXPECT_EQ(spPath->GetKeyCount(NiPathInterpolator::PATH), 3u);

    // A range copy cuts the percentage keys and moves them to start at 0; the path keys
    // stay shared.
    NiPointer<NiPathInterpolator> spCopy =
        NiDynamicCast<NiPathInterpolator>(spPath->MakeRangeCopy(1.5f, 2.5f));
    ASSERT_NE(spCopy, nullptr);
    spCopy->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 0.0f);
    EXPECT_EQ(fEnd, 1.0f);
    EXPECT_EQ(spCopy->GetPath().GetPathData(), spPath->GetPath().GetPathData());
    EXPECT_NE(spCopy->GetPath().GetPctData(), spPath->GetPath().GetPctData());

    NiPointer<NiPathInterpolator> spNone = new NiPathInterpolator();
    spNone->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 0.0f);
    EXPECT_EQ(fEnd, 0.0f);
}

TEST(NiPathInterpolatorTest, CloneSharesTheKeysAndKeepsTheOptionsAndTheMeasuredLength) {
    NiPointer<NiPathInterpolator> spPath = Interpolator(
        CameraPath(), IdentityPercentages(),
        NiPathCurve::OPEN_CURVE | NiPathCurve::LENGTH_OUT_OF_DATE | NiPathCurve::CONSTANT_SPEED | NiPathCurve::BANK);
    NiPathCurve& kCurve = spPath->GetPath();
    kCurve.SetBankDir(-1);
    kCurve.SetMaxBankAngle(0.5f);
    kCurve.SetSmoothing(0.1f);
    kCurve.SetFollowAxis(2);
    kCurve.SetMaxCurvature(0.75f);
    const float fLength = spPath->GetPathLength();

    NiPointer<NiPathInterpolator> spClone = NiDynamicCast<NiPathInterpolator>(spPath->Duplicate());
    ASSERT_NE(spClone, nullptr);
    const NiPathCurve& kCopy = spClone->GetPath();
    EXPECT_EQ(kCopy.GetPathData(), kCurve.GetPathData());
    EXPECT_EQ(kCopy.GetPctData(), kCurve.GetPctData());
    EXPECT_EQ(kCopy.GetBankDir(), -1);
    EXPECT_EQ(kCopy.GetMaxBankAngle(), 0.5f);
    EXPECT_EQ(kCopy.GetSmoothing(), 0.1f);
    EXPECT_EQ(kCopy.GetFollowAxis(), 2);
    EXPECT_EQ(kCopy.GetMaxCurvature(), 0.75f);
    EXPECT_EQ(spClone->GetPathLength(), fLength);
    // With constant speed the copy's length is up to date.
    EXPECT_EQ(kCopy.GetFlags(), NiPathCurve::OPEN_CURVE | NiPathCurve::CONSTANT_SPEED | NiPathCurve::BANK);

    kCurve.SetFlag(NiPathCurve::LENGTH_OUT_OF_DATE, false);
    EXPECT_TRUE(spPath->EqualsObject(spClone));
    spClone->GetPath().SetSmoothing(0.2f);
    EXPECT_FALSE(spPath->EqualsObject(spClone));
}

TEST(NiPathInterpolatorTest, DescribesItsBaseLinesAndHeaderOnly) {
    NiPointer<NiPathInterpolator> spPath = new NiPathInterpolator();
    NiDescription kLines;
    spPath->DescribeFields(kLines);
    ASSERT_GT(kLines.GetSize(), 0u);
    EXPECT_STREQ(kLines.ElementAt(kLines.GetSize() - 1), "--- NiPathInterpolator ---");
    EXPECT_STREQ(kLines.ElementAt(kLines.GetSize() - 2), "--- NiKeyBasedInterpolator ---");
    NiFreeDescription(kLines);
}

class NiPathInterpolatorStreamTest : public test_support::EngineStreamTest {
protected:
    // An interpolator with constant speed, follow and bank over a 3-4-5 line, percentages
    // 0 to 1; `pcPathClass` is the class of the object its path link reaches.
    static test_support::NifBytes File(const char* pcPathClass = "NiPosData") {
        NifFile kFile(nif::V20_0_0_4, {"NiPathInterpolator", pcPathClass, "NiFloatData"}, {}, true);
        kFile.Begin(0).U16(0x0038).I32(-1).F32(0.5f).F32(0.25f).U16(2).U32(1).U32(2);
        if (std::string(pcPathClass) == "NiPosData") {
            kFile.Begin(1).U32(2).U32(KeyLinear).F32(0).F32(0).F32(0).F32(0).F32(1).F32(3).F32(4).F32(0);
        } else {
            kFile.Begin(1).U32(2).U32(KeyLinear).F32(0).F32(0).F32(1).F32(1);
        }
        kFile.Begin(2).U32(2).U32(KeyLinear).F32(0).F32(0).F32(1).F32(1);
        return kFile.End();
    }
};

TEST_F(NiPathInterpolatorStreamTest, ReadsItsOptionsAndDataAndWritesTheSameBytes) {
    const test_support::NifBytes kBytes = File();
    auto* pkPath = LoadTop<NiPathInterpolator>(kBytes);
    ASSERT_NE(pkPath, nullptr) << m_kStream.GetErrorText();
    const NiPathCurve& kCurve = pkPath->GetPath();
    // Constant speed: the length is measured as the data arrives.
    EXPECT_EQ(kCurve.GetFlags(), 0x0038);
    EXPECT_FLOAT_EQ(pkPath->GetPathLength(), 5.0f);
    EXPECT_EQ(kCurve.GetBankDir(), -1);
    EXPECT_EQ(kCurve.GetMaxBankAngle(), 0.5f);
    EXPECT_EQ(kCurve.GetSmoothing(), 0.25f);
    EXPECT_EQ(kCurve.GetFollowAxis(), 2);
    EXPECT_EQ(kCurve.GetMaxCurvature(), 0.0f);
    ASSERT_NE(kCurve.GetPathData(), nullptr);
    EXPECT_EQ(kCurve.GetPathData()->GetNumKeys(), 2u);
    ASSERT_NE(kCurve.GetPctData(), nullptr);
    ExpectNear(Evaluate(*pkPath, 0.5f).GetTranslate(), NiVec3(1.5f, 2.0f, 0.0f), 1e-5f);
    EXPECT_EQ(test_support::SaveToBytes(pkPath), kBytes.Bytes());
}

TEST_F(NiPathInterpolatorStreamTest, LoadingMeasuresTheSharpestBendOfTheCurve) {
    NiPointer<NiPathInterpolator> spBent = Interpolator(TwoBendPath(), IdentityPercentages(), NiPathCurve::FOLLOW);
    NiPointer<NiPathInterpolator> spLoaded = test_support::RoundTrip(spBent);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_GT(spLoaded->GetPath().GetMaxCurvature(), 0.1f);
    // Not constant speed: the length waits until it is asked for.
    EXPECT_TRUE(spLoaded->GetPath().HasFlag(NiPathCurve::LENGTH_OUT_OF_DATE));
}

TEST_F(NiPathInterpolatorStreamTest, PathDataOfAnotherClassIsALoadError) {
    EXPECT_FALSE(Load(File("NiFloatData")));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

}  // namespace
