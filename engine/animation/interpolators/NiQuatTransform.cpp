/*
 * Inverts, combines, compares and streams transforms whose translation, rotation and scale may
 * each be unset. The combining and inverting methods start from a fully unset result and fill in a
 * part only when the inputs needed for it are valid, so unset parts carry through. Invert and
 * Compose let rotation and scale act on the translation, while InvertParts and ComposeParts treat
 * the three parts independently.
 */
#include "engine/animation/interpolators/NiQuatTransform.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamMath.h"

#include <cstdint>

namespace {

// The last version whose poses carry the three validity flags.
constexpr std::uint32_t kLastFlaggedVersion = 0x0A01006D;  // 10.1.0.109

// Normalizing after the product keeps rounding errors from building up over a long chain of
// rotations, which matters because RotationMatrix expects a unit quaternion.
NiQuat UnitProduct(const NiQuat& kA, const NiQuat& kB) {
    NiQuat kProduct = kA.Multiply(kB);
    kProduct.Normalize();
    return kProduct;
}

}  // namespace

// The results are made apart and written last: the output may be this transform or the
// other one.

void NiQuatTransform::InvertParts(NiQuatTransform& rkResult) const {
    NiQuatTransform kResult;
    if (IsScaleValid()) kResult.m_fScale = 1.0f / m_fScale;
    // The conjugate is the inverse only for a unit quaternion, so the rotation has to be
    // normalized beforehand.
    if (IsRotateValid()) kResult.m_kRotate = m_kRotate.Conjugate();
    if (IsTranslateValid()) kResult.m_kTranslate = -m_kTranslate;
    rkResult = kResult;
}

void NiQuatTransform::Invert(NiQuatTransform& rkResult) const {
    NiQuatTransform kResult;
    float fInverseScale = 1.0f;
    if (IsScaleValid()) {
        fInverseScale = 1.0f / m_fScale;
        kResult.m_fScale = fInverseScale;
    }
    NiMat33 kInverseRotation = NiMat33::IDENTITY;
    if (IsRotateValid()) {
        kResult.m_kRotate = m_kRotate.Conjugate();
        kInverseRotation = RotationMatrix(kResult.m_kRotate);
    }
    // Undoes the translation in the rotated and scaled space: with scale 2, no rotation and
    // translate (10, 0, 0), the inverse translate is (-5, 0, 0).
    if (IsTranslateValid()) kResult.m_kTranslate = (kInverseRotation * (-m_kTranslate)) * fInverseScale;
    rkResult = kResult;
}

void NiQuatTransform::Compose(const NiQuatTransform& kOther, NiQuatTransform& rkResult) const {
    NiQuatTransform kResult;
    const bool bScales = IsScaleValid() && kOther.IsScaleValid();
    const bool bRotations = IsRotateValid() && kOther.IsRotateValid();
    if (bScales) kResult.m_fScale = m_fScale * kOther.m_fScale;
    if (bRotations) kResult.m_kRotate = UnitProduct(m_kRotate, kOther.m_kRotate);
    if (IsTranslateValid() && kOther.IsTranslateValid()) {
        const float fScale = bScales ? m_fScale * kOther.m_fScale : 1.0f;
        // The matrix comes from this transform's own rotation, not from the product, since that is
        // what turns the other translation into this space.
        const NiMat33 kRotation = bRotations ? RotationMatrix(m_kRotate) : NiMat33::IDENTITY;
        kResult.m_kTranslate = m_kTranslate + (kRotation * kOther.m_kTranslate) * fScale;
    }
    rkResult = kResult;
}

void NiQuatTransform::ComposeParts(const NiQuatTransform& kOther, NiQuatTransform& rkResult) const {
    NiQuatTransform kResult;
    if (IsScaleValid() && kOther.IsScaleValid()) kResult.m_fScale = m_fScale * kOther.m_fScale;
    if (IsRotateValid() && kOther.IsRotateValid()) kResult.m_kRotate = UnitProduct(m_kRotate, kOther.m_kRotate);
    if (IsTranslateValid() && kOther.IsTranslateValid()) kResult.m_kTranslate = m_kTranslate + kOther.m_kTranslate;
    rkResult = kResult;
}

bool NiQuatTransform::Equals(const NiQuatTransform& kOther) const {
    // The comparison covers unset parts too. Invalidating a translation marks just its x, so two
    // unset translations with different y values are not equal.
    return m_kTranslate == kOther.m_kTranslate && m_kRotate == kOther.m_kRotate && m_fScale == kOther.m_fScale;
}

void NiQuatTransform::LoadBinary(NiObjectStream& kStream) {
    NiStreamLoad(kStream, m_kTranslate);
    NiStreamLoad(kStream, m_kRotate);
    kStream.ReadValue(m_fScale);
    // Later files have no flags; there an unset part is known by the -FLT_MAX in its value.
    if (kStream.GetFileVersion() > kLastFlaggedVersion) return;
    std::uint8_t aucFlags[3] = {1, 1, 1};
    for (std::uint8_t& rucFlag : aucFlags) kStream.ReadValue(rucFlag);
    // Flags of 1, 0, 1 keep the translation and scale as read and unset the rotation.
    if (aucFlags[0] == 0) InvalidateTranslate();
    if (aucFlags[1] == 0) InvalidateRotate();
    if (aucFlags[2] == 0) InvalidateScale();
}

// Unset parts are written as they stand, marker included, which is how LoadBinary gets them back
// as unset.
void NiQuatTransform::SaveBinary(NiObjectStream& kStream) const {
    NiStreamSave(kStream, m_kTranslate);
    NiStreamSave(kStream, m_kRotate);
    kStream.WriteValue(m_fScale);
}

void NiQuatTransform::DescribeFields(NiDescription& kLines) const {
    kLines.Add(NiDescribeHeader("NiQuatTransform"));
    kLines.Add(NiDescribeValue("m_kTranslate", m_kTranslate));
    kLines.Add(NiDescribeValue("m_kRotate", m_kRotate));
    kLines.Add(NiDescribeValue("m_fScale", m_fScale));
}
