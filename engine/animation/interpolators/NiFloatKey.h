#pragma once
// Float keys: none, linear and step share one layout; Bezier keys keep their tangents in
// 16-bit fixed point; TCB keys keep the tangents they derive from their neighbours.

#include "core/math/BrFixed16.h"
#include "engine/animation/interpolators/NiAnimKey.h"

#include <cstdint>

struct KeyOperations;

// None, linear, step: 8 bytes.
struct NiFloatKey : NiAnimKey {
    float m_fValue = 0.0f;
};

// 12 bytes: tangents step by 1/128 and saturate at -256 and 255.9921875.
struct NiFloatBezierKey : NiAnimKey {
    float m_fValue = 0.0f;
    BrFixed16 m_kInTangent;
    BrFixed16 m_kOutTangent;
};

// 28 bytes; the tangents are derived.
struct NiFloatTcbKey : NiAnimKey {
    float m_fValue = 0.0f;
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    float m_fInTangent = 0.0f;
    float m_fOutTangent = 0.0f;
};

static_assert(sizeof(NiFloatKey) == 8 && sizeof(NiFloatBezierKey) == 12 && sizeof(NiFloatTcbKey) == 28);

// The value stored in one key of the kind; 0 for a kind float keys do not have.
inline float NiFloatKeyValue(const NiAnimKey& kKey, KeyKind eKind) {
    switch (eKind) {
        case KeyNone:
        case KeyLinear:
        case KeyStep: return static_cast<const NiFloatKey&>(kKey).m_fValue;
        case KeyBezier: return static_cast<const NiFloatBezierKey&>(kKey).m_fValue;
        case KeyTcb: return static_cast<const NiFloatTcbKey&>(kKey).m_fValue;
        default: return 0.0f;
    }
}

// The operations and stride of one float pair; false for a kind float keys do not have.
bool NiDefineFloatKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride);
