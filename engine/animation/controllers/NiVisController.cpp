/*
 * Each update turns the interpolated bool into the target's app-culled flag, inverted, and
 * GetTargetValue inverts it back, so both directions speak of visibility. Loading calls the base
 * class first in both passes, because the old key-data link follows the base fields.
 */
#include "engine/animation/controllers/NiVisController.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"

NI_IMPLEMENT_TYPE(NiVisController, NiBoolInterpController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiVisController);

void NiVisController::AdvanceTo(float fTime) {
    bool bVisible = false;
    // Without a value for this time the flag stays as it was; the false above is never applied.
    if (!ComputeUpdateValue(fTime, bVisible)) return;
    if (NiAVObject* pkObject = TargetAs<NiAVObject>()) pkObject->SetAppCulled(!bVisible);
}

bool NiVisController::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiDynamicCast<NiAVObject>(static_cast<NiObject*>(pkTarget)) != nullptr;
}

void NiVisController::GetTargetValue(bool& rbValue) const {
    if (const NiAVObject* pkObject = TargetAs<NiAVObject>()) rbValue = !pkObject->GetAppCulled();
}

void NiVisController::ReadFromStream(NiObjectStream& kStream) {
    NiBoolInterpController::ReadFromStream(kStream);
    ReadOldKeyDataLink(kStream);
}

void NiVisController::ResolveLinks(NiObjectStream& kStream) {
    NiBoolInterpController::ResolveLinks(kStream);
    ResolveOldKeyData(kStream);
}

void NiVisController::DescribeFields(NiDescription& kLines) const {
    NiBoolInterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiVisController"));
}
