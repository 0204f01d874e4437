/*
 * Reduces two moving capsules to the distance between their segments, compared with the sum of the
 * radii. Evaluate keeps the closest parameters in m_fR0 and m_fR1, and ComputeContact turns them
 * into a pair of points for the shared point-pair code.
 */
#include "engine/collision/search/NiCapsuleCapsuleSearch.h"

#include "engine/collision/distance/NiSquaredDistance.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"

NiCapsuleCapsuleSearch::NiCapsuleCapsuleSearch(const NiCapsuleVolume& kCapsuleA, const NiCapsuleVolume& kCapsuleB,
                                               float fSpan, float fStep, float fTolerance, int iMaxIterations)
    : NiContactSearch(fSpan, fStep, fTolerance, iMaxIterations), m_kCapsuleA(kCapsuleA), m_kCapsuleB(kCapsuleB) {
    // Radii 1 and 2 give 1 / 9, so segments 3 apart have F = 9 / 9 - 1 = 0 and just touch.
    const float fRadius = kCapsuleA.GetRadius() + kCapsuleB.GetRadius();
    m_fInverseSquaredRadius = 1.0f / (fRadius * fRadius);
}

float NiCapsuleCapsuleSearch::Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) {
    const NiLineSegment& kA = m_kCapsuleA.GetSegment();
    const NiLineSegment& kB = m_kCapsuleB.GetSegment();
    const NiLineSegment kMovedA(kA.m_kOrigin + kVelocityA * fTime, kA.m_kDirection);
    const NiLineSegment kMovedB(kB.m_kOrigin + kVelocityB * fTime, kB.m_kDirection);
    return Separation(SquaredDistanceSegmentSegment(kMovedA, kMovedB, m_fR0, m_fR1), m_fInverseSquaredRadius);
}

void NiCapsuleCapsuleSearch::ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) {
    // The points come from the unmoved segments because ComputePointPairContact adds the motion
    // itself; passing moved points would count it twice.
    ComputePointPairContact(m_kCapsuleA.GetSegment().PointAt(m_fR0), m_kCapsuleB.GetSegment().PointAt(m_fR1),
                            m_kCapsuleA.GetRadius(), kVelocityA, kVelocityB);
}
