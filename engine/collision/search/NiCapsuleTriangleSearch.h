#pragma once
// A capsule (A) against a triangle (B); R is the capsule's radius.

#include "engine/collision/search/NiTriangleContactSearch.h"

class NiCapsuleVolume;

class NiCapsuleTriangleSearch : public NiTriangleContactSearch {
public:
    NiCapsuleTriangleSearch(const NiCapsuleVolume& kCapsule, const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                            float fSpan, float fStep, float fTolerance, int iMaxIterations);

    float Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) override;

    const NiCapsuleVolume& m_kCapsule;
    float m_fInverseSquaredRadius;
};
