/*
 * Checks vector normalising, the unit cross product, the table-based unitising, the text forms and
 * the batch functions. Most results are compared exactly, with inputs picked so that the expected
 * float is known; the sweep over many lengths allows a tolerance instead. The batch test takes the
 * single-vector operations as its reference, so a fault shared by both shows only in the tests of
 * the single operations.
 */
#include "engine/core/math/NiBatchMath.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiVec3.h"
#include "tests/engine/core/math/MathTestText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

TEST(Vector3Normalise, DividesByTheLengthAndReturnsIt) {
    NiVec3 kVector(3.0f, 4.0f, 0.0f);
    EXPECT_EQ(Vector3Normalise(kVector), 5.0f);
    EXPECT_EQ(kVector, NiVec3(0.6f, 0.8f, 0.0f));
}

TEST(Vector3Normalise, VectorsNoLongerThanOneMillionthBecomeZero) {
    NiVec3 kTiny(1e-7f, 0.0f, 0.0f);
    // The returned 0, not the true length 1e-7, tells the caller that the vector had no usable
    // direction.
    EXPECT_EQ(Vector3Normalise(kTiny), 0.0f);
    EXPECT_EQ(kTiny, NiVec3::ZERO);
    // Exactly one millionth long is not longer than it.
    NiVec3 kMillionth(1e-6f, 0.0f, 0.0f);
    EXPECT_EQ(Vector3Normalise(kMillionth), 0.0f);
    EXPECT_EQ(kMillionth, NiVec3::ZERO);
    NiVec3 kJustLonger(2e-6f, 0.0f, 0.0f);
    EXPECT_EQ(Vector3Normalise(kJustLonger), 2e-6f);
    EXPECT_EQ(kJustLonger, NiVec3(1.0f, 0.0f, 0.0f));
}

TEST(NiVec3, UnitCrossIsTheNormalisedCrossProductOrZeroForParallelVectors) {
    const NiVec3 kX(2.0f, 0.0f, 0.0f);
    EXPECT_EQ(kX.UnitCross(NiVec3(0.0f, 3.0f, 0.0f)), NiVec3(0.0f, 0.0f, 1.0f));
    // Parallel vectors have a zero cross product, whose length is under the limit, so the result
    // is the zero vector and not a division by zero.
    EXPECT_EQ(kX.UnitCross(NiVec3(4.0f, 0.0f, 0.0f)), NiVec3::ZERO);
    EXPECT_EQ(kX.Cross(NiVec3(0.0f, 3.0f, 0.0f)), NiVec3(0.0f, 0.0f, 6.0f));
}

TEST(NiVec3, UnitizeFastTakesTheRootFromTheTable) {
    NiVec3 k345(3.0f, 4.0f, 0.0f);  // 25 = 2^4 * 1.5625, whose table root 1.25 is exact
    k345.UnitizeFast();
    EXPECT_EQ(k345, NiVec3(0.6f, 0.8f, 0.0f));

    // The bit pattern fixes the root of two to one float, about 1.4142135, so the exact
    // comparisons below do not depend on a library square root.
    const float fRootTwo = std::bit_cast<float>(0x3FB504F3u);
    NiVec3 kOdd(1.0f, 1.0f, 0.0f);  // squared length 2: odd exponent, upper table half
    kOdd.UnitizeFast();
    EXPECT_EQ(kOdd.x, 1.0f / fRootTwo);

    NiVec3 kNegative(0.5f, 0.5f, 0.0f);  // squared length 0.5: the exponent -1 halves downward
    kNegative.UnitizeFast();
    // The root of 0.5 is 1.4142135 * 0.5, about 0.7071. The reciprocal is taken first and then
    // multiplied, as a direct division could round differently and fail the exact comparison.
    EXPECT_EQ(kNegative.x, 0.5f * (1.0f / (fRootTwo * 0.5f)));

    NiVec3 kZero;
    kZero.UnitizeFast();
    EXPECT_EQ(kZero, NiVec3::ZERO);
}

TEST(NiVec3, UnitizeFastStaysWithinTheTableStepOfUnitLength) {
    // The squared length is 1.58 * f * f, and the factor 1.37 is no power of two, so the steps
    // reach varied mantissas with both odd and even exponents.
    for (float f = 0.01f; f < 1000.0f; f *= 1.37f) {
        NiVec3 kVector(f, 0.3f * f, -0.7f * f);
        kVector.UnitizeFast();
        EXPECT_NEAR(kVector.Length(), 1.0f, 0.005f) << f;
    }
}

TEST(NiVec3, DescribesWithGeneralAndFixedFormats) {
    const NiVec3 kVector(1.0f, 2.5f, -3.0f);
    EXPECT_EQ(TakeText(NiDescribeVec3("m_kPos", kVector)), "m_kPos = (1,2.5,-3)");
    EXPECT_EQ(TakeText(kVector.Describe("v")), "v = (1.000,2.500,-3.000)");
    // The widest values still fit.
    EXPECT_EQ(TakeText(NiDescribeVec3("v", NiVec3(-FLT_MIN, -FLT_MIN, -FLT_MIN))),
              "v = (-1.17549e-38,-1.17549e-38,-1.17549e-38)");
    const std::string kWide = TakeText(NiVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX).Describe("v"));
    // Each number takes 44 characters: a sign, 39 digits before the point, the point and 3
    // decimals. Two commas and the closing bracket follow, 140 characters in all.
    EXPECT_EQ(kWide.size(), std::string("v = (").size() + 3 * 44 + 2 + 1);
    EXPECT_EQ(kWide.back(), ')');
}

TEST(NiBatchMath, BatchesMatchTheSingleOperationsIncludingTheRemainder) {
    std::vector<NiVec3> kIn;
    // Seven is a multiple of neither two nor four, so a batch working in such groups has vectors
    // left over.
    for (int i = 0; i < 7; ++i) kIn.emplace_back(1.0f + i, -2.0f * i, 0.5f * i);
    NiMat33 kRotate;
    kRotate.FromEulerXYZ(0.3f, -0.2f, 1.1f);
    const NiVec3 kTranslate(10.0f, -5.0f, 2.0f);

    std::vector<NiVec3> kOut(kIn.size());
    NiBatchTransformPoints(kRotate, kTranslate, 7, kIn.data(), kOut.data());
    for (int i = 0; i < 7; ++i) EXPECT_EQ(kOut[i], kRotate.MulVec(kIn[i]) + kTranslate) << i;

    std::vector<NiVec3> kSum(7, NiVec3(1.0f, 1.0f, 1.0f));
    NiAccumulateScaled(kSum.data(), 0.5f, kIn.data(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(kSum[i], NiVec3(1.0f, 1.0f, 1.0f) + kIn[i] * 0.5f) << i;

    // Strided: every other vector of the run is unitised.
    std::vector<NiVec3> kStrided = kIn;
    // Four vectors at a stride of two are the indices 0, 2, 4 and 6, the last of the seven. The
    // odd ones must come out unchanged.
    NiBatchUnitizeFast(kStrided.data(), 4, 2 * sizeof(NiVec3));
    for (int i = 0; i < 7; ++i) {
        NiVec3 kExpected = kIn[i];
        if (i % 2 == 0) kExpected.UnitizeFast();
        EXPECT_EQ(kStrided[i], kExpected) << i;
    }
}

}  // namespace
