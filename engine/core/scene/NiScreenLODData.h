#pragma once
// Picks a level of detail by how large the node's bound appears on screen: the first
// proportion the projected size reaches gives the child index, and a bound smaller than
// every proportion gets the index after the last.

#include "engine/core/containers/NiTStreamArray.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/scene/NiLODData.h"

#include <cstdint>

class NiScreenLODData : public NiLODData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiScreenLODData() = default;

    // A zero radius makes the bound come from the node's children the next time the
    // world bound is refreshed.
    const NiSphereBound& GetBound() const { return m_kBound; }
    void SetBound(const NiSphereBound& kBound) { m_kBound = kBound; }
    const NiSphereBound& GetWorldBound() const { return m_kWorldBound; }

    std::uint32_t GetProportionCount() const { return m_kProportions.GetCount(); }
    // Keeps the first proportions; new ones start at 0 until set.
    void SetProportionCount(std::uint32_t uiCount) { m_kProportions.Resize(uiCount); }
    // False (nothing stored) for an index not below the count.
    bool SetProportion(std::uint32_t uiIndex, float fProportion) { return m_kProportions.SetAt(uiIndex, fProportion); }
    // 0 for an index not below the count.
    float GetProportion(std::uint32_t uiIndex) const { return m_kProportions.GetAt(uiIndex); }

    std::int32_t GetLODLevel(const NiCameraView& kCamera, NiLODNode& kNode) override;
    void UpdateWorldBound(NiLODNode& kNode) override;
    NiLODData* CopyLODData() const override;
    // 0 for a negative level, else at most the proportion count.
    std::int32_t GetForcedLevel(std::int32_t iLevel) const override;

    // The projected size the levels are chosen by, for a bound and a camera: the bound's
    // radius over its distance (the radius alone for an orthographic camera), scaled by
    // the view volume and the camera's LOD adjust. Negative when the camera is inside
    // the bound.
    static float ComputeScreenSize(const NiSphereBound& kWorldBound, const NiCameraView& kCamera);
    // The level a projected size gives.
    std::int32_t GetLevelForScreenSize(float fSize) const;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiScreenLODData* pkClone, NiCloneContext& kContext);

private:
    // What a copy takes, made through either copy operation.
    void CopyMembersTo(NiScreenLODData& kCopy) const;

    NiSphereBound m_kBound;
    NiSphereBound m_kWorldBound;
    NiTStreamArray<float> m_kProportions;
};
