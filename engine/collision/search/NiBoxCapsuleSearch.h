#pragma once
// A box (A) against a capsule (B); R is the capsule's radius.

#include "engine/collision/search/NiBoxContactSearch.h"

class NiCapsuleVolume;

class NiBoxCapsuleSearch : public NiBoxContactSearch {
public:
    NiBoxCapsuleSearch(const NiBoxVolume& kBox, const NiCapsuleVolume& kCapsule, float fSpan, float fStep,
                       float fTolerance, int iMaxIterations);

    float Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) override;
    // Point: the nearest box point at the contact time. Normal: the outward normal of the
    // face, edge or corner that point lies on, judged against the relative velocity.
    void ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) override;

    const NiCapsuleVolume& m_kCapsule;
    float m_fInverseSquaredRadius;
};
