/*
 * Gives the shared one-bit property its dither identity: a type code, a default of off and the
 * label shown for the bit. Storage, streaming and comparison are inherited.
 */
#pragma once
// Dithering.

#include "engine/core/properties/NiSingleSwitchProperty.h"

class NiDitherProperty : public NiSingleSwitchProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::uint16_t DEFAULT_FLAGS = 0;

    NiDitherProperty() : NiSingleSwitchProperty(DEFAULT_FLAGS, "m_bDither") {}

    std::uint32_t GetPropertyType() const override { return DITHER; }

    // Bit 0: dithering on.
    bool GetDither() const { return GetSwitch(); }
    // SetSwitch moves the change stamp even when the value stays the same.
    void SetDither(bool bOn) { SetSwitch(bOn); }

    static void CreateDefault();
    static void ReleaseDefault();
    static NiDitherProperty* GetDefault() { return ms_pkDefault; }

    NiObject* MakeClone(NiCloneContext& kContext) override;

private:
    static NiDitherProperty* ms_pkDefault;
};
