/*
 * Finds when two moving shapes first touch by stepping along the separation that a derived class's
 * Evaluate returns. Search settles time 0 first, then rules out pairs that are not closing, and
 * only then iterates. State and contact time are set before ComputeContact, which depends on both.
 */
#include "engine/collision/search/NiContactSearch.h"

NiContactSearch::NiContactSearch(float fSpan, float fStep, float fTolerance, int iMaxIterations)
    : m_fSpan(fSpan), m_fStep(fStep), m_fInverseStep(1.0f / fStep), m_fTolerance(fTolerance),
      m_iMaxIterations(iMaxIterations) {}

void NiContactSearch::Search(const NiVec3& kVelocityA, const NiVec3& kVelocityB) {
    float fF = Evaluate(kVelocityA, kVelocityB, 0.0f);
    // A value between -tolerance and TOUCH_EPSILON is a touch at time 0; at or below -tolerance it
    // is an overlap.
    if (fF <= -m_fTolerance || fF <= TOUCH_EPSILON) {
        m_iState = fF <= -m_fTolerance ? OVERLAPPING : CONTACT;
        m_fContactTime = 0.0f;
        ComputeContact(kVelocityA, kVelocityB);
        return;
    }

    m_iState = NO_CONTACT;
    m_fContactTime = UNSET;
    if (kVelocityA.Equals(kVelocityB)) return;

    float fSlope = (fF - Evaluate(kVelocityA, kVelocityB, -m_fStep)) * m_fInverseStep;
    // Written as a negation so that a NaN slope also ends the search, as does a slope of 0 from
    // two capped values.
    if (!(fSlope < 0.0f)) return;

    // Still apart and still closing at the end of the span: the root lies beyond it.
    const float fEnd = Evaluate(kVelocityA, kVelocityB, m_fSpan);
    if (fEnd > 0.0f && (fEnd - Evaluate(kVelocityA, kVelocityB, m_fSpan - m_fStep)) * m_fInverseStep < 0.0f) return;

    float fTime = 0.0f;
    for (int i = 1; i <= m_iMaxIterations; ++i) {
        // For R = 1, distance 3 and closing speed 1, F = 8 and the slope is about -6, so the first
        // step reaches about 1.33 on the way to 2.
        fTime -= fF / fSlope;
        // Past the span, or in a span that is not a number: no contact.
        if (!(fTime <= m_fSpan)) return;
        fF = Evaluate(kVelocityA, kVelocityB, fTime);
        // Leaving before the slope is taken keeps the closest-point parameters of fTime itself,
        // not of fTime - m_fStep.
        if (fF <= m_fTolerance) break;
        fSlope = (fF - Evaluate(kVelocityA, kVelocityB, fTime - m_fStep)) * m_fInverseStep;
        if (!(fSlope < 0.0f)) return;
    }

    // Running out of iterations counts as a contact at the last estimate.
    m_iState = CONTACT;
    m_fContactTime = fTime;
    ComputeContact(kVelocityA, kVelocityB);
}

void NiContactSearch::ComputePointPairContact(const NiVec3& kP, const NiVec3& kC, float fRadiusA,
                                              const NiVec3& kVelocityA, const NiVec3& kVelocityB) {
    if (m_iState == OVERLAPPING) {
        m_kContactPoint = (kP + kC) * 0.5f;
        // Coincident points have no direction between them to normalise, hence the fixed normal
        // below.
        if (kP.Differs(kC)) {
            m_kContactNormal = kC - kP;
            Vector3Normalise(m_kContactNormal);
        } else {
            m_kContactNormal = NiVec3(0.0f, 0.0f, 1.0f);
        }
        return;
    }
    const NiVec3 kMovedP = kP + kVelocityA * m_fContactTime;
    const NiVec3 kMovedC = kC + kVelocityB * m_fContactTime;
    m_kContactNormal = kMovedC - kMovedP;
    Vector3Normalise(m_kContactNormal);
    m_kContactPoint = kMovedP + m_kContactNormal * fRadiusA;
}
