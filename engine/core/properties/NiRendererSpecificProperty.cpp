#include "engine/core/properties/NiRendererSpecificProperty.h"

NI_IMPLEMENT_TYPE(NiRendererSpecificProperty, NiProperty);

constinit NiRendererSpecificProperty* NiRendererSpecificProperty::ms_pkDefault = nullptr;

NiObject* NiRendererSpecificProperty::CreateObject() {
    return new NiRendererSpecificProperty();
}

void NiRendererSpecificProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiRendererSpecificProperty());
}

void NiRendererSpecificProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

NiObject* NiRendererSpecificProperty::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiRendererSpecificProperty();
    FillClone(pkClone, kContext);
    return pkClone;
}
