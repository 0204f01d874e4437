/*
 * Maps a bool controller's value onto the active flag of the modifier found by the base class.
 */
#include "engine/particles/controllers/NiPSysModifierActiveCtlr.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

NI_IMPLEMENT_TYPE(NiPSysModifierActiveCtlr, NiPSysModifierBoolCtlr);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysModifierActiveCtlr);

void NiPSysModifierActiveCtlr::GetTargetValue(bool& rbValue) const {
    rbValue = m_pkModifier && m_pkModifier->GetActive();
}

void NiPSysModifierActiveCtlr::SetTargetValue(const bool& bValue) {
    // The comparison comes first so that an animation holding the same value for many updates does
    // not call SetActive again each time.
    if (m_pkModifier && m_pkModifier->GetActive() != bValue) m_pkModifier->SetActive(bValue);
}

void NiPSysModifierActiveCtlr::DescribeFields(NiDescription& kLines) const {
    NiPSysModifierBoolCtlr::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
