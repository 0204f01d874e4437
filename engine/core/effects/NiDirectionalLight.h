#pragma once
// Parallel light along the light's world +X axis.

#include "engine/core/effects/NiLight.h"
#include "engine/core/math/NiVec3.h"

class NiDirectionalLight : public NiLight {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    EffectType GetEffectType() const override { return DIR_LIGHT; }

    // Column 0 of the world rotation, as of the last world update.
    const NiVec3& GetWorldDirection() const { return m_kWorldDir; }

    // Also takes the new direction and raises the revision.
    void ComputeWorldTransform() override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    NiVec3 m_kWorldDir{1.0f, 0.0f, 0.0f};
};
