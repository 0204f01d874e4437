#pragma once
// A capsule (A) against a sphere (B); R is the sum of their radii. Keeps r on the
// capsule's segment.

#include "engine/collision/search/NiContactSearch.h"

class NiCapsuleVolume;
class NiSphereVolume;

class NiCapsuleSphereSearch : public NiContactSearch {
public:
    NiCapsuleSphereSearch(const NiCapsuleVolume& kCapsule, const NiSphereVolume& kSphere, float fSpan, float fStep,
                          float fTolerance, int iMaxIterations);

    float Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) override;
    void ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) override;

    const NiCapsuleVolume& m_kCapsule;
    const NiSphereVolume& m_kSphere;
    float m_fInverseSquaredRadius;
    float m_fR = UNSET;
};
