#pragma once
// A group whose geometries share managed vertex buffers: one pool per vertex-format key,
// streams sub-allocated from its blocks. Geometry with several streams gets a block per
// stream so that all its streams start at the same vertex.

#include "engine/render/NiDX9GeometryGroup.h"
#include "engine/render/NiDX9VertexBufferPool.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class NiDX9SharedGeometryGroup : public NiDX9GeometryGroup {
public:
    NiDX9SharedGeometryGroup() = default;
    ~NiDX9SharedGeometryGroup() override;

    // Every pool goes, with its blocks.
    void ReleaseAllBuffers() override;
    // The region of the stream's key; the data's base vertex index becomes its offset in
    // vertices. Null for an empty stream or when no block can be made.
    NiDX9VertexStream* CreateStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) override;
    void ReleaseStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) override;

    // Null when the key has no pool.
    NiDX9VertexBufferPool* FindPool(std::uint32_t uiKey) const;

private:
    std::unordered_map<std::uint32_t, std::unique_ptr<NiDX9VertexBufferPool>> m_kPools;
};
