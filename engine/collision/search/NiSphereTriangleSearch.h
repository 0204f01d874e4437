#pragma once
// A sphere (A) against a triangle (B); R is the sphere's radius.

#include "engine/collision/search/NiTriangleContactSearch.h"

class NiSphereVolume;

class NiSphereTriangleSearch : public NiTriangleContactSearch {
public:
    NiSphereTriangleSearch(const NiSphereVolume& kSphere, const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                           float fSpan, float fStep, float fTolerance, int iMaxIterations);

    float Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) override;

    const NiSphereVolume& m_kSphere;
    float m_fInverseSquaredRadius;
};
