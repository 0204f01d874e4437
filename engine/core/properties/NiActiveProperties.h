#pragma once
// The twelve properties an object is drawn with, one per type code, never null. The
// scene graph hands one state down a subtree and copies it only where an object brings
// properties of its own; geometry keeps the state it receives and the renderer reads it.

#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/core/properties/NiProperty.h"

#include <cstdint>

class NiAlphaProperty;
class NiDitherProperty;
class NiFogProperty;
class NiMaterialProperty;
class NiRendererSpecificProperty;
class NiShadeProperty;
class NiSpecularProperty;
class NiStencilProperty;
class NiTexturingProperty;
class NiVertexColorProperty;
class NiWireframeProperty;
class NiZBufferProperty;

class NiActiveProperties : public NiRefObject {
public:
    // Every slot takes its kind's default instance: the core library must have started.
    NiActiveProperties();
    // Every slot shares the other state's property.
    NiActiveProperties(const NiActiveProperties& kOther);
    NiActiveProperties& operator=(const NiActiveProperties&) = delete;
    // Lets the slots go from the last type code to the first.
    ~NiActiveProperties() override;

    // Null for a type code past the last.
    NiProperty* GetProperty(std::uint32_t uiType) const {
        return uiType < NiProperty::MAX_TYPES ? m_aspProperties[uiType].Get() : nullptr;
    }
    // Into the slot of the property's type, replacing what was there; null is ignored.
    void SetProperty(NiProperty* pkProperty);

    NiAlphaProperty* GetAlpha() const;
    NiDitherProperty* GetDither() const;
    NiFogProperty* GetFog() const;
    NiMaterialProperty* GetMaterial() const;
    NiRendererSpecificProperty* GetRendererSpecific() const;
    NiShadeProperty* GetShade() const;
    NiSpecularProperty* GetSpecular() const;
    NiStencilProperty* GetStencil() const;
    NiTexturingProperty* GetTexturing() const;
    NiVertexColorProperty* GetVertexColor() const;
    NiWireframeProperty* GetWireframe() const;
    NiZBufferProperty* GetZBuffer() const;

private:
    NiPointer<NiProperty> m_aspProperties[NiProperty::MAX_TYPES];
};
