#include "engine/collision/distance/NiBoxDistance.h"

#include "engine/collision/shapes/NiLineSegment.h"
#include "engine/collision/shapes/NiOrientedBox.h"
#include "tests/engine/collision/distance/BruteForceMinimum.h"
#include "tests/engine/collision/distance/ShapeGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Axes a quarter turn about z from the world's, so box and world coordinates differ.
NiOrientedBox TurnedBox() {
    return NiOrientedBox(NiVec3(1, 2, 3), NiVec3(0, 1, 0), NiVec3(-1, 0, 0), NiVec3(0, 0, 1), 2.0f, 1.0f, 0.5f);
}

NiVec3 BoxPoint(const NiOrientedBox& kBox, float fQ0, float fQ1, float fQ2) {
    return kBox.m_kCenter + kBox.m_akAxis[0] * fQ0 + kBox.m_akAxis[1] * fQ1 + kBox.m_akAxis[2] * fQ2;
}

DVec3 DBoxPoint(const NiOrientedBox& kBox, double dQ0, double dQ1, double dQ2) {
    return DVec3(kBox.m_kCenter) + DVec3(kBox.m_akAxis[0]) * dQ0 + DVec3(kBox.m_akAxis[1]) * dQ1 +
           DVec3(kBox.m_akAxis[2]) * dQ2;
}

// The point's squared distance to the box in double precision, by clamping.
double DPointBox(const DVec3& kPoint, const NiOrientedBox& kBox) {
    const DVec3 kDiff = kPoint - DVec3(kBox.m_kCenter);
    double dSum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const DVec3 kAxis(kBox.m_akAxis[i]);
        const double dQ = kDiff.x * kAxis.x + kDiff.y * kAxis.y + kDiff.z * kAxis.z;
        const double dExtent = kBox.m_afExtent[i];
        const double dExcess = std::max(0.0, std::fabs(dQ) - dExtent);
        dSum += dExcess * dExcess;
    }
    return dSum;
}

TEST(NiBoxDistance, PointInsideOrBeyondACorner) {
    const NiOrientedBox kBox = TurnedBox();
    float afQ[3] = {9, 9, 9};
    EXPECT_EQ(SquaredDistancePointBox(BoxPoint(kBox, 0.5f, -0.25f, 0.125f), kBox, afQ[0], afQ[1], afQ[2]), 0.0f);
    EXPECT_FLOAT_EQ(afQ[0], 0.5f);
    EXPECT_FLOAT_EQ(afQ[1], -0.25f);
    EXPECT_FLOAT_EQ(afQ[2], 0.125f);
    // Beyond the corner (2, -1, 0.5) by 1, 2 and 1.
    EXPECT_FLOAT_EQ(SquaredDistancePointBox(BoxPoint(kBox, 3, -3, 1.5f), kBox, afQ[0], afQ[1], afQ[2]), 6.0f);
    EXPECT_EQ(afQ[0], 2.0f);
    EXPECT_EQ(afQ[1], -1.0f);
    EXPECT_EQ(afQ[2], 0.5f);
}

TEST(NiBoxDistance, SegmentCases) {
    const NiOrientedBox kUnit;
    struct Row {
        const char* pcName;
        NiLineSegment kSegment;
        float fDistance;
        float fR;
        std::array<float, 3> afQ;
    };
    const Row akRows[] = {
        // Through the box corner to corner: reported where it leaves through x = +1.
        {"crossing", NiLineSegment(NiVec3(-2, -2, -2), NiVec3(4, 4, 4)), 0.0f, 0.75f, {1, 1, 1}},
        {"crossing a face", NiLineSegment(NiVec3(0.5f, -3, 0.25f), NiVec3(0.25f, 8, 0.5f)), 0.0f, 0.5f,
         {0.625f, 1, 0.5f}},
        // The line's nearest points lie before the start.
        {"nearest before the start", NiLineSegment(NiVec3(3, 3, 0), NiVec3(1, 0, 0)), 8.0f, 0.0f, {1, 1, 0}},
        {"nearest beyond the end", NiLineSegment(NiVec3(-5, 2, 0), NiVec3(1, 0, 0)), 10.0f, 1.0f, {-1, 1, 0}},
        // Along the y axis only, 1 beyond z = +1: the face met in the reflected frame is
        // y = -1 in the box's own.
        {"parallel to one axis", NiLineSegment(NiVec3(0.5f, 3, 2), NiVec3(0, -6, 0)), 1.0f, 2.0f / 3.0f,
         {0.5f, -1, 1}},
        {"zero length", NiLineSegment(NiVec3(2, 0.5f, -3), NiVec3::ZERO), 5.0f, 0.0f, {1, 0.5f, -1}},
        // Parallel to the faces of z, passing the edge x = +1, y = -1 at distance sqrt(2).
        {"parallel to one face", NiLineSegment(NiVec3(1, -3, 0.25f), NiVec3(2, 2, 0)), 2.0f, 0.5f, {1, -1, 0.25f}},
    };
    for (const Row& kRow : akRows) {
        float fR = -1.0f;
        float afQ[3] = {9, 9, 9};
        EXPECT_FLOAT_EQ(SquaredDistanceSegmentBox(kRow.kSegment, kUnit, fR, afQ[0], afQ[1], afQ[2]), kRow.fDistance)
            << kRow.pcName;
        EXPECT_FLOAT_EQ(fR, kRow.fR) << kRow.pcName;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(afQ[i], kRow.afQ[i]) << kRow.pcName << " axis " << i;
    }
}

TEST(NiBoxDistance, ReflectedAxesComeBackInTheBoxPoint) {
    // Along axis 0 only, 3 and 2.5 off the box on the other axes: walked towards -a0 the line
    // is reflected and meets the face q0 = -2; walked towards +a0 it meets q0 = +2.
    const NiOrientedBox kBox = TurnedBox();
    const NiVec3 kPlus = BoxPoint(kBox, 5, 4, 3);
    const NiVec3 kMinus = BoxPoint(kBox, -5, 4, 3);
    struct Row {
        NiLineSegment kSegment;
        float fQ0;
    };
    const Row akRows[] = {{NiLineSegment(kPlus, kMinus - kPlus), -2.0f}, {NiLineSegment(kMinus, kPlus - kMinus), 2.0f}};
    for (const Row& kRow : akRows) {
        float fR = -1.0f;
        float afQ[3] = {9, 9, 9};
        const float fDistance = SquaredDistanceSegmentBox(kRow.kSegment, kBox, fR, afQ[0], afQ[1], afQ[2]);
        EXPECT_FLOAT_EQ(fDistance, 9.0f + 6.25f);
        EXPECT_FLOAT_EQ(fR, 0.7f);
        EXPECT_FLOAT_EQ(afQ[0], kRow.fQ0);
        EXPECT_FLOAT_EQ(afQ[1], 1.0f);
        EXPECT_FLOAT_EQ(afQ[2], 0.5f);
        EXPECT_NEAR((BoxPoint(kBox, afQ[0], afQ[1], afQ[2]) - kRow.kSegment.PointAt(fR)).SqrLength(), fDistance, 1e-4f);
    }
}

TEST(NiBoxDistance, SegmentsWithSubnormalDirectionComponentsRunAlongTheFaces) {
    // Two components of 1e-44: their products with the box's sizes underflow, and the cases
    // they steer picked a face the line never meets.
    constexpr float kTiny = 9.80908925e-45f;
    const NiVec3 kWorld[3] = {NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1)};
    struct Row {
        NiLineSegment kSegment;
        NiOrientedBox kBox;
        float fDistance;
    };
    const Row akRows[] = {
        {NiLineSegment(NiVec3(0.965353489f, 0.914611816f, 0.831119061f), NiVec3(kTiny, -0.0212366581f, kTiny)),
         NiOrientedBox(NiVec3(1.714288f, -0.340245485f, -0.65785718f), kWorld[0], kWorld[1], kWorld[2], 0.372421801f,
                       0.0244663805f, 0.366298437f),
         2.8642213f},
        {NiLineSegment(NiVec3(-3.75835586f, 0.455779076f, -1.41376925f), NiVec3(0.985447884f, kTiny, kTiny)),
         NiOrientedBox(NiVec3(1.53328466f, -1.16415465f, -0.534220695f), kWorld[0], kWorld[1], kWorld[2], 0.362736881f,
                       0.975375772f, 0.178477198f),
         16.4577993f},
        {NiLineSegment(NiVec3(3.75631332f, -1.97762227f, -0.475816011f), NiVec3(kTiny, kTiny, 0.0324349403f)),
         NiOrientedBox(NiVec3(-0.097868681f, 0.589357853f, 1.92746735f), kWorld[0], kWorld[1], kWorld[2], 0.437463224f,
                       0.878657579f, 0.854932427f),
         16.8224015f},
    };
    for (const Row& kRow : akRows) {
        float fR = -1.0f;
        float afQ[3] = {9, 9, 9};
        const float fDistance = SquaredDistanceSegmentBox(kRow.kSegment, kRow.kBox, fR, afQ[0], afQ[1], afQ[2]);
        EXPECT_NEAR(fDistance, kRow.fDistance, 1e-4f);
        EXPECT_NEAR((BoxPoint(kRow.kBox, afQ[0], afQ[1], afQ[2]) - kRow.kSegment.PointAt(fR)).SqrLength(), fDistance,
                    1e-4f);
    }
}

// Segments against turned boxes from a fixed seed, often parallel to an axis or a face, or
// of zero length, against the minimum over r of the exact point-to-box distance.
TEST(NiBoxDistance, SegmentAgainstBoxMatchesTheBruteForceMinimum) {
    ShapeGenerator kShapes(42424242u);
    for (int iCase = 0; iCase < 3000; ++iCase) {
        NiVec3 akAxis[3] = {kShapes.Point(), kShapes.Point(), NiVec3::ZERO};
        Vector3Normalise(akAxis[0]);
        akAxis[1] = akAxis[0].UnitCross(akAxis[1]);
        akAxis[2] = akAxis[0].Cross(akAxis[1]);
        if (iCase % 4 == 0) {
            akAxis[0] = NiVec3(1, 0, 0);
            akAxis[1] = NiVec3(0, 1, 0);
            akAxis[2] = NiVec3(0, 0, 1);
        }
        const NiOrientedBox kBox(kShapes.Point(), akAxis[0], akAxis[1], akAxis[2], kShapes.Uniform(0, 1.5f),
                                 kShapes.Uniform(0, 1.5f), kShapes.Uniform(0, 1.5f));
        NiLineSegment kSegment = kShapes.Segment();
        const float fKind = kShapes.Uniform(0, 1);
        if (fKind < 0.2f) {
            kSegment.m_kDirection = akAxis[iCase % 3] * kShapes.Uniform(-3, 3);
        } else if (fKind < 0.4f) {
            kSegment.m_kDirection = akAxis[iCase % 3] * kShapes.Uniform(-3, 3) +
                                    akAxis[(iCase + 1) % 3] * kShapes.Uniform(-3, 3);
        }

        float fR = -1.0f;
        float afQ[3] = {9, 9, 9};
        const float fDistance = SquaredDistanceSegmentBox(kSegment, kBox, fR, afQ[0], afQ[1], afQ[2]);
        const auto kBrute = FindBruteForceMinimum<1>(
            [&](const std::array<double, 1>& ad) {
                return DPointBox(DVec3(kSegment.m_kOrigin) + DVec3(kSegment.m_kDirection) * ad[0], kBox);
            },
            [](const std::array<double, 1>&) { return true; }, 200);
        const double dRebuilt = (DBoxPoint(kBox, afQ[0], afQ[1], afQ[2]) -
                                 (DVec3(kSegment.m_kOrigin) + DVec3(kSegment.m_kDirection) * fR))
                                    .SqrLength();
        const double dTolerance = 2e-6 * (1.0 + ShapeGenerator::Scale());
        ASSERT_TRUE(std::isfinite(fDistance)) << "case " << iCase;
        EXPECT_GE(fR, 0.0f) << "case " << iCase;
        EXPECT_LE(fR, 1.0f) << "case " << iCase;
        for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(afQ[i]), kBox.m_afExtent[i] * (1 + 1e-6f)) << "case " << iCase;
        EXPECT_NEAR(fDistance, kBrute.m_dValue, dTolerance) << "case " << iCase;
        EXPECT_NEAR(fDistance, dRebuilt, dTolerance) << "case " << iCase;
    }
}

}  // namespace
