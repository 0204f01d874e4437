#include "engine/collision/intersect/NiHalfSpaceTests.h"

#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <cmath>

namespace {

// The other volume reaches into the half-space when its support value (how far its
// deepest point lies on the solid side, negative while outside) reaches fLimit at time 0
// or, moving towards the solid side at fApproach per unit of time, by the span's end.
bool ReachesOverSpan(float fSpan, float fSupport, float fLimit, float fApproach) {
    if (fSupport >= fLimit) return true;
    if (fApproach <= 0.0f) return false;
    return fSupport + fSpan * fApproach >= fLimit;
}

// How fast the other body (velocity B) moves into the solid side of A's plane.
float SpeedInto(const NiPlaneEq& kPlane, const NiVec3& kVelocityA, const NiVec3& kVelocityB) {
    return kPlane.m_kNormal.Dot(kVelocityB - kVelocityA);
}

}  // namespace

bool NiHalfSpaceTests::HalfSpaceSphere(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                       const NiSphereVolume& kB, const NiVec3& kVelocityB) {
    const NiPlaneEq& kPlane = kA.GetPlane();
    return ReachesOverSpan(fSpan, kPlane.Distance(kB.GetCenter()), -kB.GetRadius(),
                           SpeedInto(kPlane, kVelocityA, kVelocityB));
}

bool NiHalfSpaceTests::HalfSpaceBox(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                    const NiBoxVolume& kB, const NiVec3& kVelocityB) {
    const NiPlaneEq& kPlane = kA.GetPlane();
    const NiOrientedBox& kBox = kB.GetBox();
    float fRadius = 0.0f;
    for (int k = 0; k < 3; ++k) fRadius += std::fabs(kPlane.m_kNormal.Dot(kBox.m_akAxis[k])) * kBox.m_afExtent[k];
    return ReachesOverSpan(fSpan, kPlane.Distance(kBox.m_kCenter), -fRadius, SpeedInto(kPlane, kVelocityA, kVelocityB));
}

bool NiHalfSpaceTests::HalfSpaceCapsule(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                        const NiCapsuleVolume& kB, const NiVec3& kVelocityB) {
    const NiPlaneEq& kPlane = kA.GetPlane();
    const NiLineSegment& kSegment = kB.GetSegment();
    const float fStart = kPlane.Distance(kSegment.m_kOrigin);
    const float fEnd = fStart + kPlane.m_kNormal.Dot(kSegment.m_kDirection);
    // The segment's end deeper into the solid side decides.
    return ReachesOverSpan(fSpan, fStart >= fEnd ? fStart : fEnd, -kB.GetRadius(),
                           SpeedInto(kPlane, kVelocityA, kVelocityB));
}

bool NiHalfSpaceTests::HalfSpaceHalfSpace(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                          const NiHalfSpaceVolume& kB, const NiVec3& kVelocityB) {
    const NiPlaneEq& kPlaneA = kA.GetPlane();
    const NiPlaneEq& kPlaneB = kB.GetPlane();
    if (kPlaneA.m_kNormal.Dot(kPlaneB.m_kNormal) > OPPOSITE_DOT) return true;
    // Opposite solids nA . x >= dA and nA . x <= -dB: they meet once -dB reaches dA.
    return ReachesOverSpan(fSpan, -kPlaneB.m_fConstant, kPlaneA.m_fConstant,
                           SpeedInto(kPlaneA, kVelocityA, kVelocityB));
}

bool NiHalfSpaceTests::HalfSpaceTriangle(float fSpan, const NiHalfSpaceVolume& kVolume, const NiVec3& kVelocity,
                                         const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                         const NiVec3& kTriangleVelocity) {
    const NiPlaneEq& kPlane = kVolume.GetPlane();
    const float afF[3] = {kPlane.Distance(kP0), kPlane.Distance(kP1), kPlane.Distance(kP2)};
    const float fDeepest = std::fmax(afF[0], std::fmax(afF[1], afF[2]));
    return ReachesOverSpan(fSpan, fDeepest, 0.0f, SpeedInto(kPlane, kVelocity, kTriangleVelocity));
}
