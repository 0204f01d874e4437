#pragma once
// Colour keys (r, g, b, a): kinds none, linear and step, all in one layout.

#include "engine/animation/interpolators/NiAnimKey.h"
#include "engine/core/math/NiRgba.h"

#include <cstdint>

struct KeyOperations;

// 20 bytes.
struct NiColorKey : NiAnimKey {
    NiRgba m_kValue;
};

static_assert(sizeof(NiColorKey) == 20);

// The operations and stride of one colour pair; false for a kind colours do not have.
bool NiDefineColorKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride);
