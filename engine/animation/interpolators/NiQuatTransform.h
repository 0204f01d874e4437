#pragma once
// A transform as animation produces it: translation, rotation and uniform scale, each of
// which may be unset. Unset is marked by -FLT_MAX in the part's tested component (translate
// x, rotate x, scale); consumers leave an unset part of their target alone.
//
// Stream form: translate (three f32), rotate (w, x, y, z), scale; files of 10.1.0.109 and
// older follow with three u8 flags (translate, rotate, scale), 0 unsetting that part.
// The writer never writes the flags.

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiQuat.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiObject.h"

#include <cfloat>

class NiObjectStream;

class NiQuatTransform {
public:
    static constexpr float UNSET = -FLT_MAX;

    // Every component of every part unset.
    NiQuatTransform() = default;
    NiQuatTransform(const NiVec3& kTranslate, const NiQuat& kRotate, float fScale)
        : m_kTranslate(kTranslate), m_kRotate(kRotate), m_fScale(fScale) {}

    bool IsTranslateValid() const { return m_kTranslate.x != UNSET; }
    bool IsRotateValid() const { return m_kRotate.x != UNSET; }
    bool IsScaleValid() const { return m_fScale != UNSET; }
    bool IsInvalid() const { return !IsTranslateValid() && !IsRotateValid() && !IsScaleValid(); }

    const NiVec3& GetTranslate() const { return m_kTranslate; }
    const NiQuat& GetRotate() const { return m_kRotate; }
    float GetScale() const { return m_fScale; }
    void SetTranslate(const NiVec3& kTranslate) { m_kTranslate = kTranslate; }
    void SetRotate(const NiQuat& kRotate) { m_kRotate = kRotate; }
    void SetScale(float fScale) { m_fScale = fScale; }
    void InvalidateTranslate() { m_kTranslate.x = UNSET; }
    void InvalidateRotate() { m_kRotate.x = UNSET; }
    void InvalidateScale() { m_fScale = UNSET; }

    // Row-major rotation matrix of a unit quaternion. Inline: every animated bone needs one
    // each frame, and the entries then go straight to the bone instead of through memory.
    static NiMat33 RotationMatrix(const NiQuat& kRotate);

    // Each valid part inverted on its own: 1/scale, conjugate, -translate.
    void InvertParts(NiQuatTransform& rkResult) const;
    // The inverse transform; unset scale counts as 1 and unset rotation as the identity
    // when the translation is inverted.
    void Invert(NiQuatTransform& rkResult) const;
    // This transform applied after kOther's parts: the translate of kOther is rotated and
    // scaled by both scales. A part is set only when both inputs set it.
    void Compose(const NiQuatTransform& kOther, NiQuatTransform& rkResult) const;
    // Part by part: product of scales, unit product of rotations, sum of translations.
    void ComposeParts(const NiQuatTransform& kOther, NiQuatTransform& rkResult) const;
    // All eight floats equal.
    bool Equals(const NiQuatTransform& kOther) const;

    void LoadBinary(NiObjectStream& kStream);
    void SaveBinary(NiObjectStream& kStream) const;
    // The header "--- NiQuatTransform ---" and the three part lines.
    void DescribeFields(NiDescription& kLines) const;

private:
    NiVec3 m_kTranslate{UNSET, UNSET, UNSET};
    NiQuat m_kRotate = NiQuat::UNSET;
    float m_fScale = UNSET;
};

inline NiMat33 NiQuatTransform::RotationMatrix(const NiQuat& q) {
    const float w = q.w;
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    return NiMat33(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y),
                   2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x),
                   2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
}
