/*
 * Samples the float keys at the scaled time and multiplies the resulting roll onto the target's
 * current rotation; without a scene object as target or without keys the rotation stays as it is.
 */
#include "engine/animation/controllers/NiRollController.h"

#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/animation/interpolators/NiLookAtInterpolator.h"
#include "engine/core/scene/NiAVObject.h"

NI_IMPLEMENT_TYPE(NiRollController, NiFloatController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiRollController);

void NiRollController::AdvanceTo(float fTime) {
    auto* pkTarget = NiDynamicCast<NiAVObject>(static_cast<NiObject*>(m_pTarget));
    if (!pkTarget || ShouldSkipUpdate(fTime)) return;
    if (!m_spFloatData || !m_spFloatData->GetArray().HasKeys()) return;
    const NiKeyArrayHolder& kKeys = m_spFloatData->GetArray();
    const float fRoll =
        FloatValueAt(m_fScaledTime, kKeys.GetKeys(), kKeys.GetKind(), kKeys.GetCount(), m_uiLastIdx, kKeys.GetStride());
    // The product is stored back, so the roll builds on itself unless another controller sets the
    // rotation afresh before the next run.
    pkTarget->SetRotate(pkTarget->GetRotate() * NiLookAtInterpolator::RollMatrix(fRoll));
}

bool NiRollController::HasValidTarget() const {
    return NiDynamicCast<NiAVObject>(static_cast<NiObject*>(m_pTarget)) != nullptr;
}
