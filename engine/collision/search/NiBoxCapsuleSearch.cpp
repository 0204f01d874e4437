/*
 * Supplies the separation function and the contact for a moving box against a moving capsule. Each
 * Evaluate measures the shifted capsule segment against the shifted box and leaves the nearest box
 * coordinates in m_afQ. ComputeContact reads those coordinates, so an Evaluate must have run
 * before it.
 */
#include "engine/collision/search/NiBoxCapsuleSearch.h"

#include "engine/collision/distance/NiBoxDistance.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"

NiBoxCapsuleSearch::NiBoxCapsuleSearch(const NiBoxVolume& kBox, const NiCapsuleVolume& kCapsule, float fSpan,
                                       float fStep, float fTolerance, int iMaxIterations)
    : NiBoxContactSearch(kBox, fSpan, fStep, fTolerance, iMaxIterations), m_kCapsule(kCapsule),
      m_fInverseSquaredRadius(1.0f / (kCapsule.GetRadius() * kCapsule.GetRadius())) {}

float NiBoxCapsuleSearch::Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) {
    const NiLineSegment& kSegment = m_kCapsule.GetSegment();
    const NiLineSegment kMoved(kSegment.m_kOrigin + kVelocityB * fTime, kSegment.m_kDirection);
    float fR = 0.0f;
    return Separation(
        SquaredDistanceSegmentBox(kMoved, MovedBox(kVelocityA, fTime), fR, m_afQ[0], m_afQ[1], m_afQ[2]),
        m_fInverseSquaredRadius);
}

namespace {

// Which face across its axis a box coordinate lies on: +1 or -1, 0 between the two.
int FaceSign(float fCoordinate, float fExtent) {
    // The comparison is exact: with extent 2, a coordinate of 2 gives 1, -2 gives -1 and 1.99
    // gives 0.
    if (fCoordinate == fExtent) return 1;
    return fCoordinate == -fExtent ? -1 : 0;
}

}  // namespace

void NiBoxCapsuleSearch::ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) {
    m_kContactPoint = NearestBoxPoint(kVelocityA, m_fContactTime);
    const float* pfExtent = m_kBox.GetBox().m_afExtent;
    // One nonzero sign stands for a face, two for an edge and three for a corner. The last
    // argument is the capsule's velocity relative to the box.
    m_kContactNormal = m_kBox.FeatureNormal(FaceSign(m_afQ[0], pfExtent[0]), FaceSign(m_afQ[1], pfExtent[1]),
                                            FaceSign(m_afQ[2], pfExtent[2]), kVelocityB - kVelocityA);
}
