#pragma once
// A parallelogram as origin + s * edge 0 + t * edge 1 for s, t in [0, 1]. A segment
// (P, D) moving by W sweeps the parallelogram (P, D, W).

#include "engine/core/math/NiVec3.h"

class NiParallelogramShape {
public:
    NiVec3 m_kOrigin;
    NiVec3 m_kEdge0;
    NiVec3 m_kEdge1;

    constexpr NiParallelogramShape() = default;
    constexpr NiParallelogramShape(const NiVec3& kOrigin, const NiVec3& kEdge0, const NiVec3& kEdge1)
        : m_kOrigin(kOrigin), m_kEdge0(kEdge0), m_kEdge1(kEdge1) {}

    NiVec3 PointAt(float fS, float fT) const { return m_kOrigin + m_kEdge0 * fS + m_kEdge1 * fT; }
};
