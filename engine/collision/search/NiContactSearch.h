#pragma once
// The first moment within [0, span] at which two shapes moving at constant velocities
// touch, found as the first root of the separation F(t) = d(t)^2 / R^2 - 1 (negative
// while they overlap, 0 when they touch) by Newton steps with a backward-difference
// derivative. Each kind supplies F and the contact point and normal; a search lives on
// its caller's stack for one query and refers to the caller's shapes without owning them.
//
// Contract of Search: afterwards the state is NO_CONTACT (time stays UNSET; point and
// normal keep their previous values), CONTACT (at the found time) or OVERLAPPING (time
// 0); point and normal are set for the last two. Every Evaluate keeps the closest-point
// parameters of that evaluation, and ComputeContact reads those of the last one. A search
// evaluates F at most 4 + 2 * maximum iterations times.

#include "engine/core/math/NiVec3.h"

#include <limits>

class NiContactSearch {
public:
    enum State : int {
        NOT_SEARCHED = 0,
        NO_CONTACT = 1,
        CONTACT = 2,
        OVERLAPPING = 3,
    };

    // Time, point and normal before they are set; also the kinds' kept parameters.
    static constexpr float UNSET = 3.4028235e38f;
    // F at or below this at time 0 counts as touching.
    static constexpr float TOUCH_EPSILON = 1.1920929e-7f;
    // 1 / R^2 at or past this (or not a number) belongs to a radius of (nearly) 0.
    static constexpr float INFINITE_INVERSE = std::numeric_limits<float>::infinity();

    NiContactSearch(float fSpan, float fStep, float fTolerance, int iMaxIterations);
    virtual ~NiContactSearch() = default;
    NiContactSearch(const NiContactSearch&) = delete;
    NiContactSearch& operator=(const NiContactSearch&) = delete;

    virtual void Run(const NiVec3& kVelocityA, const NiVec3& kVelocityB) { Search(kVelocityA, kVelocityB); }
    virtual void Search(const NiVec3& kVelocityA, const NiVec3& kVelocityB);
    // F at the time, with both shapes moved by their velocities.
    virtual float Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) = 0;
    // Point and normal at the contact time from the last evaluation's parameters.
    virtual void ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) = 0;

    const NiVec3& GetContactNormal() const { return m_kContactNormal; }

    float m_fSpan;
    float m_fStep;
    float m_fInverseStep;
    float m_fTolerance;
    int m_iMaxIterations;
    int m_iState = NOT_SEARCHED;
    float m_fContactTime = UNSET;
    NiVec3 m_kContactPoint{UNSET, UNSET, UNSET};

protected:
    // d^2 / R^2 - 1. With no radius (1 / R^2 not finite) the shapes touch only at
    // distance 0: F is 0 there and the largest float elsewhere, never a NaN. Large
    // values are capped so that differences of F stay numbers.
    static float Separation(float fSquaredDistance, float fInverseSquaredRadius) {
        if (!(fInverseSquaredRadius < INFINITE_INVERSE)) return fSquaredDistance == 0.0f ? 0.0f : UNSET;
        const float fF = fSquaredDistance * fInverseSquaredRadius - 1.0f;
        return fF < UNSET ? fF : UNSET;
    }
    // Contact between the closest points P on A and C on B (at their time-0 places):
    // touching, both move to the contact time and the point lies radius A from P towards
    // C; overlapping, the point is their middle. The normal points from P to C, (0, 0, 1)
    // when they coincide.
    void ComputePointPairContact(const NiVec3& kP, const NiVec3& kC, float fRadiusA, const NiVec3& kVelocityA,
                                 const NiVec3& kVelocityB);

    NiVec3 m_kContactNormal{UNSET, UNSET, UNSET};
};
