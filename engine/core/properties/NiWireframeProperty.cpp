#include "engine/core/properties/NiWireframeProperty.h"

NI_IMPLEMENT_TYPE(NiWireframeProperty, NiProperty);

constinit NiWireframeProperty* NiWireframeProperty::ms_pkDefault = nullptr;

NiObject* NiWireframeProperty::CreateObject() {
    return new NiWireframeProperty();
}

void NiWireframeProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiWireframeProperty());
}

void NiWireframeProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

NiObject* NiWireframeProperty::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiWireframeProperty();
    FillClone(pkClone, kContext);
    return pkClone;
}
