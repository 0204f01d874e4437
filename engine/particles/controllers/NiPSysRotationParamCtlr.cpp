#include "engine/particles/controllers/NiPSysRotationParamCtlr.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/particles/modifiers/NiPSysRotationModifier.h"

NI_IMPLEMENT_TYPE(NiPSysRotationParamCtlr, NiPSysModifierFloatCtlr);

bool NiPSysRotationParamCtlr::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiPSysModifierFloatCtlr::AcceptsTarget(pkTarget) &&
           NiIsKindOf(NiPSysRotationModifier::ms_kTypeObject, FindModifierIn(pkTarget));
}

NiPSysRotationModifier* NiPSysRotationParamCtlr::GetRotationModifier() const {
    return NiDynamicCast<NiPSysRotationModifier>(m_pkModifier);
}

void NiPSysRotationParamCtlr::GetTargetValue(float& rfValue) const {
    const NiPSysRotationModifier* pkModifier = GetRotationModifier();
    rfValue = pkModifier ? (pkModifier->*m_pfnGet)() : 0.0f;
}

void NiPSysRotationParamCtlr::SetTargetValue(const float& fValue) {
    if (NiPSysRotationModifier* pkModifier = GetRotationModifier()) (pkModifier->*m_pfnSet)(fValue);
}

void NiPSysRotationParamCtlr::DescribeFields(NiDescription& kLines) const {
    NiPSysModifierFloatCtlr::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(GetTypeObject()->GetName()));
}

#define NI_IMPLEMENT_ROTATION_PARAM_CTLR(classname, getter, setter)                 \
    NI_IMPLEMENT_TYPE(classname, NiPSysRotationParamCtlr);                          \
    NI_IMPLEMENT_CREATE_AND_CLONE(classname);                                       \
    classname::classname(const char* pcModifierName)                               \
        : NiPSysRotationParamCtlr(&NiPSysRotationModifier::getter, &NiPSysRotationModifier::setter, pcModifierName) {}

NI_IMPLEMENT_ROTATION_PARAM_CTLR(NiPSysInitialRotSpeedCtlr, GetInitialRotSpeed, SetInitialRotSpeed)
NI_IMPLEMENT_ROTATION_PARAM_CTLR(NiPSysInitialRotSpeedVarCtlr, GetInitialRotSpeedVar, SetInitialRotSpeedVar)
NI_IMPLEMENT_ROTATION_PARAM_CTLR(NiPSysInitialRotAngleCtlr, GetInitialRotAngle, SetInitialRotAngle)
NI_IMPLEMENT_ROTATION_PARAM_CTLR(NiPSysInitialRotAngleVarCtlr, GetInitialRotAngleVar, SetInitialRotAngleVar)
