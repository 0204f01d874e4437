/*
 * Decides which parts of a geometry's or partition's buffers are stale and has the vertex and
 * index buffer managers refill them. Counts are first gathered into one common form, so strips,
 * triangle lists and partitions share the rest of the path. Pack then widens the dirty bits where
 * needed, stores the counts, and packs streams before indices. Any failure returns false up the
 * chain. For whole geometry the dirty bits are cleared only after success.
 */
#include "engine/render/NiDX9GeometryPacker.h"

#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/geometry/NiTriStripsData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/render/NiD3DShaderVertexLayout.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9IndexBufferManager.h"
#include "engine/render/NiDX9VertexBufferManager.h"
#include "platform/gfx/GfxCodes.h"

namespace {

constexpr std::uint32_t kDirtyEverything = NiGeometryData::DIRTY_MASK;
constexpr std::uint32_t kDirtyPositionsAndNormals = NiGeometryData::DIRTY_VERTICES | NiGeometryData::DIRTY_NORMALS;
constexpr std::uint32_t kDirtyIndices = 0x10;
constexpr std::uint32_t kDirtyIndexCount = 0x20;
// Either bit, together 0x30, causes the index buffer to be packed.
constexpr std::uint32_t kDirtyIndexBits = kDirtyIndices | kDirtyIndexCount;

// A strip of n triangles takes n + 2 indices.
std::uint32_t StripEntries(std::uint32_t uiTriangles, std::uint32_t uiStrips) { return uiTriangles + 2 * uiStrips; }

}  // namespace

// Active counts describe what is in use now, the others the full capacity. Data that is neither
// strips nor a triangle shape keeps zero triangles and null indices, so only its vertices are
// packed.
NiDX9GeometryPacker::Counts NiDX9GeometryPacker::GeometryCounts(NiGeometryData& kData) {
    Counts kCounts;
    kCounts.m_uiActiveVertices = kData.GetActiveVertexCount();
    kCounts.m_uiVertices = kData.GetVertexCount();
    if (kData.DerivesFrom(NiTriStripsData::ms_kTypeObject)) {
        auto& kStrips = static_cast<NiTriStripsData&>(kData);
        kCounts.m_uiActiveTriangles = kStrips.GetActiveTriangleCount();
        kCounts.m_uiTriangles = kStrips.GetTriangleCount();
        kCounts.m_uiStrips = kStrips.GetStripCount();
        kCounts.m_pusStripLengths = kStrips.GetStripLengths();
        kCounts.m_pusIndices = kStrips.GetStripLists();
        // Two strips holding 10 triangles together need 10 + 2 * 2 = 14 indices; split as 6 and 4
        // triangles, that is 8 + 6.
        kCounts.m_uiActiveIndices = StripEntries(kCounts.m_uiActiveTriangles, kCounts.m_uiStrips);
        kCounts.m_uiMaxIndices = StripEntries(kCounts.m_uiTriangles, kCounts.m_uiStrips);
    } else if (kData.DerivesFrom(NiTriShapeData::ms_kTypeObject)) {
        auto& kShape = static_cast<NiTriShapeData&>(kData);
        kCounts.m_uiActiveTriangles = kShape.GetActiveTriangleCount();
        kCounts.m_uiTriangles = kShape.GetTriangleCount();
        // A triangle list is entered as a single strip without a length array, and 12 triangles
        // take 36 indices.
        kCounts.m_uiStrips = 1;
        kCounts.m_pusIndices = kShape.GetTriList();
        kCounts.m_uiActiveIndices = 3 * kCounts.m_uiActiveTriangles;
        kCounts.m_uiMaxIndices = 3 * kCounts.m_uiTriangles;
    }
    return kCounts;
}

NiDX9GeometryPacker::Counts NiDX9GeometryPacker::PartitionCounts(const NiSkinPartition::Partition& kPartition) {
    Counts kCounts;
    kCounts.m_uiActiveVertices = kPartition.m_usVertices;
    // A partition has one vertex count and one triangle count, so the active and full values are
    // the same.
    kCounts.m_uiVertices = kPartition.m_usVertices;
    kCounts.m_uiActiveTriangles = kPartition.m_usTriangles;
    kCounts.m_uiTriangles = kPartition.m_usTriangles;
    kCounts.m_uiStrips = kPartition.m_usStrips;
    kCounts.m_pusStripLengths = kPartition.m_pusStripLengths;
    kCounts.m_pusIndices = kPartition.m_pusTriList;
    // A strip count of 0 marks a triangle list: 20 triangles take 60 indices as a list, but 20 + 2
    // * 3 = 26 in three strips.
    kCounts.m_uiActiveIndices = kPartition.m_usStrips ? StripEntries(kPartition.m_usTriangles, kPartition.m_usStrips)
                                                      : 3u * kPartition.m_usTriangles;
    kCounts.m_uiMaxIndices = kCounts.m_uiActiveIndices;
    return kCounts;
}

bool NiDX9GeometryPacker::RepackGeometryBuffers(NiDX9GeometryBufferData& kBufferData, NiGeometryData& kData,
                                                NiSkinInstance* pkSkin, NiD3DShaderVertexLayout* pkLayout,
                                                bool bForce) {
    std::uint32_t uiDirty = kData.GetDirtyFlags() & NiGeometryData::DIRTY_MASK;
    // Skinned positions follow the bones: once per frame of the manager's counter.
    if (pkSkin && pkSkin->GetRendererMarker() != m_pkVBManager->GetFrameCounter()) {
        // The bits are added to the geometry's own, so other pending changes are packed in the
        // same pass.
        uiDirty |= kDirtyPositionsAndNormals;
        // Storing the counter keeps a second call in the same frame from adding these bits again.
        pkSkin->SetRendererMarker(m_pkVBManager->GetFrameCounter());
    }
    // On failure the dirty bits stay set, so the next attempt still knows what has to be packed.
    if (!Pack(kBufferData, kData, pkSkin, nullptr, pkLayout, bForce, GeometryCounts(kData), uiDirty)) return false;
    kData.ClearDirty();
    return true;
}

bool NiDX9GeometryPacker::PackSkinPartitionBuffers(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData,
                                                   NiSkinInstance* pkSkin, NiSkinPartition::Partition* pkPartition,
                                                   NiD3DShaderVertexLayout* pkLayout, bool bForce) {
    if (!pkBufferData || !pkData || !pkPartition || !m_pkVBManager) return false;
    // This limit holds only without a shader layout: a partition of 5 bones is refused here, but
    // goes on when a layout is given.
    if (!pkLayout && pkPartition->m_usBones > kMaxFixedFunctionBones) return false;
    // Usability is tested before the up-to-date shortcut, so an unusable partition is refused even
    // if it already has all its buffers.
    if (!NiDX9VertexBufferManager::IsPartitionUsable(*pkData, *pkPartition)) return false;
    if (IsUpToDate(*pkBufferData, *pkData, bForce)) return true;
    return Pack(*pkBufferData, *pkData, pkSkin, pkPartition, pkLayout, bForce, PartitionCounts(*pkPartition),
                pkData->GetDirtyFlags() & NiGeometryData::DIRTY_MASK);
}

void NiDX9GeometryPacker::StoreCounts(NiDX9GeometryBufferData& kBufferData, const NiGeometryData& kData,
                                      const Counts& kCounts) {
    // The format key comes from the geometry data in both cases, since a partition brings only its
    // own counts and indices.
    kBufferData.SetVertexFormatKey(NiDX9GeometryBufferData::MakeVertexFormatKey(
        kData.GetColors() != nullptr, kData.GetNormals() != nullptr, kData.GetTextureSets()));
    kBufferData.SetActiveVertexCount(kCounts.m_uiActiveVertices);
    kBufferData.SetVertexCount(kCounts.m_uiVertices);
    kBufferData.SetPrimitiveCounts(kCounts.m_uiActiveTriangles, kCounts.m_uiTriangles);
    kBufferData.SetStrips(kCounts.m_uiStrips, kCounts.m_pusStripLengths);
    kBufferData.SetIndices(kCounts.m_pusIndices);
}

bool NiDX9GeometryPacker::PackCountsAndIndices(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData,
                                               NiSkinPartition::Partition* pkPartition) {
    if (!pkBufferData || !pkData) return false;
    const Counts kCounts = pkPartition ? PartitionCounts(*pkPartition) : GeometryCounts(*pkData);
    StoreCounts(*pkBufferData, *pkData, kCounts);
    // Geometry without indices succeeds once its counts are stored. Dirty bits are neither read
    // nor cleared here, so the indices are packed on each call.
    return !kCounts.m_pusIndices || PackIndices(*pkBufferData, kCounts);
}

bool NiDX9GeometryPacker::Pack(NiDX9GeometryBufferData& kBufferData, NiGeometryData& kData, NiSkinInstance* pkSkin,
                               NiSkinPartition::Partition* pkPartition, NiD3DShaderVertexLayout* pkLayout,
                               bool bForce, const Counts& kCounts, std::uint32_t uiDirty) {
    // Without a layout the vertices go into a single stream.
    const std::uint32_t uiStreams = pkLayout ? pkLayout->GetStreamCount() : 1;
    // Forced and volatile packing ignore the recorded bits and treat everything as changed.
    if (bForce || kData.GetConsistency() == NiGeometryData::VOLATILE) uiDirty = kDirtyEverything;
    // If even one stream buffer is missing, the remaining ones are released as well and the set is
    // rebuilt at the wanted count. The contents are then new, so the geometry's own dirty bits no
    // longer say enough.
    if (!kBufferData.HasAllStreamBuffers()) {
        kBufferData.ReleaseStreams();
        kBufferData.SetStreamCount(uiStreams);
        uiDirty = kDirtyEverything;
    } else if (kBufferData.GetStreamCount() != uiStreams) {
        kBufferData.SetStreamCount(uiStreams);
        // A layout with another number of streams spreads the vertex data differently, so nothing
        // packed earlier can be kept.
        uiDirty = kDirtyEverything;
    }

    // The counts must be stored before the streams are packed, because the size of a stream buffer
    // is worked out from the vertex count in the buffer data.
    StoreCounts(kBufferData, kData, kCounts);

    // Changed index values alone leave the vertices untouched: 0x10 masks to 0 and skips the
    // streams. A changed index count does not: 0x30 leaves 0x20, and the streams are packed too.
    // With no bits set, both steps are skipped and the result is true.
    if ((uiDirty & ~kDirtyIndices) != 0 && !PackStreams(kBufferData, kData, pkSkin, pkPartition, pkLayout, uiDirty)) {
        return false;
    }
    if (kCounts.m_pusIndices && (uiDirty & kDirtyIndexBits) != 0 && !PackIndices(kBufferData, kCounts)) return false;
    return true;
}

bool NiDX9GeometryPacker::PackStreams(NiDX9GeometryBufferData& kBufferData, NiGeometryData& kData,
                                      NiSkinInstance* pkSkin, NiSkinPartition::Partition* pkPartition,
                                      NiD3DShaderVertexLayout* pkLayout, std::uint32_t uiDirty) {
    if (pkLayout) {
        // A layout without a declaration leaves the buffer data's current one in place.
        if (gfx::GfxVertexDeclaration* pkDeclaration = pkLayout->GetDeclaration()) {
            kBufferData.SetVertexDeclaration(pkDeclaration);
        }
        for (std::uint32_t i = 0; i < kBufferData.GetStreamCount(); ++i) {
            // Strides are set for all streams before the packing loop, as a stream's buffer size
            // is its vertex count times this stride.
            kBufferData.SetVertexStride(i, pkLayout->GetVertexStride(i));
        }
    }
    const std::uint32_t uiStreams = kBufferData.GetStreamCount();
    for (std::uint32_t i = 0; i < uiStreams; ++i) {
        NiDX9VertexStream* pkStream = kBufferData.GetStream(i);
        NiDX9VertexStream* pkPacked = nullptr;
        // A layout may pack some streams itself. The request carries the partition, which is null
        // for whole geometry, along with the dirty bits and the current stream.
        if (pkLayout && pkLayout->HasStreamPacker(i)) {
            NiD3DShaderVertexLayout::StreamPack kPack;
            kPack.m_pkManager = m_pkVBManager;
            kPack.m_pkData = &kData;
            kPack.m_pkSkin = pkSkin;
            kPack.m_pkPartition = pkPartition;
            kPack.m_pkBufferData = &kBufferData;
            kPack.m_uiDirty = uiDirty;
            kPack.m_uiStream = i;
            kPack.m_pkStream = pkStream;
            pkPacked = pkLayout->PackStream(kPack);
        } else if (uiStreams == 1) {
            // This general path writes one combined stream, so it applies only when there is
            // exactly one. In a layout with several streams, a stream without its own packer
            // leaves pkPacked null and fails the whole call.
            pkPacked = pkPartition ? m_pkVBManager->PackSkinPartition(&kData, pkSkin, pkPartition, uiDirty, pkStream,
                                                                       nullptr)
                                   : m_pkVBManager->PackGeometry(&kData, pkSkin, uiDirty, pkStream, nullptr);
        }
        // The loop stops at the first failure; streams packed before it keep their new contents.
        if (!pkPacked) return false;
    }
    return true;
}

bool NiDX9GeometryPacker::PackIndices(NiDX9GeometryBufferData& kBufferData, const Counts& kCounts) {
    if (!m_pkIBManager) return false;
    // The software flag that separates the vertex stream keys also decides the usage of the index
    // buffer.
    const std::uint32_t uiUsage = kBufferData.GetSoftwareVP() ? gfx::kUsageSoftwareProcessing : 0u;
    std::uint32_t uiSize = kBufferData.GetIndexBufferSize();
    gfx::GfxIndexBuffer* pkOld = kBufferData.GetIndexBuffer();
    // Both counts are passed: the active one says how many indices are in use now, the maximum how
    // many there can be.
    gfx::GfxIndexBuffer* pkBuffer = m_pkIBManager->PackBuffer(kCounts.m_pusIndices, kCounts.m_uiActiveIndices,
                                                              kCounts.m_uiMaxIndices, pkOld, uiSize,
                                                              gfx::kPoolManaged, uiUsage);
    // The old buffer and the old index count stay in the buffer data when packing fails.
    if (!pkBuffer) return false;
    // The same pointer coming back means the old buffer was reused. The buffer data already holds
    // it, and adopting it again would give up a reference that was not gained here.
    if (pkBuffer != pkOld) {
        // A new buffer comes with the reference the buffer data takes over.
        auto spNew = gfx::GfxPtr<gfx::GfxIndexBuffer>::Adopt(pkBuffer);
        kBufferData.SetIndexBuffer(spNew.Get(), uiSize);
    }
    // The active count is stored and not the maximum, so a draw covers only the triangles in use.
    kBufferData.SetIndexCount(kCounts.m_uiActiveIndices);
    return true;
}
