#include "engine/core/geometry/NiLines.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiLines, NiGeometry);

NiObject* NiLines::CreateObject() {
    return new NiLines();
}

void NiLines::RenderImmediate(NiRenderer* pkRenderer) {
    PrepareToDraw(pkRenderer);
    if (pkRenderer && pkRenderer->IsDrawing()) pkRenderer->DrawLines(this);
}

NiObject* NiLines::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiLines();
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiLines::DescribeFields(NiDescription& kLines) const {
    NiGeometry::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
