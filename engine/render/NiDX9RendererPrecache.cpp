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

// One stream of a geometry or skin partition waiting to be packed.
struct NiDX9Renderer::PrecacheRequest {
    static constexpr std::uint32_t kNoPartition = std::numeric_limits<std::uint32_t>::max();

    NiGeometryData* m_pkData = nullptr;
    NiPointer<NiSkinInstance> m_spSkin;
    NiPointer<NiD3DShaderVertexLayout> m_spLayout;
    NiDX9GeometryBufferData* m_pkBufferData = nullptr;
    std::uint32_t m_uiPartition = kNoPartition;
    std::uint32_t m_uiStream = 0;
    PrecacheRequest* m_pkNext = nullptr;

    NiSkinPartition::Partition* GetPartition() const {
        NiSkinPartition* pkSkinPartition = m_spSkin ? m_spSkin->GetSkinPartition() : nullptr;
        if (m_uiPartition == kNoPartition || !pkSkinPartition || m_uiPartition >= pkSkinPartition->GetPartitionCount()) {
            return nullptr;
        }
        return &pkSkinPartition->GetPartitions()[m_uiPartition];
    }
    // The request that stands for its whole geometry after the pack.
    bool IsFirstOfGeometry() const { return m_uiStream == 0 && (m_uiPartition == kNoPartition || m_uiPartition == 0); }
};

namespace {

NiD3DShaderInterface* D3DShaderOf(const NiGeometry* pkGeometry) {
    NiShader* pkShader = pkGeometry ? pkGeometry->GetShader() : nullptr;
    if (!pkShader || !pkShader->GetTypeObject()->IsKindOf(NiD3DShaderInterface::ms_kTypeObject)) return nullptr;
    return static_cast<NiD3DShaderInterface*>(pkShader);
}

}  // namespace

bool NiDX9Renderer::PreloadGeometry(NiGeometry* pkGeometry) {
    if (!NiIsKindOf(NiTriBasedGeom::ms_kTypeObject, pkGeometry)) return false;
    NiGeometryData* pkData = pkGeometry->GetModelData();
    if (!pkData || !m_spGeometryGroupManager) return false;
    NiSkinInstance* pkSkin = NiDynamicCast<NiSkinInstance>(pkGeometry->GetSkinInstance());
    NiD3DShaderInterface* pkShader = D3DShaderOf(pkGeometry);
    if (!pkShader) pkShader = m_spDefaultShader;
    const bool bPartitions = UseSkinPartitions(pkGeometry, pkShader);
    // Skinned vertices without partitions are rewritten every frame anyway.
    if (pkSkin && !bPartitions) pkData->SetConsistency(NiGeometryData::VOLATILE);
    if (pkData->GetConsistency() == NiGeometryData::VOLATILE) return true;

    LockRenderer();
    NiD3DShaderVertexLayout* pkLayout = pkShader ? pkShader->GetVertexLayout() : nullptr;
    AddToGeometryGroup(pkGeometry, pkData, pkSkin, bPartitions);
    const bool bPrepared = bPartitions ? PrecacheSkinPartitions(pkGeometry, pkData, pkSkin, pkLayout)
                                       : PrecacheGeometryBuffers(pkGeometry, pkData, pkLayout);
    UnlockRenderer();
    return bPrepared;
}

bool NiDX9Renderer::PrepareStreams(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData,
                                   NiSkinPartition::Partition* pkPartition, NiD3DShaderVertexLayout* pkLayout) {
    if (!pkBufferData || !pkData || !m_spVBManager) return false;
    const std::uint32_t uiStreams = pkLayout ? pkLayout->GetStreamCount() : 1;
    if (pkBufferData->GetStreamCount() != uiStreams) {
        pkBufferData->ReleaseStreams();
        pkBufferData->SetStreamCount(uiStreams);
    }
    if (gfx::GfxVertexDeclaration* pkDeclaration = pkLayout ? pkLayout->GetDeclaration() : nullptr) {
        pkBufferData->SetVertexDeclaration(pkDeclaration);
        for (std::uint32_t i = 0; i < uiStreams; ++i) pkBufferData->SetVertexStride(i, pkLayout->GetVertexStride(i));
    } else {
        const NiDX9VertexBufferManager::VertexFormat kFormat = m_spVBManager->ComputeVertexFormat(*pkData, pkPartition);
        pkBufferData->SetFVF(kFormat.m_uiFVF);
        pkBufferData->SetVertexStride(0, kFormat.m_uiStride);
    }
    pkBufferData->SetVertexCount(pkPartition ? pkPartition->m_usVertices : pkData->GetVertexCount());
    for (std::uint32_t i = 0; i < uiStreams; ++i) {
        const NiDX9VertexStream* pkStream = pkBufferData->GetStream(i);
        if (pkStream && pkStream->m_spVB) continue;
        if (!m_spVBManager->CreateStreamBuffer(pkBufferData, i)) {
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
        auto* pkRequest = new PrecacheRequest();
        pkRequest->m_pkData = pkData;
        pkRequest->m_spSkin = pkSkin;
        pkRequest->m_spLayout = pkLayout;
        pkRequest->m_pkBufferData = pkBufferData;
        pkRequest->m_uiStream = i;
        FileRequest(pkRequest);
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
        if (!pkLayout && kPartition.m_usBones > NiDX9GeometryPacker::kMaxFixedFunctionBones) return false;
        if (!NiDX9VertexBufferManager::IsPartitionUsable(*pkData, kPartition)) return false;
        if (!PrepareStreams(pkBufferData, pkData, &kPartition, pkLayout)) return false;
        for (std::uint32_t i = 0; i < pkBufferData->GetStreamCount(); ++i) {
            auto* pkRequest = new PrecacheRequest();
            pkRequest->m_pkData = pkData;
            pkRequest->m_spSkin = pkSkin;
            pkRequest->m_spLayout = pkLayout;
            pkRequest->m_pkBufferData = pkBufferData;
            pkRequest->m_uiPartition = uiPartition;
            pkRequest->m_uiStream = i;
            FileRequest(pkRequest);
        }
    }
    return true;
}

void NiDX9Renderer::FileRequest(PrecacheRequest* pkRequest) {
    gfx::GfxVertexBuffer* pkVB = pkRequest->m_pkBufferData->GetStream(pkRequest->m_uiStream)->m_spVB.Get();
    LockData();
    auto kFound = std::find_if(m_kPrecache.begin(), m_kPrecache.end(),
                               [pkVB](const auto& kEntry) { return kEntry.first == pkVB; });
    if (kFound == m_kPrecache.end()) {
        m_kPrecache.emplace_back(pkVB, pkRequest);
    } else {
        PrecacheRequest* pkLast = kFound->second;
        while (pkLast->m_pkNext) pkLast = pkLast->m_pkNext;
        pkLast->m_pkNext = pkRequest;
    }
    UnlockData();
}

std::uint32_t NiDX9Renderer::GetPrecacheRequestCount() const {
    std::uint32_t uiCount = 0;
    for (const auto& kEntry : m_kPrecache) {
        for (const PrecacheRequest* pkRequest = kEntry.second; pkRequest; pkRequest = pkRequest->m_pkNext) ++uiCount;
    }
    return uiCount;
}

void NiDX9Renderer::FlushPrecache() {
    if (m_kPrecache.empty()) return;
    LockRenderer();
    NiDX9GeometryPacker kPacker(m_spVBManager, m_spIBManager);
    std::vector<const NiDX9GeometryBufferData*> kPacked;
    for (const auto& [pkVB, pkHead] : m_kPrecache) {
        const NiDX9VertexStream* pkHeadStream = pkHead->m_pkBufferData->GetStream(pkHead->m_uiStream);
        // Regions of a shared group's block: one lock over all of them.
        if (pkHeadStream && pkHeadStream->m_pkBlock) {
            std::uint32_t uiLow = std::numeric_limits<std::uint32_t>::max();
            std::uint32_t uiHigh = 0;
            for (const PrecacheRequest* pkRequest = pkHead; pkRequest; pkRequest = pkRequest->m_pkNext) {
                const NiDX9VertexStream* pkStream = pkRequest->m_pkBufferData->GetStream(pkRequest->m_uiStream);
                if (!pkStream || pkStream->m_spVB.Get() != pkVB) continue;
                uiLow = std::min(uiLow, pkStream->m_uiOffset);
                uiHigh = std::max(uiHigh, pkStream->m_uiOffset + pkStream->m_uiSize);
            }
            auto* pucLocked = uiHigh > uiLow ? static_cast<std::uint8_t*>(m_spVBManager->Lock(
                                                   pkVB, uiLow, uiHigh - uiLow, pkHeadStream->m_uiLockFlags))
                                             : nullptr;
            if (!pucLocked) continue;
            for (PrecacheRequest* pkRequest = pkHead; pkRequest; pkRequest = pkRequest->m_pkNext) {
                NiDX9VertexStream* pkStream = pkRequest->m_pkBufferData->GetStream(pkRequest->m_uiStream);
                if (!pkStream || pkStream->m_spVB.Get() != pkVB) continue;
                void* pvAt = pucLocked + (pkStream->m_uiOffset - uiLow);
                NiSkinPartition::Partition* pkPartition = pkRequest->GetPartition();
                NiD3DShaderVertexLayout* pkLayout = pkRequest->m_spLayout;
                if (pkLayout && pkLayout->HasStreamPacker(pkRequest->m_uiStream)) {
                    NiD3DShaderVertexLayout::StreamPack kPack;
                    kPack.m_pkManager = m_spVBManager;
                    kPack.m_pkData = pkRequest->m_pkData;
                    kPack.m_pkSkin = pkRequest->m_spSkin;
                    kPack.m_pkPartition = pkPartition;
                    kPack.m_pkBufferData = pkRequest->m_pkBufferData;
                    kPack.m_uiDirty = NiGeometryData::DIRTY_MASK;
                    kPack.m_uiStream = pkRequest->m_uiStream;
                    kPack.m_pkStream = pkStream;
                    kPack.m_pvLocked = pvAt;
                    pkLayout->PackStream(kPack);
                } else if (pkPartition) {
                    m_spVBManager->PackSkinPartition(pkRequest->m_pkData, pkRequest->m_spSkin, pkPartition,
                                                     NiGeometryData::DIRTY_MASK, pkStream, pvAt);
                } else {
                    m_spVBManager->PackGeometry(pkRequest->m_pkData, pkRequest->m_spSkin, NiGeometryData::DIRTY_MASK,
                                                pkStream, pvAt);
                }
                if (pkRequest->m_uiStream == 0) {
                    kPacker.PackCountsAndIndices(pkRequest->m_pkBufferData, pkRequest->m_pkData, pkPartition);
                }
            }
            m_spVBManager->Unlock(pkVB);
            continue;
        }
        for (PrecacheRequest* pkRequest = pkHead; pkRequest; pkRequest = pkRequest->m_pkNext) {
            // A forced pack writes every stream of its buffer data.
            if (std::find(kPacked.begin(), kPacked.end(), pkRequest->m_pkBufferData) != kPacked.end()) continue;
            kPacked.push_back(pkRequest->m_pkBufferData);
            if (NiSkinPartition::Partition* pkPartition = pkRequest->GetPartition()) {
                kPacker.PackSkinPartitionBuffers(pkRequest->m_pkBufferData, pkRequest->m_pkData, pkRequest->m_spSkin,
                                                 pkPartition, pkRequest->m_spLayout, true);
            } else {
                kPacker.PackGeometryBuffers(pkRequest->m_pkBufferData, pkRequest->m_pkData, pkRequest->m_spSkin,
                                            pkRequest->m_spLayout, true);
            }
        }
    }
    // The arrays go only once every request has been packed: requests of one geometry may
    // sit under different buffers.
    for (const auto& kEntry : m_kPrecache) {
        for (const PrecacheRequest* pkRequest = kEntry.second; pkRequest; pkRequest = pkRequest->m_pkNext) {
            if (!pkRequest->IsFirstOfGeometry() || pkRequest->m_pkData->GetConsistency() != NiGeometryData::STATIC) {
                continue;
            }
            pkRequest->m_pkData->ClearDirty();
            ReleaseStaticArrays(pkRequest->m_pkData, pkRequest->m_uiPartition == PrecacheRequest::kNoPartition
                                                         ? nullptr
                                                         : pkRequest->m_spSkin.Get());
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
            PrecacheRequest* pkNext = pkRequest->m_pkNext;
            delete pkRequest;
            pkRequest = pkNext;
        }
    }
    UnlockData();
}

void NiDX9Renderer::RemovePrecacheRequests(const NiGeometryData* pkData, const NiSkinPartition* pkSkinPartition) {
    const auto Matches = [pkData, pkSkinPartition](const PrecacheRequest* pkRequest) {
        if (pkData) return pkRequest->m_pkData == pkData;
        return pkRequest->m_uiPartition != PrecacheRequest::kNoPartition && pkRequest->m_spSkin &&
               pkRequest->m_spSkin->GetSkinPartition() == pkSkinPartition;
    };
    LockRenderer();
    std::vector<PrecacheRequest*> kRemoved;
    for (auto& kEntry : m_kPrecache) {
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
    std::erase_if(m_kPrecache, [](const auto& kEntry) { return kEntry.second == nullptr; });
    // Deleted once the map is whole again: a request may hold the last reference to a skin.
    for (PrecacheRequest* pkRequest : kRemoved) delete pkRequest;
    UnlockRenderer();
}

void NiDX9Renderer::ReleaseStaticArrays(NiGeometryData* pkData, NiSkinInstance* pkPartitionedSkin) {
    const std::uint8_t ucKeep = pkData->GetKeepFlags();
    // The bound stays the one of the full arrays.
    const NiSphereBound kBound = pkData->GetBound();
    pkData->ReplaceArrays(pkData->GetVertexCount(), (ucKeep & NiGeometryData::KEEP_XYZ) ? pkData->GetVertices() : nullptr,
                          (ucKeep & NiGeometryData::KEEP_NORM) ? pkData->GetNormals() : nullptr,
                          (ucKeep & NiGeometryData::KEEP_COLOR) ? pkData->GetColors() : nullptr,
                          (ucKeep & NiGeometryData::KEEP_UV) ? pkData->GetTextures() : nullptr,
                          pkData->GetTextureSets(), pkData->GetNormalLayout());
    pkData->SetBound(kBound);
    if (!(ucKeep & NiGeometryData::KEEP_INDICES) && !pkPartitionedSkin) {
        if (auto* pkShape = NiDynamicCast<NiTriShapeData>(pkData)) {
            pkShape->SetTriangles(pkShape->GetTriangleCount(), nullptr);
        } else if (auto* pkStrips = NiDynamicCast<NiTriStripsData>(pkData)) {
            // The strip lengths stay: the draw calls read them.
            pkStrips->ReplaceStripData(pkStrips->GetStripCount(), pkStrips->GetStripLengths(), nullptr);
        }
        if (auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData())) {
            pkBufferData->SetIndices(nullptr);
        }
    }
    if (!(ucKeep & NiGeometryData::KEEP_BONEDATA) && pkPartitionedSkin) {
        if (NiSkinData* pkSkinData = pkPartitionedSkin->GetSkinData()) pkSkinData->FreeWeights();
    }
}
