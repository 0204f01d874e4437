/*
 * Checks how an oriented box is fitted to a set of points, and when boxes, capsules and segments
 * count as equal. The fits go from one point through a line and a plane to a full solid, since
 * directions without any spread need an extent of their own. The equality tests change one part of
 * a shape at a time and expect an exact comparison, in which NaN makes a shape differ even from
 * itself.
 */
#include "engine/collision/shapes/NiCapsuleShape.h"
#include "engine/collision/shapes/NiLineSegment.h"
#include "engine/collision/shapes/NiOrientedBox.h"
#include "engine/core/math/NiMat33.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// NaN compares unequal to itself, so a shape holding one shows whether Equals really compares the
// values or takes a shortcut for the same object.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Returns a reference so that the equality test can overwrite a value in place.
float& Component(NiVec3& kVector, int iAxis) {
    return iAxis == 0 ? kVector.x : (iAxis == 1 ? kVector.y : kVector.z);
}

// The box's values in stream order: centre, axis 0, axis 1, axis 2, extents.
float& ValueAt(NiOrientedBox& kBox, int iValue) {
    // Value 7, for instance, is past the centre: (7 - 3) / 3 = 1 and (7 - 3) % 3 = 1, so it is the
    // y of axis 1. Values 12 to 14 are the extents.
    if (iValue < 3) return Component(kBox.m_kCenter, iValue);
    if (iValue < 12) return Component(kBox.m_akAxis[(iValue - 3) / 3], (iValue - 3) % 3);
    return kBox.m_afExtent[iValue - 12];
}

// Exact in order and sign too, so it suits only fits that leave the world axes untouched.
void ExpectWorldAxes(const NiOrientedBox& kBox) {
    EXPECT_EQ(kBox.m_akAxis[0], NiVec3(1, 0, 0));
    EXPECT_EQ(kBox.m_akAxis[1], NiVec3(0, 1, 0));
    EXPECT_EQ(kBox.m_akAxis[2], NiVec3(0, 0, 1));
}

TEST(NiOrientedBoxFit, OnePointGivesAWorldAlignedBoxAtThePointWithExtentsOfATenth) {
    NiOrientedBox kBox;
    const NiVec3 kPoint(1.5f, -2.0f, 7.0f);
    kBox.FitPoints(1, &kPoint);
    EXPECT_EQ(kBox.m_kCenter, kPoint);
    ExpectWorldAxes(kBox);
    // A direction in which the points have no spread gets 0.1 instead of 0, so the box keeps a
    // volume.
    for (float fExtent : kBox.m_afExtent) EXPECT_EQ(fExtent, 0.1f);
}

TEST(NiOrientedBoxFit, PointsOnALineAlongXAreCentredOnTheirMeanNotTheMiddleOfTheRange) {
    // Unevenly spaced: the mean (3) is far from the middle of the range (4.5).
    const std::vector<NiVec3> kPoints = {NiVec3(0, 5, -1), NiVec3(1, 5, -1), NiVec3(2, 5, -1), NiVec3(9, 5, -1)};
    NiOrientedBox kBox;
    kBox.FitPoints(static_cast<std::uint16_t>(kPoints.size()), kPoints.data());
    EXPECT_EQ(kBox.m_kCenter, NiVec3(3, 5, -1));
    ExpectWorldAxes(kBox);
    // Half the range from 0 to 9, not the largest distance from the mean, which would be 6.
    EXPECT_EQ(kBox.m_afExtent[0], 4.5f);
    EXPECT_EQ(kBox.m_afExtent[1], 0.1f);
    EXPECT_EQ(kBox.m_afExtent[2], 0.1f);
}

TEST(NiOrientedBoxFit, PointsFlatInOneWorldPlaneStayOnTheWorldAxes) {
    // The offsets from the mean in x and y go together (their products add up to 3), so a fit that
    // followed the spread within the plane would turn the axes.
    const std::vector<NiVec3> kPoints = {NiVec3(0, 0, 2), NiVec3(4, 1, 2), NiVec3(1, 3, 2), NiVec3(3, 4, 2)};
    NiOrientedBox kBox;
    kBox.FitPoints(static_cast<std::uint16_t>(kPoints.size()), kPoints.data());
    EXPECT_EQ(kBox.m_kCenter, NiVec3(2, 2, 2));
    ExpectWorldAxes(kBox);
    EXPECT_EQ(kBox.m_afExtent[0], 2.0f);
    EXPECT_EQ(kBox.m_afExtent[1], 2.0f);
    EXPECT_EQ(kBox.m_afExtent[2], 0.1f);
}

TEST(NiOrientedBoxFit, TheCornersOfARotatedBoxGiveThatBoxUpToAxisOrderAndSign) {
    NiMat33 kRotation;
    kRotation.FromEulerXYZ(0.3f, -0.5f, 0.9f);
    const NiVec3 kCenter(1.0f, -2.0f, 3.0f);
    // Three different extents give the points a different spread along each axis, so the fit can
    // tell the axes apart.
    const float afExtent[3] = {3.0f, 2.0f, 0.5f};
    std::vector<NiVec3> kCorners;
    for (int i = 0; i < 8; ++i) {
        NiVec3 kCorner = kCenter;
        for (int k = 0; k < 3; ++k) {
            // Bit k of i picks the side along axis k: i = 5, binary 101, is the plus side of axes
            // 0 and 2 and the minus side of axis 1.
            const float fSign = (i >> k) & 1 ? 1.0f : -1.0f;
            kCorner += kRotation.GetRow(k) * (fSign * afExtent[k]);
        }
        kCorners.push_back(kCorner);
    }

    NiOrientedBox kBox;
    kBox.FitPoints(8, kCorners.data());

    EXPECT_NEAR(kBox.m_kCenter.x, kCenter.x, 1e-4f);
    EXPECT_NEAR(kBox.m_kCenter.y, kCenter.y, 1e-4f);
    EXPECT_NEAR(kBox.m_kCenter.z, kCenter.z, 1e-4f);
    bool abMatched[3] = {};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(kBox.m_akAxis[k].Length(), 1.0f, 1e-5f);
        for (int j = 0; j < 3; ++j) {
            // The absolute value accepts an axis pointing either way, and the loop over j accepts
            // any order.
            if (std::fabs(std::fabs(kBox.m_akAxis[k].Dot(kRotation.GetRow(j))) - 1.0f) < 1e-4f) {
                EXPECT_FALSE(abMatched[j]) << "two fitted axes along source axis " << j;
                abMatched[j] = true;
                // The extent has to follow its axis, so it is compared with that of the source
                // axis matched here, not with the one of the same index.
                EXPECT_NEAR(kBox.m_afExtent[k], afExtent[j], 1e-4f) << "axis " << k;
            }
        }
    }
    EXPECT_TRUE(abMatched[0] && abMatched[1] && abMatched[2]);
    // Right-handed: axis 0 x axis 1 is axis 2.
    const NiVec3 kThird = kBox.m_akAxis[0].Cross(kBox.m_akAxis[1]);
    EXPECT_NEAR(kThird.Dot(kBox.m_akAxis[2]), 1.0f, 1e-4f);
}

TEST(NiOrientedBoxFit, NoPointsLeaveTheBoxAsItWas) {
    // Turned axes and uneven extents, so that a reset to default values would be noticed.
    NiOrientedBox kBox(NiVec3(1, 2, 3), NiVec3(0, 1, 0), NiVec3(-1, 0, 0), NiVec3(0, 0, 1), 4, 5, 6);
    const NiOrientedBox kBefore = kBox;
    kBox.FitPoints(0, nullptr);
    EXPECT_TRUE(kBox.Equals(kBefore));
}

TEST(NiOrientedBoxEquals, EveryOneOfTheFifteenValuesMustMatchExactly) {
    const NiOrientedBox kBox(NiVec3(1, 2, 3), NiVec3(0, 1, 0), NiVec3(-1, 0, 0), NiVec3(0, 0, 1), 4, 5, 6);
    EXPECT_TRUE(kBox.Equals(kBox));
    for (int iValue = 0; iValue < 15; ++iValue) {
        NiOrientedBox kOther = kBox;
        float& fValue = ValueAt(kOther, iValue);
        // A sign change (or a tiny value for a zero) alone makes the boxes differ.
        fValue = fValue == 0.0f ? 1e-30f : -fValue;
        // Asked both ways round, since the comparison has to be symmetric.
        EXPECT_FALSE(kBox.Equals(kOther)) << "value " << iValue;
        EXPECT_FALSE(kOther.Equals(kBox)) << "value " << iValue;
        fValue = kNaN;
        EXPECT_FALSE(kOther.Equals(kOther)) << "NaN at value " << iValue;
    }
}

TEST(NiCapsuleShapeEquals, ComparesSegmentAndRadiusExactly) {
    const NiCapsuleShape kCapsule(NiLineSegment(NiVec3(0, 0, -2), NiVec3(0, 0, 4)), 1.0f);
    EXPECT_TRUE(kCapsule.Equals(NiCapsuleShape(NiLineSegment(NiVec3(0, 0, -2), NiVec3(0, 0, 4)), 1.0f)));
    EXPECT_FALSE(kCapsule.Equals(NiCapsuleShape(NiLineSegment(NiVec3(0, 0, -2), NiVec3(0, 0, 4)), 1.5f)));
    EXPECT_FALSE(kCapsule.Equals(NiCapsuleShape(NiLineSegment(NiVec3(0, 0, 2), NiVec3(0, 0, 4)), 1.0f)));
    // The second vector keeps its length of 4 and changes only its direction, so comparing lengths
    // would not be enough.
    EXPECT_FALSE(kCapsule.Equals(NiCapsuleShape(NiLineSegment(NiVec3(0, 0, -2), NiVec3(0, 4, 0)), 1.0f)));
    const NiCapsuleShape kNaNRadius(NiLineSegment(NiVec3(0, 0, -2), NiVec3(0, 0, 4)), kNaN);
    EXPECT_FALSE(kNaNRadius.Equals(kNaNRadius));
    const NiLineSegment kNaNSegment(NiVec3(kNaN, 0, 0), NiVec3(0, 0, 4));
    EXPECT_FALSE(kNaNSegment.Equals(kNaNSegment));
}

}  // namespace
