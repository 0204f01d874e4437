#pragma once
// The value of a key array at a time, and where a key for a time would go.
//
// Two forms per content:
// - the searching form keeps the caller's last index between calls and scans forward
//   from it (back to key 0 when the time lies before that key), so evaluation at steadily
//   increasing times touches one or two keys. It does not clamp: a time after the last
//   key gives the last key's value, a time before the first key extrapolates the first
//   segment. The interpolators use it with times already mapped into the key range.
// - the clamping form gives the first key's value before the first key, the last key's
//   after the last key, and otherwise searches from key 0.
// An empty array gives the content's default: 0, (0, 0, 0), the identity rotation,
// (0, 0, 0, 1) and false. Rotation arrays of kind Euler are evaluated axis by axis.

#include "engine/animation/interpolators/NiAnimKey.h"
#include "engine/core/math/NiQuat.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec3.h"

#include <cstdint>

// Scans from key 0 to the first key whose time is not below fTime. False when that key's
// time equals fTime (no key may be inserted there); otherwise true with the insertion
// index (uiCount when every key is earlier).
bool FindKeyInsertIndex(float fTime, const NiAnimKey* pkKeys, std::uint32_t uiCount,
                        std::uint32_t& ruiIndex, std::uint8_t ucStride);

float FloatValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                   std::uint32_t& ruiLastIndex, std::uint8_t ucStride);
float FloatValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                   std::uint8_t ucStride);

NiVec3 PositionValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                       std::uint32_t& ruiLastIndex, std::uint8_t ucStride);
NiVec3 PositionValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                       std::uint8_t ucStride);

NiQuat RotationValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                       std::uint32_t& ruiLastIndex, std::uint8_t ucStride);
NiQuat RotationValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                       std::uint8_t ucStride);

NiRgba ColorValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                    std::uint32_t& ruiLastIndex, std::uint8_t ucStride);
NiRgba ColorValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                    std::uint8_t ucStride);
// The searching form at many times, each searched from key 0 (a last index of 0): the
// values ColorValueAt gives, without a call per time.
void ColorValuesAt(const float* pfTimes, std::uint32_t uiTimes, NiRgba* pkResults, const NiAnimKey* pkKeys,
                   KeyKind eKind, std::uint32_t uiCount, std::uint8_t ucStride);

bool BoolValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                 std::uint32_t& ruiLastIndex, std::uint8_t ucStride);
bool BoolValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                 std::uint8_t ucStride);
