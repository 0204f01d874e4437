#pragma once
// Blends transforms part by part with normalised weights, as the transform blends do:
// translations and scales are weighted means over the sources that have that part (a
// source without it gives up its weight from that part's total), rotations a weighted sum
// made unit length, each turned first into the hemisphere of the sum so far. Parts no
// source had stay unset.

#include "engine/animation/interpolators/NiQuatTransform.h"

#include <cmath>

class NiTransformBlendSum {
public:
    // A source that gave no transform at all.
    void AddMissing(float fWeight) {
        m_fTranslateTotal -= fWeight;
        m_fScaleTotal -= fWeight;
    }
    // Inline, as GetResult: called for every entry of every transform blend each update,
    // and the sum then stays in registers.
    void Add(float fWeight, const NiQuatTransform& kSource);
    // False when no source gave any part; rkResult then has every part unset.
    bool GetResult(NiQuatTransform& rkResult) const;
    // GetResult in two steps, for a caller with many results: the rotation first stays the
    // plain weighted sum (rbRotationSum says so), and MakeRotationUnit then finishes it, so
    // the callers' long divisions can run in one tight loop.
    bool GetResultBeforeUnitRotation(NiQuatTransform& rkResult, bool& rbRotationSum) const;
    static void MakeRotationUnit(NiQuatTransform& rkResult);

private:
    NiVec3 m_kTranslateSum;
    NiQuat m_kRotateSum{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fScaleSum = 0.0f;
    float m_fTranslateTotal = 1.0f;
    float m_fScaleTotal = 1.0f;
    bool m_bTranslate = false;
    bool m_bRotate = false;
    bool m_bScale = false;
};

inline void NiTransformBlendSum::Add(float fWeight, const NiQuatTransform& kSource) {
    if (kSource.IsTranslateValid()) {
        m_kTranslateSum += kSource.GetTranslate() * fWeight;
        m_bTranslate = true;
    } else {
        m_fTranslateTotal -= fWeight;
    }
    if (kSource.IsRotateValid()) {
        NiQuat kRotate = kSource.GetRotate();
        if (m_bRotate && NiQuat::Dot(m_kRotateSum, kRotate) < 0.0f) kRotate = kRotate.Negated();
        m_kRotateSum = m_kRotateSum.Add(kRotate.Times(fWeight));
        m_bRotate = true;
    }
    if (kSource.IsScaleValid()) {
        m_fScaleSum += kSource.GetScale() * fWeight;
        m_bScale = true;
    } else {
        m_fScaleTotal -= fWeight;
    }
}

inline bool NiTransformBlendSum::GetResult(NiQuatTransform& rkResult) const {
    bool bRotationSum = false;
    const bool bAny = GetResultBeforeUnitRotation(rkResult, bRotationSum);
    if (bRotationSum) MakeRotationUnit(rkResult);
    return bAny;
}

inline bool NiTransformBlendSum::GetResultBeforeUnitRotation(NiQuatTransform& rkResult, bool& rbRotationSum) const {
    rkResult = NiQuatTransform();
    // Totals are usually exactly 1: every source had every part.
    if (m_bTranslate) {
        rkResult.SetTranslate(m_fTranslateTotal == 1.0f ? m_kTranslateSum : m_kTranslateSum * (1.0f / m_fTranslateTotal));
    }
    rbRotationSum = m_bRotate;
    if (m_bRotate) rkResult.SetRotate(m_kRotateSum);
    if (m_bScale) rkResult.SetScale(m_fScaleTotal == 1.0f ? m_fScaleSum : m_fScaleSum / m_fScaleTotal);
    return !rkResult.IsInvalid();
}

inline void NiTransformBlendSum::MakeRotationUnit(NiQuatTransform& rkResult) {
    const NiQuat& kSum = rkResult.GetRotate();
    const float fInverseLength = 1.0f / std::sqrt(NiQuat::Dot(kSum, kSum));
    rkResult.SetRotate(kSum.Times(fInverseLength));
}
