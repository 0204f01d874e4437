#pragma once
// The standing group of ordinary geometry: each stream gets a managed buffer of exactly its
// size, which survives a device reset.

#include "engine/render/NiDX9GeometryGroup.h"

class NiDX9UnsharedGeometryGroup : public NiDX9GeometryGroup {
public:
    NiDX9UnsharedGeometryGroup() = default;

    // Managed buffers need no release before a reset.
    void ReleaseAllBuffers() override {}
    NiDX9VertexStream* CreateStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) override;
    void ReleaseStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) override;
};
