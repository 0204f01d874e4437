#pragma once
// Vertex and index buffers of the OpenGL device: one OpenGL buffer object each.
//
// A lock maps the range asked for. kLockDiscard orphans the storage (draws already issued keep
// reading the old), kLockNoOverwrite maps without waiting for draws in flight (the caller
// promises not to touch what they read), a plain lock waits for them. Read-only locks only
// read; the rest write, and read too unless the buffer was made write-only. The OpenGL context
// outlives a reset, so buffers of every pool keep their contents.

#include "platform/gfx/GfxIndexBuffer.h"
#include "platform/gfx/GfxVertexBuffer.h"

#include <cstdint>

namespace gfx {

class GlDevice;

// The buffer object and its lock, shared by both buffer kinds.
class GlBufferStore {
public:
    GlBufferStore(GlDevice* device, std::uint32_t size, std::uint32_t usage);
    ~GlBufferStore();
    GlBufferStore(const GlBufferStore&) = delete;
    GlBufferStore& operator=(const GlBufferStore&) = delete;

    // Makes the buffer object; kResultOutOfVideoMemory when it cannot.
    GfxResult Create();
    GfxResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    GfxResult Unlock();

    std::uint32_t GlName() const { return m_uiBuffer; }
    bool IsLocked() const { return m_bLocked; }

private:
    GlDevice* m_pkDevice;
    std::uint32_t m_uiSize;
    std::uint32_t m_uiUsage;
    std::uint32_t m_uiBuffer = 0;
    bool m_bLocked = false;
};

// A vertex or index buffer: its description and its store.
template <typename Interface, typename Description>
class GlBuffer final : public Interface {
public:
    GlBuffer(GlDevice* device, const Description& desc);
    ~GlBuffer() override;

    std::uint32_t GetPool() const override { return m_kDesc.m_uiPool; }
    GfxResult GetDesc(Description& desc) override;
    GfxResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override;
    GfxResult Unlock() override;

    GlBufferStore& Store() { return m_kStore; }
    const Description& Desc() const { return m_kDesc; }

private:
    GlDevice* m_pkGlDevice;
    Description m_kDesc;
    GlBufferStore m_kStore;
};

using GlVertexBuffer = GlBuffer<GfxVertexBuffer, GfxVertexBufferDesc>;
using GlIndexBuffer = GlBuffer<GfxIndexBuffer, GfxIndexBufferDesc>;

}  // namespace gfx
