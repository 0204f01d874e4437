#pragma once
// Light from everywhere at once; its world data are only its transform.

#include "engine/core/effects/NiLight.h"

class NiAmbientLight : public NiLight {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    EffectType GetEffectType() const override { return AMBIENT_LIGHT; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;
};
