/*
 * Keeps a name and the extra data it leads to on the target. AttachTo and CompleteLoad look the
 * name up, while FinishClone takes the copy from the clone context instead. Subclasses then use
 * m_spExtraData without searching again.
 */
#include "engine/animation/controllers/NiExtraDataController.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiObjectNET.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiExtraDataController, NiSingleInterpController);

namespace {
// Puts the copied text under an owner, so each controller frees its own name.
std::unique_ptr<char[]> CopyText(const char* pcText) {
    return std::unique_ptr<char[]>(NiExtraData::CopyText(pcText));
}
}  // namespace

void NiExtraDataController::SetExtraDataName(const char* pcName) {
    m_pcExtraDataName = CopyText(pcName);
}

void NiExtraDataController::ResolveExtraData() {
    m_spExtraData = m_pTarget ? m_pTarget->FindExtraData(m_pcExtraDataName.get()) : nullptr;
}

bool NiExtraDataController::AcceptsTarget(NiObjectNET* pkTarget) const {
    if (!pkTarget) return false;
    return !m_pcExtraDataName || pkTarget->FindExtraData(m_pcExtraDataName.get()) != nullptr;
}

void NiExtraDataController::AttachTo(NiObjectNET* pkTarget) {
    // Dropped before the base attaches, so extra data of the former target is not kept, even when
    // the new target is null.
    m_spExtraData = nullptr;
    NiSingleInterpController::AttachTo(pkTarget);
    if (pkTarget) ResolveExtraData();
}

void NiExtraDataController::ReadFromStream(NiObjectStream& kStream) {
    NiSingleInterpController::ReadFromStream(kStream);
    char* pcName = nullptr;
    kStream.ReadCString(pcName);
    // The controller takes over the text that was read; the former name is freed.
    m_pcExtraDataName.reset(pcName);
}

void NiExtraDataController::CompleteLoad(NiObjectStream& kStream) {
    NiSingleInterpController::CompleteLoad(kStream);
    // Waits for the base to finish loading, as the lookup needs the target and its extra data.
    if (m_pTarget) ResolveExtraData();
}

void NiExtraDataController::WriteToStream(NiObjectStream& kStream) {
    NiSingleInterpController::WriteToStream(kStream);
    kStream.WriteCString(m_pcExtraDataName.get());
}

bool NiExtraDataController::EqualsObject(const NiObject* pkOther) const {
    if (!NiSingleInterpController::EqualsObject(pkOther)) return false;
    const auto* pkController = static_cast<const NiExtraDataController*>(pkOther);
    return NiEqualLinks(m_spExtraData, pkController->m_spExtraData) &&
           NiExtraData::SameText(m_pcExtraDataName.get(), pkController->m_pcExtraDataName.get());
}

void NiExtraDataController::DescribeFields(NiDescription& kLines) const {
    NiSingleInterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiExtraDataController"));
    kLines.Add(NiDescribeString("Extra Data Name", m_pcExtraDataName.get()));
}

void NiExtraDataController::FinishClone(NiCloneContext& kContext) {
    NiSingleInterpController::FinishClone(kContext);
    auto* pkClone = static_cast<NiExtraDataController*>(kContext.FindClone(this));
    // Without a target on both sides the clone gets no extra data here; attaching it later looks
    // the name up.
    if (!pkClone || !m_pTarget || !pkClone->m_pTarget) return;
    // The copy made in this same operation, or none: never the source's own extra data.
    pkClone->m_spExtraData = m_spExtraData ? NiDynamicCast<NiExtraData>(kContext.FindClone(m_spExtraData)) : nullptr;
}

void NiExtraDataController::FillClone(NiExtraDataController* pkClone, NiCloneContext& kContext) {
    NiSingleInterpController::FillClone(pkClone, kContext);
    // The name is copied here, so a clone without a target can still resolve it.
    pkClone->m_pcExtraDataName = CopyText(m_pcExtraDataName.get());
}
