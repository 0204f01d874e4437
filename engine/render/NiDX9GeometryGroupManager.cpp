/*
 * Owns the geometry groups and routes geometry into and out of them. Callers pass base-class group
 * pointers, which are looked up in the group list before use, so a group from elsewhere is
 * refused. Adding goes through the chosen group's CreateBufferData; removing needs no group
 * argument, because the renderer data knows its own. After a removal the group is asked whether it
 * is now empty and, if so, drops its buffers. Destroying the manager detaches all members first,
 * then deletes the groups.
 */
#include "engine/render/NiDX9GeometryGroupManager.h"

#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/render/NiDX9DynamicGeometryGroup.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9SharedGeometryGroup.h"
#include "engine/render/NiDX9UnsharedGeometryGroup.h"
#include "engine/render/NiDX9VertexBufferPool.h"

#include <algorithm>

NiDX9GeometryGroupManager::NiDX9GeometryGroupManager(gfx::GfxDevice* pkDevice, NiRenderer* pkRenderer)
    : m_spDevice(gfx::GfxPtr<gfx::GfxDevice>::Share(pkDevice)), m_pkRenderer(pkRenderer) {}

NiDX9GeometryGroupManager::~NiDX9GeometryGroupManager() {
    // Geometry can outlive the renderer: its renderer data must not point at a group
    // that is gone.
    for (NiDX9GeometryGroup* pkGroup : m_kGroups) pkGroup->DetachAllBufferData();
    // Deleting starts only after the loop above has detached the members of all groups, so no
    // renderer data is left with a pointer to a deleted group.
    for (NiDX9GeometryGroup* pkGroup : m_kGroups) delete pkGroup;
    m_kGroups.clear();
    m_pkUnsharedGroup = nullptr;
    m_pkDynamicGroup = nullptr;
    NiDX9VertexBufferPool::CleanUpRecords();
}

namespace {

// The one group of a standing kind, made on its first request.
template <class Group>
NiDX9GeometryGroup* StandingGroup(NiDX9GeometryGroup*& rpkGroup) {
    // The parameter is a reference to the manager's own pointer, so the new group is remembered
    // there and the next request gets the same one.
    if (!rpkGroup) rpkGroup = new Group();
    return rpkGroup;
}

}  // namespace

NiDX9GeometryGroup* NiDX9GeometryGroupManager::CreateGroup(std::uint32_t uiKind) {
    NiDX9GeometryGroup* pkGroup = nullptr;
    switch (uiKind) {
        case SHARED: pkGroup = new NiDX9SharedGeometryGroup(); break;
        case UNSHARED: pkGroup = StandingGroup<NiDX9UnsharedGeometryGroup>(m_pkUnsharedGroup); break;
        case DYNAMIC: pkGroup = StandingGroup<NiDX9DynamicGeometryGroup>(m_pkDynamicGroup); break;
        default: return nullptr;
    }
    // A standing group requested again is already in the list. A second entry would make the
    // destructor delete it twice, and DestroyGroup would leave a dangling entry behind.
    if (std::find(m_kGroups.begin(), m_kGroups.end(), pkGroup) == m_kGroups.end()) m_kGroups.push_back(pkGroup);
    pkGroup->SetDevice(m_spDevice.Get());
    return pkGroup;
}

NiDX9GeometryGroup* NiDX9GeometryGroupManager::Find(NiGeometryGroup* pkGroup) const {
    if (!pkGroup) return nullptr;
    // Only addresses are compared, so the pointer passed in is not dereferenced. The result is the
    // list's own entry, which already has the derived type and needs no cast.
    const auto it = std::find(m_kGroups.begin(), m_kGroups.end(), pkGroup);
    return it == m_kGroups.end() ? nullptr : *it;
}

bool NiDX9GeometryGroupManager::DestroyGroup(NiGeometryGroup* pkGroup) {
    const auto it = pkGroup ? std::find(m_kGroups.begin(), m_kGroups.end(), pkGroup) : m_kGroups.end();
    // A group with members is refused because their renderer data still points at it. A null group
    // was mapped to end() above and fails here too.
    if (it == m_kGroups.end() || !(*it)->IsEmpty()) return false;
    NiDX9GeometryGroup* pkOwn = *it;
    // Order among the groups does not matter: the last one fills the gap.
    *it = m_kGroups.back();
    m_kGroups.pop_back();
    // Forgetting a destroyed standing group lets the next CreateGroup make a new one instead of
    // returning a deleted pointer.
    if (pkOwn == m_pkUnsharedGroup) m_pkUnsharedGroup = nullptr;
    if (pkOwn == m_pkDynamicGroup) m_pkDynamicGroup = nullptr;
    delete pkOwn;
    return true;
}

bool NiDX9GeometryGroupManager::IsGroupEmpty(NiGeometryGroup* pkGroup) {
    NiDX9GeometryGroup* pkOwn = Find(pkGroup);
    // A null group or one that is not in the list counts as empty.
    return !pkOwn || pkOwn->IsEmpty();
}

bool NiDX9GeometryGroupManager::AddGeometry(NiGeometryGroup* pkGroup, NiGeometryData* pkData) {
    NiDX9GeometryGroup* pkOwn = Find(pkGroup);
    // The existing data is checked here because CreateBufferData returns nothing and would skip
    // such geometry silently, leaving no way to report false.
    if (!pkOwn || !pkData || pkData->GetRendererData()) return false;
    pkOwn->CreateBufferData(pkData, nullptr);
    return true;
}

bool NiDX9GeometryGroupManager::PackGeometry(NiGeometryGroup* pkGroup, NiGeometryData* pkData,
                                             NiSkinInstance* pkSkin) {
    NiDX9GeometryGroup* pkOwn = Find(pkGroup);
    if (!pkOwn || !pkData) return false;
    NiSkinPartition* pkPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;
    if (pkPartition && m_bSkinPartitionPacking) {
        NiSkinPartition::Partition* pkPartitions = pkPartition->GetPartitions();
        const std::uint32_t uiCount = pkPartition->GetPartitionCount();
        // Partition 0 stands for the whole set. A skin with no partitions gives false here and
        // does not fall back to packing the whole geometry.
        if (uiCount == 0 || pkPartitions[0].m_pvRendererData) return false;
        // All partitions share the geometry data but each receives its own buffer data;
        // CreateBufferData passes over a later partition that already has some.
        for (std::uint32_t i = 0; i < uiCount; ++i) pkOwn->CreateBufferData(pkData, &pkPartitions[i]);
        return true;
    }
    if (pkData->GetRendererData()) return false;
    pkOwn->CreateBufferData(pkData, nullptr);
    return true;
}

void NiDX9GeometryGroupManager::ReleaseBuffersWhenEmpty(NiDX9GeometryGroup* pkGroup) {
    // Emptying the group drops only its buffers. The group stays in the list and can take new
    // geometry.
    if (pkGroup && pkGroup->IsEmpty()) pkGroup->ReleaseAllBuffers();
}

// One body serves geometry data and screen textures, the two owners with GetRendererData and
// SetRendererData; the member pointer picks the matching release method and still dispatches
// virtually.
template <class Owner>
bool NiDX9GeometryGroupManager::RemoveBufferData(Owner* pkOwner,
                                                 void (NiDX9GeometryGroup::*pfnRelease)(Owner*)) {
    auto* pkBufferData = pkOwner ? static_cast<NiDX9GeometryBufferData*>(pkOwner->GetRendererData()) : nullptr;
    if (!pkBufferData) return false;
    // The group is read before the release, which deletes the buffer data, and is still needed
    // afterwards for the emptiness check.
    if (NiDX9GeometryGroup* pkGroup = pkBufferData->GetGeometryGroup()) {
        (pkGroup->*pfnRelease)(pkOwner);
        ReleaseBuffersWhenEmpty(pkGroup);
    } else {
        // Left behind by a manager that is gone: nothing else owns it.
        delete pkBufferData;
        pkOwner->SetRendererData(nullptr);
    }
    return true;
}

bool NiDX9GeometryGroupManager::RemoveGeometry(NiGeometryData* pkData) {
    return RemoveBufferData(pkData, &NiDX9GeometryGroup::ReleaseGeometryBufferData);
}

bool NiDX9GeometryGroupManager::RemoveScreenTexture(NiScreenTexture* pkScreenTexture) {
    return RemoveBufferData(pkScreenTexture, &NiDX9GeometryGroup::ReleaseScreenBufferData);
}

bool NiDX9GeometryGroupManager::RemoveSkinPartitions(NiSkinPartition* pkPartition) {
    if (!pkPartition || pkPartition->GetPartitionCount() == 0) return false;
    NiSkinPartition::Partition* pkPartitions = pkPartition->GetPartitions();
    NiDX9GeometryGroup* pkFirstGroup = nullptr;
    bool bRemoved = false;
    for (std::uint32_t i = 0; i < pkPartition->GetPartitionCount(); ++i) {
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkPartitions[i].m_pvRendererData);
        if (!pkBufferData) continue;
        NiDX9GeometryGroup* pkGroup = pkBufferData->GetGeometryGroup();
        if (i == 0) pkFirstGroup = pkGroup;
        if (pkGroup) {
            // The group's method clears the partition's slot itself; the branch without a group
            // has to do it by hand.
            pkGroup->ReleasePartitionBufferData(&pkPartitions[i]);
        } else {
            delete pkBufferData;
            pkPartitions[i].m_pvRendererData = nullptr;
        }
        bRemoved = true;
    }
    // The check waits until the loop is over, when the partitions have left the group and its
    // member count is final.
    ReleaseBuffersWhenEmpty(pkFirstGroup);
    return bRemoved;
}

bool NiDX9GeometryGroupManager::RemoveSkinnedGeometry(NiGeometryData* pkData, NiSkinInstance* pkSkin) {
    // Whatever the packing mode, both may hold buffer data: whole geometry without partition
    // packing, and partitions too when a shader draws by partitions.
    NiSkinPartition* pkPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;
    // Both removals are stored before they are combined. Written as one || expression, a
    // successful first call would skip the second and leave the whole geometry's data in place.
    const bool bPartitions = pkPartition && RemoveSkinPartitions(pkPartition);
    const bool bWhole = RemoveGeometry(pkData);
    return bPartitions || bWhole;
}
