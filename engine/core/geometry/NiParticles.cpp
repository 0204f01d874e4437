/*
 * Draws particles through the renderer's DrawParticles and keeps their data marked VOLATILE.
 */
#include "engine/core/geometry/NiParticles.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiParticles, NiGeometry);
NI_IMPLEMENT_CREATE_AND_CLONE(NiParticles);

void NiParticles::RenderImmediate(NiRenderer* pkRenderer) {
    // Runs even when the renderer is null or not drawing; the test below guards the draw call
    // alone.
    PrepareToDraw(pkRenderer);
    if (pkRenderer && pkRenderer->IsDrawing()) pkRenderer->DrawParticles(this);
}

void NiParticles::DescribeFields(NiDescription& kLines) const {
    NiGeometry::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiParticles::ComputeDataConsistency(bool) {
    if (NiGeometryData* pkData = GetModelData()) pkData->SetConsistency(NiGeometryData::VOLATILE);
}
