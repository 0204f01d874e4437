#pragma once
// The points within a radius of a segment.

#include "engine/collision/shapes/NiLineSegment.h"

class NiCapsuleShape {
public:
    NiLineSegment m_kSegment;
    float m_fRadius = 0.0f;

    constexpr NiCapsuleShape() = default;
    constexpr NiCapsuleShape(const NiLineSegment& kSegment, float fRadius)
        : m_kSegment(kSegment), m_fRadius(fRadius) {}

    // Exact comparison of segment and radius.
    bool Equals(const NiCapsuleShape& kOther) const {
        return m_kSegment.Equals(kOther.m_kSegment) && m_fRadius == kOther.m_fRadius;
    }
};
