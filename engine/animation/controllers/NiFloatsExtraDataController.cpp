/*
 * Drives one element of a floats extra data array. The element is chosen by m_kIndex, whose class
 * also does the range checks, the file form and the key text, so AdvanceTo and GetTargetValue only
 * pass values through it.
 */
#include "engine/animation/controllers/NiFloatsExtraDataController.h"

#include "engine/core/extradata/NiFloatsExtraData.h"
#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiFloatsExtraDataController, NiExtraDataController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiFloatsExtraDataController);

bool NiFloatsExtraDataController::GetTargetValue(float& rfValue) const {
    // Only a failed cast returns false. An index outside the array still succeeds: index 5 in an
    // array of 3 gives true and 0.
    if (!NiDynamicCast<NiFloatsExtraData>(m_spExtraData.Get())) return false;
    rfValue = NiFloatsExtraDataIndex::ElementAt(m_spExtraData, m_kIndex.Get());
    return true;
}

void NiFloatsExtraDataController::AdvanceTo(float fTime) {
    float fValue = 0.0f;
    if (ComputeUpdateValue(fTime, fValue)) NiFloatsExtraDataIndex::SetElement(m_spExtraData, m_kIndex.Get(), fValue);
}

void NiFloatsExtraDataController::ReadFromStream(NiObjectStream& kStream) {
    NiExtraDataController::ReadFromStream(kStream);
    // The index precedes the old key-data link in the file, so these two reads cannot change
    // places.
    m_kIndex.Read(kStream);
    ReadOldKeyDataLink(kStream);
}

void NiFloatsExtraDataController::ResolveLinks(NiObjectStream& kStream) {
    NiExtraDataController::ResolveLinks(kStream);
    ResolveOldKeyData(kStream);
}

void NiFloatsExtraDataController::WriteToStream(NiObjectStream& kStream) {
    NiExtraDataController::WriteToStream(kStream);
    m_kIndex.Write(kStream);
}

bool NiFloatsExtraDataController::EqualsObject(const NiObject* pkOther) const {
    // The base comparison stands first because the cast needs pkOther to be of this type.
    return NiExtraDataController::EqualsObject(pkOther) &&
           m_kIndex.Get() == static_cast<const NiFloatsExtraDataController*>(pkOther)->m_kIndex.Get();
}

void NiFloatsExtraDataController::DescribeFields(NiDescription& kLines) const {
    NiExtraDataController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiFloatsExtraDataController"));
    m_kIndex.Describe(kLines);
}

void NiFloatsExtraDataController::FillClone(NiFloatsExtraDataController* pkClone, NiCloneContext& kContext) {
    NiExtraDataController::FillClone(pkClone, kContext);
    // Only the index is copied; the clone makes its own key text on request.
    pkClone->m_kIndex.Set(m_kIndex.Get());
}
