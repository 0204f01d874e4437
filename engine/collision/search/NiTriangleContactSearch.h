#pragma once
// The part the searches of a volume (A) against a triangle (B) share: the triangle,
// copied as origin and two edges and moving with velocity B, the (s, t) of the last
// evaluation, and the contact on the triangle.

#include "engine/collision/search/NiContactSearch.h"
#include "engine/collision/shapes/NiTriangleShape.h"

class NiTriangleContactSearch : public NiContactSearch {
public:
    // Point: the triangle's point at the kept (s, t), moved to the contact time when
    // touching. Normal: minus the triangle's unit normal, towards the volume on the side
    // the edges' cross product points away from.
    void ComputeContact(const NiVec3& kVelocityA, const NiVec3& kVelocityB) override;

    NiTriangleShape m_kTriangle;
    float m_fS = UNSET;
    float m_fT = UNSET;

protected:
    NiTriangleContactSearch(const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2, float fSpan, float fStep,
                            float fTolerance, int iMaxIterations);

    NiTriangleShape MovedTriangle(const NiVec3& kVelocity, float fTime) const {
        return NiTriangleShape(m_kTriangle.m_kOrigin + kVelocity * fTime, m_kTriangle.m_kEdge0, m_kTriangle.m_kEdge1);
    }
};
