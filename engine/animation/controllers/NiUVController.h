#pragma once
// Scrolls and scales one texture-coordinate set of a geometry over time, from the four
// key groups of an NiUVData. The coordinates are edited in place: each edit applies only
// the change from the transform the data says was applied last. AdvanceTo only notes that
// the time moved; the edit waits for ApplyDeferred, which the geometry runs before it is
// drawn, so the coordinates change at most once per drawn frame.
//
// From the untouched coordinates (u0, v0) the applied transform is
//   u = (u0 - 0.5) * U tiling + 0.5 - U offset,   v = (v0 - 0.5) * V tiling + 0.5 + V offset.
//
// File form: the time controller's fields, u16 texture-coordinate set, link to the NiUVData.

#include "engine/animation/data/NiUVData.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiTimeController.h"

#include <cstdint>

class NiUVController : public NiTimeController {
public:
    NI_DECLARE_TYPE

    NiUVController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NiUVData* GetUVData() const { return m_spUVData; }
    // The key searches start again and the key range becomes the span of the data's keys.
    void SetUVData(NiUVData* pkData);
    std::uint16_t GetTextureSet() const { return m_usTextureSet; }
    void SetTextureSet(std::uint16_t usSet) { m_usTextureSet = usSet; }
    // The time moved since the last edit.
    bool IsChanged() const { return m_bChanged; }

    // The new target's coordinates are untransformed, so the data's last-applied
    // transform starts again.
    void AttachTo(NiObjectNET* pkTarget) override;
    void AdvanceTo(float fTime) override;
    void ApplyDeferred() override;
    bool DrivesVertices() const override { return true; }
    bool HasValidTarget() const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    void RefreshKeyRange();

    std::uint32_t m_auiLastIdx[NiUVData::GROUP_COUNT] = {};
    std::uint16_t m_usTextureSet = 0;
    NiPointer<NiUVData> m_spUVData;
    bool m_bChanged = false;
};
