#pragma once
// The renderer's geometry-group manager: it makes the groups (kind 0 shared, a new one each
// time; kind 1 unshared and kind 2 dynamic, one each), hands geometry to a group before its
// first draw and takes it out again when the geometry's renderer data is dropped. A group
// that loses its last member lets go of its buffers but stays until it is destroyed.

#include "engine/core/renderer/NiGeometryGroupManagerBase.h"
#include "engine/render/NiDX9GeometryGroup.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxRefCounted.h"

#include <cstdint>
#include <vector>

class NiRenderer;
class NiScreenTexture;

class NiDX9GeometryGroupManager : public NiGeometryGroupManagerBase {
public:
    enum GroupKind : std::uint32_t { SHARED = 0, UNSHARED = 1, DYNAMIC = 2 };

    NiDX9GeometryGroupManager(gfx::GfxDevice* pkDevice, NiRenderer* pkRenderer);
    // Destroys every group (members keep their renderer data, without buffers or group,
    // until the geometry drops it), then the spare records of the shared groups' blocks.
    ~NiDX9GeometryGroupManager() override;

    // Null for another kind. The group takes the manager's device.
    NiDX9GeometryGroup* CreateGroup(std::uint32_t uiKind) override;
    // False for none, a group of another manager or a group with members.
    bool DestroyGroup(NiGeometryGroup* pkGroup) override;
    bool IsGroupEmpty(NiGeometryGroup* pkGroup) override;
    // False when the data already has renderer data (or the group is not this manager's).
    bool AddGeometry(NiGeometryGroup* pkGroup, NiGeometryData* pkData) override;
    // Per partition when the skin has partitions and partitions are packed: false when the
    // first partition already has data. Otherwise false when the data has renderer data.
    bool PackGeometry(NiGeometryGroup* pkGroup, NiGeometryData* pkData, NiSkinInstance* pkSkin) override;
    // False when the data has no renderer data.
    bool RemoveGeometry(NiGeometryData* pkData) override;
    // False when the screen texture has no renderer data.
    bool RemoveScreenTexture(NiScreenTexture* pkScreenTexture);
    // True when at least one partition had renderer data.
    bool RemoveSkinPartitions(NiSkinPartition* pkPartition) override;
    bool RemoveSkinnedGeometry(NiGeometryData* pkData, NiSkinInstance* pkSkin);

    // Whether skinned geometry is packed per partition.
    void SetSkinPartitionPacking(bool bPartitions) { m_bSkinPartitionPacking = bPartitions; }
    bool GetSkinPartitionPacking() const { return m_bSkinPartitionPacking; }

    const std::vector<NiDX9GeometryGroup*>& GetGroups() const { return m_kGroups; }
    gfx::GfxDevice* GetDevice() const { return m_spDevice.Get(); }
    NiRenderer* GetRenderer() const { return m_pkRenderer; }

private:
    // The group when it is one of this manager's, else null.
    NiDX9GeometryGroup* Find(NiGeometryGroup* pkGroup) const;
    static void ReleaseBuffersWhenEmpty(NiDX9GeometryGroup* pkGroup);
    // Drops the owner's renderer data through its group (or directly when it has none);
    // false when it has none.
    template <class Owner>
    static bool RemoveBufferData(Owner* pkOwner, void (NiDX9GeometryGroup::*pfnRelease)(Owner*));

    std::vector<NiDX9GeometryGroup*> m_kGroups;
    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
    NiRenderer* m_pkRenderer;
    bool m_bSkinPartitionPacking = false;
    // The one group of each standing kind, made on first request.
    NiDX9GeometryGroup* m_pkUnsharedGroup = nullptr;
    NiDX9GeometryGroup* m_pkDynamicGroup = nullptr;
};
