#pragma once
// Bool keys: kinds none and step, one byte of value after the time.

#include "engine/animation/interpolators/NiAnimKey.h"

#include <cstdint>

struct KeyOperations;

// 8 bytes.
struct NiBoolKey : NiAnimKey {
    bool m_bValue = false;
};

static_assert(sizeof(NiBoolKey) == 8);

// The operations and stride of one bool pair; false for a kind bools do not have.
bool NiDefineBoolKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride);
