#pragma once
// The morph targets of one geometry: each a complete set of vertex positions with a name
// and the weight last used. With relative targets, target 0 is the base shape and the
// others are offsets added to it. Copies share the object; the weights that change while
// animating live here, so they are also the pose of sequences.
//
// File form: u32 target count, u32 vertices per target, u8 relative (1 is true); then per
// target, from 10.1.0.104: the name as a counted text, f32 weight and the vertices (3 f32
// each). Older files give per target u32 key count, u32 key kind, the float keys of its
// weight (which become a float interpolator; the target is named "MT <index>") and the
// vertices.

#include "engine/animation/interpolators/NiInterpolator.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>
#include <memory>

class NiMorphData : public NiObject {
public:
    NI_DECLARE_TYPE

    struct MorphTarget {
        std::unique_ptr<NiVec3[]> m_pkVertices;
        std::unique_ptr<char[]> m_pcName;
        float m_fWeight = 0.0f;
        // Only set while reading old files: the weight keys they stored with the target.
        NiPointer<NiInterpolator> m_spInterpolator;
    };

    NiMorphData() = default;

    static NiObject* CreateObject();
    // The data are shared, never copied.
    NiObject* MakeClone(NiCloneContext&) override { return this; }

    // Replaces the targets by uiTargets unnamed ones of uiVertsPerTarget vertices at the
    // origin, weight 0.
    void SetTargets(std::uint32_t uiTargets, std::uint32_t uiVertsPerTarget);

    std::uint32_t GetNumTargets() const { return m_uiNumTargets; }
    std::uint32_t GetNumVertsPerTarget() const { return m_uiNumVertsPerTarget; }
    bool GetRelativeTargets() const { return m_bRelativeTargets; }
    void SetRelativeTargets(bool bRelative) { m_bRelativeTargets = bRelative; }

    // Null past the count.
    MorphTarget* GetTarget(std::uint32_t uiIndex) const {
        return uiIndex < m_uiNumTargets ? &m_pkTargets[uiIndex] : nullptr;
    }
    // 0 past the count.
    float GetTargetWeight(std::uint32_t uiIndex) const;
    void SetTargetWeight(std::uint32_t uiIndex, float fWeight);
    // Null past the count or for an unnamed target.
    const char* GetTargetName(std::uint32_t uiIndex) const;
    void SetTargetName(std::uint32_t uiIndex, const char* pcName);
    // Vertices-per-target positions; null past the count.
    NiVec3* GetTargetVertices(std::uint32_t uiIndex) const;

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Weights and interpolators are not compared; names ignore letter case.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    bool ReadTarget(NiObjectStream& kStream, std::uint32_t uiIndex, MorphTarget& rkTarget);
    // The part of a target before its vertices: its name and weight, or in older files the
    // weight keys (the target then named after its index).
    static void ReadNamedHead(NiObjectStream& kStream, MorphTarget& rkTarget);
    static bool ReadWeightKeys(NiObjectStream& kStream, std::uint32_t uiIndex, MorphTarget& rkTarget);

    std::uint32_t m_uiNumTargets = 0;
    std::uint32_t m_uiNumVertsPerTarget = 0;
    std::unique_ptr<MorphTarget[]> m_pkTargets;
    bool m_bRelativeTargets = false;
};
