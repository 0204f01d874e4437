#pragma once
// Where the vertex buffers of a geometry's streams come from. A group makes the renderer
// data of the geometries handed to it (one NiDX9GeometryBufferData per geometry data, skin
// partition or screen texture), counts them as its members and creates and releases their
// stream buffers. The kinds differ only in how buffers are shared: sub-allocated from big
// blocks, one buffer per stream, or rings rewritten every draw.

#include "engine/core/renderer/NiGeometryGroupManagerBase.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxRefCounted.h"

#include <atomic>
#include <cstdint>
#include <unordered_set>

class NiDX9GeometryBufferData;
class NiGeometryData;
class NiScreenTexture;
struct NiDX9VertexStream;

class NiDX9GeometryGroup : public NiGeometryGroup {
public:
    // Pool keys of streams that have no FVF code: the stride with this bit.
    static constexpr std::uint32_t KEY_STRIDE_BIT = 0x80000000u;
    // Pool keys of geometry marked for software vertex processing carry this bit too.
    static constexpr std::uint32_t KEY_SOFTWARE_BIT = 0x40000000u;

    ~NiDX9GeometryGroup() override = default;

    // --- Virtual operations, in slot order -----------------------------------------------

    // Lets go of every vertex buffer the group keeps for itself (device reset, empty group).
    virtual void ReleaseAllBuffers() = 0;
    // Renderer data of a screen texture: list primitives under the key of colours and one
    // texture set. Nothing when it has data.
    virtual void CreateScreenBufferData(NiScreenTexture* pkScreenTexture);
    // Renderer data of the partition when one is given, else of the geometry data; nothing
    // when that already has data.
    virtual void CreateBufferData(NiGeometryData* pkData, NiSkinPartition::Partition* pkPartition);
    virtual void ReleaseScreenBufferData(NiScreenTexture* pkScreenTexture);
    virtual void ReleasePartitionBufferData(NiSkinPartition::Partition* pkPartition);
    virtual void ReleaseGeometryBufferData(NiGeometryData* pkData);
    // A buffer for stream `uiStream` of the data's format and vertex count, or null.
    virtual NiDX9VertexStream* CreateStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) = 0;
    // Gives the stream's buffer back; the data's stream slot becomes empty.
    virtual void ReleaseStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) = 0;
    virtual bool IsDynamic() const { return false; }

    // --- Members -------------------------------------------------------------------------

    // The group becomes the data's owner; a member given again stays counted once.
    void AddBufferData(NiDX9GeometryBufferData* pkBufferData);
    // Every stream and the index buffer are released; the data no longer has an owner.
    void ReleaseBufferData(NiDX9GeometryBufferData* pkBufferData);
    // Members lose their buffers and their owner, but stay with their geometry: for a
    // group that goes while geometry still holds renderer data of it.
    void DetachAllBufferData();
    std::uint32_t GetBufferDataCount() const { return m_uiBufferDataCount.load(std::memory_order_relaxed); }
    bool IsEmpty() const { return GetBufferDataCount() == 0; }

    gfx::GfxDevice* GetDevice() const { return m_spDevice.Get(); }
    // Takes a reference.
    void SetDevice(gfx::GfxDevice* pkDevice) { m_spDevice = gfx::GfxPtr<gfx::GfxDevice>::Share(pkDevice); }

    // The key a stream's buffers are shared under: the FVF code, or the stride with the
    // stride bit when the data uses a declaration; software-processed data adds its bit.
    static std::uint32_t StreamKey(const NiDX9GeometryBufferData& kBufferData, std::uint32_t uiStream);
    // Bytes of the stream's buffer: vertex count times stride; 0 for a stream past the
    // count (no stride) or a size past 32 bits.
    static std::uint32_t StreamBytes(const NiDX9GeometryBufferData& kBufferData, std::uint32_t uiStream);
    // The FVF code a buffer is created with for a key: the key itself for FVF keys, 0 for
    // stride keys; never the software bit.
    static std::uint32_t FVFOfKey(std::uint32_t uiKey);

protected:
    NiDX9GeometryGroup() = default;

    // Hooks for the dynamic kind, which marks what it takes as changing every draw and
    // keeps the stream records for itself.
    virtual void OnGeometryDataAdded(NiGeometryData*) {}
    virtual void OnScreenTextureAdded(NiScreenTexture*) {}
    virtual void BeforeBufferDataReleased(NiDX9GeometryBufferData*) {}

private:
    void DestroyBufferData(NiDX9GeometryBufferData* pkBufferData);

    std::atomic<std::uint32_t> m_uiBufferDataCount{0};
    std::unordered_set<NiDX9GeometryBufferData*> m_kMembers;
    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
};
