/*
 * Measures a moving capsule's segment against a moving triangle, scaled by the capsule's radius.
 * Evaluate leaves the triangle's closest (s, t) in the base class, whose ComputeContact places the
 * contact from them.
 */
#include "engine/collision/search/NiCapsuleTriangleSearch.h"

#include "engine/collision/distance/NiSquaredDistance.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"

NiCapsuleTriangleSearch::NiCapsuleTriangleSearch(const NiCapsuleVolume& kCapsule, const NiVec3& kP0, const NiVec3& kP1,
                                                 const NiVec3& kP2, float fSpan, float fStep, float fTolerance,
                                                 int iMaxIterations)
    : NiTriangleContactSearch(kP0, kP1, kP2, fSpan, fStep, fTolerance, iMaxIterations), m_kCapsule(kCapsule),
      m_fInverseSquaredRadius(1.0f / (kCapsule.GetRadius() * kCapsule.GetRadius())) {}

float NiCapsuleTriangleSearch::Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) {
    const NiLineSegment& kSegment = m_kCapsule.GetSegment();
    const NiLineSegment kMoved(kSegment.m_kOrigin + kVelocityA * fTime, kSegment.m_kDirection);
    // The segment's own parameter stays local because the contact is built from the triangle's
    // side alone.
    float fR = 0.0f;
    return Separation(SquaredDistanceSegmentTriangle(kMoved, MovedTriangle(kVelocityB, fTime), fR, m_fS, m_fT),
                      m_fInverseSquaredRadius);
}
