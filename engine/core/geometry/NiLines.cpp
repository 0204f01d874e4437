/*
 * Prepares a line set and draws it: PrepareToDraw runs even with a null or idle renderer, and just
 * the DrawLines call depends on IsDrawing.
 */
#include "engine/core/geometry/NiLines.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiLines, NiGeometry);
NI_IMPLEMENT_CREATE_AND_CLONE(NiLines);

void NiLines::RenderImmediate(NiRenderer* pkRenderer) {
    PrepareToDraw(pkRenderer);
    if (pkRenderer && pkRenderer->IsDrawing()) pkRenderer->DrawLines(this);
}

void NiLines::DescribeFields(NiDescription& kLines) const {
    NiGeometry::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
