/*
 * Manages the shared default wireframe property, which has the switch off; streaming and
 * comparison are left to the base classes.
 */
#include "engine/core/properties/NiWireframeProperty.h"

NI_IMPLEMENT_TYPE(NiWireframeProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiWireframeProperty);

constinit NiWireframeProperty* NiWireframeProperty::ms_pkDefault = nullptr;

void NiWireframeProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiWireframeProperty());
}

void NiWireframeProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}
