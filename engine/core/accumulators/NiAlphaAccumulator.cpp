/*
 * Splits the visible geometry of a pass in two: what needs no sorting is rendered while it is
 * being accumulated, and the rest joins the inherited list. The base class sorts and draws that
 * list in FinishAccumulating, after the immediate part. ComputeDepth supplies the sort key for it.
 */
#include "engine/core/accumulators/NiAlphaAccumulator.h"

#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiAlphaAccumulator, NiBackToFrontAccumulator);
NI_IMPLEMENT_CREATE_OBJECT(NiAlphaAccumulator);

void NiAlphaAccumulator::AccumulateVisible(NiVisibleSet& kVisible) {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    const std::uint32_t uiCount = kVisible.GetCount();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiGeometry* pkGeometry = kVisible.GetAt(i);
        const NiActiveProperties* pkState = pkGeometry->GetActiveProperties();
        // Geometry without active properties counts as having no alpha property, so it is drawn at
        // once.
        const NiAlphaProperty* pkAlpha = pkState ? pkState->GetAlpha() : nullptr;
        const bool bNow = !pkAlpha || !pkAlpha->GetAlphaBlending() ||
                          (m_bObserveNoSortHint && pkAlpha->GetNoSorter()) || pkGeometry->GetSortBypass();
        if (bNow) {
            pkGeometry->RenderImmediate(pkRenderer);
        } else {
            m_kItems.AddTail(pkGeometry);
        }
    }
}

float NiAlphaAccumulator::ComputeDepth(const NiGeometry& kGeometry, const NiVec3& kViewDirection) const {
    const float fDepth = NiBackToFrontAccumulator::ComputeDepth(kGeometry, kViewDirection);
    // A centre at depth 10 with radius 3 sorts as 7, so it is drawn after a bound whose key is 8.
    return m_bSortByClosestPoint ? fDepth - kGeometry.GetWorldBound().m_fRadius : fDepth;
}

NiObject* NiAlphaAccumulator::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiAlphaAccumulator();
    FillClone(pkClone, kContext);
    pkClone->m_bObserveNoSortHint = m_bObserveNoSortHint;
    pkClone->m_bSortByClosestPoint = m_bSortByClosestPoint;
    return pkClone;
}
