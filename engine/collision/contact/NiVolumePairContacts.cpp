/*
 * Computes contacts between pairs of moving round volumes and boxes. Two spheres are solved
 * directly as a quadratic in time, with separate paths for closing and for not closing. The other
 * pairs go to NiContactFromSearch::Find, each naming the search class for its pair.
 */
#include "engine/collision/contact/NiVolumePairContacts.h"

#include "engine/collision/contact/NiContactFromSearch.h"
#include "engine/collision/search/NiBoxCapsuleSearch.h"
#include "engine/collision/search/NiBoxSphereSearch.h"
#include "engine/collision/search/NiCapsuleCapsuleSearch.h"
#include "engine/collision/search/NiCapsuleSphereSearch.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <algorithm>
#include <cmath>

bool NiVolumePairContacts::SphereSphere(float fSpan, const NiSphereVolume& kA, const NiVec3& kVelocityA,
                                        const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                        NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    const NiVec3& kCenterA = kA.GetCenter();
    const NiVec3& kCenterB = kB.GetCenter();
    const float fRadius = kA.GetRadius() + kB.GetRadius();
    const float fSqrRadius = fRadius * fRadius;
    const NiVec3 kOffset = kCenterB - kCenterA;
    // From here A is held still and B moves by W, which leaves one moving point against a sphere
    // of the summed radius.
    const NiVec3 kMotion = kVelocityB - kVelocityA;
    const float fB = kMotion.SqrLength();
    // Negative while the centres approach, since the squared distance changes at twice this rate
    // at time 0.
    const float fA = kMotion.Dot(kOffset);
    const float fSqrOffset = kOffset.SqrLength();

    if (fB > 0.0f && fA <= 0.0f) {
        // Closing: the first root of |D + t W| = R.
        if (fA < -fSpan * fB && fSqrRadius + SPHERE_REACH_SLACK < fSqrOffset + fSpan * (fSpan * fB + 2.0f * fA)) {
            // The nearest approach, at -fA / fB, lies after the span, and the spheres are still
            // apart at its end. With offset 5, closing speed 1, radius sum 2 and span 2, the
            // squared distance then is 25 + 2 * (2 - 10) = 9, above 4.
            return false;
        }
        const float fDiscriminant = fA * fA - fB * (fSqrOffset - fSqrRadius);
        // The paths pass each other without the centres ever coming within the radius sum.
        if (fDiscriminant < 0.0f) return false;
        if (fSqrOffset - fSqrRadius <= 0.0f) {
            fTime = 0.0f;
            // Already touching or overlapping: the point is halfway between the centres, whatever
            // the radii.
            kPoint = (kCenterA + kCenterB) * 0.5f;
            if (bWantNormals) {
                // Stands in as the normal when the centres are too close together to give a
                // direction.
                kNormalA = NiVec3(1.0f, 0.0f, 0.0f);
                if (fSqrOffset > SPHERE_DIRECTION_EPSILON) {
                    kNormalA = kOffset;
                    Vector3Normalise(kNormalA);
                }
                kNormalB = -kNormalA;
            }
            return true;
        }
        // The smaller root is the first touch: offset 5, closing speed 1 and radius sum 2 give a
        // discriminant of 25 - 21 = 4 and a time of 5 - 2 = 3. The clamp holds a contact let
        // through by the slack, or moved by rounding, inside the span.
        fTime = std::clamp(-(fA + std::sqrt(fDiscriminant)) / fB, 0.0f, fSpan);
        const NiVec3 kOffsetThen = kOffset + kMotion * fTime;
        // Two points for spheres: they touch where the centres meet.
        const float fShareA = fRadius > 0.0f ? kA.GetRadius() / fRadius : 0.0f;
        // A's own motion brings the point back to world space. The share splits the offset by
        // radius: radii 1 and 3 put the point a quarter of the way from A to B. It is 0 when both
        // radii are 0, which avoids dividing by zero.
        kPoint = kCenterA + kVelocityA * fTime + kOffsetThen * fShareA;
        if (bWantNormals) {
            kNormalA = kOffsetThen;
            Vector3Normalise(kNormalA);
            kNormalB = -kNormalA;
        }
        return true;
    }

    // Without closing motion the distance cannot shrink, so only a present overlap counts. Written
    // as a negated test, it also answers no for a NaN distance.
    if (!(fSqrOffset <= fSqrRadius)) return false;
    fTime = 0.0f;
    // Not closing but overlapping: the point lies on the slower sphere, facing the other.
    if (kVelocityB.SqrLength() > kVelocityA.SqrLength()) {
        // The normal is needed to place the point, so it is worked out even when the caller did
        // not ask for it.
        kNormalA = kOffset;
        Vector3Normalise(kNormalA);
        kPoint = kCenterA + kNormalA * kA.GetRadius();
        kNormalB = -kNormalA;
    } else {
        // Equal speeds come here too. Two resting spheres of radius 2 at x = 0 and x = 3 get
        // normal B (-1, 0, 0) and a point at x = 1, on B.
        kNormalB = -kOffset;
        Vector3Normalise(kNormalB);
        kPoint = kCenterB + kNormalB * kB.GetRadius();
        kNormalA = -kNormalB;
    }
    return true;
}

bool NiVolumePairContacts::BoxSphere(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA,
                                     const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                     NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    // The box has to be the first side, matching its table entry; the same holds for the capsule
    // in CapsuleSphere.
    return NiContactFromSearch::Find<NiBoxSphereSearch>(fSpan, kA, kVelocityA, kB, kVelocityB, fTime, kPoint,
                                                       bWantNormals, kNormalA, kNormalB);
}

bool NiVolumePairContacts::BoxCapsule(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA,
                                      const NiCapsuleVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                      NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    return NiContactFromSearch::Find<NiBoxCapsuleSearch>(fSpan, kA, kVelocityA, kB, kVelocityB, fTime, kPoint,
                                                        bWantNormals, kNormalA, kNormalB);
}

bool NiVolumePairContacts::CapsuleSphere(float fSpan, const NiCapsuleVolume& kA, const NiVec3& kVelocityA,
                                         const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                         NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    return NiContactFromSearch::Find<NiCapsuleSphereSearch>(fSpan, kA, kVelocityA, kB, kVelocityB, fTime, kPoint,
                                                           bWantNormals, kNormalA, kNormalB);
}

bool NiVolumePairContacts::CapsuleCapsule(float fSpan, const NiCapsuleVolume& kA, const NiVec3& kVelocityA,
                                          const NiCapsuleVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                          NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    return NiContactFromSearch::Find<NiCapsuleCapsuleSearch>(fSpan, kA, kVelocityA, kB, kVelocityB, fTime, kPoint,
                                                            bWantNormals, kNormalA, kNormalB);
}
