/*
 * Combines, inverts, compares and streams transforms made of a rotation, a translation and one
 * uniform scale. The reader and the writer share one order of 13 floats, so a change to either
 * must be made in both.
 */
#include "engine/core/math/NiXform.h"

#include "engine/core/math/NiMath.h"

NiXform NiXform::Compose(const NiXform& kParent, const NiXform& kChild) {
    NiXform kResult;
    kResult.m_fScale = kParent.m_fScale * kChild.m_fScale;
    kResult.m_kRotate = kParent.m_kRotate.Multiply(kChild.m_kRotate);
    // The child's origin goes through the whole parent: with no rotation, parent scale 2 and
    // translation (1,0,0), a child at (3,0,0) lands at (7,0,0).
    kResult.m_kTranslate = kParent.Apply(kChild.m_kTranslate);
    return kResult;
}

NiXform NiXform::Invert() const {
    NiXform kResult;
    kResult.m_kRotate = m_kRotate.Transpose();
    kResult.m_fScale = 1.0f / m_fScale;
    // The transpose serves as the inverse, which holds only while the matrix is a pure rotation.
    const NiVec3 kBack = m_kRotate.TransposeMulVec(m_kTranslate);
    kResult.m_kTranslate = NiVec3(-kBack.x / m_fScale, -kBack.y / m_fScale, -kBack.z / m_fScale);
    return kResult;
}

bool NiXform::Differs(const NiXform& kOther) const {
    return !m_kRotate.Equals(kOther.m_kRotate) || m_kTranslate.Differs(kOther.m_kTranslate) ||
           m_fScale != kOther.m_fScale;
}

bool NiXform::ReadFromStream(NiByteStream& kStream) {
    float af[13];
    // A short read leaves the transform unchanged.
    if (!NiReadFloats(kStream, af, 13)) return false;
    m_kRotate = NiMat33(af[0], af[1], af[2], af[3], af[4], af[5], af[6], af[7], af[8]);
    m_kTranslate = NiVec3(af[9], af[10], af[11]);
    m_fScale = af[12];
    return true;
}

bool NiXform::WriteToStream(NiByteStream& kStream) const {
    float af[13];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) af[r * 3 + c] = m_kRotate.GetEntry(r, c);
    }
    af[9] = m_kTranslate.x;
    af[10] = m_kTranslate.y;
    af[11] = m_kTranslate.z;
    af[12] = m_fScale;
    return NiWriteFloats(kStream, af, 13);
}
