#pragma once
// A box (A) against a sphere (B); R is the sphere's radius.

#include "engine/collision/search/NiBoxContactSearch.h"

class NiSphereVolume;

class NiBoxSphereSearch : public NiBoxContactSearch {
public:
    // The relative speed difference (squared speeds) below which neither body counts as
    // the faster one when they overlap at the start.
    static constexpr float SPEED_EPSILON = 1e-5f;

    NiBoxSphereSearch(const NiBoxVolume& kBox, const NiSphereVolume& kSphere, float fSpan, float fStep,
                      float fTolerance, int iMaxIterations);

    float Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) override;
    // Touching: the nearest box point, normal towards the sphere's centre. Overlapping at
    // the start, the point is placed by whichever body moves faster.
    void ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) override;

    const NiSphereVolume& m_kSphere;
    float m_fInverseSquaredRadius;
};
