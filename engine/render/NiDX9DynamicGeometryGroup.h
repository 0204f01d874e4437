#pragma once
// The standing group of geometry that changes every draw: its vertices are written into
// ring buffers just before they are drawn. Geometries of one key share one ring and one
// stream record (each pack points the record at its new place); geometry with several
// streams takes rings and records in rotation, always from offset 0 with a discard.

#include "engine/render/NiDX9GeometryGroup.h"
#include "engine/render/NiDX9RingBuffer.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class NiDX9DynamicGeometryGroup : public NiDX9GeometryGroup {
public:
    NiDX9DynamicGeometryGroup() = default;
    ~NiDX9DynamicGeometryGroup() override;

    // Deletes every ring (default-pool buffers must go before a reset); the records stay
    // without buffers.
    void ReleaseAllBuffers() override;
    NiDX9VertexStream* CreateStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) override;
    // The record stays with the group; only the data's slot is emptied.
    void ReleaseStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) override;
    bool IsDynamic() const override { return true; }

    // Null when the key has no ring yet.
    NiDX9RingBuffer* FindRing(std::uint32_t uiKey) const;

protected:
    // Such data is repacked in every pass that draws it.
    void OnGeometryDataAdded(NiGeometryData* pkData) override;
    void OnScreenTextureAdded(NiScreenTexture* pkScreenTexture) override;
    // The records are the group's: they are taken out of the data before it is released.
    void BeforeBufferDataReleased(NiDX9GeometryBufferData* pkBufferData) override;

private:
    NiDX9VertexStream* CreateSingleStream(NiDX9GeometryBufferData& kBufferData, std::uint32_t uiSize,
                                          std::uint32_t uiStride);
    NiDX9VertexStream* CreateRotatingStream(NiDX9GeometryBufferData& kBufferData, std::uint32_t uiSize);

    std::unordered_map<std::uint32_t, std::unique_ptr<NiDX9RingBuffer>> m_kRings;
    std::unordered_map<std::uint32_t, std::unique_ptr<NiDX9VertexStream>> m_kRecords;
    std::vector<std::unique_ptr<NiDX9RingBuffer>> m_kRotatingRings;
    std::vector<std::unique_ptr<NiDX9VertexStream>> m_kRotatingRecords;
    std::uint32_t m_uiRotatingIndex = 0;
};
