#include "engine/core/properties/NiDitherProperty.h"

NI_IMPLEMENT_TYPE(NiDitherProperty, NiProperty);

constinit NiDitherProperty* NiDitherProperty::ms_pkDefault = nullptr;

NiObject* NiDitherProperty::CreateObject() {
    return new NiDitherProperty();
}

void NiDitherProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiDitherProperty());
}

void NiDitherProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

NiObject* NiDitherProperty::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiDitherProperty();
    FillClone(pkClone, kContext);
    return pkClone;
}
