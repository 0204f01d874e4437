/*
 * Defines the controllers for the parameters common to field modifiers, each tied to one
 * NiPSysFieldModifier getter and setter.
 */
#include "engine/particles/controllers/NiPSysFieldParamCtlr.h"

#include "engine/particles/fields/NiPSysFieldModifier.h"

// The single instantiation that the header's extern template relies on.
template class NiPSysModifierParamCtlr<NiPSysFieldModifier>;

// Skips the template, which has no type object of its own, and names the float controller as
// parent.
NI_IMPLEMENT_TYPE(NiPSysFieldParamCtlr, NiPSysModifierFloatCtlr);

#define NI_IMPLEMENT_FIELD_PARAM_CTLR(classname, getter, setter)                    \
    NI_IMPLEMENT_TYPE(classname, NiPSysFieldParamCtlr);                             \
    NI_IMPLEMENT_CREATE_AND_CLONE(classname);                                       \
    classname::classname(const char* pcModifierName)                               \
        : NiPSysFieldParamCtlr(&NiPSysFieldModifier::getter, &NiPSysFieldModifier::setter, pcModifierName) {}

NI_IMPLEMENT_FIELD_PARAM_CTLR(NiPSysFieldMagnitudeCtlr, GetMagnitude, SetMagnitude)
NI_IMPLEMENT_FIELD_PARAM_CTLR(NiPSysFieldAttenuationCtlr, GetAttenuation, SetAttenuation)
NI_IMPLEMENT_FIELD_PARAM_CTLR(NiPSysFieldMaxDistanceCtlr, GetMaxDistance, SetMaxDistance)
