/*
 * Carries an optional link to float key data through loading, saving, comparison and cloning, for
 * controllers that read their keys directly. Loading takes two steps: ReadFromStream takes the
 * link's id, and ResolveLinks later fetches the object, so the two must go through the links in
 * the same order, the base class's first. The methods that dereference the data check it for null
 * first.
 */
#include "engine/animation/controllers/NiFloatController.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiFloatController, NiTimeController);

NiAnimKey* NiFloatController::GetKeys(std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) const {
    if (!m_spFloatData) {
        ruiCount = 0;
        reKind = KeyNone;
        rucStride = 0;
        return nullptr;
    }
    return m_spFloatData->GetKeys(ruiCount, reKind, rucStride);
}

void NiFloatController::ReadFromStream(NiObjectStream& kStream) {
    NiTimeController::ReadFromStream(kStream);
    kStream.ReadLinkId();
}

void NiFloatController::ResolveLinks(NiObjectStream& kStream) {
    NiTimeController::ResolveLinks(kStream);
    NiPointer<NiObject> spLinked = kStream.NextLinkedReference();
    // A null link is accepted and leaves the controller without data; a linked object of another
    // type is damage and changes nothing here.
    if (spLinked && !NiDynamicCast<NiFloatData>(spLinked.Get())) {
        kStream.ReportDamage("NIF file links a float controller to data that is not float data.");
        return;
    }
    m_spFloatData = NiDynamicCast<NiFloatData>(std::move(spLinked));
}

bool NiFloatController::RegisterForSave(NiObjectStream& kStream) {
    if (!NiTimeController::RegisterForSave(kStream)) return false;
    if (m_spFloatData) m_spFloatData->RegisterForSave(kStream);
    return true;
}

void NiFloatController::WriteToStream(NiObjectStream& kStream) {
    NiTimeController::WriteToStream(kStream);
    kStream.WriteLink(m_spFloatData);
}

bool NiFloatController::EqualsObject(const NiObject* pkOther) const {
    // The base comparison has to pass first, since the cast below needs pkOther to be of this
    // type.
    if (!NiTimeController::EqualsObject(pkOther)) return false;
    const NiFloatData* pkTheirs = static_cast<const NiFloatController*>(pkOther)->m_spFloatData;
    return NiEqualLinks(m_spFloatData, pkTheirs);
}

void NiFloatController::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiFloatController"));
}

void NiFloatController::FinishClone(NiCloneContext& kContext) {
    NiTimeController::FinishClone(kContext);
    // The check keeps data that was already finished through another owner from being finished
    // again.
    if (m_spFloatData && !kContext.IsProcessed(m_spFloatData)) m_spFloatData->FinishClone(kContext);
}

void NiFloatController::FillClone(NiFloatController* pkClone, NiCloneContext& kContext) {
    NiTimeController::FillClone(pkClone, kContext);
    pkClone->m_uiLastIdx = m_uiLastIdx;
    if (m_spFloatData) pkClone->m_spFloatData = static_cast<NiFloatData*>(m_spFloatData->MakeClone(kContext));
}
