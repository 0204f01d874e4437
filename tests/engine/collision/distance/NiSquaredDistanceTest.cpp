/*
 * Checks the squared distance routines between points, segments, triangles and parallelograms,
 * first on fixed shapes and then on generated ones. A routine returns the squared distance and
 * writes the nearest pair's parameters to its last arguments: r along a segment, s and t along the
 * two edges of a surface. Many tests put those parameters back into the shapes and measure the
 * pair again, so a right distance with the wrong points still fails. The cross-check fixture at
 * the end adds a second opinion, a brute force search over the same parameters in double
 * precision. Its generator is stateful, so the order of draws inside a test decides which shapes a
 * case gets.
 */
#include "engine/collision/distance/NiSquaredDistance.h"

#include "engine/collision/shapes/NiLineSegment.h"
#include "engine/collision/shapes/NiParallelogramShape.h"
#include "engine/collision/shapes/NiTriangleShape.h"
#include "tests/engine/collision/distance/BruteForceMinimum.h"
#include "tests/engine/collision/distance/ShapeGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// Allowance for rounding in a returned parameter, which has no unit: on a segment of length 100 it
// amounts to 0.001 along the segment.
constexpr float kSlack = 1e-5f;

// Holds for a segment's r and for each of a parallelogram's s and t separately. A NaN fails both
// comparisons, and the failures are not fatal, so a loop goes on to its next case.
void ExpectInUnit(float fX) {
    EXPECT_GE(fX, -kSlack);
    EXPECT_LE(fX, 1.0f + kSlack);
}

// A triangle needs no separate upper limits: with neither parameter negative, s + t <= 1 already
// keeps each of them at 1 or less, give or take the slack.
void ExpectInTriangle(float fS, float fT) {
    EXPECT_GE(fS, -kSlack);
    EXPECT_GE(fT, -kSlack);
    EXPECT_LE(fS + fT, 1.0f + kSlack);
}

// Tests only the slanted side, so s and t must not be negative when they get here. The 1e-12 keeps
// points on that side whose sum rounds to just above 1; losing them would leave the search without
// part of the edge.
bool InTriangle(double dS, double dT) { return dS + dT <= 1.0 + 1e-12; }

// The members are widened to double before the multiplication and the sum, so the check adds
// almost no rounding of its own to that of the routine under test.
DVec3 SegmentPoint(const NiLineSegment& kSegment, double dR) {
    return DVec3(kSegment.m_kOrigin) + DVec3(kSegment.m_kDirection) * dR;
}

// Serves both surfaces, since each has an origin and two edges. What tells them apart is the range
// of s and t: up to s + t = 1 for the triangle, the whole unit square for the parallelogram. The
// caller has to keep to the right one, as nothing is clamped here.
template <typename Shape>
DVec3 SurfacePoint(const Shape& kShape, double dS, double dT) {
    return DVec3(kShape.m_kOrigin) + DVec3(kShape.m_kEdge0) * dS + DVec3(kShape.m_kEdge1) * dT;
}

// The second constructor argument is a direction, not an end point: this segment runs from (1, 0,
// 0) to (5, 0, 0).
TEST(NiSquaredDistance, PointAgainstSegmentTakesTheNearestEndOrTheFoot) {
    const NiLineSegment kSegment(NiVec3(1, 0, 0), NiVec3(4, 0, 0));
    struct Row {
        NiVec3 kPoint;
        float fDistance;
        float fR;
    };
    // For (8, 2, 0) the foot of the perpendicular is at r = 7 / 4, which is held to 1, leaving 3 *
    // 3 + 2 * 2 = 13 to the end. For (-1, 0, 1) it is at r = -0.5, held to 0, leaving 4 + 1 = 5.
    // The two level rows put the foot exactly on a limit, where the clamped and unclamped cases
    // have to agree.
    const Row akRows[] = {
        {NiVec3(8, 2, 0), 13.0f, 1.0f},    // beyond the end
        {NiVec3(5, 0, 3), 9.0f, 1.0f},     // level with the end
        {NiVec3(-1, 0, 1), 5.0f, 0.0f},    // before the start
        {NiVec3(1, 2, 0), 4.0f, 0.0f},     // level with the start
        {NiVec3(2, 0, -2), 4.0f, 0.25f},   // beside it
    };
    for (const Row& kRow : akRows) {
        // Starts outside [0, 1], so a routine that never writes the parameter cannot pass by luck.
        float fR = -1.0f;
        EXPECT_FLOAT_EQ(SquaredDistancePointSegment(kRow.kPoint, kSegment, fR), kRow.fDistance);
        EXPECT_FLOAT_EQ(fR, kRow.fR);
    }
    // 1 + 0.25 * 4 = 2 has no rounding in float, so exact equality is fair here.
    EXPECT_EQ(kSegment.PointAt(0.25f), NiVec3(2, 0, 0));
}

// For the overlapping parallel pairs only the distance is compared: any x in the overlap gives an
// equally near pair, so r0 and r1 have no single right value.
TEST(NiSquaredDistance, ParallelSegmentsSideBySideAndCrossingSegments) {
    float fR0 = -1.0f;
    float fR1 = -1.0f;
    // Two apart, overlapping over x in [1, 3], in the same and in opposite directions.
    EXPECT_FLOAT_EQ(SquaredDistanceSegmentSegment(NiLineSegment(NiVec3(0, 0, 0), NiVec3(3, 0, 0)),
                                                  NiLineSegment(NiVec3(1, 2, 0), NiVec3(4, 0, 0)), fR0, fR1),
                    4.0f);
    // The second segment now runs backwards from x = 5 to x = 1, which makes the dot product of
    // the directions negative while the distance stays 2 * 2.
    EXPECT_FLOAT_EQ(SquaredDistanceSegmentSegment(NiLineSegment(NiVec3(0, 0, 0), NiVec3(3, 0, 0)),
                                                  NiLineSegment(NiVec3(5, 0, 2), NiVec3(-4, 0, 0)), fR0, fR1),
                    4.0f);
    // Crossing at (1, 1, 0).
    EXPECT_FLOAT_EQ(SquaredDistanceSegmentSegment(NiLineSegment(NiVec3(0, 0, 0), NiVec3(4, 4, 0)),
                                                  NiLineSegment(NiVec3(1, 3, 0), NiVec3(0, -4, 0)), fR0, fR1),
                    0.0f);
    // (4, 4, 0) * 0.25 and (1, 3, 0) + (0, -4, 0) * 0.5 are both (1, 1, 0), and being the only
    // common point it fixes both parameters.
    EXPECT_FLOAT_EQ(fR0, 0.25f);
    EXPECT_FLOAT_EQ(fR1, 0.5f);
    // Skew: the nearest pair is an end of one and the middle of the other.
    EXPECT_FLOAT_EQ(SquaredDistanceSegmentSegment(NiLineSegment(NiVec3(0, 0, 0), NiVec3(2, 0, 0)),
                                                  NiLineSegment(NiVec3(4, -1, 3), NiVec3(0, 2, 0)), fR0, fR1),
                    13.0f);
    // From the end (2, 0, 0) to the middle (4, 0, 3) is 4 + 0 + 9 = 13. The lines' own nearest
    // points lie past that end, at x = 4, so r0 has to be clamped and r1 has to fit the clamped
    // value.
    EXPECT_FLOAT_EQ(fR0, 1.0f);
    EXPECT_FLOAT_EQ(fR1, 0.5f);
}

TEST(NiSquaredDistance, LongNearlyParallelSegmentsAreMeasuredFromTheirEnds) {
    // Hundreds of units long and all but parallel: the cross product test passes, but the
    // determinant is mostly rounding.
    struct Row {
        NiLineSegment kSegment0;
        NiLineSegment kSegment1;
        float fDistance;
    };
    // In the first row the two starts are the nearest points: the differences 577.459, 327.259 and
    // 96.029 square and add up to about 449778.8.
    const Row akRows[] = {
        {NiLineSegment(NiVec3(-337.235565f, -20.6777534f, 92.4554672f), NiVec3(-328.71106f, 40.1971855f, 173.432785f)),
         NiLineSegment(NiVec3(240.223328f, 306.581146f, 188.484848f), NiVec3(99.5695038f, -12.1760855f, -52.5343323f)),
         449778.8f},
        {NiLineSegment(NiVec3(38.150547f, 160.746658f, -48.7217484f), NiVec3(-151.399017f, -242.669601f, 114.377586f)),
         NiLineSegment(NiVec3(30.6288242f, 183.52916f, 164.629395f), NiVec3(-203.299011f, -325.857422f, 153.586533f)),
         41873.65f},
    };
    for (const Row& kRow : akRows) {
        float fR0 = -1.0f;
        float fR1 = -1.0f;
        const float fDistance = SquaredDistanceSegmentSegment(kRow.kSegment0, kRow.kSegment1, fR0, fR1);
        // The tolerance is relative because the distances are large: 1e-4 of 449778.8 is about 45,
        // while for the second row it is about 4.
        EXPECT_NEAR(fDistance, kRow.fDistance, 1e-4f * kRow.fDistance);
        // A pair from a badly rounded solve could come with a plausible distance, so the points at
        // r0 and r1 are measured again.
        EXPECT_NEAR((DVec3(kRow.kSegment0.PointAt(fR0)) - DVec3(kRow.kSegment1.PointAt(fR1))).SqrLength(), fDistance,
                    1e-4 * kRow.fDistance);
    }
}

TEST(NiSquaredDistance, NearlyParallelSegmentsGetTheirNearestPairDespiteTheSolvesRounding) {
    // A thousandth of a radian or two apart: the determinant passes the flatness test, but
    // its rounding and that of the solve's numerators move the pair across the gap between
    // the segments.
    struct Row {
        NiLineSegment kSegment0;
        NiLineSegment kSegment1;
        float fDistance;
    };
    const Row akRows[] = {
        {NiLineSegment(NiVec3(-0.617783487f, -0.114196658f, 1.36444271f),
                       NiVec3(0.726334214f, -0.603421926f, 0.9862324f)),
         NiLineSegment(NiVec3(-0.540659964f, -0.180153877f, 1.47554374f),
                       NiVec3(-0.554976285f, 0.463068128f, -0.753993273f)),
         1.46548e-5f},
        {NiLineSegment(NiVec3(-22.6199341f, -99.6996002f, 57.0210876f), NiVec3(-288.750824f, 127.701233f, 223.507629f)),
         NiLineSegment(NiVec3(-247.828552f, -78.9037933f, 348.855194f),
                       NiVec3(137.082794f, -61.0002899f, -106.481804f)),
         18264.8f},
    };
    for (const Row& kRow : akRows) {
        float fR0 = -1.0f;
        float fR1 = -1.0f;
        const float fDistance = SquaredDistanceSegmentSegment(kRow.kSegment0, kRow.kSegment1, fR0, fR1);
        // Relative again, as the rows lie nine orders of magnitude apart. The first row allows
        // only about 1.5e-8, so returning 0 for its 1.46548e-5 fails, which a fixed tolerance of
        // 1e-4 would let through.
        EXPECT_NEAR(fDistance, kRow.fDistance, 1e-3f * kRow.fDistance);
        ExpectInUnit(fR0);
        ExpectInUnit(fR1);
        EXPECT_NEAR((DVec3(kRow.kSegment0.PointAt(fR0)) - DVec3(kRow.kSegment1.PointAt(fR1))).SqrLength(), fDistance,
                    1e-3 * kRow.fDistance);
    }
}

// The corners are (1, 1, 1), (3, 1, 2) and (0, 4, 1), small whole numbers that float holds
// exactly. That is why the distance and both parameters are compared for equality and not within a
// tolerance.
TEST(NiSquaredDistance, PointAtATriangleCornerIsAtDistanceZero) {
    const NiTriangleShape kTriangle(NiVec3(1, 1, 1), NiVec3(2, 0, 1), NiVec3(-1, 3, 0));
    const std::array<std::array<float, 2>, 3> aafCorners = {{{0, 0}, {1, 0}, {0, 1}}};
    for (const auto& afCorner : aafCorners) {
        float fS = -1.0f;
        float fT = -1.0f;
        EXPECT_EQ(SquaredDistancePointTriangle(kTriangle.PointAt(afCorner[0], afCorner[1]), kTriangle, fS, fT), 0.0f);
        EXPECT_EQ(fS, afCorner[0]);
        EXPECT_EQ(fT, afCorner[1]);
    }
}

// The normal points along edge 0 x edge 1: (3, 0, 0) x (0, 2, 0) = (0, 0, 6), which normalises to
// (0, 0, 1), and swapping the edges flips it. With parallel edges the cross product is zero and
// the result has to be the zero vector; a NaN from dividing by the zero length would not compare
// equal.
TEST(NiSquaredDistance, TriangleUnitNormalFollowsTheEdgeOrder) {
    EXPECT_EQ(NiTriangleShape(NiVec3(5, 5, 5), NiVec3(3, 0, 0), NiVec3(0, 2, 0)).UnitNormal(), NiVec3(0, 0, 1));
    EXPECT_EQ(NiTriangleShape(NiVec3(5, 5, 5), NiVec3(0, 2, 0), NiVec3(3, 0, 0)).UnitNormal(), NiVec3(0, 0, -1));
    EXPECT_EQ(NiTriangleShape(NiVec3(5, 5, 5), NiVec3(1, 0, 0), NiVec3(2, 0, 0)).UnitNormal(), NiVec3(0, 0, 0));
}

TEST(NiSquaredDistance, DegenerateTriangleIsMeasuredToItsEdges) {
    struct Row {
        NiTriangleShape kTriangle;
        NiVec3 kPoint;
        float fDistance;
    };
    // The first two triangles collapse to the stretch x = 0 to 2. The point at x = 1.5 lies past
    // the end of edge 0, so measuring to that edge alone would give 0.25 + 1 instead of 1; the
    // point (3, 0, 2) is 1 + 4 = 5 from the far end. The third has two equal corners and so a side
    // of zero length, and the last is a single point.
    const Row akRows[] = {
        {NiTriangleShape(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(2, 0, 0)), NiVec3(1.5f, 1, 0), 1.0f},
        {NiTriangleShape(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(2, 0, 0)), NiVec3(3, 0, 2), 5.0f},
        {NiTriangleShape(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(1, 0, 0)), NiVec3(0.5f, 0, 0), 0.0f},
        {NiTriangleShape(NiVec3(1, 2, 3), NiVec3(0, 0, 0), NiVec3(0, 0, 0)), NiVec3(1, 2, 5), 4.0f},
    };
    for (const Row& kRow : akRows) {
        float fS = -1.0f;
        float fT = -1.0f;
        const float fDistance = SquaredDistancePointTriangle(kRow.kPoint, kRow.kTriangle, fS, fT);
        EXPECT_FLOAT_EQ(fDistance, kRow.fDistance);
        // Only the range of s and t and the point they give are checked, because a flat triangle
        // has several answers: in the first row s = 0, t = 0.75 and s = 0.5, t = 0.5 both give x =
        // 1.5.
        ExpectInTriangle(fS, fT);
        EXPECT_NEAR((DVec3(kRow.kTriangle.PointAt(fS, fT)) - DVec3(kRow.kPoint)).SqrLength(), fDistance, 1e-5);
    }
}

TEST(NiSquaredDistance, DegenerateParallelogramIsMeasuredToItsLongerEdge) {
    float fS = -1.0f;
    float fT = -1.0f;
    // Edge 1 is the longer: s stays 0.
    EXPECT_FLOAT_EQ(SquaredDistancePointParallelogram(
                        NiVec3(1.5f, 1, 0), NiParallelogramShape(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(3, 0, 0)),
                        fS, fT),
                    1.0f);
    // The foot is at x = 1.5, half of edge 1's length of 3. Edge 0 ends at x = 1 and would have
    // given 0.25 + 1 = 1.25.
    EXPECT_EQ(fS, 0.0f);
    EXPECT_FLOAT_EQ(fT, 0.5f);
    // Edge 0 is the longer, or as long: t stays 0. (The point beyond the shorter edge's reach
    // shows which edge is used.)
    EXPECT_FLOAT_EQ(SquaredDistancePointParallelogram(
                        NiVec3(2.5f, 0, 2), NiParallelogramShape(NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(-2, 0, 0)),
                        fS, fT),
                    4.0f);
    // 2.5 / 4 = 0.625 along edge 0. Edge 1 runs the other way, so its nearest point is the origin,
    // at 6.25 + 4 = 10.25.
    EXPECT_FLOAT_EQ(fS, 0.625f);
    EXPECT_EQ(fT, 0.0f);
    EXPECT_FLOAT_EQ(SquaredDistancePointParallelogram(
                        NiVec3(3, 0, 1), NiParallelogramShape(NiVec3(0, 0, 0), NiVec3(2, 0, 0), NiVec3(-2, 0, 0)),
                        fS, fT),
                    2.0f);
    // With equal lengths the tie goes to edge 0: the foot at 3 / 2 is held to s = 1, leaving 1 + 1
    // = 2, where edge 1 would give 9 + 1 = 10.
    EXPECT_EQ(fS, 1.0f);
    EXPECT_EQ(fT, 0.0f);
}

// With both edges 4 long on the axes, s is x / 4 and t is y / 4, which makes the expected
// parameters below easy to read off.
TEST(NiSquaredDistance, SegmentAgainstTriangleInteriorEdgesAndEnds) {
    const NiTriangleShape kTriangle(NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 4, 0));
    float fR = -1.0f;
    float fS = -1.0f;
    float fT = -1.0f;
    // Piercing at (1, 2, 0), a quarter of the way along.
    EXPECT_EQ(SquaredDistanceSegmentTriangle(NiLineSegment(NiVec3(1, 2, -1), NiVec3(0, 0, 4)), kTriangle, fR, fS, fT),
              0.0f);
    EXPECT_FLOAT_EQ(fR, 0.25f);
    EXPECT_FLOAT_EQ(fS, 0.25f);
    EXPECT_FLOAT_EQ(fT, 0.5f);
    // Perpendicular, ending 1 above (1, 1, 0).
    EXPECT_FLOAT_EQ(
        SquaredDistanceSegmentTriangle(NiLineSegment(NiVec3(1, 1, 5), NiVec3(0, 0, -4)), kTriangle, fR, fS, fT), 1.0f);
    // The line would reach the plane at r = 1.25, beyond the segment, so the end (1, 1, 1) is the
    // nearest point.
    EXPECT_EQ(fR, 1.0f);
    EXPECT_FLOAT_EQ(fS, 0.25f);
    EXPECT_FLOAT_EQ(fT, 0.25f);
    // In the plane, across edge 1 (x = 0) and then edge 2 (x + y = 4): edge 1 comes first.
    EXPECT_EQ(SquaredDistanceSegmentTriangle(NiLineSegment(NiVec3(-2, 1, 0), NiVec3(6, 0, 0)), kTriangle, fR, fS, fT),
              0.0f);
    // The segment is inside the triangle from r = 1/3 to r = 5/6 and the distance is 0 all along.
    // The expected values pin down which of these pairs is reported: the entry at x = 0, where -2
    // + 6r = 0.
    EXPECT_FLOAT_EQ(fR, 1.0f / 3.0f);
    EXPECT_EQ(fS, 0.0f);
    EXPECT_FLOAT_EQ(fT, 0.25f);
    // In the plane, across edge 0 (y = 0) and then edge 2: edge 0 comes first.
    EXPECT_EQ(SquaredDistanceSegmentTriangle(NiLineSegment(NiVec3(0.5f, -1, 0), NiVec3(0, 6, 0)), kTriangle, fR, fS, fT),
              0.0f);
    // Here the zero stretch runs from r = 1/6, at y = 0, to r = 3/4, at y = 3.5. Changing the
    // order in which edges are tried, or how ties between them are settled, can show up here while
    // the distance stays 0.
    EXPECT_FLOAT_EQ(fS, 0.125f);
    EXPECT_EQ(fT, 0.0f);
    EXPECT_FLOAT_EQ(fR, 1.0f / 6.0f);
}

TEST(NiSquaredDistance, ASegmentAlongASliverTriangleIsMeasuredToItsEdges) {
    // Edge 1 runs almost along edge 0 (or against it), and so does the segment: the
    // rounded normal points anywhere, and the line's meeting with that plane is no point
    // of the segment on the triangle.
    struct Row {
        NiLineSegment kSegment;
        NiTriangleShape kTriangle;
        float fDistance;
    };
    // Edge 1 is about -0.852 times edge 0 in the first row and about 1.001 times it in the second.
    // The cross product is then a small difference of nearly equal products, and its direction is
    // mostly rounding.
    const Row akRows[] = {
        {NiLineSegment(NiVec3(-30.3229713f, -121.314835f, -26.1390839f),
                       NiVec3(-42.6997032f, -11.5819139f, -1.58907449f)),
         NiTriangleShape(NiVec3(-9.71965027f, -145.099014f, -26.895647f),
                         NiVec3(108.282707f, 29.370718f, 4.02975368f), NiVec3(-92.276535f, -25.0291882f, -3.43408227f)),
         805.18f},
        {NiLineSegment(NiVec3(0.429646075f, -0.605382323f, 0.170555532f),
                       NiVec3(0.574205041f, 0.161126435f, 0.710958004f)),
         NiTriangleShape(NiVec3(0.956963539f, -0.457440257f, 0.823396683f),
                         NiVec3(1.38581657f, 0.388799191f, 1.7156992f), NiVec3(1.38741267f, 0.389310688f, 1.71782076f)),
         0.0f},
    };
    for (const Row& kRow : akRows) {
        float fR = -1.0f;
        float fS = -1.0f;
        float fT = -1.0f;
        const float fDistance = SquaredDistanceSegmentTriangle(kRow.kSegment, kRow.kTriangle, fR, fS, fT);
        // An absolute tolerance, since the second row expects 0 and a relative one would shrink to
        // nothing there.
        EXPECT_NEAR(fDistance, kRow.fDistance, 0.05f);
        ExpectInTriangle(fS, fT);
        EXPECT_NEAR((DVec3(kRow.kTriangle.PointAt(fS, fT)) - DVec3(kRow.kSegment.PointAt(fR))).SqrLength(), fDistance,
                    0.05);
    }
}

TEST(NiSquaredDistance, SegmentAgainstParallelogramPiercingAndBeside) {
    const NiParallelogramShape kParallelogram(NiVec3(0, 0, 0), NiVec3(2, 0, 0), NiVec3(1, 2, 0));
    float fR = -1.0f;
    float fS = -1.0f;
    float fT = -1.0f;
    EXPECT_EQ(SquaredDistanceSegmentParallelogram(NiLineSegment(NiVec3(2, 1, 3), NiVec3(0, 0, -4)), kParallelogram, fR,
                                                  fS, fT),
              0.0f);
    // The line meets the plane at (2, 1, 0): t = 1 / 2 from y, then 2s + 0.5 = 2 gives s = 0.75.
    // Since s + t = 1.25, a routine that applied the triangle's limit would miss this hit.
    EXPECT_FLOAT_EQ(fR, 0.75f);
    EXPECT_FLOAT_EQ(fS, 0.75f);
    EXPECT_FLOAT_EQ(fT, 0.5f);
    // Level with the top edge (y = 2), 1 above it, crossing over it in x.
    EXPECT_FLOAT_EQ(SquaredDistanceSegmentParallelogram(NiLineSegment(NiVec3(2, 3, 0), NiVec3(0, 0, 1)),
                                                        kParallelogram, fR, fS, fT),
                    1.0f);
    // The start (2, 3, 0) is nearest to (2, 2, 0) on the top edge, where t = 1 and 2s + 1 = 2
    // gives s = 0.5.
    EXPECT_EQ(fR, 0.0f);
    EXPECT_FLOAT_EQ(fS, 0.5f);
    EXPECT_EQ(fT, 1.0f);
}

TEST(NiSquaredDistance, ASegmentBesideANearlyFlatParallelogramIsMeasuredToItsEdges) {
    // Edge 1 runs along edge 0 to within the floats' precision: the rounded normal points
    // anywhere, and the line's meeting with that plane is no point of the segment on the
    // parallelogram.
    struct Row {
        NiLineSegment kSegment;
        NiParallelogramShape kParallelogram;
        float fDistance;
    };
    // Edge 1 is about 1.341, 0.737 and 1.074 times edge 0 in the three rows, so the longer edge is
    // edge 1, then edge 0, then edge 1 again.
    const Row akRows[] = {
        {NiLineSegment(NiVec3(-41.3670006f, -28.5814457f, 50.0468369f), NiVec3(56.5696945f, 34.1603088f, -76.2074585f)),
         NiParallelogramShape(NiVec3(-28.5229416f, -41.1681824f, 42.6095047f),
                              NiVec3(-20.1375122f, -86.0679321f, 62.9704056f),
                              NiVec3(-27.0036831f, -115.414047f, 84.4410782f)),
         305.444f},
        {NiLineSegment(NiVec3(-30.5128708f, 10.0667515f, 77.4442825f), NiVec3(27.7887802f, -11.4332428f, 113.120285f)),
         NiParallelogramShape(NiVec3(23.8573456f, 46.3829956f, 96.124115f),
                              NiVec3(89.6634369f, 89.7519531f, -72.3090897f),
                              NiVec3(66.0829315f, 66.1481705f, -53.2925911f)),
         3872.35f},
        {NiLineSegment(NiVec3(-42.5488472f, 46.0585976f, -37.4678993f), NiVec3(-16.399292f, 62.4950638f, -71.3234863f)),
         NiParallelogramShape(NiVec3(-76.3569794f, 76.8613739f, -59.6972885f),
                              NiVec3(14.4754791f, -64.9277115f, 75.3870544f),
                              NiVec3(15.5523357f, -69.7578049f, 80.9952393f)),
         801.846f},
    };
    for (const Row& kRow : akRows) {
        float fR = -1.0f;
        float fS = -1.0f;
        float fT = -1.0f;
        const float fDistance = SquaredDistanceSegmentParallelogram(kRow.kSegment, kRow.kParallelogram, fR, fS, fT);
        EXPECT_NEAR(fDistance, kRow.fDistance, 0.05f);
        // A meeting point with the rounded plane may lie outside the segment or the surface, so
        // all three ranges are checked as well as the distance.
        ExpectInUnit(fR);
        ExpectInUnit(fS);
        ExpectInUnit(fT);
        EXPECT_NEAR((SurfacePoint(kRow.kParallelogram, fS, fT) - SegmentPoint(kRow.kSegment, fR)).SqrLength(),
                    fDistance, 0.05);
    }
}

TEST(NiSquaredDistance, CrossingTriangleAndParallelogramAreAtDistanceZero) {
    const NiTriangleShape kTriangle(NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 4, 0));
    // This one stands in the plane y = 1 and cuts the triangle's plane along x = 1 to 2. That
    // whole stretch is shared, so the parameters are not unique and only the distance between the
    // rebuilt points is tested.
    const NiParallelogramShape kParallelogram(NiVec3(1, 1, -1), NiVec3(1, 0, 0), NiVec3(0, 0, 2));
    float afOut[4] = {-1, -1, -1, -1};
    EXPECT_EQ(SquaredDistanceTriangleParallelogram(kTriangle, kParallelogram, afOut[0], afOut[1], afOut[2], afOut[3]),
              0.0f);
    EXPECT_NEAR((SurfacePoint(kTriangle, afOut[0], afOut[1]) - SurfacePoint(kParallelogram, afOut[2], afOut[3]))
                    .SqrLength(),
                0.0, 1e-10);
    // Apart: the parallelogram 3 above the triangle's plane, over its interior.
    const NiParallelogramShape kAbove(NiVec3(1, 1, 3), NiVec3(1, 0, 0), NiVec3(0, 1, 1));
    EXPECT_FLOAT_EQ(SquaredDistanceTriangleParallelogram(kTriangle, kAbove, afOut[0], afOut[1], afOut[2], afOut[3]),
                    9.0f);
    // The height is 3 + t, so the lowest points are at t = 0, and 3 * 3 = 9. Along that edge any s
    // is equally near, which is why afOut[2] is not compared.
    EXPECT_EQ(afOut[3], 0.0f);
}

// Every routine against a refined grid minimum over its parameters, for shapes from a fixed
// seed including near-parallel, parallel and degenerate ones. The returned parameters must
// also rebuild a pair of points at the returned distance.
class NiSquaredDistanceCrossCheck : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so each one starts from this seed whichever
    // tests ran before it. Within a test, adding, removing or reordering a draw changes the shapes
    // of the later cases, and with them what a reported case number refers to.
    ShapeGenerator m_kShapes{20261214u};

    // Compares three numbers: the distance returned, the distance between the points rebuilt from
    // the returned parameters, and the search's minimum. The first two must agree both ways, while
    // the third is only an upper bound: at scale 0 a rebuilt 4.0 passes against a search result of
    // 4.001 but fails against 3.999.
    static void ExpectDistance(float fDistance, double dBrute, double dRebuilt, double dScale, int iCase) {
        // Grows with the size of the shapes, as float rounding does; the 1 keeps it from falling
        // to zero for a small scale. A scale of 9 allows 2e-5.
        const double dTolerance = 2e-6 * (1.0 + dScale);
        EXPECT_TRUE(std::isfinite(fDistance)) << "case " << iCase;
        EXPECT_GE(fDistance, 0.0f) << "case " << iCase;
        // The rebuilt pair is a real pair of points, so it can only be worse than the true
        // minimum; the grid search can stall a little above it in a long narrow valley.
        EXPECT_NEAR(fDistance, dRebuilt, dTolerance) << "case " << iCase;
        // Together with the comparison before it, this keeps the returned distance within two
        // tolerances above the search's result.
        EXPECT_LE(dRebuilt, dBrute + dTolerance) << "case " << iCase;
    }
};

TEST_F(NiSquaredDistanceCrossCheck, PointAgainstSegment) {
    for (int iCase = 0; iCase < 3000; ++iCase) {
        const NiVec3 kPoint = m_kShapes.Point();
        const NiLineSegment kSegment = m_kShapes.Segment();
        float fR = -1.0f;
        const float fDistance = SquaredDistancePointSegment(kPoint, kSegment, fR);
        const auto kBrute = FindBruteForceMinimum<1>(
            [&](const std::array<double, 1>& ad) { return (SegmentPoint(kSegment, ad[0]) - DVec3(kPoint)).SqrLength(); },
            [](const std::array<double, 1>&) { return true; }, 200);
        ExpectInUnit(fR);
        ExpectDistance(fDistance, kBrute.m_dValue, (SegmentPoint(kSegment, fR) - DVec3(kPoint)).SqrLength(),
                       m_kShapes.Scale(), iCase);
    }
}

TEST_F(NiSquaredDistanceCrossCheck, SegmentAgainstSegment) {
    for (int iCase = 0; iCase < 3000; ++iCase) {
        const NiLineSegment kSegment0 = m_kShapes.Segment();
        // Takes the first segment's direction as input, so the two segments have to be drawn in
        // this order.
        const NiLineSegment kSegment1 = m_kShapes.SegmentNear(kSegment0.m_kDirection);
        float fR0 = -1.0f;
        float fR1 = -1.0f;
        const float fDistance = SquaredDistanceSegmentSegment(kSegment0, kSegment1, fR0, fR1);
        const auto kBrute = FindBruteForceMinimum<2>(
            [&](const std::array<double, 2>& ad) {
                // ad[0] and ad[1] stand for r0 and r1. They are independent, so the predicate
                // accepts the whole square.
                return (SegmentPoint(kSegment0, ad[0]) - SegmentPoint(kSegment1, ad[1])).SqrLength();
            },
            [](const std::array<double, 2>&) { return true; }, 24);
        ExpectInUnit(fR0);
        ExpectInUnit(fR1);
        ExpectDistance(fDistance, kBrute.m_dValue,
                       (SegmentPoint(kSegment0, fR0) - SegmentPoint(kSegment1, fR1)).SqrLength(), m_kShapes.Scale(),
                       iCase);
    }
}

TEST_F(NiSquaredDistanceCrossCheck, PointAgainstTriangleAndParallelogram) {
    for (int iCase = 0; iCase < 3000; ++iCase) {
        const NiVec3 kPoint = m_kShapes.Point();
        const NiTriangleShape kTriangle = m_kShapes.Triangle();
        const NiParallelogramShape kParallelogram = m_kShapes.Parallelogram();
        float fS = -1.0f;
        float fT = -1.0f;
        float fDistance = SquaredDistancePointTriangle(kPoint, kTriangle, fS, fT);
        // The InTriangle predicate matters here: without it the search would cover the
        // parallelogram on the same edges and could find a nearer point outside the triangle,
        // failing a correct result.
        auto kBrute = FindBruteForceMinimum<2>(
            [&](const std::array<double, 2>& ad) {
                return (SurfacePoint(kTriangle, ad[0], ad[1]) - DVec3(kPoint)).SqrLength();
            },
            [](const std::array<double, 2>& ad) { return InTriangle(ad[0], ad[1]); }, 24);
        ExpectInTriangle(fS, fT);
        ExpectDistance(fDistance, kBrute.m_dValue, (SurfacePoint(kTriangle, fS, fT) - DVec3(kPoint)).SqrLength(),
                       m_kShapes.Scale(), iCase);

        // fS and fT still hold the triangle's answer at this point, so it is the rebuilt distance
        // that ties them to this call.
        fDistance = SquaredDistancePointParallelogram(kPoint, kParallelogram, fS, fT);
        kBrute = FindBruteForceMinimum<2>(
            [&](const std::array<double, 2>& ad) {
                return (SurfacePoint(kParallelogram, ad[0], ad[1]) - DVec3(kPoint)).SqrLength();
            },
            [](const std::array<double, 2>&) { return true; }, 24);
        ExpectInUnit(fS);
        ExpectInUnit(fT);
        ExpectDistance(fDistance, kBrute.m_dValue,
                       (SurfacePoint(kParallelogram, fS, fT) - DVec3(kPoint)).SqrLength(), m_kShapes.Scale(), iCase);
    }
}

TEST_F(NiSquaredDistanceCrossCheck, SegmentAgainstTriangleAndParallelogram) {
    for (int iCase = 0; iCase < 1000; ++iCase) {
        const NiTriangleShape kTriangle = m_kShapes.Triangle();
        const NiParallelogramShape kParallelogram = m_kShapes.Parallelogram();
        // Drawn from the triangle's own origin and edges, so the triangle has to exist first. The
        // parallelogram gets its own segment further down for the same reason.
        const NiLineSegment kSegment = m_kShapes.SegmentNearPlane(kTriangle.m_kOrigin, kTriangle.m_kEdge0, kTriangle.m_kEdge1);
        float fR = -1.0f;
        float fS = -1.0f;
        float fT = -1.0f;
        float fDistance = SquaredDistanceSegmentTriangle(kSegment, kTriangle, fR, fS, fT);
        // The search's parameters are ordered r, s, t, as in the routine's output. The distance
        // and the predicate must use the same indices, or the limit s + t <= 1 would fall on r.
        auto kBrute = FindBruteForceMinimum<3>(
            [&](const std::array<double, 3>& ad) {
                return (SurfacePoint(kTriangle, ad[1], ad[2]) - SegmentPoint(kSegment, ad[0])).SqrLength();
            },
            [](const std::array<double, 3>& ad) { return InTriangle(ad[1], ad[2]); }, 10);
        ExpectInUnit(fR);
        ExpectInTriangle(fS, fT);
        ExpectDistance(fDistance, kBrute.m_dValue,
                       (SurfacePoint(kTriangle, fS, fT) - SegmentPoint(kSegment, fR)).SqrLength(), m_kShapes.Scale(),
                       iCase);

        const NiLineSegment kNearParallelogram =
            m_kShapes.SegmentNearPlane(kParallelogram.m_kOrigin, kParallelogram.m_kEdge0, kParallelogram.m_kEdge1);
        fDistance = SquaredDistanceSegmentParallelogram(kNearParallelogram, kParallelogram, fR, fS, fT);
        kBrute = FindBruteForceMinimum<3>(
            [&](const std::array<double, 3>& ad) {
                return (SurfacePoint(kParallelogram, ad[1], ad[2]) - SegmentPoint(kNearParallelogram, ad[0]))
                    .SqrLength();
            },
            [](const std::array<double, 3>&) { return true; }, 10);
        ExpectInUnit(fR);
        ExpectInUnit(fS);
        ExpectInUnit(fT);
        ExpectDistance(fDistance, kBrute.m_dValue,
                       (SurfacePoint(kParallelogram, fS, fT) - SegmentPoint(kNearParallelogram, fR)).SqrLength(),
                       m_kShapes.Scale(), iCase);
    }
}

TEST_F(NiSquaredDistanceCrossCheck, TriangleAgainstParallelogram) {
    for (int iCase = 0; iCase < 500; ++iCase) {
        const NiTriangleShape kTriangle = m_kShapes.Triangle();
        const NiParallelogramShape kParallelogram = m_kShapes.Parallelogram();
        // Laid out as the triangle's s and t followed by the parallelogram's, the same order as
        // the four search parameters below.
        float afOut[4] = {-1, -1, -1, -1};
        const float fDistance =
            SquaredDistanceTriangleParallelogram(kTriangle, kParallelogram, afOut[0], afOut[1], afOut[2], afOut[3]);
        const auto kBrute = FindBruteForceMinimum<4>(
            [&](const std::array<double, 4>& ad) {
                // Only the first two parameters are tied by the triangle's limit; the
                // parallelogram's two range freely, so the predicate ignores ad[2] and ad[3].
                return (SurfacePoint(kTriangle, ad[0], ad[1]) - SurfacePoint(kParallelogram, ad[2], ad[3])).SqrLength();
            },
            [](const std::array<double, 4>& ad) { return InTriangle(ad[0], ad[1]); }, 6);
        ExpectInTriangle(afOut[0], afOut[1]);
        ExpectInUnit(afOut[2]);
        ExpectInUnit(afOut[3]);
        ExpectDistance(
            fDistance, kBrute.m_dValue,
            (SurfacePoint(kTriangle, afOut[0], afOut[1]) - SurfacePoint(kParallelogram, afOut[2], afOut[3])).SqrLength(),
            m_kShapes.Scale(), iCase);
    }
}

}  // namespace
