/*
 * Gives per-draw geometry a place in a ring buffer and hands back a stream record saying where its
 * vertices go. CreateStreamBuffer sizes the request, then sends data with one stream to the ring
 * of its key and data with more streams to the rotating set. Both paths go through ReserveInto,
 * and a null result means nothing was reserved. The group owns rings and records, while buffer
 * data holds bare pointers to the records, so those pointers must be taken out before the data is
 * released.
 */
#include "engine/render/NiDX9DynamicGeometryGroup.h"

#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/render/NiDX9GeometryBufferData.h"

namespace {

// Points the record at uiSize bytes reserved in the ring; false when the ring has no buffer.
bool ReserveInto(NiDX9RingBuffer& kRing, NiDX9VertexStream& kRecord, const NiDX9GeometryBufferData& kBufferData,
                 std::uint32_t uiSize, bool bDiscard) {
    // The record is written only once the reservation has succeeded, so a failure leaves its
    // former place and owner mark as they were.
    std::uint32_t uiOffset = 0;
    std::uint32_t uiLockFlags = 0;
    gfx::GfxVertexBuffer* pkVB = kRing.Reserve(uiSize, uiOffset, uiLockFlags, bDiscard, kBufferData.GetSoftwareVP());
    if (!pkVB) return false;
    // Data that used this record before now finds another owner here, which is how StreamTakenOver
    // knows it must be packed again.
    kRecord.m_pkFilledFor = &kBufferData;
    kRecord.m_spVB = gfx::GfxPtr<gfx::GfxVertexBuffer>::Share(pkVB);
    kRecord.m_pkRing = &kRing;
    kRecord.m_uiOffset = uiOffset;
    kRecord.m_uiSize = uiSize;
    kRecord.m_uiLockFlags = uiLockFlags;
    return true;
}

// The record stays for its geometry, with neither the ring nor its buffer.
void ForgetRing(NiDX9VertexStream& kRecord) {
    // Data still pointing at the record then fails HasAllStreamBuffers: the record exists but its
    // buffer is gone.
    kRecord.m_spVB.Reset();
    kRecord.m_pkRing = nullptr;
}

}  // namespace

NiDX9DynamicGeometryGroup::~NiDX9DynamicGeometryGroup() { ReleaseAllBuffers(); }

void NiDX9DynamicGeometryGroup::ReleaseAllBuffers() {
    // Clearing the rings is not enough: each record holds its own reference to a vertex buffer and
    // would keep it alive.
    m_kRings.clear();
    for (auto& rspRing : m_kRotatingRings) rspRing.reset();
    for (auto& [uiKey, spRecord] : m_kRecords) ForgetRing(*spRecord);
    for (auto& spRecord : m_kRotatingRecords) {
        // Slots the rotation has not reached yet hold no record.
        if (spRecord) ForgetRing(*spRecord);
    }
}

NiDX9RingBuffer* NiDX9DynamicGeometryGroup::FindRing(std::uint32_t uiKey) const {
    auto it = m_kRings.find(uiKey);
    return it == m_kRings.end() ? nullptr : it->second.get();
}

void NiDX9DynamicGeometryGroup::OnGeometryDataAdded(NiGeometryData* pkData) {
    pkData->SetConsistency(NiGeometryData::VOLATILE);
}

void NiDX9DynamicGeometryGroup::OnScreenTextureAdded(NiScreenTexture* pkScreenTexture) {
    pkScreenTexture->SetDirtyFlags(0xFFFF);
}

void NiDX9DynamicGeometryGroup::BeforeBufferDataReleased(NiDX9GeometryBufferData* pkBufferData) {
    for (std::uint32_t i = 0; i < pkBufferData->GetStreamCount(); ++i) {
        // Data made later at the same address must not pass for the one that was filled in.
        NiDX9VertexStream* pkRecord = pkBufferData->GetStream(i);
        // If another geometry has filled the record since, the mark belongs to that one and stays.
        if (pkRecord && pkRecord->m_pkFilledFor == pkBufferData) pkRecord->m_pkFilledFor = nullptr;
        // With the slot empty, a later ReleaseStreamBuffer finds no record here and cannot take
        // the buffer from geometries sharing it.
        pkBufferData->SetStream(i, nullptr);
    }
}

NiDX9VertexStream* NiDX9DynamicGeometryGroup::CreateStreamBuffer(NiDX9GeometryBufferData* pkBufferData,
                                                                  std::uint32_t uiStream) {
    if (!pkBufferData) return nullptr;
    const std::uint32_t uiSize = StreamBytes(*pkBufferData, uiStream);
    if (uiSize == 0) return nullptr;
    if (pkBufferData->GetStreamCount() > 1) return CreateRotatingStream(*pkBufferData, uiSize);
    return CreateSingleStream(*pkBufferData, uiSize, pkBufferData->GetVertexStride(uiStream));
}

NiDX9VertexStream* NiDX9DynamicGeometryGroup::CreateSingleStream(NiDX9GeometryBufferData& kBufferData,
                                                                  std::uint32_t uiSize, std::uint32_t uiStride) {
    const std::uint32_t uiKey = StreamKey(kBufferData, 0);
    // Indexing inserts an empty pointer for a new key, filled in just below; ring and record then
    // stay under that key even if the reservation fails.
    std::unique_ptr<NiDX9RingBuffer>& rspRing = m_kRings[uiKey];
    if (!rspRing) rspRing = std::make_unique<NiDX9RingBuffer>(GetDevice(), uiKey, FVFOfKey(uiKey));
    std::unique_ptr<NiDX9VertexStream>& rspRecord = m_kRecords[uiKey];
    if (!rspRecord) rspRecord = std::make_unique<NiDX9VertexStream>();

    if (!ReserveInto(*rspRing, *rspRecord, kBufferData, uiSize, false)) return nullptr;
    // SendBuffers binds the buffer at offset 0, so the place in the ring reaches the draw through
    // the base index: offset 960 with stride 32 gives vertex 30. The offset must be a whole number
    // of strides for this to be exact.
    kBufferData.SetBaseVertexIndex(rspRecord->m_uiOffset / uiStride);
    return rspRecord.get();
}

NiDX9VertexStream* NiDX9DynamicGeometryGroup::CreateRotatingStream(NiDX9GeometryBufferData& kBufferData,
                                                                    std::uint32_t uiSize) {
    // Both vectors grow together because one index serves both. They never shrink, and growing
    // moves only the owning pointers, so record addresses held by buffer data stay valid.
    if (m_kRotatingRings.size() < kBufferData.GetStreamCount()) {
        m_kRotatingRings.resize(kBufferData.GetStreamCount());
        m_kRotatingRecords.resize(kBufferData.GetStreamCount());
    }
    // With three slots the index runs 0, 1, 2 and back to 0. There are at least as many slots as
    // streams, so successive successful requests for one geometry get different rings.
    if (m_uiRotatingIndex >= m_kRotatingRings.size()) m_uiRotatingIndex = 0;
    std::unique_ptr<NiDX9RingBuffer>& rspRing = m_kRotatingRings[m_uiRotatingIndex];
    if (!rspRing) rspRing = std::make_unique<NiDX9RingBuffer>(GetDevice(), 0u, 0u);
    std::unique_ptr<NiDX9VertexStream>& rspRecord = m_kRotatingRecords[m_uiRotatingIndex];
    if (!rspRecord) rspRecord = std::make_unique<NiDX9VertexStream>();

    if (!ReserveInto(*rspRing, *rspRecord, kBufferData, uiSize, true)) return nullptr;
    // One base index applies to all streams of the data, so each has to start at vertex 0.
    kBufferData.SetBaseVertexIndex(0);
    ++m_uiRotatingIndex;
    return rspRecord.get();
}

void NiDX9DynamicGeometryGroup::ReleaseStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) {
    if (!pkBufferData) return;
    // GetStream answers null for a number past the count, so such a call changes nothing.
    if (NiDX9VertexStream* pkRecord = pkBufferData->GetStream(uiStream)) pkRecord->m_spVB.Reset();
    pkBufferData->SetStream(uiStream, nullptr);
}
