#include "engine/core/properties/NiUVTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(NiUVTransformTest, TheTwoMethodsPlaceATranslationOnOppositeSides) {
    struct Case {
        std::uint32_t uiMethod;
        float fRow0Translation;
    };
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
    const float c = std::cos(fHalfPi);
    const float s = std::sin(fHalfPi);
    EXPECT_EQ(kMatrix.GetRow(0), NiVec3(2.0f * c, -3.0f * s, 0.5f + c * -0.5f - s * -0.5f));
    EXPECT_EQ(kMatrix.GetRow(1), NiVec3(2.0f * s, 3.0f * c, 0.5f + s * -0.5f + c * -0.5f));
}

TEST(NiUVTransformTest, AnUnknownMethodLeavesTheMatrixAsItWas) {
    NiUVTransform kTransform(NiVec2(0.25f, 0.0f), 0.0f, NiVec2(1.0f, 1.0f), NiVec2(0.5f, 0.5f));
    const NiMat33 kBefore = kTransform.GetMatrix();
    kTransform.SetMethod(2);
    kTransform.SetTranslate(NiVec2(0.75f, 0.0f));
    EXPECT_EQ(kTransform.GetMatrix(), kBefore);
    EXPECT_FALSE(kTransform.IsDirty());
}

TEST(NiUVTransformTest, OnlyAChangedValueMarksTheTransformDirty) {
    NiUVTransform kTransform;
    EXPECT_TRUE(kTransform.IsDirty());
    kTransform.GetMatrix();
    EXPECT_FALSE(kTransform.IsDirty());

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
    kTransform.SetScale(NiVec2(1.0f, 2.0f));
    EXPECT_TRUE(kTransform.IsDirty());
}

TEST(NiUVTransformTest, EqualityIgnoresTheCachedMatrixAndFlag) {
    NiUVTransform kA(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(1.0f, 2.0f), NiVec2(0.5f, 0.5f), 1);
    NiUVTransform kB(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(1.0f, 2.0f), NiVec2(0.5f, 0.5f), 1);
    kA.GetMatrix();
    EXPECT_TRUE(kA == kB);
    kB.SetCenter(NiVec2(0.0f, 0.0f));
    EXPECT_FALSE(kA == kB);
}

}  // namespace
