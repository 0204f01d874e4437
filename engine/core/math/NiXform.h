#pragma once
// Rigid transform with uniform scale: p' = translate + scale * (rotate p).

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiVec3.h"

class NiByteStream;

class NiXform {
public:
    NiMat33 m_kRotate = NiMat33::IDENTITY;
    NiVec3 m_kTranslate = NiVec3::ZERO;
    float m_fScale = 1.0f;

    constexpr NiXform() = default;
    constexpr NiXform(const NiMat33& kRotate, const NiVec3& kTranslate, float fScale)
        : m_kRotate(kRotate), m_kTranslate(kTranslate), m_fScale(fScale) {}

    void MakeIdentity() { *this = NiXform(); }

    // The transform that applies the child first and then the parent.
    static NiXform Compose(const NiXform& kParent, const NiXform& kChild);
    // The inverse transform; a zero scale is not guarded against.
    NiXform Invert() const;
    // True when rotation, translation or scale differ anywhere.
    bool Differs(const NiXform& kOther) const;

    // translate + scale * (rotate p).
    NiVec3 Apply(const NiVec3& kPoint) const {
        return m_kTranslate + m_kRotate.MulVec(kPoint) * m_fScale;
    }

    // Rotation row by row, translation, scale: 13 floats.
    bool ReadFromStream(NiByteStream& kStream);
    bool WriteToStream(NiByteStream& kStream) const;
};
