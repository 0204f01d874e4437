#pragma once
// A triangle as origin + s * edge 0 + t * edge 1 for s, t >= 0, s + t <= 1. The triangle
// with corners A, B, C is (A, B - A, C - A).

#include "engine/core/math/NiVec3.h"

class NiTriangleShape {
public:
    NiVec3 m_kOrigin;
    NiVec3 m_kEdge0;
    NiVec3 m_kEdge1;

    constexpr NiTriangleShape() = default;
    constexpr NiTriangleShape(const NiVec3& kOrigin, const NiVec3& kEdge0, const NiVec3& kEdge1)
        : m_kOrigin(kOrigin), m_kEdge0(kEdge0), m_kEdge1(kEdge1) {}

    NiVec3 PointAt(float fS, float fT) const { return m_kOrigin + m_kEdge0 * fS + m_kEdge1 * fT; }

    // edge 0 x edge 1 made unit; zero for a triangle too thin to have a direction.
    NiVec3 UnitNormal() const {
        NiVec3 kNormal = m_kEdge0.Cross(m_kEdge1);
        Vector3Normalise(kNormal);
        return kNormal;
    }
};
