/*
 * Defines the emitter's parameter controllers by binding each class to one getter and setter pair
 * of NiPSysEmitter. The shared template does the reading, writing and target checks through those
 * two member pointers.
 */
#include "engine/particles/controllers/NiPSysEmitterParamCtlr.h"

#include "engine/particles/emitters/NiPSysEmitter.h"

// The header's extern template declaration keeps other sources from instantiating this, so the one
// definition must stay here, where NiPSysEmitter is fully declared.
template class NiPSysModifierParamCtlr<NiPSysEmitter>;

// The parent named is the float controller, since the template between them declares no type
// object.
NI_IMPLEMENT_TYPE(NiPSysEmitterParamCtlr, NiPSysModifierFloatCtlr);

#define NI_IMPLEMENT_EMITTER_PARAM_CTLR(classname, getter, setter)                  \
    NI_IMPLEMENT_TYPE(classname, NiPSysEmitterParamCtlr);                           \
    NI_IMPLEMENT_CREATE_AND_CLONE(classname);                                       \
    classname::classname(const char* pcModifierName)                               \
        : NiPSysEmitterParamCtlr(&NiPSysEmitter::getter, &NiPSysEmitter::setter, pcModifierName) {}

// A further parameter needs its class in the header and a line here.
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterSpeedCtlr, GetSpeed, SetSpeed)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterDeclinationCtlr, GetDeclination, SetDeclination)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterDeclinationVarCtlr, GetDeclinationVar, SetDeclinationVar)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterPlanarAngleCtlr, GetPlanarAngle, SetPlanarAngle)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterPlanarAngleVarCtlr, GetPlanarAngleVar, SetPlanarAngleVar)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterInitialRadiusCtlr, GetInitialRadius, SetInitialRadius)
NI_IMPLEMENT_EMITTER_PARAM_CTLR(NiPSysEmitterLifeSpanCtlr, GetLifeSpan, SetLifeSpan)
