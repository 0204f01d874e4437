#pragma once
// Picks a level of detail by the depth of a center point along the camera's view
// direction: the first range holding it gives the child index.

#include "engine/core/math/NiVec3.h"
#include "engine/core/scene/NiLODData.h"

#include <cstdint>

class NiRangeLODData : public NiLODData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    struct Range {
        float m_fNear = 0.0f;
        float m_fFar = 0.0f;
        float m_fWorldNear = 0.0f;
        float m_fWorldFar = 0.0f;
    };

    NiRangeLODData() = default;
    ~NiRangeLODData() override;

    // The point whose depth decides, in the node's model space.
    const NiVec3& GetCenter() const { return m_kCenter; }
    void SetCenter(const NiVec3& kCenter) { m_kCenter = kCenter; }
    const NiVec3& GetWorldCenter() const { return m_kWorldCenter; }

    std::uint32_t GetRangeCount() const { return m_uiRangeCount; }
    // Keeps the first ranges; new ones start at 0 to 0 until set.
    void SetRangeCount(std::uint32_t uiCount);
    // False (nothing stored) for an index not below the count.
    bool SetRange(std::uint32_t uiIndex, float fNear, float fFar);
    bool GetRange(std::uint32_t uiIndex, float& rfNear, float& rfFar) const;
    bool GetWorldRange(std::uint32_t uiIndex, float& rfNear, float& rfFar) const;

    std::int32_t GetLODLevel(const NiCameraView& kCamera, NiLODNode& kNode) override;
    void UpdateWorldBound(NiLODNode& kNode) override;
    NiLODData* CopyLODData() const override;
    // The (level + 1)-th range in order of near distance, for ranges sorted by it.
    std::int32_t GetForcedLevel(std::int32_t iLevel) const override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

    // The inline range data that files older than 10.0.1.12 keep in the LOD node:
    // center, count, then near and far per range.
    void ReadRangesFromStream(NiObjectStream& kStream);

protected:
    void FillClone(NiRangeLODData* pkClone, NiCloneContext& kContext);

private:
    NiVec3 m_kCenter;
    NiVec3 m_kWorldCenter;
    std::uint32_t m_uiRangeCount = 0;
    Range* m_pkRanges = nullptr;
};
