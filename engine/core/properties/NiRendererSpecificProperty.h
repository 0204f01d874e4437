#pragma once
// A slot for renderer-specific state; the engine stores nothing in it.

#include "engine/core/properties/NiProperty.h"

class NiRendererSpecificProperty : public NiProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    std::uint32_t GetPropertyType() const override { return REND_SPEC; }

    static void CreateDefault();
    static void ReleaseDefault();
    static NiRendererSpecificProperty* GetDefault() { return ms_pkDefault; }

    NiObject* MakeClone(NiCloneContext& kContext) override;

private:
    static NiRendererSpecificProperty* ms_pkDefault;
};
