/*
 * Finds when and where a moving sphere or capsule reaches a moving triangle. Both queries run from
 * cheap to costly: a distance test answers a present overlap through TouchingNow, MayReach then
 * turns away volumes that hardly move or stay clear of the plane, and the rest goes to a
 * contact-time search run by NiContactFromSearch. The order matters, since MayReach says no to a
 * resting volume even if it touches the triangle.
 */
#include "engine/collision/contact/NiTriangleContacts.h"

#include "engine/collision/contact/NiContactFromSearch.h"
#include "engine/collision/distance/NiSquaredDistance.h"
#include "engine/collision/intersect/NiTriangleTests.h"
#include "engine/collision/search/NiCapsuleTriangleSearch.h"
#include "engine/collision/search/NiSphereTriangleSearch.h"
#include "engine/collision/shapes/NiTriangleShape.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <algorithm>

namespace {

// Reaching the triangle now: time 0 at the triangle's point (s, t).
bool TouchingNow(const NiTriangleShape& kTriangle, float fS, float fT, float& fTime, NiVec3& kPoint,
                 bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal) {
    fTime = 0.0f;
    kPoint = kTriangle.PointAt(fS, fT);
    if (bWantNormals) {
        kTriangleNormal = kTriangle.UnitNormal();
        // Both normals come from the triangle's face, even when the nearest point lies on an edge
        // or a corner.
        kVolumeNormal = -kTriangleNormal;
    }
    return true;
}

// Whether a search is worth running: the volume moves against the triangle and its
// enclosing sphere can reach the triangle's plane within the span.
bool MayReach(float fSpan, const NiVec3& kCenter, float fReach, const NiVec3& kMotion,
              const NiTriangleShape& kTriangle) {
    // At a relative speed of 0.001 over a span of 1 the product is 0.000001 and no search is run;
    // at 0.01 it is 0.0001 and the plane test follows. A span of 0 stops here too.
    if (kMotion.SqrLength() * fSpan <= NiTriangleContacts::STILL_MOTION) return false;
    return !NiTriangleTests::SphereClearOfPlane(fSpan, kCenter, fReach, kMotion, kTriangle.m_kOrigin,
                                                kTriangle.m_kEdge0, kTriangle.m_kEdge1);
}

}  // namespace

bool NiTriangleContacts::SphereTriangle(float fSpan, const NiSphereVolume& kSphere, const NiVec3& kVelocity,
                                        const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                        const NiVec3& kTriangleVelocity, float& fTime, NiVec3& kPoint,
                                        bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal) {
    const NiTriangleShape kTriangle(kP0, kP1 - kP0, kP2 - kP0);
    const float fRadius = kSphere.GetRadius();
    float fS = 0.0f;
    float fT = 0.0f;
    // Squares are compared, so no root is needed, and exact touch counts: radius 2 with squared
    // distance 4 is a contact. The call also sets the s and t that TouchingNow turns into the
    // point.
    if (SquaredDistancePointTriangle(kSphere.GetCenter(), kTriangle, fS, fT) <= fRadius * fRadius) {
        return TouchingNow(kTriangle, fS, fT, fTime, kPoint, bWantNormals, kVolumeNormal, kTriangleNormal);
    }
    // The plane test takes a single motion, so the triangle is held still and the sphere carries
    // the velocity difference.
    if (!MayReach(fSpan, kSphere.GetCenter(), fRadius, kVelocity - kTriangleVelocity, kTriangle)) return false;
    NiSphereTriangleSearch kSearch(kSphere, kP0, kP1, kP2, fSpan, NiContactFromSearch::STEP,
                                   NiContactFromSearch::TOLERANCE, NiContactFromSearch::ITERATIONS);
    return NiContactFromSearch::Run(kSearch, kVelocity, kTriangleVelocity, fTime, kPoint, bWantNormals,
                                    kVolumeNormal, kTriangleNormal);
}

bool NiTriangleContacts::CapsuleTriangle(float fSpan, const NiCapsuleVolume& kCapsule, const NiVec3& kVelocity,
                                         const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                         const NiVec3& kTriangleVelocity, float& fTime, NiVec3& kPoint,
                                         bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal) {
    const NiTriangleShape kTriangle(kP0, kP1 - kP0, kP2 - kP0);
    const float fRadius = kCapsule.GetRadius();
    float fR = 0.0f;
    float fS = 0.0f;
    float fT = 0.0f;
    // Only s and t are passed on, because the contact point is taken on the triangle and not on
    // the segment.
    if (SquaredDistanceSegmentTriangle(kCapsule.GetSegment(), kTriangle, fR, fS, fT) <= fRadius * fRadius) {
        return TouchingNow(kTriangle, fS, fT, fTime, kPoint, bWantNormals, kVolumeNormal, kTriangleNormal);
    }
    const float fReach = std::max(kCapsule.GetExtent(), fRadius);
    if (!MayReach(fSpan, kCapsule.GetCenter(), fReach, kVelocity - kTriangleVelocity, kTriangle)) return false;
    NiCapsuleTriangleSearch kSearch(kCapsule, kP0, kP1, kP2, fSpan, NiContactFromSearch::STEP,
                                    NiContactFromSearch::TOLERANCE, NiContactFromSearch::ITERATIONS);
    return NiContactFromSearch::Run(kSearch, kVelocity, kTriangleVelocity, fTime, kPoint, bWantNormals,
                                    kVolumeNormal, kTriangleNormal);
}
