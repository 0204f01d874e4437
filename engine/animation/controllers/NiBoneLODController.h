#pragma once
// Switches a skinned character, from its root node, between levels of detail: at each
// level a different set of bones takes part in selective updates and a different set of
// skinned shapes is shown, each with the skin instance made for that level. Level 0 is the
// most detailed; -1 applies no level. Bone group i holds the bones that levels 0 to i need,
// so a level enables its own group and every later one. The level is applied when the
// controller is loaded or copied and by SetBoneLOD; updates change nothing.
//
// File form, after the time controller's fields: i32 level, u32 level count; u32 bone group
// count and per group a u32 bone count and the bone links; u32 skin group count and per
// group a u32 pair count and per pair a geometry link and a skin-instance link; u32 shape
// count and the shape links. An absent group is written with count 0.

#include "engine/core/object/NiComparisonsUnderWay.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiTimeController.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiAVObject;
class NiGeometry;
class NiSkinInstance;

class NiBoneLODController : public NiTimeController {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::int32_t NO_LOD = -1;

    struct SkinPair {
        NiGeometry* m_pkGeometry = nullptr;
        NiPointer<NiSkinInstance> m_spSkinInstance;
    };
    using BoneGroup = std::vector<NiAVObject*>;
    using SkinGroup = std::vector<SkinPair>;

    NiBoneLODController();
    ~NiBoneLODController() override;

    // Applies a level: false, nothing changed, without levels, for the current level, or
    // for a level that is neither -1 nor below the level count. Groups the controller does
    // not hold count as absent.
    bool SetBoneLOD(std::int32_t iLOD);
    std::int32_t GetBoneLOD() const { return m_iLOD; }
    std::uint32_t GetNumberOfBoneLODs() const { return m_uiNumLODs; }
    void SetNumberOfBoneLODs(std::uint32_t uiCount) { m_uiNumLODs = uiCount; }

    // Building a character in code; a group is made when its first member is added.
    void AddBone(std::uint32_t uiGroup, NiAVObject* pkBone);
    void AddSkinPair(std::uint32_t uiGroup, NiGeometry* pkGeometry, NiSkinInstance* pkSkin);
    void AddShape(NiGeometry* pkShape);
    // Null for an absent group.
    const BoneGroup* GetBoneGroup(std::uint32_t uiGroup) const;
    const SkinGroup* GetSkinGroup(std::uint32_t uiGroup) const;
    std::uint32_t GetBoneGroupCount() const { return static_cast<std::uint32_t>(m_kBoneGroups.size()); }
    std::uint32_t GetSkinGroupCount() const { return static_cast<std::uint32_t>(m_kSkinGroups.size()); }
    const std::vector<NiGeometry*>& GetShapes() const { return m_kShapes; }

    // The engine forces no bone level, so an update has nothing to change.
    void AdvanceTo(float) override {}
    bool HasValidTarget() const override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void CompleteLoad(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    void FillClone(NiBoneLODController* pkClone, NiCloneContext& kContext);

private:
    // Applies the held level afresh.
    void ReapplyLOD();
    bool EqualGroups(const NiBoneLODController& kOther) const;

    std::int32_t m_iLOD = NO_LOD;
    std::uint32_t m_uiNumLODs = 0;
    std::vector<std::unique_ptr<BoneGroup>> m_kBoneGroups;
    std::vector<std::unique_ptr<SkinGroup>> m_kSkinGroups;
    std::vector<NiGeometry*> m_kShapes;
    // The controllers this one's bones are being compared with, innermost last: a bone may
    // be the character's root, whose comparison comes back to this controller.
    NiComparisonsUnderWay<NiBoneLODController> m_kComparingWith;
};
