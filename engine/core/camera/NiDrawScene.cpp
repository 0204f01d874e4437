/*
 * Runs a camera pass from culling to drawing. NiCullAndDrawScene fills a visible set and passes it
 * to NiDrawScene, which brackets NiDrawVisibleArray with the accumulator's start and finish calls.
 */
#include "engine/core/camera/NiDrawScene.h"

#include "engine/core/accumulators/NiAccumulator.h"
#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/renderer/NiRenderer.h"

void NiDrawVisibleArray(NiVisibleSet& kVisible) {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    if (!pkRenderer) return;
    if (NiPointer<NiAccumulator> spSorter = pkRenderer->GetDrawAccumulator()) {
        spSorter->AccumulateVisible(kVisible);
        return;
    }
    const std::uint32_t uiCount = kVisible.GetCount();
    NiGeometry* const* ppkItems = kVisible.GetItems();
    for (std::uint32_t i = 0; i < uiCount; ++i) ppkItems[i]->RenderImmediate(pkRenderer);
}

void NiDrawScene(NiCamera* pkCamera, NiVisibleSet& kVisible) {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    if (!pkRenderer || !pkCamera) return;
    NiPointer<NiAccumulator> spSorter = pkRenderer->GetDrawAccumulator();
    if (spSorter) spSorter->StartAccumulating(pkCamera);
    // Looks up the renderer's accumulator again by itself, so the geometry has to be handed over
    // between the start and finish calls.
    NiDrawVisibleArray(kVisible);
    if (spSorter) spSorter->FinishAccumulating();
}

void NiCullAndDrawScene(NiCamera* pkCamera, NiAVObject* pkScene, NiCuller& kCuller, NiVisibleSet* pkVisible) {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    if (!pkRenderer || !pkCamera || !pkScene) return;
    NiVisibleSet* pkSet = pkVisible ? pkVisible : kCuller.GetVisibleSet();
    if (!pkSet) return;
    pkRenderer->SetCamera(pkCamera);
    // Culling appends to the set, so geometry left from an earlier pass would be drawn again.
    pkSet->RemoveAll();
    // Passing the set explicitly makes the culler fill the same one that is drawn next.
    kCuller.Cull(pkCamera, pkScene, pkSet);
    NiDrawScene(pkCamera, *pkSet);
}
