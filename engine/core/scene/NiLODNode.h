#pragma once
// A switch node whose active child is chosen, each time it is culled, by its
// level-of-detail data. With selection off, or without data, the active index stays as
// it was set.

#include "engine/core/object/NiPointer.h"
#include "engine/core/scene/NiLODData.h"
#include "engine/core/scene/NiSwitchNode.h"

#include <cstdint>

struct NiCameraView;

class NiLODNode : public NiSwitchNode {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // From this version the level-of-detail data is an object of its own.
    static constexpr std::uint32_t LOD_DATA_OBJECT_VERSION = 0x0A00010C;  // 10.0.1.12

    NiLODNode();

    NiLODData* GetLODData() const { return m_spLODData; }
    void SetLODData(NiLODData* pkData) { m_spLODData = pkData; }
    bool GetLODSelectionEnabled() const { return m_bLODActive; }
    void SetLODSelectionEnabled(bool bEnabled) { m_bLODActive = bEnabled; }

    // Sets the active index the data picks for the camera, stepping down past missing
    // children; culling calls it. Returns the active index.
    std::int32_t SelectLevel(const NiCameraView& kCamera);

    // Picks the level for the culler's camera, then submits that child.
    void AcceptVisible(NiCuller& kCuller) override;
    void ComputeWorldTransform() override;
    void ApplyParentTransform(const NiXform& kParentWorld) override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiLODNode* pkClone, NiCloneContext& kContext);

private:
    NiPointer<NiLODData> m_spLODData;
    bool m_bLODActive = true;
};
