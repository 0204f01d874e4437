#pragma once
// A capsule (A) against a capsule (B); R is the sum of their radii. Keeps r0 and r1 on
// the two segments.

#include "engine/collision/search/NiContactSearch.h"

class NiCapsuleVolume;

class NiCapsuleCapsuleSearch : public NiContactSearch {
public:
    NiCapsuleCapsuleSearch(const NiCapsuleVolume& kCapsuleA, const NiCapsuleVolume& kCapsuleB, float fSpan,
                           float fStep, float fTolerance, int iMaxIterations);

    float Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) override;
    void ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) override;

    const NiCapsuleVolume& m_kCapsuleA;
    const NiCapsuleVolume& m_kCapsuleB;
    float m_fInverseSquaredRadius;
    float m_fR0 = UNSET;
    float m_fR1 = UNSET;
};
