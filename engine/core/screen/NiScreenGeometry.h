#pragma once
// The leaf of older files' flat screen drawing: a triangle shape whose data are
// NiScreenGeometryData. It draws and streams as a triangle shape.

#include "engine/core/geometry/NiTriShape.h"

class NiScreenGeometryData;

class NiScreenGeometry : public NiTriShape {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiScreenGeometry() = default;
    explicit NiScreenGeometry(NiScreenGeometryData* pkData);

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;
};
