#include "engine/core/geometry/NiTriStrips.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiTriStrips, NiTriBasedGeom);

NiObject* NiTriStrips::CreateObject() {
    return new NiTriStrips();
}

void NiTriStrips::RenderImmediate(NiRenderer* pkRenderer) {
    PrepareToDraw(pkRenderer);
    if (pkRenderer && pkRenderer->IsDrawing()) pkRenderer->DrawTriStrips(this);
}

NiObject* NiTriStrips::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiTriStrips();
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiTriStrips::DescribeFields(NiDescription& kLines) const {
    NiTriBasedGeom::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
