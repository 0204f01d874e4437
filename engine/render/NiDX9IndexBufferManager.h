#pragma once
// Fills the renderer's 16-bit index buffers: each geometry's own (sized for its largest
// index count, so a geometry whose active count changes keeps its buffer) and two shared
// temporary ones that only grow: quad connectivity for particles and segment connectivity
// for lines.

#include "engine/core/object/NiRefObject.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxIndexBuffer.h"
#include "platform/gfx/GfxRefCounted.h"

#include <cstdint>

class NiDX9IndexBufferManager : public NiRefObject {
public:
    // Takes a device reference.
    explicit NiDX9IndexBufferManager(gfx::GfxDevice* pkDevice);
    ~NiDX9IndexBufferManager() override;

    // The new buffer (the caller holds its reference) or null; pkDesc, when given, receives
    // its description.
    gfx::GfxIndexBuffer* CreateIndexBuffer(std::uint32_t uiLength, std::uint32_t uiUsage, std::uint32_t uiFormat,
                                           std::uint32_t uiPool, gfx::GfxIndexBufferDesc* pkDesc = nullptr);
    // True when the buffer has 16-bit indices, the usage and pool asked for and room for
    // uiBytes.
    static bool IsReusable(gfx::GfxIndexBuffer* pkBuffer, std::uint32_t uiBytes, std::uint32_t uiUsage,
                           std::uint32_t uiPool);

    // The buffer now holding the indices: pkExisting when it is reusable, else a new one
    // of uiMaxIndices indices (its size in ruiSize, a new reference for the caller). Null on
    // failure; pkExisting always stays with its owner.
    gfx::GfxIndexBuffer* PackBuffer(const std::uint16_t* pusIndices, std::uint32_t uiIndices,
                                    std::uint32_t uiMaxIndices, gfx::GfxIndexBuffer* pkExisting,
                                    std::uint32_t& ruiSize, std::uint32_t uiPool, std::uint32_t uiUsage);

    // Two triangles per quad of four vertices (4i, 4i+1, 4i+2, 4i, 4i+2, 4i+3). A buffer that
    // is large enough is returned untouched unless bRefill asks for fresh contents.
    gfx::GfxIndexBuffer* ResizeTempPointConnectivity(std::uint32_t uiQuads, bool bRefill, std::uint32_t uiUsage,
                                                     std::uint32_t uiPool);
    // Segment (i, i+1) for every set flag i below the last, and (n-1, 0) when the last flag
    // is set; refilled on every call. ruiIndices receives the index count.
    gfx::GfxIndexBuffer* ResizeTempLineConnectivity(std::uint32_t uiVertices, const bool* pbFlags,
                                                    std::uint32_t& ruiIndices, std::uint32_t uiUsage,
                                                    std::uint32_t uiPool);
    // Both temporary buffers go (device reset).
    void ReleaseBuffers();

    gfx::GfxIndexBuffer* GetTempPointBuffer() const { return m_spPointBuffer.Get(); }
    gfx::GfxIndexBuffer* GetTempLineBuffer() const { return m_spLineBuffer.Get(); }

private:
    // The temporary buffer reused or made anew for uiBytes; null on failure (the text goes
    // to the debug channel).
    gfx::GfxIndexBuffer* PrepareTemp(gfx::GfxPtr<gfx::GfxIndexBuffer>& rspBuffer, std::uint32_t& ruiSize,
                                     std::uint32_t uiBytes, std::uint32_t uiUsage, std::uint32_t uiPool,
                                     const char* pcFailureText, bool& rbReused);
    // Locks the whole buffer; on failure the buffer is released with the lock text.
    std::uint16_t* LockTemp(gfx::GfxPtr<gfx::GfxIndexBuffer>& rspBuffer, std::uint32_t& ruiSize);

    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
    gfx::GfxPtr<gfx::GfxIndexBuffer> m_spPointBuffer;
    std::uint32_t m_uiPointBufferSize = 0;
    gfx::GfxPtr<gfx::GfxIndexBuffer> m_spLineBuffer;
    std::uint32_t m_uiLineBufferSize = 0;
};
