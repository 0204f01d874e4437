#pragma once
// Binds a skinned mesh to the bones of one particular scene graph. The skin data (bind
// transforms, bounds, weights) and the partition are shared between clones; the root
// parent and bones are this instance's own and are not reference counted.

#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinPartition.h"

#include <cstdint>

class NiAVObject;
class NiSphereBound;
class NiVec3;

class NiSkinInstance : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // From this version the instance, not the skin data, links the partition.
    static constexpr std::uint32_t PARTITION_LINK_VERSION = 0x0A010065;  // 10.1.0.101
    static constexpr std::uint32_t RENDERER_DATA_COUNT = 4;

    NiSkinInstance() = default;
    // Bones: the skin data's bone count of them, in its bone order.
    NiSkinInstance(NiSkinData* pkSkinData, NiAVObject* pkRootParent, NiAVObject* const* ppkBones);
    ~NiSkinInstance() override;
    NiSkinInstance(const NiSkinInstance&) = delete;
    NiSkinInstance& operator=(const NiSkinInstance&) = delete;

    // Blends the mesh into the bones' current pose. Positions and the input normals are
    // packed; the outputs lie uiStride bytes apart. Normals are skinned when their input
    // and output are given; binormals and tangents (the second and third blocks of the
    // normal input) when their outputs are given too. Weights are used as stored.
    void SkinVertices(const NiVec3* pkPositionsIn, const NiVec3* pkNormalsIn, std::uint32_t uiVertices,
                      NiVec3* pkPositionsOut, NiVec3* pkNormalsOut, NiVec3* pkBinormalsOut, NiVec3* pkTangentsOut,
                      std::uint32_t uiStride) const;
    // The bones' bounds in their current pose, in the mesh's model space; the zero bound
    // for a skin without bones.
    void ComputeSkinBound(NiSphereBound& rkBound) const;

    NiSkinData* GetSkinData() const { return m_spSkinData; }
    void SetSkinData(NiSkinData* pkSkinData) { m_spSkinData = pkSkinData; }
    NiSkinPartition* GetSkinPartition() const { return m_spSkinPartition; }
    void SetSkinPartition(NiSkinPartition* pkPartition) { m_spSkinPartition = pkPartition; }
    NiAVObject* GetRootParent() const { return m_pkRootParent; }
    void SetRootParent(NiAVObject* pkRootParent) { m_pkRootParent = pkRootParent; }
    NiAVObject* const* GetBones() const { return m_ppkBones; }
    // Bone uiIndex; null past the bones usable with the skin data.
    NiAVObject* GetBone(std::uint32_t uiIndex) const {
        return uiIndex < UsableBoneCount() ? m_ppkBones[uiIndex] : nullptr;
    }
    // The skin data's bone count (0 without skin data).
    std::uint32_t GetBoneCount() const;
    // Bones usable together with the skin data: both arrays agree on their count once
    // loaded, but an instance put together by hand may not.
    std::uint32_t UsableBoneCount() const;
    // Replaces the bone array with copies of the skin data's bone count of pointers.
    void SetBones(NiAVObject* const* ppkBones);

    std::uint32_t GetRendererMarker() const { return m_uiRendererMarker; }
    void SetRendererMarker(std::uint32_t uiMarker) { m_uiRendererMarker = uiMarker; }
    void* GetRendererData(std::uint32_t uiIndex) const {
        return uiIndex < RENDERER_DATA_COUNT ? m_apvRendererData[uiIndex] : nullptr;
    }
    void SetRendererData(std::uint32_t uiIndex, void* pvData) {
        if (uiIndex < RENDERER_DATA_COUNT) m_apvRendererData[uiIndex] = pvData;
    }

    // --- NiObject ------------------------------------------------------------------------

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool TakesLinkedReferences() const override { return true; }
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void CompleteLoad(NiObjectStream& kStream) override;

private:
    // Skin transform composed with the inverse of the root parent's world transform.
    NiXform RootWorldToSkin() const;
    // Whether the clone being made copies the root parent or any bone.
    bool SkeletonIsCopied(NiCloneContext& kContext) const;
    // Whether every palette entry of the partition is one of the skin data's bones; both
    // must be present.
    bool PartitionNamesOnlyDataBones() const;

    NiPointer<NiSkinData> m_spSkinData;
    NiPointer<NiSkinPartition> m_spSkinPartition;
    NiAVObject* m_pkRootParent = nullptr;
    NiAVObject** m_ppkBones = nullptr;
    std::uint32_t m_uiBoneArraySize = 0;
    std::uint32_t m_uiRendererMarker = 0xFFFFFFFFu;
    void* m_apvRendererData[RENDERER_DATA_COUNT] = {};
};
