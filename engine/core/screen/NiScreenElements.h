#pragma once
// A triangle shape over screen-element polygons, drawn through an orthographic camera like
// any other triangle shape.

#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/screen/NiScreenElementsData.h"

class NiScreenElements : public NiTriShape {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Empty, for the stream.
    NiScreenElements() = default;
    explicit NiScreenElements(NiScreenElementsData* pkData) : NiTriShape(pkData) {}

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;
};
