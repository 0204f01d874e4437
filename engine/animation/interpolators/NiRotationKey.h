#pragma once
// Rotation keys: quaternions stored w, x, y, z. None, linear and step share one layout;
// Bezier keys derive an intermediate quaternion for squad; TCB keys derive an outgoing
// and an incoming control. Euler rotations have their own key (NiEulerRotationKey.h).

#include "engine/animation/interpolators/NiAnimKey.h"
#include "engine/core/math/NiQuat.h"

#include <cstdint>

struct KeyOperations;

// None, linear, step: 20 bytes.
struct NiRotationKey : NiAnimKey {
    NiQuat m_kValue;
};

// 36 bytes; the intermediate quaternion is derived.
struct NiRotationBezierKey : NiAnimKey {
    NiQuat m_kValue;
    NiQuat m_kIntermediate;
};

// 64 bytes; the controls are derived.
struct NiRotationTcbKey : NiAnimKey {
    NiQuat m_kValue;
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    NiQuat m_kOutControl;
    NiQuat m_kInControl;
};

static_assert(sizeof(NiRotationKey) == 20 && sizeof(NiRotationBezierKey) == 36 && sizeof(NiRotationTcbKey) == 64);

// The quaternion stored in one key of the kind; the identity for Euler keys (evaluated
// per axis) and for kinds rotations do not have.
inline NiQuat NiRotationKeyValue(const NiAnimKey& kKey, KeyKind eKind) {
    switch (eKind) {
        case KeyNone:
        case KeyLinear:
        case KeyStep: return static_cast<const NiRotationKey&>(kKey).m_kValue;
        case KeyBezier: return static_cast<const NiRotationBezierKey&>(kKey).m_kValue;
        case KeyTcb: return static_cast<const NiRotationTcbKey&>(kKey).m_kValue;
        default: return NiQuat::IDENTITY;
    }
}

// The operations and stride of one rotation pair (Euler included); false for a kind
// rotations do not have.
bool NiDefineRotationKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride);
