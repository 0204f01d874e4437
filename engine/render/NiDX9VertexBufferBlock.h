#pragma once
// One managed vertex buffer that many geometries share: regions are handed out from its
// end mark upwards. A hole left by a freed region is reused only once every region above
// it is gone too; the block goes back when it is entirely free.

#include "engine/render/NiDX9GeometryBufferData.h"

#include <cstdint>
#include <vector>

class NiDX9VertexBufferPool;

class NiDX9VertexBufferBlock {
public:
    // A region at the end mark, or null when the space at the end is too small.
    NiDX9VertexStream* Allocate(std::uint32_t uiSize);
    // The region goes back to the record list; a region that ended at the end mark pulls
    // the mark down to the end of the highest live region.
    void Free(std::uint32_t uiRegionIndex);

    std::uint32_t GetCapacity() const { return m_uiCapacity; }
    std::uint32_t GetEndMark() const { return m_uiEndMark; }
    std::uint32_t GetEndSpace() const { return m_uiEndSpace; }
    std::uint32_t GetTotalFree() const { return m_uiTotalFree; }
    bool IsEntirelyFree() const { return m_uiTotalFree == m_uiCapacity; }
    gfx::GfxVertexBuffer* GetVB() const { return m_spVB.Get(); }
    NiDX9VertexBufferPool* GetPool() const { return m_pkPool; }
    std::uint32_t GetIndex() const { return m_uiIndex; }
    // Live regions; empty slots are null.
    const std::vector<NiDX9VertexStream*>& GetRegions() const { return m_kRegions; }

private:
    friend class NiDX9VertexBufferPool;

    NiDX9VertexBufferPool* m_pkPool = nullptr;
    std::uint32_t m_uiIndex = 0;
    gfx::GfxPtr<gfx::GfxVertexBuffer> m_spVB;
    std::uint32_t m_uiCapacity = 0;
    std::uint32_t m_uiFVF = 0;
    std::uint32_t m_uiFlags = 0;
    std::uint32_t m_uiUsage = 0;
    std::uint32_t m_uiMemoryPool = 0;
    std::uint32_t m_uiEndMark = 0;
    std::uint32_t m_uiEndSpace = 0;
    std::uint32_t m_uiTotalFree = 0;
    std::vector<NiDX9VertexStream*> m_kRegions;
};
