#include "engine/animation/blend/NiTransformBlendSum.h"

void NiTransformBlendSum::Add(float fWeight, const NiQuatTransform& kSource) {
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

bool NiTransformBlendSum::GetResult(NiQuatTransform& rkResult) const {
    rkResult = NiQuatTransform();
    if (m_bTranslate) rkResult.SetTranslate(m_kTranslateSum * (1.0f / m_fTranslateTotal));
    if (m_bRotate) {
        NiQuat kRotate = m_kRotateSum;
        kRotate.Normalize();
        rkResult.SetRotate(kRotate);
    }
    if (m_bScale) rkResult.SetScale(m_fScaleSum / m_fScaleTotal);
    return !rkResult.IsInvalid();
}
