#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiQuat.h"
#include "engine/core/math/NiVec3.h"
#include "tests/engine/core/math/MathTestText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const NiQuat& kActual, const NiQuat& kExpected, float fTolerance) {
    EXPECT_NEAR(kActual.w, kExpected.w, fTolerance);
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

// Rotation by the angle about the unit axis (x, y, z).
NiQuat AxisAngle(float fAngle, float x, float y, float z) {
    const float s = std::sin(fAngle * 0.5f);
    return NiQuat(std::cos(fAngle * 0.5f), x * s, y * s, z * s);
}

TEST(NiQuat, HamiltonProductAndConjugate) {
    const NiQuat p(1, 2, 3, 4);
    const NiQuat q(5, 6, 7, 8);
    EXPECT_EQ(p.Multiply(q), NiQuat(-60, 12, 30, 24));
    EXPECT_EQ(p.Conjugate(), NiQuat(1, -2, -3, -4));
    EXPECT_EQ(p.Negated(), NiQuat(-1, -2, -3, -4));
    EXPECT_EQ(p.Add(q).Subtract(q), p);
    EXPECT_EQ(NiQuat::Scaled(2.0f, p), p.Times(2.0f));
    EXPECT_EQ(NiQuat::Dot(p, q), 70.0f);
}

TEST(NiQuat, NormalizeDividesByTheExactLength) {
    NiQuat q(0, 3, 0, 4);
    q.Normalize();
    EXPECT_EQ(q, NiQuat(0, 0.6f, 0, 0.8f));
    NiQuat kEven(2, -2, 2, 2);
    kEven.Normalize();
    EXPECT_EQ(kEven, NiQuat(0.5f, -0.5f, 0.5f, 0.5f));
}

TEST(NiQuat, NormalizeFastFollowsItsPolynomialAndRefinesShortQuaternions) {
    const double dH = 1.000311017036438 / std::sqrt(0.9590659737586975);
    const double dG = -0.5 * 1.000311017036438 / (0.9590659737586975 * std::sqrt(0.9590659737586975));
    NiQuat kUnit(1, 0, 0, 0);
    kUnit.NormalizeFast();
    EXPECT_NEAR(kUnit.w, dH + dG * (1.0 - 0.9590659737586975), 1e-6);
    EXPECT_NEAR(kUnit.w, 1.0f, 5e-4f);

    // Interpolated quaternions, a little shorter than unit length, across both
    // refinement thresholds end near unit length; the polynomial alone would leave
    // half a unit quaternion at 0.7.
    const struct {
        float fLength, fTolerance;
    } aCases[] = {{1.0f, 5e-4f}, {0.96f, 6e-3f}, {0.9f, 6e-3f}, {0.75f, 6e-3f}, {0.5f, 0.015f}};
    for (const auto& kCase : aCases) {
        NiQuat q = AxisAngle(1.0f, 0.6f, 0.0f, 0.8f).Times(kCase.fLength);
        q.NormalizeFast();
        EXPECT_NEAR(std::sqrt(NiQuat::Dot(q, q)), 1.0f, kCase.fTolerance) << kCase.fLength;
    }

    // Just above each threshold one refinement fewer is made than just below it.
    const auto Factor = [dH, dG](double dSquare) {
        double dFactor = dH + dG * (dSquare - 0.9590659737586975);
        if (dSquare <= 0.9152119755744934) {
            dFactor *= dH + dG * (dSquare * dFactor * dFactor - 0.9590659737586975);
            if (dSquare <= 0.6521196961402893) dFactor *= dH + dG * (dSquare * dFactor * dFactor - 0.9590659737586975);
        }
        return dFactor;
    };
    for (const float fW : {0.96f, 0.95f, 0.81f, 0.78f}) {
        NiQuat q(fW, 0, 0, 0);
        q.NormalizeFast();
        const double dSquare = static_cast<double>(fW * fW);
        EXPECT_NEAR(q.w, fW * Factor(dSquare), 2e-6) << fW;
    }
}

TEST(NiQuat, LogAndExpAreInverseForUnitQuaternions) {
    const NiQuat q = AxisAngle(1.2f, 0.0f, 0.6f, 0.8f);
    const NiQuat kLog = q.Log();
    ExpectNear(kLog, NiQuat(0, 0, 0.6f * 0.6f, 0.8f * 0.6f), 1e-6f);
    ExpectNear(kLog.Exp(), q, 1e-6f);
    // At no rotation the sine is too small to divide by: the factor is 1.
    EXPECT_EQ(NiQuat(1, 0, 0, 0).Log(), NiQuat(0, 0, 0, 0));
    EXPECT_EQ(NiQuat(0, 0, 0, 0).Exp(), NiQuat(1, 0, 0, 0));
    // Only a sine below a thousandth counts as too small.
    const NiQuat kSmallTurn(std::cos(0.05f), std::sin(0.05f), 0, 0);
    EXPECT_NEAR(kSmallTurn.Log().x, 0.05f, 2e-6f);
    EXPECT_NEAR(NiQuat(0, 0.05f, 0, 0).Exp().x, std::sin(0.05f), 1e-6f);
    EXPECT_EQ(NiQuat(0, 1e-4f, 0, 0).Exp().x, 1e-4f);
}

TEST(NiQuat, ToAngleAxisOfNoRotationGivesAngleZeroAndAZeroAxis) {
    float fAngle = 9;
    NiVec3 kAxis(9, 9, 9);
    NiQuat(1, 0, 0, 0).ToAngleAxis(fAngle, kAxis);
    EXPECT_EQ(fAngle, 0.0f);
    EXPECT_EQ(kAxis, NiVec3::ZERO);

    AxisAngle(1.0f, 0.0f, 0.0f, 1.0f).ToAngleAxis(fAngle, kAxis);
    EXPECT_NEAR(fAngle, 1.0f, 1e-6f);
    EXPECT_EQ(kAxis, NiVec3(0, 0, 1));

    NiQuat(-1.5f, 0, 1, 0).ToAngleAxis(fAngle, kAxis);  // w below -1 clamps to a full turn
    EXPECT_EQ(fAngle, 2.0f * NiPi);
    NiQuat(1.5f, 0, 1, 0).ToAngleAxis(fAngle, kAxis);  // and above 1 to no turn
    EXPECT_EQ(fAngle, 0.0f);
    EXPECT_EQ(kAxis, NiVec3(0, 1, 0));
}

TEST(NiQuat, FromMat33TakesEveryBranch) {
    NiQuat q;
    q.FromMat33(NiMat33::IDENTITY);
    EXPECT_EQ(q, NiQuat(1, 0, 0, 0));

    // A trace of exactly 0 is no positive trace: x comes out positive, w negative.
    q.FromMat33(NiMat33(0, 1, 0, 0, 0, 1, 1, 0, 0));
    EXPECT_EQ(q, NiQuat(-0.5f, 0.5f, 0.5f, 0.5f));

    // In the engine's convention a Z rotation by a is the quaternion (cos a/2, 0, 0, -sin a/2).
    NiMat33 kRotation;
    kRotation.MakeZRotation(0.6f);
    q.FromMat33(kRotation);
    ExpectNear(q, NiQuat(std::cos(0.3f), 0, 0, -std::sin(0.3f)), 1e-6f);
    kRotation.MakeYRotation(0.6f);
    q.FromMat33(kRotation);
    ExpectNear(q, NiQuat(std::cos(0.3f), 0, -std::sin(0.3f), 0), 1e-6f);
    kRotation.FromEulerXYZ(0.6f, 0, 0);
    q.FromMat33(kRotation);
    ExpectNear(q, NiQuat(std::cos(0.3f), -std::sin(0.3f), 0, 0), 1e-6f);

    // Half turns have no positive trace: the largest diagonal entry picks the component.
    const NiMat33 kHalfTurnX(1, 0, 0, 0, -1, 0, 0, 0, -1);
    const NiMat33 kHalfTurnY(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    const NiMat33 kHalfTurnZ(-1, 0, 0, 0, -1, 0, 0, 0, 1);
    q.FromMat33(kHalfTurnX);
    EXPECT_EQ(q, NiQuat(0, 1, 0, 0));
    q.FromMat33(kHalfTurnY);
    EXPECT_EQ(q, NiQuat(0, 0, 1, 0));
    q.FromMat33(kHalfTurnZ);
    EXPECT_EQ(q, NiQuat(0, 0, 0, 1));

    // A half turn about the diagonal of X and Y fills two components from the off-diagonal.
    NiMat33 kDiagonal;
    kDiagonal.MakeRotation(NiPi, 0.70710678f, 0.70710678f, 0.0f);
    q.FromMat33(kDiagonal);
    ExpectNear(q, NiQuat(0, 0.70710678f, 0.70710678f, 0), 1e-6f);
}

TEST(NiQuat, SlerpEndsAtTheNormalisedEndpoints) {
    const NiQuat p = AxisAngle(0.3f, 1, 0, 0);
    const NiQuat q = AxisAngle(1.4f, 0, 1, 0);
    ExpectNear(NiQuat::Slerp(0.0f, p, q), p, 5e-4f);
    ExpectNear(NiQuat::Slerp(1.0f, p, q), q, 5e-4f);
    // The midpoint of the engine's weight is half way along the chord.
    NiQuat kHalf = p.Add(q).Times(0.5f);
    kHalf.NormalizeFast();
    ExpectNear(NiQuat::Slerp(0.5f, p, q), kHalf, 1e-7f);
}

TEST(NiQuat, SlerpBetweenOppositeHemispheresTakesTheLongArc) {
    const NiQuat p(1, 0, 0, 0);
    const NiQuat q(-0.6f, 0.8f, 0, 0);  // p . q < 0
    const NiQuat kMid = NiQuat::Slerp(0.5f, p, q);
    // Through (0.4, 0.8): no flip of q toward p's hemisphere.
    EXPECT_GT(kMid.x, 0.0f);
    EXPECT_NEAR(kMid.x / kMid.w, 2.0f, 1e-5f);
}

TEST(NiQuat, SlerpWeightFollowsTheCubicCorrection) {
    const NiQuat p(1, 0, 0, 0);
    const NiQuat q(0, 1, 0, 0);  // c = 0, so k = 0.5854922
    const float t = 0.25f;
    const float k = static_cast<float>(0.5854921936988831);
    const float fWeight = t * (1.0f + k * (2.0f * t * t - 3.0f * t + 1.0f));
    const NiQuat kResult = NiQuat::Slerp(t, p, q);
    EXPECT_NEAR(kResult.x / kResult.w, fWeight / (1.0f - fWeight), 1e-6f);

    // Ends closer together shrink the correction: c = 0.6.
    const NiQuat kNear(0.6f, 0.8f, 0, 0);
    const double dSpread = 1.0 - 0.8227968811988831 * 0.6f;
    const float fNearK = static_cast<float>(0.5854921936988831 * dSpread * dSpread);
    const float fNearWeight = t * (1.0f + fNearK * (2.0f * t * t - 3.0f * t + 1.0f));
    const NiQuat kNearResult = NiQuat::Slerp(t, p, kNear);
    EXPECT_NEAR(kNearResult.x / kNearResult.w, 0.8f * fNearWeight / (1.0f - 0.4f * fNearWeight), 1e-6f);
}

TEST(NiQuat, SquadControlPointOfEvenlySpacedKeysIsTheKeyItself) {
    const NiQuat kPrevious = AxisAngle(0.2f, 0, 0, 1);
    const NiQuat kCurrent = AxisAngle(0.7f, 0, 0, 1);
    const NiQuat kNext = AxisAngle(1.2f, 0, 0, 1);
    ExpectNear(NiQuat::SquadControlPoint(kPrevious, kCurrent, kNext), kCurrent, 1e-6f);
    // Keys 0.5 behind and 0.9 ahead: the control point lies a tenth back toward the shorter side.
    ExpectNear(NiQuat::SquadControlPoint(kPrevious, kCurrent, AxisAngle(1.6f, 0, 0, 1)), AxisAngle(0.6f, 0, 0, 1),
               1e-6f);

    // Squad with the keys as their own control points stays on the arc.
    const NiQuat kMid = NiQuat::Squad(0.5f, kPrevious, kPrevious, kNext, kNext);
    ExpectNear(kMid, kCurrent, 1e-3f);
}

TEST(NiQuat, SquadBlendsTheTwoArcsByTwiceTTimesOneMinusT) {
    // Four different rotations so that every operand and every weight shows in the result.
    const NiQuat p = AxisAngle(0.3f, 1, 0, 0);
    const NiQuat a = AxisAngle(0.9f, 0, 1, 0);
    const NiQuat b = AxisAngle(1.7f, 0, 0, 1);
    const NiQuat q = AxisAngle(2.2f, 0.6f, 0.8f, 0);
    for (const float t : {0.1f, 0.7f, 0.9f}) {
        SCOPED_TRACE(t);
        const NiQuat kExpected =
            NiQuat::Slerp(2.0f * t * (1.0f - t), NiQuat::Slerp(t, p, q), NiQuat::Slerp(t, a, b));
        ExpectNear(NiQuat::Squad(t, p, a, b, q), kExpected, 1e-6f);
    }
    // At a quarter the outer weight is 0.375: three eighths of the way from the key arc's
    // point toward the control arc's point, along the engine's own interpolation.
    const NiQuat kKeys = NiQuat::Slerp(0.25f, p, q);
    const NiQuat kControls = NiQuat::Slerp(0.25f, a, b);
    ExpectNear(NiQuat::Squad(0.25f, p, a, b, q), NiQuat::Slerp(0.375f, kKeys, kControls), 1e-6f);
}

TEST(NiQuat, WritingSanitisesTinyComponentsInPlace) {
    NiQuat q(1, 1e-9f, -1e-8f, 2e-8f);
    q.Sanitize();
    EXPECT_EQ(q, NiQuat(1, 0, 0, 2e-8f));
    // A negative zero is no tiny component and keeps its sign.
    NiQuat kNegativeZero(-0.0f, 1, 0, 0);
    kNegativeZero.Sanitize();
    EXPECT_TRUE(std::signbit(kNegativeZero.w));
}

TEST(NiQuat, DescribesShortAndLong) {
    const NiQuat q(1, 0.5f, -0.25f, 0);
    EXPECT_EQ(TakeText(q.Describe("m_kRot")), "m_kRot = (1.000,0.500,-0.250,0.000)");
    EXPECT_EQ(TakeText(q.DescribeLong("m_kRot")), "m_kRot: (w=1,x=0.5,y=-0.25,z=0)");
}

}  // namespace
