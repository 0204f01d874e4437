#pragma once
// Line sets.

#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiLinesData.h"

class NiLines : public NiGeometry {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiLines() = default;
    explicit NiLines(NiLinesData* pkData) : NiGeometry(pkData) {}

    // The controllers' deferred work, then the renderer's DrawLines while it can draw.
    void RenderImmediate(NiRenderer* pkRenderer) override;
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;
};
