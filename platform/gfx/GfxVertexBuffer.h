#pragma once
// Vertex data in device memory.

#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxTypes.h"

namespace gfx {

class GfxVertexBuffer : public GfxResource {
public:
    std::uint32_t GetType() const override { return kResourceVertexBuffer; }
    virtual GfxResult GetDesc(GfxVertexBufferDesc& desc) = 0;
    // Offset and size 0 lock the whole buffer; a range past the end is refused.
    virtual GfxResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
    virtual GfxResult Unlock() = 0;

protected:
    using GfxResource::GfxResource;
};

}  // namespace gfx
