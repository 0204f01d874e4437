/*
 * Makes the renderer data for geometry, skin partitions and screen textures, and takes it back
 * again. Creation stores the new object in its owner's slot and then enters it in the member set.
 * The release calls run a hook, drop the buffers and the membership, delete the object and clear
 * the slot. The member count and the member set change together, so the count can answer whether
 * the group may be destroyed.
 */
#include "engine/render/NiDX9GeometryGroup.h"

#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/geometry/NiTriStripsData.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/render/NiDX9GeometryBufferData.h"

namespace {
// Colours and one texture set: what screen textures draw with.
constexpr std::uint32_t kScreenTextureKey =
    NiDX9GeometryBufferData::KEY_COLORS | (1u << NiDX9GeometryBufferData::KEY_TEXTURE_SHIFT);
static_assert(kScreenTextureKey == 0x1400000);
}  // namespace

// An FVF code is the key as it stands; a code of 0 falls back to the stride of this stream. A
// stride of 32 gives 0x80000020, or 0xC0000020 with software processing.
std::uint32_t NiDX9GeometryGroup::StreamKey(const NiDX9GeometryBufferData& kBufferData, std::uint32_t uiStream) {
    std::uint32_t uiKey = kBufferData.GetFVF();
    if (uiKey == 0) uiKey = kBufferData.GetVertexStride(uiStream) | KEY_STRIDE_BIT;
    if (kBufferData.GetSoftwareVP()) uiKey |= KEY_SOFTWARE_BIT;
    return uiKey;
}

std::uint32_t NiDX9GeometryGroup::StreamBytes(const NiDX9GeometryBufferData& kBufferData, std::uint32_t uiStream) {
    // The product is formed in 64 bits so that an oversized stream is seen, not wrapped: 134217729
    // vertices of 32 bytes are 4294967328 bytes, which would come out as 32 in 32 bits.
    const std::uint64_t ulSize =
        static_cast<std::uint64_t>(kBufferData.GetVertexCount()) * kBufferData.GetVertexStride(uiStream);
    return ulSize > 0xFFFFFFFFu ? 0u : static_cast<std::uint32_t>(ulSize);
}

std::uint32_t NiDX9GeometryGroup::FVFOfKey(std::uint32_t uiKey) {
    // The stride bit is tested first, because the low bits of such a key are a byte count and not
    // an FVF code: 0xC0000020 gives 0, while 0x40000112 gives 0x112.
    return (uiKey & KEY_STRIDE_BIT) ? 0u : (uiKey & ~KEY_SOFTWARE_BIT);
}

void NiDX9GeometryGroup::CreateScreenBufferData(NiScreenTexture* pkScreenTexture) {
    if (!pkScreenTexture || pkScreenTexture->GetRendererData()) return;
    auto* pkBufferData = new NiDX9GeometryBufferData();
    pkBufferData->SetPrimitiveType(NiDX9GeometryBufferData::PRIMITIVE_TRIANGLE_LIST);
    pkBufferData->SetVertexFormatKey(kScreenTextureKey);
    pkScreenTexture->SetRendererData(pkBufferData);
    AddBufferData(pkBufferData);
    OnScreenTextureAdded(pkScreenTexture);
}

void NiDX9GeometryGroup::CreateBufferData(NiGeometryData* pkData, NiSkinPartition::Partition* pkPartition) {
    if (!pkData) return;
    // The hook runs before the check for existing data, so it is called again for each partition
    // of the same geometry and for data that is already packed.
    OnGeometryDataAdded(pkData);
    const bool bHasData = pkPartition ? pkPartition->m_pvRendererData != nullptr : pkData->GetRendererData() != nullptr;
    if (bHasData) return;
    const bool bStrips =
        pkPartition ? pkPartition->m_usStrips != 0 : pkData->DerivesFrom(NiTriStripsData::ms_kTypeObject);
    auto* pkBufferData = new NiDX9GeometryBufferData();
    pkBufferData->SetPrimitiveType(bStrips ? NiDX9GeometryBufferData::PRIMITIVE_TRIANGLE_STRIP
                                           : NiDX9GeometryBufferData::PRIMITIVE_TRIANGLE_LIST);
    if (pkPartition) {
        pkPartition->m_pvRendererData = pkBufferData;
    } else {
        pkData->SetRendererData(pkBufferData);
    }
    pkBufferData->SetVertexFormatKey(NiDX9GeometryBufferData::MakeVertexFormatKey(
        pkData->GetColors() != nullptr, pkData->GetNormals() != nullptr, pkData->GetTextureSets()));
    AddBufferData(pkBufferData);
}

void NiDX9GeometryGroup::ReleaseScreenBufferData(NiScreenTexture* pkScreenTexture) {
    if (!pkScreenTexture) return;
    // A null slot passes through harmlessly. The slot is cleared afterwards because the object it
    // pointed at has been deleted.
    DestroyBufferData(static_cast<NiDX9GeometryBufferData*>(pkScreenTexture->GetRendererData()));
    pkScreenTexture->SetRendererData(nullptr);
}

void NiDX9GeometryGroup::ReleasePartitionBufferData(NiSkinPartition::Partition* pkPartition) {
    if (!pkPartition) return;
    DestroyBufferData(static_cast<NiDX9GeometryBufferData*>(pkPartition->m_pvRendererData));
    pkPartition->m_pvRendererData = nullptr;
}

void NiDX9GeometryGroup::ReleaseGeometryBufferData(NiGeometryData* pkData) {
    if (!pkData) return;
    DestroyBufferData(static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData()));
    pkData->SetRendererData(nullptr);
}

void NiDX9GeometryGroup::DestroyBufferData(NiDX9GeometryBufferData* pkBufferData) {
    if (!pkBufferData) return;
    // The hook must come first, while the data still has its streams and its owner.
    BeforeBufferDataReleased(pkBufferData);
    ReleaseBufferData(pkBufferData);
    delete pkBufferData;
}

void NiDX9GeometryGroup::AddBufferData(NiDX9GeometryBufferData* pkBufferData) {
    // A member counted twice would keep the group from ever becoming empty.
    if (m_kMembers.contains(pkBufferData)) return;
    m_uiBufferDataCount.fetch_add(1, std::memory_order_relaxed);
    m_kMembers.insert(pkBufferData);
    pkBufferData->SetGeometryGroup(this);
}

void NiDX9GeometryGroup::DetachAllBufferData() {
    // Each pass starts again from begin(), since ReleaseBufferData erases the member and would
    // invalidate an iterator held across the call.
    while (!m_kMembers.empty()) {
        NiDX9GeometryBufferData* pkBufferData = *m_kMembers.begin();
        BeforeBufferDataReleased(pkBufferData);
        ReleaseBufferData(pkBufferData);
    }
}

void NiDX9GeometryGroup::ReleaseBufferData(NiDX9GeometryBufferData* pkBufferData) {
    // The owner check keeps the count right: a second release finds a null owner and does nothing,
    // so the count cannot drop twice for one member.
    if (!pkBufferData || pkBufferData->GetGeometryGroup() != this) return;
    m_uiBufferDataCount.fetch_sub(1, std::memory_order_relaxed);
    m_kMembers.erase(pkBufferData);
    pkBufferData->ReleaseStreams();
    // The owner is cleared only after ReleaseStreams, so that call still finds this group in the
    // data.
    pkBufferData->SetGeometryGroup(nullptr);
    pkBufferData->ReleaseIndexBuffer();
}
