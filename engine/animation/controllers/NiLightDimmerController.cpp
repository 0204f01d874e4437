/*
 * Passes an animated float from the base controller to a light's dimmer, and reads the dimmer back
 * as the target's current value. Loading, saving and comparing are left to the base, as there is
 * no state here.
 */
#include "engine/animation/controllers/NiLightDimmerController.h"

#include "engine/core/effects/NiLight.h"
#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiLightDimmerController, NiFloatInterpController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiLightDimmerController);

void NiLightDimmerController::AdvanceTo(float fTime) {
    float fValue = 0.0f;
    // Without a computed value neither the revision nor the dimmer changes.
    if (!ComputeUpdateValue(fTime, fValue)) return;
    NiLight* pkLight = TargetAs<NiLight>();
    if (!pkLight) return;
    pkLight->IncrementRevisionID();
    pkLight->SetDimmer(fValue);
}

bool NiLightDimmerController::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiDynamicCast<NiLight>(static_cast<NiObject*>(pkTarget)) != nullptr;
}

void NiLightDimmerController::GetTargetValue(float& rfValue) const {
    // With no light the caller's value stays as it was.
    if (const NiLight* pkLight = TargetAs<NiLight>()) rfValue = pkLight->GetDimmer();
}

void NiLightDimmerController::DescribeFields(NiDescription& kLines) const {
    NiFloatInterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiLightDimmerController"));
}
