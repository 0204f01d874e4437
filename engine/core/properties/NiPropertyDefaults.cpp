/*
 * Makes, releases and looks up the default properties through one table of function pointers, so
 * that the kinds need no common virtual interface for it. The position in the table is the type
 * code, which fixes both loops' order and the lookup.
 */
#include "engine/core/properties/NiPropertyDefaults.h"

#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiDitherProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiRendererSpecificProperty.h"
#include "engine/core/properties/NiShadeProperty.h"
#include "engine/core/properties/NiSpecularProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiWireframeProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"

namespace {

struct Kind {
    void (*pfnCreate)();
    void (*pfnRelease)();
    NiProperty* (*pfnGet)();
};

template <class T>
constexpr Kind KindOf() {
    // The lambda converts to the base pointer; the address of T::GetDefault has another return
    // type and would not fit pfnGet.
    return {&T::CreateDefault, &T::ReleaseDefault, []() -> NiProperty* { return T::GetDefault(); }};
}

// Indexed by type code.
constexpr Kind kKinds[NiProperty::MAX_TYPES] = {
    KindOf<NiAlphaProperty>(),      KindOf<NiDitherProperty>(),           KindOf<NiFogProperty>(),
    KindOf<NiMaterialProperty>(),   KindOf<NiRendererSpecificProperty>(), KindOf<NiShadeProperty>(),
    KindOf<NiSpecularProperty>(),   KindOf<NiStencilProperty>(),          KindOf<NiTexturingProperty>(),
    KindOf<NiVertexColorProperty>(), KindOf<NiWireframeProperty>(),       KindOf<NiZBufferProperty>(),
};

}  // namespace

void NiCreateDefaultProperties() {
    // Calls every entry unchecked, so each slot up to MAX_TYPES needs a kind.
    for (const Kind& kKind : kKinds) kKind.pfnCreate();
}

void NiReleaseDefaultProperties() {
    for (const Kind& kKind : kKinds) kKind.pfnRelease();
}

NiProperty* NiGetDefaultProperty(std::uint32_t uiType) {
    // Code 2 returns the fog default; 12 equals MAX_TYPES and gives null.
    return uiType < NiProperty::MAX_TYPES ? kKinds[uiType].pfnGet() : nullptr;
}
