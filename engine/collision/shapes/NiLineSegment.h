#pragma once
// A segment as origin + t * direction for t in [0, 1].

#include "engine/core/math/NiVec3.h"

class NiLineSegment {
public:
    NiVec3 m_kOrigin;
    NiVec3 m_kDirection;

    constexpr NiLineSegment() = default;
    constexpr NiLineSegment(const NiVec3& kOrigin, const NiVec3& kDirection)
        : m_kOrigin(kOrigin), m_kDirection(kDirection) {}

    NiVec3 PointAt(float fR) const { return m_kOrigin + m_kDirection * fR; }

    // All six components exactly equal; a NaN never is.
    bool Equals(const NiLineSegment& kOther) const {
        return m_kOrigin.Equals(kOther.m_kOrigin) && m_kDirection.Equals(kOther.m_kDirection);
    }
};
