/*
 * Binds the gravity modifier's strength accessors to the shared parameter controller.
 */
#include "engine/particles/controllers/NiPSysGravityStrengthCtlr.h"

#include "engine/particles/modifiers/NiPSysGravityModifier.h"

template class NiPSysModifierParamCtlr<NiPSysGravityModifier>;

// The template base has no type object, so the float controller is the registered parent.
NI_IMPLEMENT_TYPE(NiPSysGravityStrengthCtlr, NiPSysModifierFloatCtlr);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysGravityStrengthCtlr);

NiPSysGravityStrengthCtlr::NiPSysGravityStrengthCtlr(const char* pcModifierName)
    : NiPSysModifierParamCtlr(&NiPSysGravityModifier::GetStrength, &NiPSysGravityModifier::SetStrength,
                              pcModifierName) {}
