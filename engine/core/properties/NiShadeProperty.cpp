#include "engine/core/properties/NiShadeProperty.h"

NI_IMPLEMENT_TYPE(NiShadeProperty, NiProperty);

constinit NiShadeProperty* NiShadeProperty::ms_pkDefault = nullptr;

NiObject* NiShadeProperty::CreateObject() {
    return new NiShadeProperty();
}

void NiShadeProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiShadeProperty());
}

void NiShadeProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

NiObject* NiShadeProperty::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiShadeProperty();
    FillClone(pkClone, kContext);
    return pkClone;
}
