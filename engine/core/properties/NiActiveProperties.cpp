/*
 * Keeps one current property for each property type, in an array indexed by the type number. A new
 * state starts from the defaults or from another state's slots, SetProperty replaces one slot at a
 * time, and the typed getters read a slot back as its own class. Construction and SetProperty call
 * NiProperty::NoteChange, so that code which remembers a state can tell it may be out of date.
 */
#include "engine/core/properties/NiActiveProperties.h"

#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiDitherProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiPropertyDefaults.h"
#include "engine/core/properties/NiRendererSpecificProperty.h"
#include "engine/core/properties/NiShadeProperty.h"
#include "engine/core/properties/NiSpecularProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiWireframeProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"

// A new state may take the address of one gone: drawing remembers states by address.
NiActiveProperties::NiActiveProperties() {
    NiProperty::NoteChange();
    for (std::uint32_t i = 0; i < NiProperty::MAX_TYPES; ++i) m_aspProperties[i] = NiGetDefaultProperty(i);
}

NiActiveProperties::NiActiveProperties(const NiActiveProperties& kOther) : NiRefObject(kOther) {
    NiProperty::NoteChange();
    // Copies the slots, not the properties behind them: both states then refer to the same
    // property objects, and a change made inside one shows through both.
    for (std::uint32_t i = 0; i < NiProperty::MAX_TYPES; ++i) m_aspProperties[i] = kOther.m_aspProperties[i];
}

NiActiveProperties::~NiActiveProperties() {
    // Empties the slots from the last to the first. The index runs one ahead because an unsigned
    // counter could never fall below 0 to end the loop.
    for (std::uint32_t i = NiProperty::MAX_TYPES; i > 0; --i) m_aspProperties[i - 1].Release();
}

void NiActiveProperties::SetProperty(NiProperty* pkProperty) {
    // Null is ignored and notes no change, so a slot cannot be cleared this way; to undo a
    // property, set another of its type.
    if (!pkProperty) return;
    const std::uint32_t uiType = pkProperty->GetPropertyType();
    // The property's own type number picks the slot, and the getters' unchecked casts rely on it:
    // a class reporting another class's number would be cast to the wrong type.
    if (uiType < NiProperty::MAX_TYPES) m_aspProperties[uiType] = pkProperty;
    NiProperty::NoteChange();
}

// The slot of a type only ever holds that type's class.
NiAlphaProperty* NiActiveProperties::GetAlpha() const {
    return static_cast<NiAlphaProperty*>(m_aspProperties[NiProperty::ALPHA].Get());
}
NiDitherProperty* NiActiveProperties::GetDither() const {
    return static_cast<NiDitherProperty*>(m_aspProperties[NiProperty::DITHER].Get());
}
NiFogProperty* NiActiveProperties::GetFog() const {
    return static_cast<NiFogProperty*>(m_aspProperties[NiProperty::FOG].Get());
}
NiMaterialProperty* NiActiveProperties::GetMaterial() const {
    return static_cast<NiMaterialProperty*>(m_aspProperties[NiProperty::MATERIAL].Get());
}
NiRendererSpecificProperty* NiActiveProperties::GetRendererSpecific() const {
    return static_cast<NiRendererSpecificProperty*>(m_aspProperties[NiProperty::REND_SPEC].Get());
}
NiShadeProperty* NiActiveProperties::GetShade() const {
    return static_cast<NiShadeProperty*>(m_aspProperties[NiProperty::SHADE].Get());
}
NiSpecularProperty* NiActiveProperties::GetSpecular() const {
    return static_cast<NiSpecularProperty*>(m_aspProperties[NiProperty::SPECULAR].Get());
}
NiStencilProperty* NiActiveProperties::GetStencil() const {
    return static_cast<NiStencilProperty*>(m_aspProperties[NiProperty::STENCIL].Get());
}
NiTexturingProperty* NiActiveProperties::GetTexturing() const {
    return static_cast<NiTexturingProperty*>(m_aspProperties[NiProperty::TEXTURING].Get());
}
NiVertexColorProperty* NiActiveProperties::GetVertexColor() const {
    return static_cast<NiVertexColorProperty*>(m_aspProperties[NiProperty::VERTEX_COLOR].Get());
}
NiWireframeProperty* NiActiveProperties::GetWireframe() const {
    return static_cast<NiWireframeProperty*>(m_aspProperties[NiProperty::WIREFRAME].Get());
}
// Returns the slot's pointer as it is now. One kept across a later SetProperty of this type still
// points to the former property.
NiZBufferProperty* NiActiveProperties::GetZBuffer() const {
    return static_cast<NiZBufferProperty*>(m_aspProperties[NiProperty::ZBUFFER].Get());
}
