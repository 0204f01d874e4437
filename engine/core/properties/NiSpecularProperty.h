/*
 * Presents a single on/off switch as a rendering property, forwarding reads and writes of it to
 * the base class.
 */
#pragma once
// Specular highlights.

#include "engine/core/properties/NiSingleSwitchProperty.h"

class NiSpecularProperty : public NiSingleSwitchProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Bit 0 is clear, so highlights start switched off.
    static constexpr std::uint16_t DEFAULT_FLAGS = 0;

    NiSpecularProperty() : NiSingleSwitchProperty(DEFAULT_FLAGS, "m_bSpec") {}

    std::uint32_t GetPropertyType() const override { return SPECULAR; }

    // Bit 0: specular highlights on.
    bool GetSpecular() const { return GetSwitch(); }
    void SetSpecular(bool bOn) { SetSwitch(bOn); }

    static void CreateDefault();
    static void ReleaseDefault();
    // Null until CreateDefault has run.
    static NiSpecularProperty* GetDefault() { return ms_pkDefault; }

    NiObject* MakeClone(NiCloneContext& kContext) override;

private:
    static NiSpecularProperty* ms_pkDefault;
};
