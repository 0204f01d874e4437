/*
 * Binds each concrete controller to one getter and setter pair of the rotation modifier, handed to
 * the shared parameter controller as member function pointers.
 */
#include "engine/particles/controllers/NiPSysRotationParamCtlr.h"

#include "engine/particles/modifiers/NiPSysRotationModifier.h"

// The header declares this instantiation extern, so it has to be defined here, where the modifier
// is a complete type.
template class NiPSysModifierParamCtlr<NiPSysRotationModifier>;

NI_IMPLEMENT_TYPE(NiPSysRotationParamCtlr, NiPSysModifierFloatCtlr);

// The base stays abstract to the stream; a controller made through this macro differs from its
// siblings in its accessor pair.
#define NI_IMPLEMENT_ROTATION_PARAM_CTLR(classname, getter, setter)                 \
    NI_IMPLEMENT_TYPE(classname, NiPSysRotationParamCtlr);                          \
    NI_IMPLEMENT_CREATE_AND_CLONE(classname);                                       \
    classname::classname(const char* pcModifierName)                               \
        : NiPSysRotationParamCtlr(&NiPSysRotationModifier::getter, &NiPSysRotationModifier::setter, pcModifierName) {}

NI_IMPLEMENT_ROTATION_PARAM_CTLR(NiPSysInitialRotSpeedCtlr, GetInitialRotSpeed, SetInitialRotSpeed)
NI_IMPLEMENT_ROTATION_PARAM_CTLR(NiPSysInitialRotSpeedVarCtlr, GetInitialRotSpeedVar, SetInitialRotSpeedVar)
NI_IMPLEMENT_ROTATION_PARAM_CTLR(NiPSysInitialRotAngleCtlr, GetInitialRotAngle, SetInitialRotAngle)
NI_IMPLEMENT_ROTATION_PARAM_CTLR(NiPSysInitialRotAngleVarCtlr, GetInitialRotAngleVar, SetInitialRotAngleVar)
