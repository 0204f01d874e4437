/*
 * Queues geometry during a pass and draws it in depth order at the end. AccumulateVisible only
 * appends to a list; FinishAccumulating has SortItems copy it into two parallel arrays, items and
 * depths, and then walks the items from the last to the first. Derived classes change the order by
 * overriding ComputeDepth. The camera given to StartAccumulating must still be set when the sort
 * runs.
 */
#include "engine/core/accumulators/NiBackToFrontAccumulator.h"

#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/renderer/NiRenderer.h"

#include <utility>

NI_IMPLEMENT_TYPE(NiBackToFrontAccumulator, NiAccumulator);

NiBackToFrontAccumulator::NiBackToFrontAccumulator() = default;

NiBackToFrontAccumulator::~NiBackToFrontAccumulator() = default;

void NiBackToFrontAccumulator::AccumulateVisible(NiVisibleSet& kVisible) {
    const std::uint32_t uiCount = kVisible.GetCount();
    for (std::uint32_t i = 0; i < uiCount; ++i) m_kItems.AddTail(kVisible.GetAt(i));
}

void NiBackToFrontAccumulator::FinishAccumulating() {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    if (!pkRenderer) return;
    SortItems();
    // The sort is ascending, so counting down draws the farthest first; testing before the
    // decrement keeps the unsigned index from wrapping at 0.
    for (std::uint32_t i = m_uiNumItems; i-- > 0;) {
        NiGeometry* pkItem = m_ppkItems[i];
        if (!pkItem) break;
        m_uiCurrItem = i;
        pkItem->RenderImmediate(pkRenderer);
    }
    m_kItems.RemoveAll();
    // Comes last because it clears the camera that SortItems reads.
    NiAccumulator::FinishAccumulating();
}

float NiBackToFrontAccumulator::ComputeDepth(const NiGeometry& kGeometry, const NiVec3& kViewDirection) const {
    return kViewDirection.Dot(kGeometry.GetWorldBound().m_kCenter);
}

void NiBackToFrontAccumulator::SortItems() {
    m_uiNumItems = m_kItems.GetSize();
    // The arrays only grow. Old contents need not be carried over, since the loop below rewrites
    // each slot in use.
    if (m_uiNumItems > m_uiMaxItems) {
        m_uiMaxItems = m_uiNumItems;
        m_ppkItems = std::make_unique<NiGeometry*[]>(m_uiMaxItems);
        m_pfDepths = std::make_unique<float[]>(m_uiMaxItems);
    }
    // Without a camera the zero direction makes the base class's depths all 0 for finite centres.
    const NiVec3 kViewDirection = m_pkCamera ? m_pkCamera->GetWorldDirection() : NiVec3::ZERO;
    std::uint32_t i = 0;
    for (auto kPos = m_kItems.GetHeadPos(); kPos; ++i) {
        NiGeometry* pkItem = m_kItems.GetNext(kPos);
        m_ppkItems[i] = pkItem;
        m_pfDepths[i] = pkItem ? ComputeDepth(*pkItem, kViewDirection) : 0.0f;
    }
    if (m_uiNumItems > 1) SortByDepth(0, static_cast<std::int32_t>(m_uiNumItems) - 1);
}

void NiBackToFrontAccumulator::SortByDepth(std::int32_t iFirst, std::int32_t iLast) {
    float* pfDepth = m_pfDepths.get();
    NiGeometry** ppkItem = m_ppkItems.get();
    // Quicksort on the depths, the items moved along: the pivot is the median of the
    // first, middle and last depths; the left part recurses, the right part loops.
    while (iFirst < iLast) {
        const float fA = pfDepth[iFirst];
        const float fB = pfDepth[(iFirst + iLast) / 2];
        const float fC = pfDepth[iLast];
        const float fPivot = fA < fB ? (fB < fC ? fB : (fA < fC ? fC : fA)) : (fA < fC ? fA : (fB < fC ? fC : fB));
        std::int32_t i = iFirst;
        std::int32_t j = iLast;
        while (i <= j) {
            while (pfDepth[i] < fPivot) ++i;
            while (pfDepth[j] > fPivot) --j;
            if (i <= j) {
                // Depths 5, 1, 3 give pivot 3; swapping the ends yields 3, 1, 5, and the scans
                // then cross with j at 1 and i at 2. Elements equal to the pivot stop both scans,
                // which keeps them inside the range.
                std::swap(pfDepth[i], pfDepth[j]);
                std::swap(ppkItem[i], ppkItem[j]);
                ++i;
                --j;
            }
        }
        if (iFirst < j) SortByDepth(iFirst, j);
        iFirst = i;
    }
}
