#pragma once
// Colour keys (r, g, b, a): kinds none, linear and step, all in one layout.

#include "engine/animation/interpolators/NiAnimKey.h"
#include "engine/animation/interpolators/NiCurve.h"
#include "engine/core/math/NiRgba.h"

#include <cstdint>

struct KeyOperations;

// 20 bytes.
struct NiColorKey : NiAnimKey {
    NiRgba m_kValue;
};

static_assert(sizeof(NiColorKey) == 20);

// The linear segment from key 0 (u = 0) to key 1 (u = 1), channel by channel. Inline so
// that evaluations of many colours need no call per colour.
inline NiRgba NiColorKeyLerp(float fU, const NiColorKey& kKey0, const NiColorKey& kKey1) {
    const NiRgba& a = kKey0.m_kValue;
    const NiRgba& b = kKey1.m_kValue;
    return NiRgba(NiLerp(fU, a.r, b.r), NiLerp(fU, a.g, b.g), NiLerp(fU, a.b, b.b), NiLerp(fU, a.a, b.a));
}

// The operations and stride of one colour pair; false for a kind colours do not have.
bool NiDefineColorKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride);
