/*
 * Checks the transform that turns translation, rotation, scale and centre into a 3x3 texture
 * matrix by one of two methods. The matrix is cached: setters mark the transform dirty when a
 * value really changes, and GetMatrix brings the matrix up to date and clears the mark. Expected
 * matrices are worked out in the tests from the written formulas, and equality is checked to
 * depend on the inputs alone.
 */
#include "engine/core/properties/NiUVTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <numbers>

namespace {

TEST(NiUVTransformTest, TheTwoMethodsPlaceATranslationOnOppositeSides) {
    struct Case {
        std::uint32_t uiMethod;
        float fRow0Translation;
    };
    // With no rotation and unit scale only the offset differs: method 0 gives 0.5 + (0.25 - 0.5) =
    // 0.25, and method 1 gives 0.5 - (0.25 + 0.5) = -0.25. These numbers are exact in binary, so
    // the rows can be compared for equality.
    for (const Case& kCase : {Case{0, 0.25f}, Case{1, -0.25f}}) {
        SCOPED_TRACE(kCase.uiMethod);
        NiUVTransform kTransform(NiVec2(0.25f, 0.0f), 0.0f, NiVec2(1.0f, 1.0f), NiVec2(0.5f, 0.5f), kCase.uiMethod);
        const NiMat33& kMatrix = kTransform.GetMatrix();
        EXPECT_EQ(kMatrix.GetRow(0), NiVec3(1.0f, 0.0f, kCase.fRow0Translation));
        EXPECT_EQ(kMatrix.GetRow(1), NiVec3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(kMatrix.GetRow(2), NiVec3(0.0f, 0.0f, 1.0f));
    }
}

TEST(NiUVTransformTest, RotationAndScaleFollowTheMatrixFormula) {
    const float fHalfPi = std::numbers::pi_v<float> / 2.0f;
    NiUVTransform kTransform(NiVec2(0.0f, 0.0f), fHalfPi, NiVec2(2.0f, 3.0f), NiVec2(0.5f, 0.5f));
    const NiMat33& kMatrix = kTransform.GetMatrix();
    // The float cosine of a quarter turn is close to 0 but not exactly 0, so the expected rows use
    // the computed c and s rather than 0 and 1.
    const float c = std::cos(fHalfPi);
    const float s = std::sin(fHalfPi);
    EXPECT_EQ(kMatrix.GetRow(0), NiVec3(2.0f * c, -3.0f * s, 0.5f + c * -0.5f - s * -0.5f));
    EXPECT_EQ(kMatrix.GetRow(1), NiVec3(2.0f * s, 3.0f * c, 0.5f + s * -0.5f + c * -0.5f));
}

// A small tolerance is allowed because the expected values may be rounded in other places than the
// transform's own calculation.
void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected) {
    EXPECT_NEAR(kActual.x, kExpected.x, 1e-5f);
    EXPECT_NEAR(kActual.y, kExpected.y, 1e-5f);
    EXPECT_NEAR(kActual.z, kExpected.z, 1e-5f);
}

// Both formulas with every input away from its default, so each term shows.
TEST(NiUVTransformTest, BothMethodsCombineTranslationRotationScaleAndCentreByTheirFormulas) {
    // The two centre values differ, as do the two scales, so swapping u and v would show. Method 0
    // uses tu - cu = -0.25 and leaves the offset unscaled, while method 1 uses tu + cu = 0.75 and
    // scales the offset with the rest of the row.
    const float tu = 0.25f;
    const float tv = -0.5f;
    const float su = 2.0f;
    const float sv = 3.0f;
    const float cu = 0.5f;
    const float cv = 0.125f;
    const float fAngle = 0.6f;
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    struct Case {
        std::uint32_t uiMethod;
        NiVec3 kRow0;
        NiVec3 kRow1;
    };
    const Case kCases[] = {
        {0, NiVec3(su * c, -sv * s, cu + c * (tu - cu) - s * (tv - cv)),
         NiVec3(su * s, sv * c, cv + s * (tu - cu) + c * (tv - cv))},
        {1, NiVec3(su * c, su * s, cu + su * (s * (tv - cv) - c * (tu + cu))),
         NiVec3(-sv * s, sv * c, cv + sv * (c * (tv - cv) + s * (tu + cu)))},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.uiMethod);
        NiUVTransform kTransform(NiVec2(tu, tv), fAngle, NiVec2(su, sv), NiVec2(cu, cv), kCase.uiMethod);
        const NiMat33& kMatrix = kTransform.GetMatrix();
        ExpectNear(kMatrix.GetRow(0), kCase.kRow0);
        ExpectNear(kMatrix.GetRow(1), kCase.kRow1);
        EXPECT_EQ(kMatrix.GetRow(2), NiVec3(0.0f, 0.0f, 1.0f));
    }
}

TEST(NiUVTransformTest, AnUnknownMethodLeavesTheMatrixAsItWas) {
    NiUVTransform kTransform(NiVec2(0.25f, 0.0f), 0.0f, NiVec2(1.0f, 1.0f), NiVec2(0.5f, 0.5f));
    // Kept as a copy, so that later work on the transform cannot change the value it is compared
    // with.
    const NiMat33 kBefore = kTransform.GetMatrix();
    kTransform.SetMethod(2);
    // Under method 0 this would move the offset to 0.5 + (0.75 - 0.5) = 0.75, so an unchanged
    // matrix shows that nothing was worked out. GetMatrix clears the dirty mark all the same.
    kTransform.SetTranslate(NiVec2(0.75f, 0.0f));
    EXPECT_EQ(kTransform.GetMatrix(), kBefore);
    EXPECT_FALSE(kTransform.IsDirty());
}

TEST(NiUVTransformTest, OnlyAChangedValueMarksTheTransformDirty) {
    NiUVTransform kTransform;
    EXPECT_TRUE(kTransform.IsDirty());
    kTransform.GetMatrix();
    EXPECT_FALSE(kTransform.IsDirty());

    // These are the values a new transform already has, so the setters must leave the cached
    // matrix valid.
    kTransform.SetTranslate(NiVec2(0.0f, 0.0f));
    kTransform.SetRotate(0.0f);
    kTransform.SetScale(NiVec2(1.0f, 1.0f));
    EXPECT_FALSE(kTransform.IsDirty());

    kTransform.SetRotate(0.5f);
    EXPECT_TRUE(kTransform.IsDirty());
    // Setting back an equal value does not clean it.
    kTransform.SetRotate(0.5f);
    EXPECT_TRUE(kTransform.IsDirty());
    kTransform.GetMatrix();
    // Only the second part of the scale changes, so a setter that compared just the first would
    // miss it.
    kTransform.SetScale(NiVec2(1.0f, 2.0f));
    EXPECT_TRUE(kTransform.IsDirty());
}

TEST(NiUVTransformTest, EqualityIgnoresTheCachedMatrixAndFlag) {
    NiUVTransform kA(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(1.0f, 2.0f), NiVec2(0.5f, 0.5f), 1);
    NiUVTransform kB(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(1.0f, 2.0f), NiVec2(0.5f, 0.5f), 1);
    // From here on one transform has an up-to-date matrix and the other is still dirty, yet their
    // inputs agree.
    kA.GetMatrix();
    EXPECT_TRUE(kA == kB);
    kB.SetCenter(NiVec2(0.0f, 0.0f));
    EXPECT_FALSE(kA == kB);

    // Every member takes part.
    const NiUVTransform kBase(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(1.0f, 2.0f), NiVec2(0.5f, 0.5f), 1);
    // Each entry departs from the base in a single number, so an overlooked member shows up as a
    // wrong match at its index.
    const NiUVTransform akOthers[] = {
        NiUVTransform(NiVec2(0.1f, 0.25f), 0.3f, NiVec2(1.0f, 2.0f), NiVec2(0.5f, 0.5f), 1),
        NiUVTransform(NiVec2(0.1f, 0.2f), 0.35f, NiVec2(1.0f, 2.0f), NiVec2(0.5f, 0.5f), 1),
        NiUVTransform(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(1.5f, 2.0f), NiVec2(0.5f, 0.5f), 1),
        NiUVTransform(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(1.0f, 2.0f), NiVec2(0.5f, 0.75f), 1),
        NiUVTransform(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(1.0f, 2.0f), NiVec2(0.5f, 0.5f), 0),
    };
    for (std::size_t i = 0; i < std::size(akOthers); ++i) {
        EXPECT_FALSE(kBase == akOthers[i]) << i;
        EXPECT_FALSE(akOthers[i] == kBase) << i;
    }
}

}  // namespace
