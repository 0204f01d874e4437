#pragma once
// Position keys: none, linear and step share one layout; Bezier and TCB keys are cubic
// Hermite segments whose coefficients A and B are derived and kept in the earlier key.
// Position segments also answer their derivatives, for paths that follow them.

#include "engine/animation/interpolators/NiAnimKey.h"
#include "engine/core/math/NiVec3.h"

#include <cstdint>

struct KeyOperations;

// None, linear, step: 16 bytes.
struct NiPositionKey : NiAnimKey {
    NiVec3 m_kValue;
};

// 64 bytes; A and B are derived.
struct NiPositionBezierKey : NiAnimKey {
    NiVec3 m_kValue;
    NiVec3 m_kInTangent;
    NiVec3 m_kOutTangent;
    NiVec3 m_kA;
    NiVec3 m_kB;
};

// 76 bytes; the tangents, A and B are derived.
struct NiPositionTcbKey : NiAnimKey {
    NiVec3 m_kValue;
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    NiVec3 m_kInTangent;
    NiVec3 m_kOutTangent;
    NiVec3 m_kA;
    NiVec3 m_kB;
};

static_assert(sizeof(NiPositionKey) == 16 && sizeof(NiPositionBezierKey) == 64 && sizeof(NiPositionTcbKey) == 76);

// The value stored in one key of the kind; (0, 0, 0) for a kind position keys do not have.
inline NiVec3 NiPositionKeyValue(const NiAnimKey& kKey, KeyKind eKind) {
    switch (eKind) {
        case KeyNone:
        case KeyLinear:
        case KeyStep: return static_cast<const NiPositionKey&>(kKey).m_kValue;
        case KeyBezier: return static_cast<const NiPositionBezierKey&>(kKey).m_kValue;
        case KeyTcb: return static_cast<const NiPositionTcbKey&>(kKey).m_kValue;
        default: return NiVec3::ZERO;
    }
}

// The moving frame of the segment from key 0 to key 1 at u: the unit tangent, the unit
// normal toward the inside of the bend, the binormal (tangent x normal) and the curvature.
// Where the curve does not bend (curvature 1e-6 or less) the curvature is 0 and the
// normal is a vector perpendicular to the tangent; where it does not move (first
// derivative zero) the tangent is along x.
struct NiPositionFrame {
    NiVec3 m_kTangent;
    NiVec3 m_kNormal;
    NiVec3 m_kBinormal;
    float m_fCurvature = 0.0f;
};
NiPositionFrame PositionFrameAt(float fU, const NiAnimKey& kKey0, const NiAnimKey& kKey1, KeyKind eKind);

// The operations and stride of one position pair; false for a kind position keys do not have.
bool NiDefinePositionKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride);
