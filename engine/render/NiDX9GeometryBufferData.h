#pragma once
// What the renderer has packed for one geometry (or one skin partition): the vertex format,
// one vertex stream per stream of that format, the index buffer and the counts the draw
// calls use. The owning geometry group makes and releases the stream records; this object
// only points at them.

#include "engine/core/math/NiXform.h"
#include "engine/render/NiD3DStateCacheBase.h"
#include "engine/render/NiDX9LightManager.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxRefCounted.h"
#include "platform/gfx/GfxIndexBuffer.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/GfxVertexBuffer.h"
#include "platform/gfx/GfxVertexDeclaration.h"

#include <cstdint>
#include <memory>

class NiDX9GeometryBufferData;
class NiDX9GeometryGroup;
class NiTexture;
class NiDX9RingBuffer;
class NiDX9VertexBufferBlock;

// Where one stream's vertices live: a buffer, the byte range in it and how to lock it.
// Shared groups fill the block and region index, dynamic groups the ring.
struct NiDX9VertexStream {
    std::uint32_t m_uiRegionIndex = 0;
    NiDX9VertexBufferBlock* m_pkBlock = nullptr;
    NiDX9RingBuffer* m_pkRing = nullptr;
    gfx::GfxPtr<gfx::GfxVertexBuffer> m_spVB;
    std::uint32_t m_uiOffset = 0;
    std::uint32_t m_uiLockFlags = 0;
    std::uint32_t m_uiSize = 0;
    // A record that several geometries take turns in (a dynamic ring's) names the one whose
    // vertices it was last filled for; null for a record that one geometry keeps.
    const NiDX9GeometryBufferData* m_pkFilledFor = nullptr;
};

class NiDX9GeometryBufferData {
public:
    // Vertex-format key bits.
    static constexpr std::uint32_t KEY_COLORS = 1u << 22;
    static constexpr std::uint32_t KEY_NORMALS = 1u << 23;
    static constexpr std::uint32_t KEY_TEXTURE_SHIFT = 24;
    static constexpr std::uint32_t KEY_TEXTURE_MASK = 0x3Fu << KEY_TEXTURE_SHIFT;

    // Direct3D primitive types the geometry draws with.
    static constexpr std::uint32_t PRIMITIVE_TRIANGLE_LIST = 4;
    static constexpr std::uint32_t PRIMITIVE_TRIANGLE_STRIP = 5;

    NiDX9GeometryBufferData() = default;
    // Every stream goes back through the group; index buffer and declaration are released.
    ~NiDX9GeometryBufferData();
    NiDX9GeometryBufferData(const NiDX9GeometryBufferData&) = delete;
    NiDX9GeometryBufferData& operator=(const NiDX9GeometryBufferData&) = delete;

    static std::uint32_t MakeVertexFormatKey(bool bColors, bool bNormals, std::uint32_t uiTextureSets);

    std::uint32_t GetVertexFormatKey() const { return m_uiVertexFormatKey; }
    void SetVertexFormatKey(std::uint32_t uiKey) { m_uiVertexFormatKey = uiKey; }
    NiDX9GeometryGroup* GetGeometryGroup() const { return m_pkGroup; }
    // Whether an object's renderer data was left by a geometry-group manager that has gone:
    // such data has no group and no buffers.
    static bool IsLeftBehind(const void* pvRendererData) {
        return pvRendererData && !static_cast<const NiDX9GeometryBufferData*>(pvRendererData)->m_pkGroup;
    }
    void SetGeometryGroup(NiDX9GeometryGroup* pkGroup) { m_pkGroup = pkGroup; }

    std::uint32_t GetFVF() const { return m_uiFVF; }
    // Also drops the declaration.
    void SetFVF(std::uint32_t uiFVF);
    gfx::GfxVertexDeclaration* GetVertexDeclaration() const { return m_spDeclaration.Get(); }
    // Takes a reference; the FVF code becomes 0.
    void SetVertexDeclaration(gfx::GfxVertexDeclaration* pkDeclaration);

    bool GetSoftwareVP() const { return m_bSoftwareVP; }
    void SetSoftwareVP(bool bSoftware) { m_bSoftwareVP = bSoftware; }

    std::uint32_t GetVertexCount() const { return m_uiVertexCount; }
    void SetVertexCount(std::uint32_t uiCount) { m_uiVertexCount = uiCount; }
    std::uint32_t GetActiveVertexCount() const { return m_uiActiveVertexCount; }
    void SetActiveVertexCount(std::uint32_t uiCount) { m_uiActiveVertexCount = uiCount; }
    std::uint32_t GetBaseVertexIndex() const { return m_uiBaseVertexIndex; }
    void SetBaseVertexIndex(std::uint32_t uiIndex) { m_uiBaseVertexIndex = uiIndex; }

    std::uint32_t GetStreamCount() const { return m_uiStreamCount; }
    // New arrays of n entries: entries up to the smaller length are kept, new ones empty;
    // streams cut off go back through the group.
    void SetStreamCount(std::uint32_t uiCount);
    // 0 for a stream past the count.
    std::uint32_t GetVertexStride(std::uint32_t uiStream) const {
        return uiStream < m_uiStreamCount ? Slots()[uiStream].m_uiStride : 0;
    }
    void SetVertexStride(std::uint32_t uiStream, std::uint32_t uiStride) {
        if (uiStream < m_uiStreamCount) Slots()[uiStream].m_uiStride = uiStride;
    }
    NiDX9VertexStream* GetStream(std::uint32_t uiStream) const {
        return uiStream < m_uiStreamCount ? Slots()[uiStream].m_pkStream : nullptr;
    }
    void SetStream(std::uint32_t uiStream, NiDX9VertexStream* pkStream) {
        if (uiStream < m_uiStreamCount) Slots()[uiStream].m_pkStream = pkStream;
    }
    // False with no streams, or when a stream or its buffer is missing.
    bool HasAllStreamBuffers() const {
        if (m_uiStreamCount == 0) return false;
        const StreamSlot* pkSlots = Slots();
        for (std::uint32_t i = 0; i < m_uiStreamCount; ++i) {
            if (!pkSlots[i].m_pkStream || !pkSlots[i].m_pkStream->m_spVB) return false;
        }
        return true;
    }
    // True when a stream's record has since been filled for other data: the vertices drawn
    // from it would no longer be this data's until it is packed again.
    bool StreamTakenOver() const {
        const StreamSlot* pkSlots = Slots();
        for (std::uint32_t i = 0; i < m_uiStreamCount; ++i) {
            const NiDX9VertexStream* pkStream = pkSlots[i].m_pkStream;
            if (pkStream && pkStream->m_pkFilledFor && pkStream->m_pkFilledFor != this) return true;
        }
        return false;
    }
    // Binds each stream's buffer (or none) with its stride to the stream of its number, and
    // then the index buffer: what drawing this data takes.
    void SendBuffers(gfx::GfxDevice& kDevice) const {
        // Count and slots read once: the device's calls cannot change them, but the compiler
        // would read them again after each one.
        const StreamSlot* pkSlots = Slots();
        const std::uint32_t uiStreams = m_uiStreamCount;
        for (std::uint32_t i = 0; i < uiStreams; ++i) {
            const NiDX9VertexStream* pkStream = pkSlots[i].m_pkStream;
            kDevice.SetStreamSource(i, pkStream ? pkStream->m_spVB.Get() : nullptr, 0, pkSlots[i].m_uiStride);
        }
        kDevice.SetIndices(m_spIB.Get());
    }
    // Releases every stream through the group (the count stays).
    void ReleaseStreams();

    std::uint32_t GetIndexCount() const { return m_uiIndexCount; }
    void SetIndexCount(std::uint32_t uiCount) { m_uiIndexCount = uiCount; }
    std::uint32_t GetIndexBufferSize() const { return m_uiIndexBufferSize; }
    gfx::GfxIndexBuffer* GetIndexBuffer() const { return m_spIB.Get(); }
    // Takes a reference to the buffer.
    void SetIndexBuffer(gfx::GfxIndexBuffer* pkBuffer, std::uint32_t uiSize);
    void ReleaseIndexBuffer();

    std::uint32_t GetPrimitiveType() const { return m_uiPrimitiveType; }
    void SetPrimitiveType(std::uint32_t uiType) { m_uiPrimitiveType = uiType; }
    std::uint32_t GetPrimitiveCount() const { return m_uiPrimitiveCount; }
    std::uint32_t GetMaxPrimitiveCount() const { return m_uiMaxPrimitiveCount; }
    void SetPrimitiveCounts(std::uint32_t uiCount, std::uint32_t uiMax) {
        m_uiPrimitiveCount = uiCount;
        m_uiMaxPrimitiveCount = uiMax;
    }
    std::uint32_t GetStripCount() const { return m_uiStripCount; }
    const std::uint16_t* GetStripLengths() const { return m_pusStripLengths; }
    const std::uint16_t* GetIndices() const { return m_pusIndices; }
    // The geometry's own arrays; the buffer data does not own them.
    void SetStrips(std::uint32_t uiCount, const std::uint16_t* pusLengths) {
        m_uiStripCount = uiCount;
        m_pusStripLengths = pusLengths;
    }
    void SetIndices(const std::uint16_t* pusIndices) { m_pusIndices = pusIndices; }

    // The property state the last draw of this geometry applied without changing anything.
    NiD3DStateCacheBase::AppliedState& GetAppliedState() { return m_kAppliedState; }
    // What the last draw of this geometry through the default shader found its passes
    // kept for: the property state (by address and change stamp), the texture coordinates
    // it had, the stage limits, and the build whose key its own matched.
    // With it, what that draw read through the property state for its steady draws: the
    // texture of each map a kept build may show, and the lights' inputs. Both hold while the
    // state and its change stamp do.
    static constexpr std::uint32_t kKeptMaps = 4;
    struct KeptBuildRecord {
        const void* m_pvState = nullptr;
        std::uint64_t m_uiPropertyStamp = 0;
        std::uint64_t m_uiBuild = 0;
        NiTexture* m_apkMapTextures[kKeptMaps] = {};
        std::uint32_t m_uiStageLimits = 0;
        std::uint32_t m_uiMaxTexCoordIndex = 0;
        NiDX9LightManager::StateInputs m_kLightInputs;
        bool m_bHasSets = false;
    };
    KeptBuildRecord& GetKeptBuildRecord() { return m_kKeptBuildRecord; }
    const KeptBuildRecord& GetKeptBuildRecord() const { return m_kKeptBuildRecord; }

private:
    // One stream's record and stride. Most geometry has one or two streams: their slots live
    // in this object, so a draw finds them without another trip to the heap.
    struct StreamSlot {
        NiDX9VertexStream* m_pkStream = nullptr;
        std::uint32_t m_uiStride = 0;
    };
    static constexpr std::uint32_t kInlineStreams = 2;
    StreamSlot* Slots() { return m_uiStreamCount <= kInlineStreams ? m_akInlineSlots : m_spHeapSlots.get(); }
    const StreamSlot* Slots() const {
        return m_uiStreamCount <= kInlineStreams ? m_akInlineSlots : m_spHeapSlots.get();
    }

    // What a steady draw reads comes first, together (a few lines instead of the whole
    // object): the two records, then the format, counts, streams and buffers.
    NiD3DStateCacheBase::AppliedState m_kAppliedState;
    KeptBuildRecord m_kKeptBuildRecord;
    std::uint32_t m_uiVertexFormatKey = 0;
    std::uint32_t m_uiFVF = 0;
    std::uint32_t m_uiStreamCount = 0;
    std::uint32_t m_uiBaseVertexIndex = 0;
    std::uint32_t m_uiVertexCount = 0;
    std::uint32_t m_uiPrimitiveType = PRIMITIVE_TRIANGLE_LIST;
    std::uint32_t m_uiPrimitiveCount = 0;
    std::uint32_t m_uiStripCount = 0;
    StreamSlot m_akInlineSlots[kInlineStreams];
    gfx::GfxPtr<gfx::GfxIndexBuffer> m_spIB;
    gfx::GfxPtr<gfx::GfxVertexDeclaration> m_spDeclaration;
    const std::uint16_t* m_pusStripLengths = nullptr;
    // Read by the packing and the other draw paths.
    NiDX9GeometryGroup* m_pkGroup = nullptr;
    // Beyond kInlineStreams streams.
    std::unique_ptr<StreamSlot[]> m_spHeapSlots;
    const std::uint16_t* m_pusIndices = nullptr;
    std::uint32_t m_uiActiveVertexCount = 0;
    std::uint32_t m_uiIndexCount = 0;
    std::uint32_t m_uiIndexBufferSize = 0;
    std::uint32_t m_uiMaxPrimitiveCount = 0;
    bool m_bSoftwareVP = false;
};
