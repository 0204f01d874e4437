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

void NiBoxCapsuleSearch::ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) {
    m_kContactPoint = NearestBoxPoint(kVelocityA, m_fContactTime);
    const float* pfExtent = m_kBox.GetBox().m_afExtent;
    int aiFace[3];
    for (int k = 0; k < 3; ++k) {
        aiFace[k] = m_afQ[k] == pfExtent[k] ? 1 : (m_afQ[k] == -pfExtent[k] ? -1 : 0);
    }
    m_kContactNormal = m_kBox.FeatureNormal(aiFace[0], aiFace[1], aiFace[2], kVelocityB - kVelocityA);
}
