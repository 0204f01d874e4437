/*
 * Writes the controller's current float into the alpha of its target material at each update.
 * Loading takes two steps: ReadFromStream reads the old key data link, and ResolveLinks later
 * resolves it.
 */
#include "engine/animation/controllers/NiAlphaController.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/properties/NiMaterialProperty.h"

NI_IMPLEMENT_TYPE(NiAlphaController, NiFloatInterpController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiAlphaController);

void NiAlphaController::AdvanceTo(float fTime) {
    float fValue = 0.0f;
    // Without a computed value the material keeps both its alpha and its revision.
    if (!ComputeUpdateValue(fTime, fValue)) return;
    NiMaterialProperty* pkMaterial = TargetAs<NiMaterialProperty>();
    if (!pkMaterial) return;
    // Raised on every write, even when the new alpha equals the old one.
    pkMaterial->IncrementRevisionID();
    pkMaterial->SetAlpha(fValue);
}

bool NiAlphaController::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiDynamicCast<NiMaterialProperty>(static_cast<NiObject*>(pkTarget)) != nullptr;
}

void NiAlphaController::GetTargetValue(float& rfValue) const {
    // Without a material target, rfValue keeps what the caller put in it.
    if (const NiMaterialProperty* pkMaterial = TargetAs<NiMaterialProperty>()) rfValue = pkMaterial->GetAlpha();
}

void NiAlphaController::ReadFromStream(NiObjectStream& kStream) {
    NiFloatInterpController::ReadFromStream(kStream);
    ReadOldKeyDataLink(kStream);
}

void NiAlphaController::ResolveLinks(NiObjectStream& kStream) {
    NiFloatInterpController::ResolveLinks(kStream);
    ResolveOldKeyData(kStream);
}

void NiAlphaController::DescribeFields(NiDescription& kLines) const {
    NiFloatInterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiAlphaController"));
}
