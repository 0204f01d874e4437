#pragma once
// Bounding sphere; radius 0 means "no bound".

#include "engine/core/math/NiVec3.h"

class NiByteStream;
class NiPlaneEq;
class NiXform;

class NiSphereBound {
public:
    // Which side of a plane a sphere lies on (WhichSide).
    enum Side : int { BOTH_SIDES = 0, POSITIVE_SIDE = 1, NEGATIVE_SIDE = 2 };

    NiVec3 m_kCenter;
    float m_fRadius = 0.0f;

    constexpr NiSphereBound() = default;
    constexpr NiSphereBound(const NiVec3& kCenter, float fRadius)
        : m_kCenter(kCenter), m_fRadius(fRadius) {}

    void Set(const NiVec3& kCenter, float fRadius) {
        m_kCenter = kCenter;
        m_fRadius = fRadius;
    }
    // Exactly equal radius and center.
    bool Equals(const NiSphereBound& kOther) const {
        return m_fRadius == kOther.m_fRadius && m_kCenter.Equals(kOther.m_kCenter);
    }

    // Centered on the middle of the points' box, reaching the farthest point; no points
    // give the zero bound.
    void Fit(const NiVec3* pkPoints, int iCount);
    // Grows to hold the other sphere as well.
    void Merge(const NiSphereBound& kOther);
    // The bound moved by the transform.
    void Transform(const NiSphereBound& kBound, const NiXform& kTransform);
    Side WhichSide(const NiPlaneEq& kPlane) const;

    // Text "%s = (%g, %g, %g) , %g"; the caller frees it with delete[].
    char* Describe(const char* pcLabel) const;

    // Center, then radius.
    bool ReadFromStream(NiByteStream& kStream);
    bool WriteToStream(NiByteStream& kStream) const;
};
