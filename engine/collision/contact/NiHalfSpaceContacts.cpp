/*
 * Answers each query by reducing the other body to signed heights over the half-space's plane,
 * where zero or more is inside the solid and negative is outside. Each query first looks for
 * contact at time 0, and only then divides the remaining gap by the closing speed, the relative
 * velocity along the normal. That order matters, because the moving branches rely on a gap still
 * being open, which keeps their times from being negative. Spheres and capsule ends share one
 * plane-against-sphere routine, while boxes bring their own reach along the normal. Contact points
 * are in world space, so they move with a body's own velocity, not the relative one.
 */
#include "engine/collision/contact/NiHalfSpaceContacts.h"

#include "engine/collision/intersect/NiHalfSpaceTests.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace {

// Leaves both outputs as they were when normals are not wanted.
void SetPlaneNormals(const NiVec3& kNormal, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    if (!bWantNormals) return;
    kNormalA = -kNormal;
    kNormalB = kNormal;
}

// When a body fRadius deep below its centre's height, closing on the plane at fApproach,
// reaches it; false when it moves away or does not reach it within the span.
bool ReachTime(float fSpan, float fHeight, float fRadius, float fApproach, float& fTime) {
    // The first test also keeps the division below from a zero or negative speed. With height -5,
    // radius 1 and approach 2 the gap is 4, so the time is 2; a span of 1 only brings the height
    // to -3, still short of -1, and the answer is no.
    if (fApproach <= 0.0f || fHeight + fSpan * fApproach < -fRadius) return false;
    fTime = -(fHeight + fRadius) / fApproach;
    return true;
}

// The corner (edge middle, face middle) nearest the plane of the box moved to kCenter: each
// axis whose reach along the normal is not negligible adds its half towards the plane.
NiVec3 NearestCorner(const NiOrientedBox& kBox, const float (&afReach)[3], const NiVec3& kCenter) {
    NiVec3 kCorner = kCenter;
    for (int k = 0; k < 3; ++k) {
        // Skipping an axis nearly parallel to the plane leaves the point in the middle along it,
        // so one skipped axis gives an edge middle and two give a face middle.
        if (std::fabs(afReach[k]) <= NiHalfSpaceContacts::BOX_AXIS_EPSILON) continue;
        const NiVec3 kHalf = kBox.m_akAxis[k] * kBox.m_afExtent[k];
        // Heights grow along the normal, so the half-axis with a positive component along it is
        // the one that leads towards the plane from outside.
        kCorner += afReach[k] > 0.0f ? kHalf : -kHalf;
    }
    return kCorner;
}

// A sphere of the radius about the centre (moving with velocity B) against the plane.
bool PlaneSphere(float fSpan, const NiPlaneEq& kPlane, const NiVec3& kVelocityA, const NiVec3& kCenter,
                 float fRadius, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                 NiVec3& kNormalA, NiVec3& kNormalB) {
    const NiVec3& kNormal = kPlane.m_kNormal;
    const float fHeight = kNormal.Dot(kCenter) - kPlane.m_fConstant;
    if (fHeight >= -fRadius) {
        fTime = 0.0f;
        kPoint = kCenter - kNormal * fHeight;
    } else {
        if (!ReachTime(fSpan, fHeight, fRadius, kNormal.Dot(kVelocityB - kVelocityA), fTime)) return false;
        // The outside sphere has a negative height, so its first point to touch lies one radius
        // along the normal from the moved centre.
        kPoint = kCenter + kVelocityB * fTime + kNormal * fRadius;
    }
    SetPlaneNormals(kNormal, bWantNormals, kNormalA, kNormalB);
    return true;
}

}  // namespace

bool NiHalfSpaceContacts::HalfSpaceSphere(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                          const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                          NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    return PlaneSphere(fSpan, kA.GetPlane(), kVelocityA, kB.GetCenter(), kB.GetRadius(), kVelocityB, fTime, kPoint,
                       bWantNormals, kNormalA, kNormalB);
}

bool NiHalfSpaceContacts::HalfSpaceBox(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                       const NiBoxVolume& kB, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint,
                                       bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    const NiPlaneEq& kPlane = kA.GetPlane();
    const NiVec3& kNormal = kPlane.m_kNormal;
    const NiOrientedBox& kBox = kB.GetBox();
    const float fHeight = kNormal.Dot(kBox.m_kCenter) - kPlane.m_fConstant;
    float afReach[3];
    float fRadius = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // The signed reach is kept for choosing the corner later, while the absolute values add up
        // to the box's radius along the normal. Half-extents 2 and 3 with normal components 0.6
        // and 0.8, and none on the third axis, give 1.2 + 2.4 = 3.6.
        afReach[k] = kNormal.Dot(kBox.m_akAxis[k]) * kBox.m_afExtent[k];
        fRadius += std::fabs(afReach[k]);
    }
    if (fHeight >= -fRadius) {
        fTime = 0.0f;
        kPoint = kBox.m_kCenter - kNormal * fHeight;
        SetPlaneNormals(kNormal, bWantNormals, kNormalA, kNormalB);
        return true;
    }
    if (!ReachTime(fSpan, fHeight, fRadius, kNormal.Dot(kVelocityB - kVelocityA), fTime)) return false;
    kPoint = NearestCorner(kBox, afReach, kBox.m_kCenter + kVelocityB * fTime);
    if (bWantNormals) {
        kNormalA = -kNormal;
        kNormalB = kPoint - kBox.m_kCenter;
    }
    return true;
}

bool NiHalfSpaceContacts::HalfSpaceCapsule(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                           const NiCapsuleVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                           NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    const NiPlaneEq& kPlane = kA.GetPlane();
    const NiVec3& kNormal = kPlane.m_kNormal;
    const NiLineSegment& kSegment = kB.GetSegment();
    const float fRadius = kB.GetRadius();
    const float fStart = kNormal.Dot(kSegment.m_kOrigin) - kPlane.m_fConstant;
    const float fEnd = fStart + kNormal.Dot(kSegment.m_kDirection);

    // Strictly opposite signs keep the divisor below from being zero. Heights -1 and 3 give -1 /
    // -4 = 0.25, a quarter of the way from the origin. An end exactly on the plane fails both
    // tests and is handled by the end checks that follow.
    if ((fStart < 0.0f && fEnd > 0.0f) || (fStart > 0.0f && fEnd < 0.0f)) {
        fTime = 0.0f;
        kPoint = kSegment.m_kOrigin + kSegment.m_kDirection * (fStart / (fStart - fEnd));
        SetPlaneNormals(kNormal, bWantNormals, kNormalA, kNormalB);
        return true;
    }
    if (fStart >= -fRadius) {
        // With both ends in reach the capsule's centre stands for the whole; otherwise only the
        // origin end touches.
        const NiVec3& kCenter = fEnd >= -fRadius ? kB.GetCenter() : kSegment.m_kOrigin;
        return PlaneSphere(fSpan, kPlane, kVelocityA, kCenter, fRadius, kVelocityB, fTime, kPoint, bWantNormals,
                           kNormalA, kNormalB);
    }
    if (fEnd >= -fRadius) {
        return PlaneSphere(fSpan, kPlane, kVelocityA, kSegment.m_kOrigin + kSegment.m_kDirection, fRadius,
                           kVelocityB, fTime, kPoint, bWantNormals, kNormalA, kNormalB);
    }

    // Both ends are now more than a radius outside, so contact needs motion towards the plane.
    const float fApproach = kNormal.Dot(kVelocityB - kVelocityA);
    if (fApproach <= 0.0f) return false;
    // One end arriving within the span is enough, because the capsule touches as soon as its
    // higher end does.
    if (!(fStart + fSpan * fApproach >= -fRadius) && !(fEnd + fSpan * fApproach >= -fRadius)) return false;
    NiVec3 kNearest;
    // The higher end has the smaller gap and arrives first. Heights -3 and -5 with radius 1 and
    // approach 2 give time 1 at the origin end.
    if (fStart > fEnd + LEVEL_EPSILON) {
        fTime = -(fStart + fRadius) / fApproach;
        kNearest = kSegment.m_kOrigin;
    } else if (fEnd > fStart + LEVEL_EPSILON) {
        fTime = -(fEnd + fRadius) / fApproach;
        kNearest = kSegment.m_kOrigin + kSegment.m_kDirection;
    } else {
        fTime = -(fEnd + fRadius) / fApproach;
        kNearest = kSegment.m_kOrigin + kSegment.m_kDirection * 0.5f;
    }
    kPoint = kNearest + kVelocityB * fTime + kNormal * fRadius;
    SetPlaneNormals(kNormal, bWantNormals, kNormalA, kNormalB);
    return true;
}

bool NiHalfSpaceContacts::HalfSpaceHalfSpace(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                             const NiHalfSpaceVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                             NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA,
                                             NiVec3& kNormalB) {
    const NiVec3& kNormalOfA = kA.GetPlane().m_kNormal;
    const NiVec3& kNormalOfB = kB.GetPlane().m_kNormal;
    const float fConstantA = kA.GetPlane().m_fConstant;
    const float fConstantB = kB.GetPlane().m_fConstant;
    const float fCos = kNormalOfA.Dot(kNormalOfB);

    if (fCos > NiHalfSpaceTests::OPPOSITE_DOT) {
        fTime = 0.0f;
        // Nearly equal normals would bring 1 - fCos * fCos close to zero in the other branch, so
        // they are split off before the division.
        if (fCos >= SAME_WAY_DOT) {
            // Facing the same way the planes have no common line; this point lies in both
            // solids.
            kPoint = kNormalOfA * std::max(fConstantA, fConstantB);
        } else {
            // Solves for the mix of the two normals that satisfies both plane equations. With
            // perpendicular normals fCos is 0 and fK is 1, so constants 2 and 3 give twice A's
            // normal plus three times B's.
            const float fK = 1.0f / (1.0f - fCos * fCos);
            kPoint = kNormalOfA * ((fConstantA - fCos * fConstantB) * fK) +
                     kNormalOfB * ((fConstantB - fCos * fConstantA) * fK);
        }
        if (bWantNormals) {
            kNormalA = -kNormalOfA;
            kNormalB = -kNormalOfB;
        }
        return true;
    }

    // Measured along A's normal, A's solid starts at fConstantA and B's ends at -fConstantB.
    // Constants 1 and -3 overlap from 1 to 3, and the point is put at 2.
    if (-fConstantB >= fConstantA) {
        // Between the two planes, so inside both solids; on the plane when they just touch.
        fTime = 0.0f;
        kPoint = kNormalOfA * ((fConstantA - fConstantB) * 0.5f);
    } else {
        const float fApproach = kNormalOfA.Dot(kVelocityB - kVelocityA);
        if (fApproach <= 0.0f || fConstantA > fSpan * fApproach - fConstantB) return false;
        // The sum of the constants is the gap between the planes. Constants 5 and -3 leave a gap
        // of 2, which an approach of 4 closes at time 0.5.
        fTime = (fConstantA + fConstantB) / fApproach;
        kPoint = kNormalOfA * fConstantA + kVelocityA * fTime;
    }
    if (bWantNormals) {
        kNormalA = kNormalOfB;
        kNormalB = kNormalOfA;
    }
    return true;
}

bool NiHalfSpaceContacts::HalfSpaceTriangle(float fSpan, const NiHalfSpaceVolume& kVolume, const NiVec3& kVelocity,
                                            const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                            const NiVec3& kTriangleVelocity, float& fTime, NiVec3& kPoint,
                                            bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal) {
    const NiPlaneEq& kPlane = kVolume.GetPlane();
    const NiVec3& kNormal = kPlane.m_kNormal;
    const NiVec3* apkVertex[3] = {&kP0, &kP1, &kP2};
    float afHeight[3];
    for (int k = 0; k < 3; ++k) afHeight[k] = kNormal.Dot(*apkVertex[k]) - kPlane.m_fConstant;

    // The first vertex in argument order with a height of zero or more wins, even if a later one
    // is deeper.
    const float* pfInside = std::ranges::find_if(afHeight, [](float fHeight) { return fHeight >= 0.0f; });
    if (pfInside != std::end(afHeight)) {
        fTime = 0.0f;
        kPoint = *apkVertex[pfInside - afHeight];
    } else {
        const float fApproach = kNormal.Dot(kTriangleVelocity - kVelocity);
        if (fApproach <= 0.0f) return false;
        const float fShift = fSpan * fApproach;
        if (std::ranges::none_of(afHeight, [fShift](float fHeight) { return fHeight + fShift >= 0.0f; })) {
            return false;
        }
        // The first of equally near vertices.
        const std::ptrdiff_t iNearest = std::ranges::max_element(afHeight) - afHeight;
        // All heights are negative here, so the largest is the nearest and the time is positive.
        // Heights -4, -2 and -2 with approach 1 pick the second vertex at time 2.
        fTime = -afHeight[iNearest] / fApproach;
        kPoint = *apkVertex[iNearest] + kTriangleVelocity * fTime;
    }
    SetPlaneNormals(kNormal, bWantNormals, kVolumeNormal, kTriangleNormal);
    return true;
}
