/*
 * Sub-allocates vertex streams from pools found by stream key, each pool being made when its key
 * first asks for space. A region knows its block and the block its pool, so a release needs no key
 * lookup.
 */
#include "engine/render/NiDX9SharedGeometryGroup.h"

#include "engine/render/NiDX9GeometryBufferData.h"

NiDX9SharedGeometryGroup::~NiDX9SharedGeometryGroup() { ReleaseAllBuffers(); }

void NiDX9SharedGeometryGroup::ReleaseAllBuffers() { m_kPools.clear(); }

NiDX9VertexBufferPool* NiDX9SharedGeometryGroup::FindPool(std::uint32_t uiKey) const {
    auto it = m_kPools.find(uiKey);
    return it == m_kPools.end() ? nullptr : it->second.get();
}

NiDX9VertexStream* NiDX9SharedGeometryGroup::CreateStreamBuffer(NiDX9GeometryBufferData* pkBufferData,
                                                                 std::uint32_t uiStream) {
    if (!pkBufferData) return nullptr;
    // A stream past the count has no stride: it gets nothing rather than a division by 0.
    const std::uint32_t uiStride = pkBufferData->GetVertexStride(uiStream);
    const std::uint32_t uiSize = StreamBytes(*pkBufferData, uiStream);
    if (uiSize == 0) return nullptr;

    const std::uint32_t uiKey = StreamKey(*pkBufferData, uiStream);
    // This refers to the map's own slot, so filling it below stores the new pool. The FVF and
    // software flag are passed only then, from the first stream with this key.
    std::unique_ptr<NiDX9VertexBufferPool>& rspPool = m_kPools[uiKey];
    if (!rspPool) {
        const std::uint32_t uiFlags = pkBufferData->GetSoftwareVP() ? NiDX9VertexBufferPool::FLAG_SOFTWARE : 0u;
        rspPool = std::make_unique<NiDX9VertexBufferPool>(GetDevice(), uiKey, FVFOfKey(uiKey), uiFlags);
    }
    NiDX9VertexStream* pkRegion =
        rspPool->Allocate(uiSize, pkBufferData->GetStreamCount() > 1);
    // Regions are placed in bytes but the base index counts vertices: offset 960 at stride 32
    // gives 30. The geometry has one such index, so all its streams must give the same quotient.
    if (pkRegion) pkBufferData->SetBaseVertexIndex(pkRegion->m_uiOffset / uiStride);
    return pkRegion;
}

void NiDX9SharedGeometryGroup::ReleaseStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) {
    if (!pkBufferData) return;
    if (NiDX9VertexStream* pkRegion = pkBufferData->GetStream(uiStream)) {
        if (NiDX9VertexBufferBlock* pkBlock = pkRegion->m_pkBlock) {
            pkBlock->GetPool()->Free(pkBlock, pkRegion->m_uiRegionIndex);
        } else {
            // Its pool went with ReleaseAllBuffers; only the record is left.
            NiDX9VertexBufferPool::RegionRecords().Give(pkRegion);
        }
    }
    // The record has been given back by now, so the slot must not keep pointing at it.
    pkBufferData->SetStream(uiStream, nullptr);
}
