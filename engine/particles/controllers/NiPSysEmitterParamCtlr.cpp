#include "engine/particles/controllers/NiPSysEmitterParamCtlr.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/particles/emitters/NiPSysEmitter.h"

NI_IMPLEMENT_TYPE(NiPSysEmitterParamCtlr, NiPSysModifierFloatCtlr);

bool NiPSysEmitterParamCtlr::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiPSysModifierFloatCtlr::AcceptsTarget(pkTarget) &&
           NiIsKindOf(NiPSysEmitter::ms_kTypeObject, FindModifierIn(pkTarget));
}

NiPSysEmitter* NiPSysEmitterParamCtlr::GetEmitter() const {
    return NiDynamicCast<NiPSysEmitter>(m_pkModifier);
}

void NiPSysEmitterParamCtlr::GetTargetValue(float& rfValue) const {
    const NiPSysEmitter* pkEmitter = GetEmitter();
    rfValue = pkEmitter ? (pkEmitter->*m_pfnGet)() : 0.0f;
}

void NiPSysEmitterParamCtlr::SetTargetValue(const float& fValue) {
    if (NiPSysEmitter* pkEmitter = GetEmitter()) (pkEmitter->*m_pfnSet)(fValue);
}

void NiPSysEmitterParamCtlr::DescribeFields(NiDescription& kLines) const {
    NiPSysModifierFloatCtlr::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(GetTypeObject()->GetName()));
}

#define NI_IMPLEMENT_EMITTER_PARAM_CTLR(classname, getter, setter)                  \
    NI_IMPLEMENT_TYPE(classname, NiPSysEmitterParamCtlr);                           \
    NI_IMPLEMENT_CREATE_AND_CLONE(classname);                                       \
    classname::classname(const char* pcModifierName)                               \
        : NiPSysEmitterParamCtlr(&NiPSysEmitter::getter, &NiPSysEmitter::setter, pcModifierName) {}

NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterSpeedCtlr, GetSpeed, SetSpeed)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterDeclinationCtlr, GetDeclination, SetDeclination)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterDeclinationVarCtlr, GetDeclinationVar, SetDeclinationVar)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterPlanarAngleCtlr, GetPlanarAngle, SetPlanarAngle)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterPlanarAngleVarCtlr, GetPlanarAngleVar, SetPlanarAngleVar)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterInitialRadiusCtlr, GetInitialRadius, SetInitialRadius)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterLifeSpanCtlr, GetLifeSpan, SetLifeSpan)
