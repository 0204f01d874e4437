/*
 * Treats a moving capsule and a moving sphere as a segment and a point, with both radii folded
 * into one. Evaluate keeps the closest segment parameter in m_fR, from which ComputeContact
 * rebuilds the capsule's side of the contact.
 */
#include "engine/collision/search/NiCapsuleSphereSearch.h"

#include "engine/collision/distance/NiSquaredDistance.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

NiCapsuleSphereSearch::NiCapsuleSphereSearch(const NiCapsuleVolume& kCapsule, const NiSphereVolume& kSphere,
                                             float fSpan, float fStep, float fTolerance, int iMaxIterations)
    : NiContactSearch(fSpan, fStep, fTolerance, iMaxIterations), m_kCapsule(kCapsule), m_kSphere(kSphere) {
    const float fRadius = kCapsule.GetRadius() + kSphere.GetRadius();
    // A combined radius of 0 gives infinity here, which Separation handles as touching only at
    // distance 0.
    m_fInverseSquaredRadius = 1.0f / (fRadius * fRadius);
}

float NiCapsuleSphereSearch::Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) {
    const NiLineSegment& kSegment = m_kCapsule.GetSegment();
    const NiLineSegment kMoved(kSegment.m_kOrigin + kVelocityA * fTime, kSegment.m_kDirection);
    const NiVec3 kCenter = m_kSphere.GetCenter() + kVelocityB * fTime;
    return Separation(SquaredDistancePointSegment(kCenter, kMoved, m_fR), m_fInverseSquaredRadius);
}

void NiCapsuleSphereSearch::ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) {
    // Both points are passed at their time-0 places, since the callee moves them to the contact
    // time. Only the capsule's radius goes along, as the contact point is measured from its
    // segment.
    ComputePointPairContact(m_kCapsule.GetSegment().PointAt(m_fR), m_kSphere.GetCenter(), m_kCapsule.GetRadius(),
                            kVelocityA, kVelocityB);
}
