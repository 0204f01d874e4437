/*
 * Decides whether a sphere, box or capsule meets a triangle while both move steadily over a time
 * span. Each test holds one of the two still and gives the other the relative velocity, so a
 * single motion vector carries the problem. The sphere and capsule tests reduce the volume to its
 * centre or segment, sweep that when there is motion, and compare a squared distance with the
 * squared radius. The box test instead looks for an axis that keeps the two shapes apart.
 */
#include "engine/collision/intersect/NiTriangleTests.h"

#include "engine/collision/distance/NiSquaredDistance.h"
#include "engine/collision/shapes/NiParallelogramShape.h"
#include "engine/collision/shapes/NiTriangleShape.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <algorithm>
#include <cmath>

// True proves a miss; false proves nothing and leaves the caller to measure the distance.
bool NiTriangleTests::SphereClearOfPlane(float fSpan, const NiVec3& kCenter, float fReach, const NiVec3& kMotion,
                                         const NiVec3& kP0, const NiVec3& kE1, const NiVec3& kE2) {
    NiVec3 kNormal = -kE1.Cross(kE2);
    // A triangle too thin for its normal to have a direction has no plane to be clear of.
    if (Vector3Normalise(kNormal) == 0.0f) return false;
    // The corners' heights along the normal: for a nearly flat triangle the rounded cross
    // product can lean far off the triangle, so the sphere has to clear all three corners,
    // not only the plane through P0.
    const float fH0 = kNormal.Dot(kP0);
    const float fH1 = kNormal.Dot(kP0 + kE1);
    const float fH2 = kNormal.Dot(kP0 + kE2);
    const float fTop = std::max({fH0, fH1, fH2});
    const float fBottom = std::min({fH0, fH1, fH2});
    const float fHeight = kNormal.Dot(kCenter);
    const float fApproach = kNormal.Dot(kMotion);
    // With all corners at height 0, a centre at 5, a reach of 1 and an approach of -2, the
    // sphere's near side starts at 4. A span of 1 leaves it at 2, which is clear; a span of 2
    // brings it to 0, which is not above the margin, so the sphere is not clear.
    if (fHeight - fReach > fTop) {
        if (fApproach >= 0.0f) return true;
        const float fClear = fTop + CAPSULE_REJECTION_MARGIN;
        return fHeight - fReach > fClear && fHeight - fReach + fApproach * fSpan > fClear;
    }
    // On this side a sphere moving towards the triangle is not called clear, however far off it
    // starts.
    return fHeight + fReach < fBottom && fApproach <= 0.0f;
}

bool NiTriangleTests::SphereTriangle(float fSpan, const NiSphereVolume& kSphere, const NiVec3& kVelocity,
                                     const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                     const NiVec3& kTriangleVelocity) {
    const NiTriangleShape kTriangle(kP0, kP1 - kP0, kP2 - kP0);
    const NiVec3 kMotion = kVelocity - kTriangleVelocity;
    float fR = 0.0f;
    float fS = 0.0f;
    float fT = 0.0f;
    const float fSqrDistance =
        kMotion.Equals(NiVec3::ZERO)
            ? SquaredDistancePointTriangle(kSphere.GetCenter(), kTriangle, fS, fT)
            : SquaredDistanceSegmentTriangle(NiLineSegment(kSphere.GetCenter(), kMotion * fSpan), kTriangle, fR, fS,
                                             fT);
    // A centre at height 5 sinking at 2 for a span of 2 ends at height 1, so a radius of 1 just
    // touches a triangle lying below it at height 0.
    return kSphere.GetRadius() * kSphere.GetRadius() >= fSqrDistance;
}

bool NiTriangleTests::BoxTriangle(float fSpan, const NiBoxVolume& kBox, const NiVec3& kVelocity, const NiVec3& kP0,
                                  const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity) {
    const NiOrientedBox& kShape = kBox.GetBox();
    // Corners are taken from the box centre, so on any axis the box covers [-fRadius, fRadius].
    const NiVec3 akCorner[3] = {kP0 - kShape.m_kCenter, kP1 - kShape.m_kCenter, kP2 - kShape.m_kCenter};
    const NiVec3 kE1 = kP1 - kP0;
    const NiVec3 kE2 = kP2 - kP0;
    const NiVec3 kE3 = kE2 - kE1;
    // The box is the one held still here, so the subtraction runs the other way round from the
    // sphere and capsule tests.
    const NiVec3 kMotion = kTriangleVelocity - kVelocity;

    // Apart on the axis at both ends of the span, so throughout it.
    const auto Separates = [&](const NiVec3& kAxis) {
        // The axis needs no unit length: radius, corner projections and shift all scale with it
        // alike.
        const float fRadius = kShape.m_afExtent[0] * std::fabs(kAxis.Dot(kShape.m_akAxis[0])) +
                              kShape.m_afExtent[1] * std::fabs(kAxis.Dot(kShape.m_akAxis[1])) +
                              kShape.m_afExtent[2] * std::fabs(kAxis.Dot(kShape.m_akAxis[2]));
        const float afP[3] = {kAxis.Dot(akCorner[0]), kAxis.Dot(akCorner[1]), kAxis.Dot(akCorner[2])};
        const float fMin = std::min({afP[0], afP[1], afP[2]});
        const float fMax = std::max({afP[0], afP[1], afP[2]});
        const float fShift = fSpan * kAxis.Dot(kMotion);
        // With fRadius 1 and corners over [3, 4], a shift of -1 leaves [2, 3] and separates, while
        // -6 gives [-3, -2]: the triangle has crossed the box, so the axis does not separate. The
        // strict comparisons let touching count, and a zero axis from parallel edges never
        // separates.
        return (fMin > fRadius && fMin + fShift > fRadius) || (fMax < -fRadius && fMax + fShift < -fRadius);
    };

    if (Separates(kE1.Cross(kE2))) return false;
    for (const NiVec3& kAxis : kShape.m_akAxis) {
        if (Separates(kAxis)) return false;
    }
    for (const NiVec3& kAxis : kShape.m_akAxis) {
        if (Separates(kAxis.Cross(kE1)) || Separates(kAxis.Cross(kE2)) || Separates(kAxis.Cross(kE3))) {
            return false;
        }
    }
    return true;
}

bool NiTriangleTests::CapsuleTriangle(float fSpan, const NiCapsuleVolume& kCapsule, const NiVec3& kVelocity,
                                      const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                      const NiVec3& kTriangleVelocity) {
    const NiTriangleShape kTriangle(kP0, kP1 - kP0, kP2 - kP0);
    const NiVec3 kMotion = kVelocity - kTriangleVelocity;
    if (SphereClearOfPlane(fSpan, kCapsule.GetCenter(), std::max(kCapsule.GetExtent(), kCapsule.GetRadius()), kMotion,
                           kP0, kTriangle.m_kEdge0, kTriangle.m_kEdge1)) {
        return false;
    }

    const NiLineSegment& kSegment = kCapsule.GetSegment();
    // Where the closest points lie; only the distance is wanted.
    float afOut[4] = {};
    // A moving segment covers the parallelogram spanned by its own direction and the motion over
    // the span; without motion the segment alone is measured.
    const float fSqrDistance =
        kMotion.Equals(NiVec3::ZERO)
            ? SquaredDistanceSegmentTriangle(kSegment, kTriangle, afOut[0], afOut[1], afOut[2])
            : SquaredDistanceTriangleParallelogram(
                  kTriangle, NiParallelogramShape(kSegment.m_kOrigin, kSegment.m_kDirection, kMotion * fSpan),
                  afOut[0], afOut[1], afOut[2], afOut[3]);
    return kCapsule.GetRadius() * kCapsule.GetRadius() >= fSqrDistance;
}
