#pragma once
// A node that exempts everything visible below it from the alpha sorter's depth sorting
// (or subjects it again): culling marks each visible object below with its mode.

#include "engine/core/scene/NiNode.h"

#include <cstdint>

class NiSortAdjustNode : public NiNode {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    enum SortingMode : std::int32_t {
        SORTING_INHERIT = 0,
        SORTING_OFF = 1,
    };
    // Files older than this carry one more link, to an object nothing uses.
    static constexpr std::uint32_t OLD_LINK_VERSION = 0x14000004;  // 20.0.0.4

    NiSortAdjustNode() = default;

    std::int32_t GetSortingMode() const { return m_iSortingMode; }
    void SetSortingMode(std::int32_t iMode) { m_iSortingMode = iMode; }

    // Marks a visible object below this node: SORTING_OFF makes the sorter draw it at
    // once, any other mode leaves it to the sorting.
    void ApplySortingMode(NiAVObject& kVisible) const {
        kVisible.SetSortBypass(m_iSortingMode == SORTING_OFF);
    }

    // Submits the children like any node, then marks what they added to the visible set.
    void AcceptVisible(NiCuller& kCuller) override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;

protected:
    void FillClone(NiSortAdjustNode* pkClone, NiCloneContext& kContext);

private:
    std::int32_t m_iSortingMode = SORTING_INHERIT;
};
