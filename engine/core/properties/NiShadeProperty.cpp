/*
 * Holds the type registration and the shared default instance; flags handling and streaming come
 * from NiSingleSwitchProperty.
 */
#include "engine/core/properties/NiShadeProperty.h"

NI_IMPLEMENT_TYPE(NiShadeProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiShadeProperty);

constinit NiShadeProperty* NiShadeProperty::ms_pkDefault = nullptr;

void NiShadeProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiShadeProperty());
}

void NiShadeProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}
