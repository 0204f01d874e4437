/*
 * Gives the shared one-bit property its shading identity: a type code, a default of on and the
 * label shown for the bit.
 */
#pragma once
// Smooth or flat shading.

#include "engine/core/properties/NiSingleSwitchProperty.h"

class NiShadeProperty : public NiSingleSwitchProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Bit 0 set, so a new object shades smoothly until told otherwise.
    static constexpr std::uint16_t DEFAULT_FLAGS = 1;

    NiShadeProperty() : NiSingleSwitchProperty(DEFAULT_FLAGS, "m_bSmooth") {}

    std::uint32_t GetPropertyType() const override { return SHADE; }

    // Bit 0: smooth shading.
    bool GetSmooth() const { return GetSwitch(); }
    void SetSmooth(bool bOn) { SetSwitch(bOn); }

    static void CreateDefault();
    static void ReleaseDefault();
    static NiShadeProperty* GetDefault() { return ms_pkDefault; }

    NiObject* MakeClone(NiCloneContext& kContext) override;

private:
    static NiShadeProperty* ms_pkDefault;
};
