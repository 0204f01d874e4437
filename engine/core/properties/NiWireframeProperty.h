/*
 * Gives the single switch of NiSingleSwitchProperty the meaning of wireframe drawing, adding only
 * a name, a property type and a shared default.
 */
#pragma once
// Drawing as wireframe.

#include "engine/core/properties/NiSingleSwitchProperty.h"

class NiWireframeProperty : public NiSingleSwitchProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::uint16_t DEFAULT_FLAGS = 0;

    // The base receives the initial flags, 0 for off, and the label of the switch.
    NiWireframeProperty() : NiSingleSwitchProperty(DEFAULT_FLAGS, "m_bWireframe") {}

    std::uint32_t GetPropertyType() const override { return WIREFRAME; }

    // Bit 0: drawn as wireframe.
    bool GetWireframe() const { return GetSwitch(); }
    void SetWireframe(bool bOn) { SetSwitch(bOn); }

    static void CreateDefault();
    static void ReleaseDefault();
    // Null until CreateDefault has run.
    static NiWireframeProperty* GetDefault() { return ms_pkDefault; }

    NiObject* MakeClone(NiCloneContext& kContext) override;

private:
    static NiWireframeProperty* ms_pkDefault;
};
