#pragma once
// Triangle strips.

#include "engine/core/geometry/NiTriBasedGeom.h"
#include "engine/core/geometry/NiTriStripsData.h"

class NiTriStrips : public NiTriBasedGeom {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiTriStrips() = default;
    explicit NiTriStrips(NiTriStripsData* pkData) : NiTriBasedGeom(pkData) {}

    // The controllers' deferred work, then the renderer's DrawTriStrips while it can draw.
    void RenderImmediate(NiRenderer* pkRenderer) override;
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;
};
