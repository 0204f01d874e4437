/*
 * Turns the gathered sums into a transform, dividing each mean by the weight its part kept and
 * giving the rotation unit length.
 */
#include "engine/animation/blend/NiTransformBlendSum.h"

#include <cmath>

bool NiTransformBlendSum::GetResult(NiQuatTransform& rkResult) const {
    rkResult = NiQuatTransform();
    // Totals are usually exactly 1: every source had every part.
    if (m_bTranslate) {
        // With weights 0.75 and 0.25 and no translation in the second source, the total is 0.75
        // and the first translation comes back whole.
        rkResult.SetTranslate(m_fTranslateTotal == 1.0f ? m_kTranslateSum : m_kTranslateSum * (1.0f / m_fTranslateTotal));
    }
    if (m_bRotate) {
        const float fInverseLength = 1.0f / std::sqrt(NiQuat::Dot(m_kRotateSum, m_kRotateSum));
        rkResult.SetRotate(m_kRotateSum.Times(fInverseLength));
    }
    if (m_bScale) rkResult.SetScale(m_fScaleTotal == 1.0f ? m_fScaleSum : m_fScaleSum / m_fScaleTotal);
    return !rkResult.IsInvalid();
}
