/*
 * Checks the scalar helpers, the colour arithmetic and the shared constants against values worked
 * out separately in the tests. The arc tangent is tested at the axes, on the diagonals and then
 * around the circle, from exact equality to a tolerance. The square root table is state shared by
 * the whole process: start-up builds it, shut-down frees it, and asking for it builds it again if
 * it is gone. A test that leaves it built after shut-down therefore has to free it itself.
 */
#include "engine/core/math/NiMath.h"

#include "engine/core/library/NiStaticData.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiQuat.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/properties/NiUVTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(NiMathConstants, PiIsFourArcTangentsOfOneAsAFloatAndHalfPiHalvesIt) {
    EXPECT_EQ(NiPi, static_cast<float>(4.0 * std::atan(1.0)));
    EXPECT_EQ(NiHalfPi, NiPi * 0.5f);
}

// The arguments are y first, then x. The origin has no direction, and the result there is defined
// as 0.
TEST(NiATan2Approx, AxisDirectionsGiveTheExactConstants) {
    EXPECT_EQ(NiATan2Approx(0.0f, -1.0f), NiPi);
    EXPECT_EQ(NiATan2Approx(1.0f, 0.0f), NiHalfPi);
    EXPECT_EQ(NiATan2Approx(-1.0f, 0.0f), -NiHalfPi);
    EXPECT_EQ(NiATan2Approx(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(NiATan2Approx(0.0f, 0.0f), 0.0f);
}

// With y equal to x the ratio is 1, so every power in the polynomial is 1 and only the sum of the
// coefficients remains: about 0.785410, against 0.785398 for a quarter of pi.
TEST(NiATan2Approx, DiagonalIsTheSumOfThePolynomialCoefficients) {
    const double dA1 = 0.9998660087585449 - 0.3302994966506958 + 0.18014100193977356 -
                       0.08513300120830536 + 0.02083509974181652;
    EXPECT_EQ(NiATan2Approx(1.0f, 1.0f), static_cast<float>(dA1));
    EXPECT_EQ(NiATan2Approx(-1.0f, 1.0f), static_cast<float>(-dA1));
    EXPECT_EQ(NiATan2Approx(1.0f, -1.0f), static_cast<float>(-dA1 + NiPi));
}

TEST(NiATan2Approx, StaysWithinTwoHundredThousandthsOfTheExactAngleInEveryOctant) {
    // The half degree keeps every sample off the axes and diagonals, and the radius of 3 shows
    // that the inputs need not be of unit length.
    for (int i = 0; i < 360; i += 7) {
        const double dAngle = (i - 179.5) * 3.14159265358979 / 180.0;
        const float fY = static_cast<float>(3.0 * std::sin(dAngle));
        const float fX = static_cast<float>(3.0 * std::cos(dAngle));
        EXPECT_NEAR(NiATan2Approx(fY, fX), std::atan2(fY, fX), 2e-5) << "at " << i - 179.5 << " degrees";
    }
}

// The samples fit two halves of 128 entries: steps of 1/128 from 1 to 2, then of 1/64 from 2 to 4.
// Entry 255 is 2 + 127/64 = 3.984375. Each holds just the 23 mantissa bits, so the root of 2,
// 0x3FB504F3 as a float, appears as 0x3504F3.
TEST(NiSqrtTable, HoldsTheMantissasOfTheRootsOfOneToFour) {
    const std::uint32_t* puiTable = NiSqrtTable();
    EXPECT_EQ(puiTable[0], 0u);            // root of 1
    EXPECT_EQ(puiTable[64], 0x1CC471u);    // root of 1.5
    EXPECT_EQ(puiTable[128], 0x3504F3u);   // root of 2
    EXPECT_EQ(puiTable[255], 0x7F7FE0u);   // root of 3.984375
}

TEST(NiSqrtTable, IsBuiltByTheCoreStartUpAndFreedByItsShutDown) {
    NiStaticData::Startup();
    EXPECT_TRUE(NiIsSqrtTableBuilt());
    NiStaticData::Shutdown();
    EXPECT_FALSE(NiIsSqrtTableBuilt());
    // A use after shut-down still finds a whole table.
    EXPECT_EQ(NiSqrtTable()[128], 0x3504F3u);
    EXPECT_TRUE(NiIsSqrtTableBuilt());
    NiFreeSqrtTable();
}

TEST(NiRgbaArithmetic, AddsAndScalesEveryChannelAlphaIncluded) {
    const NiRgba kA(0.25f, 0.5f, 0.75f, 1.0f);
    const NiRgba kB(1.0f, -0.5f, 0.25f, -0.5f);
    // Channels are not clamped: 0.25 + 1 stays 1.25. The inputs are exact binary fractions, so
    // exact comparison is sound.
    EXPECT_EQ(kA + kB, NiRgba(1.25f, 0.0f, 1.0f, 0.5f));
    EXPECT_EQ(kA * 2.0f, NiRgba(0.5f, 1.0f, 1.5f, 2.0f));
    NiRgba kSum = kA;
    kSum += kB;
    kSum *= 0.5f;
    EXPECT_EQ(kSum, NiRgba(0.625f, 0.0f, 0.5f, 0.25f));
}

TEST(NiStaticValues, HoldTheDocumentedConstants) {
    EXPECT_EQ(NiSqrtMaxFloat, std::sqrt(std::numeric_limits<float>::max()));
    // This is the largest float below 2 to the 64th, so its square is still finite.
    EXPECT_EQ(NiSqrtMaxFloat, 1.8446743e19f);
    EXPECT_EQ(NiUnsetFloat, -std::numeric_limits<float>::max());
    for (float fComponent : {NiQuat::UNSET.w, NiQuat::UNSET.x, NiQuat::UNSET.y, NiQuat::UNSET.z}) {
        EXPECT_EQ(fComponent, -3.4028235e38f);
    }
    EXPECT_EQ(NiRgba::BLACK, NiRgba(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(NiQuat::IDENTITY, NiQuat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(NiVec3::ZERO, NiVec3(0.0f, 0.0f, 0.0f));

    // The texture-transform default: no translation or rotation, unit scale about the
    // middle, which is the identity matrix.
    NiUVTransform kDefault = NiUVTransform::IDENTITY;
    EXPECT_EQ(kDefault.GetTranslate(), NiVec2(0.0f, 0.0f));
    EXPECT_EQ(kDefault.GetScale(), NiVec2(1.0f, 1.0f));
    EXPECT_EQ(kDefault.GetRotate(), 0.0f);
    EXPECT_EQ(kDefault.GetCenter(), NiVec2(0.5f, 0.5f));
    EXPECT_EQ(kDefault.GetMatrix(), NiMat33::IDENTITY);
}

}  // namespace
