#pragma once
// Particles, drawn by the renderer as sprites.

#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiParticlesData.h"

class NiParticles : public NiGeometry {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiParticles() = default;
    explicit NiParticles(NiParticlesData* pkData) : NiGeometry(pkData) {}

    // The controllers' deferred work, then the renderer's DrawParticles while it can draw.
    void RenderImmediate(NiRenderer* pkRenderer) override;
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;

    // Particles change every frame, whatever the argument.
    void ComputeDataConsistency(bool bAssumeHardwareSkinning) override;
};
