#pragma once
// What a skinned mesh shares between its clones: the transform from the skeleton root's
// space into the mesh's model space and, per bone, the bind-pose transform into the bone,
// the bone's bound and the vertices it moves with their weights.

#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiSkinPartition;

class NiSkinData : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Files up to this version keep the partition here rather than in the skin instance.
    static constexpr std::uint32_t OLD_PARTITION_FIRST_VERSION = 0x04000001;  // 4.0.0.1
    static constexpr std::uint32_t OLD_PARTITION_LAST_VERSION = 0x0A010064;   // 10.1.0.100
    static constexpr std::uint32_t HAS_WEIGHTS_VERSION = 0x0401000D;          // 4.1.0.13
    static constexpr std::uint32_t TRAILING_BYTE_VERSION = 0x04010009;        // 4.1.0.9

    struct BoneVertData {
        std::uint16_t m_usVert = 0;
        float m_fWeight = 0.0f;
    };

    struct BoneData {
        NiXform m_kSkinToBone;
        NiSphereBound m_kBound;
        BoneVertData* m_pkBoneVertData = nullptr;
        std::uint16_t m_usVerts = 0;
    };

    NiSkinData() = default;
    ~NiSkinData() override;
    NiSkinData(const NiSkinData&) = delete;
    NiSkinData& operator=(const NiSkinData&) = delete;

    const NiXform& GetRootParentToSkin() const { return m_kRootParentToSkin; }
    void SetRootParentToSkin(const NiXform& kXform) { m_kRootParentToSkin = kXform; }

    std::uint32_t GetBoneCount() const { return m_uiBones; }
    BoneData* GetBoneData() const { return m_pkBoneData; }
    // Replaces every bone record with uiBones records of identity transforms, zero bounds
    // and no weights.
    void SetBoneCount(std::uint32_t uiBones);
    // Copies the weights into bone uiBone (ignored when out of range).
    void SetBoneWeights(std::uint32_t uiBone, const BoneVertData* pkWeights, std::uint16_t usCount);
    // Drops every bone's weight array; the counts stay, so the records still say how many
    // weights each bone had (a renderer that skins in hardware no longer needs them).
    void FreeWeights();

    // Only set between loading an old file and the skin instance taking it over.
    NiSkinPartition* GetOldSkinPartition() const { return m_spOldSkinPartition; }
    void SetOldSkinPartition(NiSkinPartition* pkPartition);

    // --- NiObject ------------------------------------------------------------------------

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;

private:
    void FreeBones();

    NiPointer<NiSkinPartition> m_spOldSkinPartition;
    NiXform m_kRootParentToSkin;
    std::uint32_t m_uiBones = 0;
    BoneData* m_pkBoneData = nullptr;
};
