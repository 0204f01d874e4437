/*
 * Ties a controller to a modifier by name. The name is an owned copy that is saved and cloned,
 * while the modifier pointer is derived from it: attaching and completing a load look it up in the
 * target, and finishing a clone maps it to the copied modifier. Changing the name alone leaves the
 * pointer as it was.
 */
#include "engine/particles/controllers/NiPSysModifierCtlr.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/utility/NiArrayUtility.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <cstring>

NI_IMPLEMENT_TYPE(NiPSysModifierCtlr, NiSingleInterpController);

namespace {

// A null name equals only another null, so null and an empty string differ, and strcmp never
// receives null.
bool SameText(const char* pcA, const char* pcB) {
    if (!pcA || !pcB) return pcA == pcB;
    return std::strcmp(pcA, pcB) == 0;
}
}  // namespace

NiPSysModifierCtlr::NiPSysModifierCtlr(const char* pcModifierName) : m_pcModifierName(NiCopyText(pcModifierName)) {}

NiPSysModifierCtlr::~NiPSysModifierCtlr() {
    delete[] m_pcModifierName;
}

void NiPSysModifierCtlr::SetModifierName(const char* pcName) {
    // Setting the pointer already held would otherwise only replace the text with its own copy.
    if (pcName == m_pcModifierName) return;
    // Copied before the old text is freed, because pcName may point inside it, as with
    // GetModifierName() + 2.
    char* pcCopy = NiCopyText(pcName);
    delete[] m_pcModifierName;
    m_pcModifierName = pcCopy;
}

NiPSysModifier* NiPSysModifierCtlr::FindModifierIn(const NiObjectNET* pkTarget) const {
    const auto* pkSystem = NiDynamicCast<NiParticleSystem>(static_cast<const NiObject*>(pkTarget));
    return pkSystem && m_pcModifierName ? pkSystem->GetModifierByName(m_pcModifierName) : nullptr;
}

bool NiPSysModifierCtlr::AcceptsTarget(NiObjectNET* pkTarget) const {
    return m_pTarget && FindModifierIn(pkTarget) != nullptr;
}

void NiPSysModifierCtlr::OnSystemReset() {}

void NiPSysModifierCtlr::AttachTo(NiObjectNET* pkTarget) {
    // Cleared before the base class attaches, so detaching with a null target leaves no pointer
    // into the former system.
    m_pkModifier = nullptr;
    NiSingleInterpController::AttachTo(pkTarget);
    if (pkTarget) m_pkModifier = FindModifierIn(pkTarget);
}

void NiPSysModifierCtlr::CompleteLoad(NiObjectStream& kStream) {
    NiSingleInterpController::CompleteLoad(kStream);
    if (m_pTarget) m_pkModifier = FindModifierIn(m_pTarget);
}

void NiPSysModifierCtlr::ReadFromStream(NiObjectStream& kStream) {
    NiSingleInterpController::ReadFromStream(kStream);
    delete[] m_pcModifierName;
    kStream.ReadCString(m_pcModifierName);
    // A modifier found under the earlier name no longer counts; CompleteLoad does the new lookup.
    m_pkModifier = nullptr;
}

void NiPSysModifierCtlr::WriteToStream(NiObjectStream& kStream) {
    NiSingleInterpController::WriteToStream(kStream);
    kStream.WriteCString(m_pcModifierName);
}

bool NiPSysModifierCtlr::EqualsObject(const NiObject* pkOther) const {
    if (!NiSingleInterpController::EqualsObject(pkOther)) return false;
    const auto* pkController = static_cast<const NiPSysModifierCtlr*>(pkOther);
    const NiPSysModifier* pkTheirs = pkController->m_pkModifier;
    return NiEqualLinks(m_pkModifier, pkTheirs) && SameText(m_pcModifierName, pkController->m_pcModifierName);
}

void NiPSysModifierCtlr::DescribeFields(NiDescription& kLines) const {
    NiSingleInterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("Modifier Name", m_pcModifierName));
}

void NiPSysModifierCtlr::FillClone(NiPSysModifierCtlr* pkClone, NiCloneContext& kContext) {
    NiSingleInterpController::FillClone(pkClone, kContext);
    // Gives the clone its own text, as each controller's destructor frees the name it holds.
    pkClone->SetModifierName(m_pcModifierName);
}

void NiPSysModifierCtlr::FinishClone(NiCloneContext& kContext) {
    NiSingleInterpController::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysModifierCtlr*>(kContext.FindClone(this));
    if (!pkClone || pkClone == this) return;
    // Starts from null, so a clone without a target, or one whose modifier was not copied, never
    // drives the original's modifier.
    pkClone->m_pkModifier = nullptr;
    if (pkClone->m_pTarget && m_pkModifier) {
        pkClone->m_pkModifier = NiDynamicCast<NiPSysModifier>(kContext.FindClone(m_pkModifier));
    }
}
