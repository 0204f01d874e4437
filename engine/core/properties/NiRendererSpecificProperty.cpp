/*
 * Registers the type and keeps its default instance; with no fields of its own, the class leaves
 * streaming and comparison to NiProperty.
 */
#include "engine/core/properties/NiRendererSpecificProperty.h"

NI_IMPLEMENT_TYPE(NiRendererSpecificProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiRendererSpecificProperty);

constinit NiRendererSpecificProperty* NiRendererSpecificProperty::ms_pkDefault = nullptr;

void NiRendererSpecificProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiRendererSpecificProperty());
}

void NiRendererSpecificProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}
