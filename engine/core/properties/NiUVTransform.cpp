/*
 * Keeps the parameters of a texture-coordinate transform and derives a 3x3 matrix from them. The
 * setters store a value and raise the dirty flag; the trigonometry waits for GetMatrix, which
 * rebuilds the matrix and clears the flag. The flag informs the caller and guards nothing:
 * GetMatrix rebuilds whether or not it is set, so IsDirty has to be asked first to save that work.
 */
#include "engine/core/properties/NiUVTransform.h"

#include "engine/core/stream/NiStreamMath.h"

#include <cmath>

const NiUVTransform NiUVTransform::IDENTITY;

namespace {

// Stores a member; a value that differs from the stored one marks the transform dirty.
template <class T>
void StoreMarkingChange(T& rkMember, const T& kValue, bool& rbDirty) {
    // Must compare before the store below overwrites the old value. A flag already set stays set,
    // and a NaN rotation marks the transform dirty each time, since NaN equals nothing.
    rbDirty = rbDirty || !(kValue == rkMember);
    rkMember = kValue;
}

}  // namespace

NiUVTransform::NiUVTransform(const NiVec2& kTranslate, float fRotate, const NiVec2& kScale, const NiVec2& kCenter,
                             std::uint32_t uiMethod)
    : m_kTranslate(kTranslate), m_fRotate(fRotate), m_kScale(kScale), m_kCenter(kCenter), m_uiMethod(uiMethod) {
    // The dirty flag keeps its initial true, so a new transform still reports a change although
    // its matrix is built.
    BuildMatrix();
}

void NiUVTransform::SetTranslate(const NiVec2& kTranslate) {
    StoreMarkingChange(m_kTranslate, kTranslate, m_bDirty);
}

void NiUVTransform::SetRotate(float fRotate) {
    StoreMarkingChange(m_fRotate, fRotate, m_bDirty);
}

void NiUVTransform::SetScale(const NiVec2& kScale) {
    StoreMarkingChange(m_kScale, kScale, m_bDirty);
}

void NiUVTransform::SetCenter(const NiVec2& kCenter) {
    StoreMarkingChange(m_kCenter, kCenter, m_bDirty);
}

void NiUVTransform::SetMethod(std::uint32_t uiMethod) {
    StoreMarkingChange(m_uiMethod, uiMethod, m_bDirty);
}

const NiMat33& NiUVTransform::GetMatrix() {
    BuildMatrix();
    m_bDirty = false;
    return m_kMatrix;
}

void NiUVTransform::BuildMatrix() {
    const float c = std::cos(m_fRotate);
    const float s = std::sin(m_fRotate);
    const float tu = m_kTranslate.x;
    const float tv = m_kTranslate.y;
    const float su = m_kScale.x;
    const float sv = m_kScale.y;
    const float cu = m_kCenter.x;
    const float cv = m_kCenter.y;
    if (m_uiMethod == METHOD_STANDARD) {
        // Scale acts about the origin: with no rotation or translation and centre 0.5 the offset
        // is 0.5 + (0 - 0.5) = 0, so a scale of 2 takes u = 0.5 to 1.
        m_kMatrix = NiMat33(su * c, -sv * s, cu + c * (tu - cu) - s * (tv - cv),
                            su * s, sv * c, cv + s * (tu - cu) + c * (tv - cv),
                            0.0f, 0.0f, 1.0f);
    } else if (m_uiMethod == METHOD_ALTERNATE) {
        // Scale acts about the centre: with the same values the offset is 0.5 - 2 * 0.5 = -0.5, so
        // u = 0.5 stays at 0.5.
        m_kMatrix = NiMat33(su * c, su * s, cu + su * (s * (tv - cv) - c * (tu + cu)),
                            -sv * s, sv * c, cv + sv * (c * (tv - cv) + s * (tu + cu)),
                            0.0f, 0.0f, 1.0f);
    }
}

bool NiUVTransform::operator==(const NiUVTransform& kOther) const {
    return m_kTranslate == kOther.m_kTranslate && m_fRotate == kOther.m_fRotate && m_kScale == kOther.m_kScale &&
           m_kCenter == kOther.m_kCenter && m_uiMethod == kOther.m_uiMethod;
}

void NiUVTransform::ReadFromStream(NiObjectStream& kStream) {
    // This order is the file layout, not the order of the members, and must match WriteToStream.
    NiStreamLoad(kStream, m_kTranslate);
    NiStreamLoad(kStream, m_kScale);
    kStream.ReadValue(m_fRotate);
    kStream.ReadValue(m_uiMethod);
    NiStreamLoad(kStream, m_kCenter);
    // Loading bypasses the setters, so the flag is raised here even if no value changed; the
    // matrix stays the old one until GetMatrix.
    m_bDirty = true;
}

void NiUVTransform::WriteToStream(NiObjectStream& kStream) const {
    NiStreamSave(kStream, m_kTranslate);
    NiStreamSave(kStream, m_kScale);
    kStream.WriteValue(m_fRotate);
    kStream.WriteValue(m_uiMethod);
    NiStreamSave(kStream, m_kCenter);
}
