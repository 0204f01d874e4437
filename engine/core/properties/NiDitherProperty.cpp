/*
 * Holds the type registration and the shared default instance; flags handling and streaming come
 * from NiSingleSwitchProperty.
 */
#include "engine/core/properties/NiDitherProperty.h"

NI_IMPLEMENT_TYPE(NiDitherProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiDitherProperty);

constinit NiDitherProperty* NiDitherProperty::ms_pkDefault = nullptr;

void NiDitherProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiDitherProperty());
}

void NiDitherProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}
