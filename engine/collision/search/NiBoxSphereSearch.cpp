/*
 * Measures a moving sphere's centre against a moving box and places the contact between them.
 * Evaluate stores the nearest box coordinates in m_afQ, and ComputeContact reuses them when the
 * shapes touch or when the sphere is the faster body in an overlap. The other overlap cases work
 * from the two centres.
 */
#include "engine/collision/search/NiBoxSphereSearch.h"

#include "engine/collision/distance/NiBoxDistance.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

NiBoxSphereSearch::NiBoxSphereSearch(const NiBoxVolume& kBox, const NiSphereVolume& kSphere, float fSpan, float fStep,
                                     float fTolerance, int iMaxIterations)
    : NiBoxContactSearch(kBox, fSpan, fStep, fTolerance, iMaxIterations), m_kSphere(kSphere),
      m_fInverseSquaredRadius(1.0f / (kSphere.GetRadius() * kSphere.GetRadius())) {}

float NiBoxSphereSearch::Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) {
    const NiVec3 kCenter = m_kSphere.GetCenter() + kVelocityB * fTime;
    return Separation(SquaredDistancePointBox(kCenter, MovedBox(kVelocityA, fTime), m_afQ[0], m_afQ[1], m_afQ[2]),
                      m_fInverseSquaredRadius);
}

void NiBoxSphereSearch::ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) {
    const NiVec3& kCenter = m_kSphere.GetCenter();
    if (m_iState == CONTACT) {
        m_kContactPoint = NearestBoxPoint(kVelocityA, m_fContactTime);
        m_kContactNormal = kCenter + kVelocityB * m_fContactTime - m_kContactPoint;
        Vector3Normalise(m_kContactNormal);
        return;
    }

    const NiVec3& kBoxCenter = m_kBox.GetBox().m_kCenter;
    // Comparing squared speeds needs no square root: sphere speed 2 and box speed 1 give 4 - 1 =
    // 3, so the sphere is the faster.
    const float fSpeedDifference = kVelocityB.SqrLength() - kVelocityA.SqrLength();
    if (fSpeedDifference < -SPEED_EPSILON) {
        // The box moves faster: the point is on the sphere's surface facing a spot two
        // radii behind the box's centre along the box's motion.
        NiVec3 kDirection = kVelocityA;
        Vector3Normalise(kDirection);
        // With the box at the origin moving along +x and a sphere of radius 1 at (1, 0, 0), the
        // spot is (-2, 0, 0), the point (0, 0, 0) and the normal (1, 0, 0).
        NiVec3 kToBehind = kBoxCenter - kDirection * (2.0f * m_kSphere.GetRadius()) - kCenter;
        Vector3Normalise(kToBehind);
        m_kContactPoint = kCenter + kToBehind * m_kSphere.GetRadius();
        m_kContactNormal = -kToBehind;
        return;
    }
    // A faster sphere takes the nearest box point at time 0; nearly equal speeds take the middle
    // of the two centres.
    m_kContactPoint = fSpeedDifference > SPEED_EPSILON ? NearestBoxPoint(kVelocityA, 0.0f)
                                                       : (kBoxCenter + kCenter) * 0.5f;
    m_kContactNormal = kCenter - m_kContactPoint;
    Vector3Normalise(m_kContactNormal);
}
