/*
 * Copies the interpolated colour into the extra data that the base class found by name. AdvanceTo
 * and GetTargetValue both check its class first, since the name alone may lead to extra data of
 * another kind.
 */
#include "engine/animation/controllers/NiColorExtraDataController.h"

#include "engine/core/extradata/NiColorExtraData.h"
#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiColorExtraDataController, NiExtraDataController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiColorExtraDataController);

bool NiColorExtraDataController::GetTargetValue(NiRgba& rkValue) const {
    const auto* pkData = NiDynamicCast<NiColorExtraData>(m_spExtraData.Get());
    // rkValue is left untouched when there is no colour to give.
    if (!pkData) return false;
    rkValue = pkData->GetColor();
    return true;
}

void NiColorExtraDataController::AdvanceTo(float fTime) {
    NiRgba kValue;
    if (!ComputeUpdateValue(fTime, kValue)) return;
    if (auto* pkData = NiDynamicCast<NiColorExtraData>(m_spExtraData.Get())) {
        pkData->SetColor(kValue.r, kValue.g, kValue.b, kValue.a);
    }
}

void NiColorExtraDataController::ReadFromStream(NiObjectStream& kStream) {
    NiExtraDataController::ReadFromStream(kStream);
    // The old link follows the base fields, so ResolveLinks must also take it after the base's
    // links.
    ReadOldKeyDataLink(kStream);
}

void NiColorExtraDataController::ResolveLinks(NiObjectStream& kStream) {
    NiExtraDataController::ResolveLinks(kStream);
    ResolveOldKeyData(kStream);
}

void NiColorExtraDataController::DescribeFields(NiDescription& kLines) const {
    NiExtraDataController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiColorExtraDataController"));
}
