/*
 * Writes the interpolated float into a float extra data and reads it back as the pose value. The
 * base holds the extra data under its general type, so both paths cast it first and leave
 * everything unchanged when the cast fails. The old key-data link comes after the base fields in
 * both loading steps.
 */
#include "engine/animation/controllers/NiFloatExtraDataController.h"

#include "engine/core/extradata/NiFloatExtraData.h"
#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiFloatExtraDataController, NiExtraDataController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiFloatExtraDataController);

bool NiFloatExtraDataController::GetTargetValue(float& rfValue) const {
    const auto* pkData = NiDynamicCast<NiFloatExtraData>(m_spExtraData.Get());
    if (!pkData) return false;
    rfValue = pkData->GetValue();
    return true;
}

void NiFloatExtraDataController::AdvanceTo(float fTime) {
    float fValue = 0.0f;
    // Without a computed value the extra data keeps the one it has.
    if (!ComputeUpdateValue(fTime, fValue)) return;
    if (auto* pkData = NiDynamicCast<NiFloatExtraData>(m_spExtraData.Get())) pkData->SetValue(fValue);
}

void NiFloatExtraDataController::ReadFromStream(NiObjectStream& kStream) {
    NiExtraDataController::ReadFromStream(kStream);
    ReadOldKeyDataLink(kStream);
}

void NiFloatExtraDataController::ResolveLinks(NiObjectStream& kStream) {
    NiExtraDataController::ResolveLinks(kStream);
    ResolveOldKeyData(kStream);
}

void NiFloatExtraDataController::DescribeFields(NiDescription& kLines) const {
    NiExtraDataController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiFloatExtraDataController"));
}
