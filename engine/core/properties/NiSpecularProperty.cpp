/*
 * Sets up and releases the one shared default specular property; the switch itself is kept by the
 * base class.
 */
#include "engine/core/properties/NiSpecularProperty.h"

NI_IMPLEMENT_TYPE(NiSpecularProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiSpecularProperty);

constinit NiSpecularProperty* NiSpecularProperty::ms_pkDefault = nullptr;

void NiSpecularProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiSpecularProperty());
}

void NiSpecularProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}
