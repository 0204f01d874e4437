#pragma once
// Plane n . p = constant; the signed distance of a point p is n . p - constant.

#include "engine/core/math/NiVec3.h"

class NiByteStream;

class NiPlaneEq {
public:
    NiVec3 m_kNormal;
    float m_fConstant = 0.0f;

    constexpr NiPlaneEq() = default;
    constexpr NiPlaneEq(const NiVec3& kNormal, float fConstant)
        : m_kNormal(kNormal), m_fConstant(fConstant) {}

    // The plane through the point with the given normal.
    void SetFromPoint(const NiVec3& kNormal, const NiVec3& kPoint) {
        m_kNormal = kNormal;
        m_fConstant = kNormal.Dot(kPoint);
    }
    float Distance(const NiVec3& kPoint) const { return m_kNormal.Dot(kPoint) - m_fConstant; }

    // Text "(%g,%g,%g), %g" of the normal and the constant; the label only sizes the
    // text. The caller frees it with delete[].
    char* Describe(const char* pcLabel) const;
    // The description line "name = (%g,%g,%g), %g"; the caller frees it with delete[].
    char* DescribeLine(const char* pcName) const;

    // Normal, then constant.
    bool ReadFromStream(NiByteStream& kStream);
    bool WriteToStream(NiByteStream& kStream) const;
};
