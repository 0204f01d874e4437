/*
 * Measures a moving sphere's centre against a moving triangle, scaled by the sphere's radius.
 * Evaluate leaves the closest (s, t) in the base class, which builds the contact from them.
 */
#include "engine/collision/search/NiSphereTriangleSearch.h"

#include "engine/collision/distance/NiSquaredDistance.h"
#include "engine/collision/volumes/NiSphereVolume.h"

NiSphereTriangleSearch::NiSphereTriangleSearch(const NiSphereVolume& kSphere, const NiVec3& kP0, const NiVec3& kP1,
                                               const NiVec3& kP2, float fSpan, float fStep, float fTolerance,
                                               int iMaxIterations)
    : NiTriangleContactSearch(kP0, kP1, kP2, fSpan, fStep, fTolerance, iMaxIterations), m_kSphere(kSphere),
      m_fInverseSquaredRadius(1.0f / (kSphere.GetRadius() * kSphere.GetRadius())) {}

float NiSphereTriangleSearch::Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) {
    const NiVec3 kCenter = m_kSphere.GetCenter() + kVelocityA * fTime;
    // With radius 2, a centre 4 away from the triangle gives 16 / 4 - 1 = 3, and one 2 away gives
    // 0.
    return Separation(SquaredDistancePointTriangle(kCenter, MovedTriangle(kVelocityB, fTime), m_fS, m_fT),
                      m_fInverseSquaredRadius);
}
