#pragma once
// Holds geometry back until the pass ends, then draws it sorted by depth along the
// camera's view, farthest first.

#include "engine/core/accumulators/NiAccumulator.h"
#include "engine/core/containers/NiTPointerList.h"

#include <cstdint>
#include <memory>

class NiGeometry;
class NiVec3;

class NiBackToFrontAccumulator : public NiAccumulator {
public:
    NI_DECLARE_TYPE

    NiBackToFrontAccumulator();
    ~NiBackToFrontAccumulator() override;

    // Without a global renderer nothing happens (the items wait for a pass that has one).
    void FinishAccumulating() override;
    // Every geometry of the set joins the list, in set order.
    void AccumulateVisible(NiVisibleSet& kVisible) override;
    // The list into the arrays, each item with its depth, sorted ascending by depth.
    virtual void SortItems();

    std::uint32_t GetItemCount() const { return m_kItems.GetSize(); }

protected:
    // Depth along the view: the camera's direction dotted with the bound's centre.
    virtual float ComputeDepth(const NiGeometry& kGeometry, const NiVec3& kViewDirection) const;
    void SortByDepth(std::int32_t iFirst, std::int32_t iLast);

    NiTPointerList<NiGeometry*> m_kItems;
    std::uint32_t m_uiNumItems = 0;
    std::uint32_t m_uiMaxItems = 0;
    std::unique_ptr<NiGeometry*[]> m_ppkItems;
    std::unique_ptr<float[]> m_pfDepths;
    std::uint32_t m_uiCurrItem = 0;
};
