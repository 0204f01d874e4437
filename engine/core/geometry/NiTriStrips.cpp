/*
 * Draws a leaf made of triangle strips through the renderer's strip call.
 */
#include "engine/core/geometry/NiTriStrips.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiTriStrips, NiTriBasedGeom);
NI_IMPLEMENT_CREATE_AND_CLONE(NiTriStrips);

void NiTriStrips::RenderImmediate(NiRenderer* pkRenderer) {
    // Comes before the test, so it also happens when nothing can be drawn.
    PrepareToDraw(pkRenderer);
    if (pkRenderer && pkRenderer->IsDrawing()) pkRenderer->DrawTriStrips(this);
}

void NiTriStrips::DescribeFields(NiDescription& kLines) const {
    NiTriBasedGeom::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
