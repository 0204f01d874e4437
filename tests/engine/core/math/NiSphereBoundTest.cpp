#include "engine/core/math/NiPlaneEq.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"
#include "tests/engine/core/math/MathTestText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(NiSphereBound, MergeCases) {
    struct Case {
        NiSphereBound kThis, kOther, kExpected;
    };
    const Case aCases[] = {
        // The other contains this one.
        {{NiVec3(0, 0, 0), 1}, {NiVec3(0, 0, 0), 2}, {NiVec3(0, 0, 0), 2}},
        // This contains the other.
        {{NiVec3(0, 0, 0), 2}, {NiVec3(0.5f, 0, 0), 1}, {NiVec3(0, 0, 0), 2}},
        // Apart: the new sphere spans both.
        {{NiVec3(0, 0, 0), 1}, {NiVec3(4, 0, 0), 1}, {NiVec3(2, 0, 0), 3}},
        {{NiVec3(0, 0, 0), 1}, {NiVec3(0, 0, 6), 3}, {NiVec3(0, 0, 4), 5}},
        // Centres a hair apart still move to the middle of the span.
        {{NiVec3(0, 0, 0), 1}, {NiVec3(0.0625f, 0, 0), 1}, {NiVec3(0.03125f, 0, 0), 1.03125f}},
        {{NiVec3(0, 0, 0), 1}, {NiVec3(0.0009765625f, 0, 0), 1}, {NiVec3(0.00048828125f, 0, 0), 1.00048828125f}},
        // Centres closer than a millionth: the centre stays, the radius still grows.
        {{NiVec3(0, 0, 0), 1}, {NiVec3(4.76837158203125e-7f, 0, 0), 1}, {NiVec3(0, 0, 0), 1.0000002384185791015625f}},
        // Equal spheres: the other is taken.
        {{NiVec3(1, 1, 1), 1}, {NiVec3(1, 1, 1), 1}, {NiVec3(1, 1, 1), 1}},
    };
    for (const Case& kCase : aCases) {
        NiSphereBound kBound = kCase.kThis;
        kBound.Merge(kCase.kOther);
        EXPECT_TRUE(kBound.Equals(kCase.kExpected))
            << TakeText(kBound.Describe("got")) << " for " << TakeText(kCase.kThis.Describe("this"))
            << " and " << TakeText(kCase.kOther.Describe("other"));
    }
}

TEST(NiSphereBound, FitCentersOnTheBoxAndReachesTheFarthestPoint) {
    const NiVec3 akPoints[] = {NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(2, 2, 0), NiVec3(2, -2, 0)};
    NiSphereBound kBound;
    kBound.Fit(akPoints, 4);
    EXPECT_EQ(kBound.m_kCenter, NiVec3(2, 0, 0));
    EXPECT_EQ(kBound.m_fRadius, 2.0f);

    // The farthest point may be the first one.
    const NiVec3 akFarFirst[] = {NiVec3(0, 0, 0), NiVec3(4, 1.5f, 0), NiVec3(1, 3, 0)};
    kBound.Fit(akFarFirst, 3);
    EXPECT_EQ(kBound.m_kCenter, NiVec3(2, 1.5f, 0));
    EXPECT_EQ(kBound.m_fRadius, 2.5f);

    kBound.Fit(akPoints, 0);
    EXPECT_TRUE(kBound.Equals(NiSphereBound()));
    // No points are read, whatever the first one is.
    kBound.Fit(akPoints + 1, 0);
    EXPECT_TRUE(kBound.Equals(NiSphereBound()));
    kBound.Set(NiVec3(1, 1, 1), 1);
    kBound.Fit(akPoints, -3);
    EXPECT_EQ(kBound.m_fRadius, 0.0f);
}

TEST(NiSphereBound, TransformMovesTheCenterAndScalesTheRadius) {
    const NiXform kTransform(NiMat33(0, 1, 0, -1, 0, 0, 0, 0, 1), NiVec3(10, 0, 0), 3.0f);
    NiSphereBound kBound;
    kBound.Transform(NiSphereBound(NiVec3(1, 0, 0), 2.0f), kTransform);
    EXPECT_EQ(kBound.m_kCenter, NiVec3(10, -3, 0));
    EXPECT_EQ(kBound.m_fRadius, 6.0f);
}

TEST(NiSphereBound, WhichSideOfAPlane) {
    NiPlaneEq kPlane;
    kPlane.SetFromPoint(NiVec3(0, 0, 1), NiVec3(7, 7, 5));
    EXPECT_EQ(kPlane.m_fConstant, 5.0f);
    EXPECT_EQ(NiSphereBound(NiVec3(0, 0, 7), 2).WhichSide(kPlane), NiSphereBound::POSITIVE_SIDE);
    EXPECT_EQ(NiSphereBound(NiVec3(0, 0, 3), 2).WhichSide(kPlane), NiSphereBound::NEGATIVE_SIDE);
    EXPECT_EQ(NiSphereBound(NiVec3(0, 0, 4), 2).WhichSide(kPlane), NiSphereBound::BOTH_SIDES);
    EXPECT_EQ(NiSphereBound::POSITIVE_SIDE, 1);
    EXPECT_EQ(NiSphereBound::NEGATIVE_SIDE, 2);
    EXPECT_EQ(NiSphereBound::BOTH_SIDES, 0);
}

TEST(NiSphereBound, WhichSideCountsTouchingAsOneSideAndNaNAsBoth) {
    struct Row {
        NiPlaneEq kPlane;
        NiSphereBound kSphere;
        int iSide;
    };
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const Row akRows[] = {
        {NiPlaneEq(NiVec3(0, 0, 1), 5), NiSphereBound(NiVec3(0, 0, 3), 2), 2},      // f = -r
        {NiPlaneEq(NiVec3(0, 0, 1), 5), NiSphereBound(NiVec3(0, 0, 7), 2), 1},      // f = r
        {NiPlaneEq(NiVec3(0, 0, 1), 5), NiSphereBound(NiVec3(0, 0, 3.5f), 2), 0},   // inside the band
        {NiPlaneEq(NiVec3(0, 0, 1), 5), NiSphereBound(NiVec3(0, 0, 5), 0), 2},      // a point on the plane
        {NiPlaneEq(NiVec3(0, 0, 1), 5), NiSphereBound(NiVec3(0, kNaN, 0), 2), 0},   // f is NaN
        {NiPlaneEq(NiVec3(0, 0, 1), kNaN), NiSphereBound(NiVec3(0, 0, 9), 2), 0},
        // The normal is used as it is: f = 2 * 3 - 2 = 4 >= 3, though the sphere meets the plane.
        {NiPlaneEq(NiVec3(0, 0, 2), 2), NiSphereBound(NiVec3(0, 0, 3), 3), 1},
        {NiPlaneEq(NiVec3(0, 0, 2), 2), NiSphereBound(NiVec3(0, 0, -1), 3), 2},
    };
    for (const Row& kRow : akRows) EXPECT_EQ(kRow.kSphere.WhichSide(kRow.kPlane), kRow.iSide);
}

TEST(NiSphereBound, DescribeTextsOfBoundAndPlane) {
    EXPECT_EQ(TakeText(NiSphereBound(NiVec3(1, 2.5f, -3), 4).Describe("m_kBound")),
              "m_kBound = (1, 2.5, -3) , 4");
    EXPECT_EQ(TakeText(NiPlaneEq(NiVec3(0, 0, 1), 5).Describe("m_kPlane")), "(0,0,1), 5");
}

}  // namespace
