#pragma once
// The game's draw accumulator: opaque geometry is drawn at once, alpha-blended geometry is
// held back and drawn farthest first when the pass ends, so that what is seen through
// blended surfaces is already there.

#include "engine/core/accumulators/NiBackToFrontAccumulator.h"

class NiAlphaAccumulator : public NiBackToFrontAccumulator {
public:
    NI_DECLARE_TYPE
    // Also the creator of the old class name "NiClusterAccumulator".
    static NiObject* CreateObject();

    NiAlphaAccumulator() = default;

    // Drawn at once: geometry without blending, with the alpha property's no-sort hint
    // (while that hint is observed), or marked by a sort-adjust node to bypass sorting.
    void AccumulateVisible(NiVisibleSet& kVisible) override;

    bool GetObserveNoSortHint() const { return m_bObserveNoSortHint; }
    void SetObserveNoSortHint(bool bObserve) { m_bObserveNoSortHint = bObserve; }
    // Sorts by the nearest point of each bound instead of its centre.
    bool GetSortByClosestPoint() const { return m_bSortByClosestPoint; }
    void SetSortByClosestPoint(bool bClosest) { m_bSortByClosestPoint = bClosest; }

    NiObject* MakeClone(NiCloneContext& kContext) override;

protected:
    float ComputeDepth(const NiGeometry& kGeometry, const NiVec3& kViewDirection) const override;

private:
    bool m_bObserveNoSortHint = true;
    bool m_bSortByClosestPoint = false;
};
