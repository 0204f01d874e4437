// NiDX9Renderer's preloading of geometry: buffers are made when a model is loaded, the
// vertices are packed at the next frame start (streams that share a vertex buffer under one
// lock), and static data then gives up the arrays it was not asked to keep.

#include "engine/render/NiDX9Renderer.h"

#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/geometry/NiTriBasedGeom.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/geometry/NiTriStripsData.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/render/NiD3DShaderVertexLayout.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9GeometryPacker.h"
#include "engine/render/shaders/NiD3DDefaultShader.h"
#include "engine/render/shaders/NiD3DShaderInterface.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

// One stream of a geometry or skin partition waiting to be packed. Requests whose streams
// lie in one vertex buffer are chained under it.
struct NiDX9Renderer::PrecacheRequest {
    // Marks a request for a whole geometry. Partition 0 is a real partition, so zero could not
    // serve as the mark.
    static constexpr std::uint32_t kNoPartition = std::numeric_limits<std::uint32_t>::max();

    // Plain pointer: the request does not keep the geometry data alive. RemovePrecacheRequests
    // finds requests by this pointer and takes them out of the map.
    NiGeometryData* m_pkData = nullptr;
    // Counted reference, so the skin outlives the wait for the flush. Deleting the request may
    // therefore destroy the skin, which is why both deleting methods first bring the map into
    // order.
    NiPointer<NiSkinInstance> m_spSkin;
    NiPointer<NiD3DShaderVertexLayout> m_spLayout;
    NiDX9GeometryBufferData* m_pkBufferData = nullptr;
    std::uint32_t m_uiPartition = kNoPartition;
    std::uint32_t m_uiStream = 0;
    // Next request for the same vertex buffer, null at the end. The chain is freed request by
    // request, in FreePrecacheRequests or RemovePrecacheRequests.
    PrecacheRequest* m_pkNext = nullptr;

    NiDX9VertexStream* GetStream() const { return m_pkBufferData->GetStream(m_uiStream); }
    NiSkinPartition::Partition* GetPartition() const {
        // The partition is looked up by index at each call instead of being stored as a pointer.
        // Null comes back for a whole geometry, for a skin without partitions and for an index
        // past the present count.
        NiSkinPartition* pkSkinPartition = m_spSkin ? m_spSkin->GetSkinPartition() : nullptr;
        if (m_uiPartition == kNoPartition || !pkSkinPartition || m_uiPartition >= pkSkinPartition->GetPartitionCount()) {
            return nullptr;
        }
        return &pkSkinPartition->GetPartitions()[m_uiPartition];
    }
    // The skin whose partitions the request packs, null for a whole geometry's request.
    NiSkinInstance* GetPartitionedSkin() const { return m_uiPartition == kNoPartition ? nullptr : m_spSkin.Get(); }
    // The request that stands for its whole geometry after the pack.
    bool IsFirstOfGeometry() const { return m_uiStream == 0 && (m_uiPartition == kNoPartition || m_uiPartition == 0); }

    // Packs the chain's streams, regions of one shared group's block in `pkVB`, under one
    // lock of the bytes they cover.
    static void PackSharedBlock(const PrecacheRequest* pkHead, gfx::GfxVertexBuffer* pkVB,
                                NiDX9VertexBufferManager* pkManager, NiDX9GeometryPacker& kPacker);
    // Writes this request's stream at `pvAt`, its place in a lock the caller holds.
    void PackAt(NiDX9VertexBufferManager* pkManager, NiDX9VertexStream* pkStream,
                NiSkinPartition::Partition* pkPartition, void* pvAt) const;
    // Packs every stream of the request's buffer data through the geometry packer.
    void PackAllStreams(NiDX9GeometryPacker& kPacker) const;
};

// Works in two passes: the first finds the lowest and highest byte the chain covers, the second
// writes each stream at its distance from the lowest. The head's stream must not be null, since
// its flags are used for the lock; FlushPrecache checks that before the call.
void NiDX9Renderer::PrecacheRequest::PackSharedBlock(const PrecacheRequest* pkHead, gfx::GfxVertexBuffer* pkVB,
                                                     NiDX9VertexBufferManager* pkManager,
                                                     NiDX9GeometryPacker& kPacker) {
    // Streams are looked up afresh at pack time, so one that is gone or now lies in another buffer
    // is left out of both passes. Both must use the same test, or a write could land outside the
    // locked range.
    const auto InThisBuffer = [pkVB](const NiDX9VertexStream* pkStream) {
        return pkStream && pkStream->m_spVB.Get() == pkVB;
    };
    // The bounds start crossed over, so a chain without a usable stream leaves uiHigh at 0, and
    // the test after the loop returns before a lock of no bytes.
    std::uint32_t uiLow = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t uiHigh = 0;
    for (const PrecacheRequest* pkRequest = pkHead; pkRequest; pkRequest = pkRequest->m_pkNext) {
        const NiDX9VertexStream* pkStream = pkRequest->GetStream();
        if (!InThisBuffer(pkStream)) continue;
        uiLow = std::min(uiLow, pkStream->m_uiOffset);
        uiHigh = std::max(uiHigh, pkStream->m_uiOffset + pkStream->m_uiSize);
    }
    if (uiHigh <= uiLow) return;
    // Streams at offset 256 with 128 bytes and at offset 512 with 64 bytes give uiLow 256 and
    // uiHigh 576: one lock of 320 bytes. The second stream is then written at pucLocked + 256. Any
    // gap between streams lies inside the lock as well.
    auto* pucLocked =
        static_cast<std::uint8_t*>(pkManager->Lock(pkVB, uiLow, uiHigh - uiLow, pkHead->GetStream()->m_uiLockFlags));
    if (!pucLocked) return;
    for (const PrecacheRequest* pkRequest = pkHead; pkRequest; pkRequest = pkRequest->m_pkNext) {
        NiDX9VertexStream* pkStream = pkRequest->GetStream();
        if (!InThisBuffer(pkStream)) continue;
        NiSkinPartition::Partition* pkPartition = pkRequest->GetPartition();
        pkRequest->PackAt(pkManager, pkStream, pkPartition, pucLocked + (pkStream->m_uiOffset - uiLow));
        // Counts and indices belong to the buffer data, not to a single stream. A geometry with
        // three streams files three requests, and only the one for stream 0 does this work, so it
        // is done once.
        if (pkRequest->m_uiStream == 0) {
            kPacker.PackCountsAndIndices(pkRequest->m_pkBufferData, pkRequest->m_pkData, pkPartition);
        }
    }
    pkManager->Unlock(pkVB);
}

void NiDX9Renderer::PrecacheRequest::PackAt(NiDX9VertexBufferManager* pkManager, NiDX9VertexStream* pkStream,
                                            NiSkinPartition::Partition* pkPartition, void* pvAt) const {
    // The layout's own packer for this stream comes first. Without one, a partition goes to the
    // partition packer and everything else to the whole-geometry packer.
    if (m_spLayout && m_spLayout->HasStreamPacker(m_uiStream)) {
        NiD3DShaderVertexLayout::StreamPack kPack;
        kPack.m_pkManager = pkManager;
        kPack.m_pkData = m_pkData;
        kPack.m_pkSkin = m_spSkin;
        kPack.m_pkPartition = pkPartition;
        kPack.m_pkBufferData = m_pkBufferData;
        // The full mask is passed in place of the data's own dirty flags, so their state at flush
        // time does not narrow what is packed.
        kPack.m_uiDirty = NiGeometryData::DIRTY_MASK;
        kPack.m_uiStream = m_uiStream;
        kPack.m_pkStream = pkStream;
        // This is the start of the stream itself, already moved on from the start of the lock by
        // PackSharedBlock.
        kPack.m_pvLocked = pvAt;
        m_spLayout->PackStream(kPack);
    } else if (pkPartition) {
        pkManager->PackSkinPartition(m_pkData, m_spSkin, pkPartition, NiGeometryData::DIRTY_MASK, pkStream, pvAt);
    } else {
        pkManager->PackGeometry(m_pkData, m_spSkin, NiGeometryData::DIRTY_MASK, pkStream, pvAt);
    }
}

void NiDX9Renderer::PrecacheRequest::PackAllStreams(NiDX9GeometryPacker& kPacker) const {
    // The last argument forces the pack. One call covers the whole buffer data, so FlushPrecache
    // makes it once per buffer data, not once per request.
    if (NiSkinPartition::Partition* pkPartition = GetPartition()) {
        kPacker.PackSkinPartitionBuffers(m_pkBufferData, m_pkData, m_spSkin, pkPartition, m_spLayout, true);
    } else {
        kPacker.PackGeometryBuffers(m_pkBufferData, m_pkData, m_spSkin, m_spLayout, true);
    }
}

namespace {

NiD3DShaderInterface* D3DShaderOf(const NiGeometry* pkGeometry) {
    NiShader* pkShader = pkGeometry ? pkGeometry->GetShader() : nullptr;
    // The type is checked before the static_cast, which would be undefined for a shader of another
    // kind. Such a shader gives null, the same as no shader, and the caller turns to the default
    // one.
    if (!pkShader || !pkShader->GetTypeObject()->IsKindOf(NiD3DShaderInterface::ms_kTypeObject)) return nullptr;
    return static_cast<NiD3DShaderInterface*>(pkShader);
}

}  // namespace

// Checks the geometry, settles whether its skin is drawn by partitions, then makes the buffers and
// files requests; the vertices themselves are written in FlushPrecache. False means that the
// geometry cannot be preloaded or that its buffers could not be prepared.
bool NiDX9Renderer::PreloadGeometry(NiGeometry* pkGeometry) {
    if (!NiIsKindOf(NiTriBasedGeom::ms_kTypeObject, pkGeometry)) return false;
    NiGeometryData* pkData = pkGeometry->GetModelData();
    if (!pkData || !m_spGeometryGroupManager) return false;
    NiSkinInstance* pkSkin = NiDynamicCast<NiSkinInstance>(pkGeometry->GetSkinInstance());
    DropLeftBufferData(pkData, pkSkin);
    NiD3DShaderInterface* pkShader = D3DShaderOf(pkGeometry);
    if (!pkShader) pkShader = m_spDefaultShader;
    const bool bPartitions = UseSkinPartitions(pkGeometry, pkShader);
    // Skinned vertices without partitions are rewritten every frame anyway.
    if (pkSkin && !bPartitions) pkData->SetConsistency(NiGeometryData::VOLATILE);
    // Volatile data files no request, yet this counts as success: there is nothing to prepare
    // ahead of time.
    if (pkData->GetConsistency() == NiGeometryData::VOLATILE) return true;

    // The renderer lock is the outer one: FileRequest takes the data lock inside it. FlushPrecache
    // nests them the same way, and new code must keep that order to avoid a deadlock.
    LockRenderer();
    NiD3DShaderVertexLayout* pkLayout = pkShader ? pkShader->GetVertexLayout() : nullptr;
    // Must come before the preparation, which reads the buffer data from the geometry data or from
    // each partition and fails if it finds null.
    AddToGeometryGroup(pkGeometry, pkData, pkSkin, bPartitions);
    const bool bPrepared = bPartitions ? PrecacheSkinPartitions(pkGeometry, pkData, pkSkin, pkLayout)
                                       : PrecacheGeometryBuffers(pkGeometry, pkData, pkLayout);
    UnlockRenderer();
    return bPrepared;
}

// Brings stream count, vertex format and vertex count up to date, then creates the vertex buffers
// that are still lacking. On success each stream has a buffer, which FileRequest relies on.
bool NiDX9Renderer::PrepareStreams(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData,
                                   NiSkinPartition::Partition* pkPartition, NiD3DShaderVertexLayout* pkLayout) {
    if (!pkBufferData || !pkData || !m_spVBManager) return false;
    const std::uint32_t uiStreams = pkLayout ? pkLayout->GetStreamCount() : 1;
    // Old streams are released before the count changes, so none made for another layout is
    // carried over. Without a layout there is exactly one stream.
    if (pkBufferData->GetStreamCount() != uiStreams) {
        pkBufferData->ReleaseStreams();
        pkBufferData->SetStreamCount(uiStreams);
    }
    if (gfx::GfxVertexDeclaration* pkDeclaration = pkLayout ? pkLayout->GetDeclaration() : nullptr) {
        pkBufferData->SetVertexDeclaration(pkDeclaration);
        for (std::uint32_t i = 0; i < uiStreams; ++i) pkBufferData->SetVertexStride(i, pkLayout->GetVertexStride(i));
    } else {
        // Without a declaration the format is worked out from the arrays present, and only stream
        // 0 gets a stride.
        const NiDX9VertexBufferManager::VertexFormat kFormat = m_spVBManager->ComputeVertexFormat(*pkData, pkPartition);
        pkBufferData->SetFVF(kFormat.m_uiFVF);
        pkBufferData->SetVertexStride(0, kFormat.m_uiStride);
    }
    // A partition has its own vertex count: one that uses 40 vertices of a 1000-vertex mesh needs
    // room for 40.
    pkBufferData->SetVertexCount(pkPartition ? pkPartition->m_usVertices : pkData->GetVertexCount());
    for (std::uint32_t i = 0; i < uiStreams; ++i) {
        const NiDX9VertexStream* pkStream = pkBufferData->GetStream(i);
        // A stream that already has a buffer keeps it, so a repeated call creates only what is
        // absent.
        if (pkStream && pkStream->m_spVB) continue;
        if (!m_spVBManager->CreateStreamBuffer(pkBufferData, i)) {
            // All or nothing: if the third of three streams fails, the first two are released too,
            // and no half-built buffer data is left behind.
            pkBufferData->ReleaseStreams();
            return false;
        }
    }
    return true;
}

bool NiDX9Renderer::PrecacheGeometryBuffers(NiGeometry* pkGeometry, NiGeometryData* pkData,
                                            NiD3DShaderVertexLayout* pkLayout) {
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
    if (!PrepareStreams(pkBufferData, pkData, nullptr, pkLayout)) return false;
    NiSkinInstance* pkSkin = NiDynamicCast<NiSkinInstance>(pkGeometry->GetSkinInstance());
    for (std::uint32_t i = 0; i < pkBufferData->GetStreamCount(); ++i) {
        // One request per stream, since the streams may lie in different vertex buffers and so end
        // up in different chains. m_uiPartition keeps its default, which marks the whole geometry.
        // The initialisers must follow the order of the fields.
        FileRequest(new PrecacheRequest{.m_pkData = pkData,
                                        .m_spSkin = pkSkin,
                                        .m_spLayout = pkLayout,
                                        .m_pkBufferData = pkBufferData,
                                        .m_uiStream = i});
    }
    return true;
}

bool NiDX9Renderer::PrecacheSkinPartitions(NiGeometry*, NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                           NiD3DShaderVertexLayout* pkLayout) {
    NiSkinPartition* pkSkinPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;
    if (!pkSkinPartition) return false;
    for (std::uint32_t uiPartition = 0; uiPartition < pkSkinPartition->GetPartitionCount(); ++uiPartition) {
        NiSkinPartition::Partition& kPartition = pkSkinPartition->GetPartitions()[uiPartition];
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(kPartition.m_pvRendererData);
        // Without a layout the partition is drawn by the fixed-function path, which can take only
        // a limited number of bones.
        if (!pkLayout && kPartition.m_usBones > NiDX9GeometryPacker::kMaxFixedFunctionBones) return false;
        if (!NiDX9VertexBufferManager::IsPartitionUsable(*pkData, kPartition)) return false;
        if (!PrepareStreams(pkBufferData, pkData, &kPartition, pkLayout)) return false;
        for (std::uint32_t i = 0; i < pkBufferData->GetStreamCount(); ++i) {
            FileRequest(new PrecacheRequest{.m_pkData = pkData,
                                            .m_spSkin = pkSkin,
                                            .m_spLayout = pkLayout,
                                            .m_pkBufferData = pkBufferData,
                                            .m_uiPartition = uiPartition,
                                            .m_uiStream = i});
        }
    }
    return true;
}

// Takes over the request and adds it to the chain of its vertex buffer. Requests for buffers A, B,
// A give two entries: A with the first and third, B with the second. The stream must already have
// its buffer, as PrepareStreams ensures.
void NiDX9Renderer::FileRequest(PrecacheRequest* pkRequest) {
    gfx::GfxVertexBuffer* pkVB = pkRequest->GetStream()->m_spVB.Get();
    LockData();
    auto kFound = std::find_if(m_kPrecache.begin(), m_kPrecache.end(),
                               [pkVB](const auto& kEntry) { return kEntry.first == pkVB; });
    if (kFound == m_kPrecache.end()) {
        m_kPrecache.emplace_back(pkVB, pkRequest);
    } else {
        // Added at the tail, so a chain is packed in the order in which it was filed.
        PrecacheRequest* pkLast = kFound->second;
        while (pkLast->m_pkNext) pkLast = pkLast->m_pkNext;
        pkLast->m_pkNext = pkRequest;
    }
    UnlockData();
}

// Counts requests, not map entries: two buffers with chains of two and one give 3.
std::uint32_t NiDX9Renderer::GetPrecacheRequestCount() const {
    std::uint32_t uiCount = 0;
    for (const auto& kEntry : m_kPrecache) {
        for (const PrecacheRequest* pkRequest = kEntry.second; pkRequest; pkRequest = pkRequest->m_pkNext) ++uiCount;
    }
    return uiCount;
}

// Runs in three steps whose order matters: pack everything, let static data give up its arrays,
// then free the requests. The first two steps both read the requests, and packing reads the
// arrays.
void NiDX9Renderer::FlushPrecache() {
    if (m_kPrecache.empty()) return;
    LockRenderer();
    NiDX9GeometryPacker kPacker(m_spVBManager, m_spIBManager);
    std::vector<const NiDX9GeometryBufferData*> kPacked;
    for (const auto& [pkVB, pkHead] : m_kPrecache) {
        const NiDX9VertexStream* pkHeadStream = pkHead->GetStream();
        // The head speaks for the whole chain, as its requests were filed under the same buffer. A
        // stream with a block is a region of a shared buffer and is packed under the common lock;
        // the others go through the geometry packer.
        if (pkHeadStream && pkHeadStream->m_pkBlock) {
            PrecacheRequest::PackSharedBlock(pkHead, pkVB, m_spVBManager, kPacker);
            continue;
        }
        // A forced pack writes every stream of its buffer data: one per buffer data.
        for (const PrecacheRequest* pkRequest = pkHead; pkRequest; pkRequest = pkRequest->m_pkNext) {
            // A buffer data with three streams in three buffers turns up in three chains. The
            // first packs it whole and the other two skip it.
            if (std::find(kPacked.begin(), kPacked.end(), pkRequest->m_pkBufferData) != kPacked.end()) continue;
            kPacked.push_back(pkRequest->m_pkBufferData);
            pkRequest->PackAllStreams(kPacker);
        }
    }
    // The arrays go only once every request has been packed: requests of one geometry may
    // sit under different buffers.
    for (const auto& kEntry : m_kPrecache) {
        for (const PrecacheRequest* pkRequest = kEntry.second; pkRequest; pkRequest = pkRequest->m_pkNext) {
            // Picks one request per geometry: of four partitions with two streams each, only
            // partition 0 with stream 0 passes out of eight. Consistency is read now, so a change
            // made since the preload counts.
            if (!pkRequest->IsFirstOfGeometry() || pkRequest->m_pkData->GetConsistency() != NiGeometryData::STATIC) {
                continue;
            }
            pkRequest->m_pkData->ClearDirty();
            ReleaseStaticArrays(pkRequest->m_pkData, pkRequest->GetPartitionedSkin());
        }
    }
    FreePrecacheRequests();
    UnlockRenderer();
}

void NiDX9Renderer::FreePrecacheRequests() {
    LockData();
    // A request may hold the last reference to a skin instance, whose partitions then drop
    // their requests from the map: the map is emptied before any request goes.
    const auto kPending = std::exchange(m_kPrecache, {});
    for (const auto& kEntry : kPending) {
        for (PrecacheRequest* pkRequest = kEntry.second; pkRequest;) {
            // The link is read before the delete, since it goes with the request.
            PrecacheRequest* pkNext = pkRequest->m_pkNext;
            delete pkRequest;
            pkRequest = pkNext;
        }
    }
    UnlockData();
}

void NiDX9Renderer::RemovePrecacheRequests(const NiGeometryData* pkData, const NiSkinPartition* pkSkinPartition) {
    const auto Matches = [pkData, pkSkinPartition](const PrecacheRequest* pkRequest) {
        // With geometry data given, the partition argument is ignored. Otherwise a request matches
        // through its skin, and requests for whole geometries never do, even when they hold a
        // skin.
        if (pkData) return pkRequest->m_pkData == pkData;
        const NiSkinInstance* pkSkin = pkRequest->GetPartitionedSkin();
        return pkSkin && pkSkin->GetSkinPartition() == pkSkinPartition;
    };
    LockRenderer();
    std::vector<PrecacheRequest*> kRemoved;
    for (auto& kEntry : m_kPrecache) {
        // Points at the link that leads to the request, either the entry's head or a predecessor's
        // m_pkNext, so removing the first needs no special case. After a removal it stays put,
        // because that link already holds the next request.
        PrecacheRequest** ppkLink = &kEntry.second;
        while (PrecacheRequest* pkRequest = *ppkLink) {
            if (!Matches(pkRequest)) {
                ppkLink = &pkRequest->m_pkNext;
                continue;
            }
            *ppkLink = pkRequest->m_pkNext;
            kRemoved.push_back(pkRequest);
        }
    }
    // Entries with an empty chain must go: FileRequest and FlushPrecache both follow the head
    // without a null check.
    std::erase_if(m_kPrecache, [](const auto& kEntry) { return kEntry.second == nullptr; });
    // Deleted once the map is whole again: a request may hold the last reference to a skin.
    for (PrecacheRequest* pkRequest : kRemoved) delete pkRequest;
    UnlockRenderer();
}

void NiDX9Renderer::ReleaseStaticArrays(NiGeometryData* pkData, NiSkinInstance* pkPartitionedSkin) {
    const std::uint8_t ucKeep = pkData->GetKeepFlags();
    // The bound stays the one of the full arrays.
    const NiSphereBound kBound = pkData->GetBound();
    // Arrays whose keep flag is set are handed back as they are and the others become null. Vertex
    // count, texture set count and normal layout are passed on unchanged.
    pkData->ReplaceArrays(pkData->GetVertexCount(), (ucKeep & NiGeometryData::KEEP_XYZ) ? pkData->GetVertices() : nullptr,
                          (ucKeep & NiGeometryData::KEEP_NORM) ? pkData->GetNormals() : nullptr,
                          (ucKeep & NiGeometryData::KEEP_COLOR) ? pkData->GetColors() : nullptr,
                          (ucKeep & NiGeometryData::KEEP_UV) ? pkData->GetTextures() : nullptr,
                          pkData->GetTextureSets(), pkData->GetNormalLayout());
    pkData->SetBound(kBound);
    // Partitioned geometry keeps its own index list whatever the flag says; only whole geometries
    // give it up here.
    if (!(ucKeep & NiGeometryData::KEEP_INDICES) && !pkPartitionedSkin) {
        if (auto* pkShape = NiDynamicCast<NiTriShapeData>(pkData)) {
            // The triangle count stays although the list goes.
            pkShape->SetTriangles(pkShape->GetTriangleCount(), nullptr);
        } else if (auto* pkStrips = NiDynamicCast<NiTriStripsData>(pkData)) {
            // The strip lengths stay: the draw calls read them.
            pkStrips->ReplaceStripData(pkStrips->GetStripCount(), pkStrips->GetStripLengths(), nullptr);
        }
        if (auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData())) {
            // Otherwise the buffer data would go on pointing at the index list just given up.
            pkBufferData->SetIndices(nullptr);
        }
    }
    // Weights go only when the skin was packed by partitions. Skinned data without them has its
    // vertices rewritten every frame and is made volatile in PreloadGeometry.
    if (!(ucKeep & NiGeometryData::KEEP_BONEDATA) && pkPartitionedSkin) {
        if (NiSkinData* pkSkinData = pkPartitionedSkin->GetSkinData()) pkSkinData->FreeWeights();
    }
}
