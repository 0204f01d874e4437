#include "engine/core/geometry/NiParticles.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiParticles, NiGeometry);

NiObject* NiParticles::CreateObject() {
    return new NiParticles();
}

void NiParticles::RenderImmediate(NiRenderer* pkRenderer) {
    PrepareToDraw(pkRenderer);
    if (pkRenderer && pkRenderer->IsDrawing()) pkRenderer->DrawParticles(this);
}

NiObject* NiParticles::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiParticles();
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiParticles::DescribeFields(NiDescription& kLines) const {
    NiGeometry::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiParticles::ComputeDataConsistency(bool) {
    if (NiGeometryData* pkData = GetModelData()) pkData->SetConsistency(NiGeometryData::VOLATILE);
}
