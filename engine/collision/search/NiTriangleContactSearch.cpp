/*
 * Stores the triangle as a corner and two edges and places the contact on it from the last (s, t).
 */
#include "engine/collision/search/NiTriangleContactSearch.h"

NiTriangleContactSearch::NiTriangleContactSearch(const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2, float fSpan,
                                                 float fStep, float fTolerance, int iMaxIterations)
    : NiContactSearch(fSpan, fStep, fTolerance, iMaxIterations), m_kTriangle(kP0, kP1 - kP0, kP2 - kP0) {}

void NiTriangleContactSearch::ComputeContact(const NiVec3& /*kVelocityA*/, const NiVec3& kVelocityB) {
    m_kContactPoint = m_kTriangle.PointAt(m_fS, m_fT);
    m_kContactNormal = -m_kTriangle.UnitNormal();
    // m_kTriangle stays at its time-0 place, so a touching contact still needs the motion added;
    // an overlap is at time 0.
    if (m_iState == CONTACT) m_kContactPoint += kVelocityB * m_fContactTime;
}
