#include "engine/core/properties/NiSpecularProperty.h"

NI_IMPLEMENT_TYPE(NiSpecularProperty, NiProperty);

constinit NiSpecularProperty* NiSpecularProperty::ms_pkDefault = nullptr;

NiObject* NiSpecularProperty::CreateObject() {
    return new NiSpecularProperty();
}

void NiSpecularProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiSpecularProperty());
}

void NiSpecularProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

NiObject* NiSpecularProperty::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiSpecularProperty();
    FillClone(pkClone, kContext);
    return pkClone;
}
