#pragma once
// Turns a geometry's vertex arrays (and a skin partition's blend weights) into interleaved
// vertices of a flexible vertex format and writes them into the geometry's stream buffer.
// Existing buffers are reused while format and size allow, and only the dirty components
// are written. Every write goes to one shadow copy in ordinary memory that reaches the
// buffer in a single copy at unlock; a lock that keeps the rest of the buffer (neither
// discard nor no-overwrite) first reads the buffer into the shadow copy. A pack that takes
// its own lock knows which bytes it writes: it reads nothing back and copies only those
// bytes, a run of vertices at a time while the run is still in the cache.
//
// Layout, components always in this order: position (FVF 0x002, or 0x00A with three blend
// weights for a partition with bones per vertex), normal (0x010), diffuse ARGB (0x040),
// then the texture sets (count << 8), 8 bytes each. The set count is the geometry's,
// limited to the device's texture blend stages; a geometry without sets still gets one.

#include "engine/core/object/NiRefObject.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/core/system/NiSystem.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxRefCounted.h"
#include "platform/gfx/GfxVertexBuffer.h"

#include <cstdint>
#include <memory>

class NiDX9GeometryBufferData;
class NiGeometryData;
class NiRgba;
class NiSkinInstance;
class NiVec2;
struct NiDX9VertexStream;

class NiDX9VertexBufferManager : public NiRefObject {
public:
    // FVF bits of the layouts made here.
    static constexpr std::uint32_t FVF_XYZ = 0x002;
    static constexpr std::uint32_t FVF_XYZRHW = 0x004;
    static constexpr std::uint32_t FVF_XYZB3 = 0x00A;
    static constexpr std::uint32_t FVF_NORMAL = 0x010;
    static constexpr std::uint32_t FVF_DIFFUSE = 0x040;
    static constexpr std::uint32_t FVF_TEXCOUNT_SHIFT = 8;

    // Dirty bits of geometry data.
    static constexpr std::uint32_t DIRTY_POSITIONS = 0x01;
    static constexpr std::uint32_t DIRTY_NORMALS = 0x02;
    static constexpr std::uint32_t DIRTY_COLORS = 0x04;
    static constexpr std::uint32_t DIRTY_TEXTURES = 0x08;
    static constexpr std::uint32_t DIRTY_ALL = 0xFF;
    // Screen vertices take their texture coordinates under this bit.
    static constexpr std::uint32_t DIRTY_SCREEN_TEXTURES = 0x02;

    // The most bones per vertex the fixed layout carries weights for.
    static constexpr std::uint32_t kMaxBonesPerVertex = 4;

    // Byte offsets of absent components are 0.
    struct VertexFormat {
        std::uint32_t m_uiFVF = 0;
        std::uint32_t m_uiStride = 0;
        std::uint32_t m_uiPositionOffset = 0;
        std::uint32_t m_uiWeightOffset = 0;
        std::uint32_t m_uiNormalOffset = 0;
        std::uint32_t m_uiColorOffset = 0;
        std::uint32_t m_uiTextureOffset = 0;
        // Sets the layout holds, and how many of them carry the geometry's coordinates.
        std::uint32_t m_uiTextureSets = 0;
        std::uint32_t m_uiWrittenTextureSets = 0;
    };

    // Takes a device reference and reads the device's texture blend stages.
    explicit NiDX9VertexBufferManager(gfx::GfxDevice* pkDevice);
    ~NiDX9VertexBufferManager() override;

    VertexFormat ComputeVertexFormat(const NiGeometryData& kData, const NiSkinPartition::Partition* pkPartition) const;
    // The texture sets a vertex can hold: the device's texture blend stages.
    std::uint32_t GetMaxTextureSets() const { return m_uiMaxTextureSets; }
    void SetMaxTextureSets(std::uint32_t uiSets) { m_uiMaxTextureSets = uiSets; }

    // Where to write uiSize bytes that go to the buffer at uiOffset (size 0: to the end), or
    // null when the buffer cannot be locked (then nothing is held). The manager's lock is
    // held until Unlock.
    void* Lock(gfx::GfxVertexBuffer* pkVB, std::uint32_t uiOffset, std::uint32_t uiSize, std::uint32_t uiFlags);
    // Copies the shadow copy into the buffer and unlocks it; false when the buffer's unlock
    // fails.
    bool Unlock(gfx::GfxVertexBuffer* pkVB);

    // A colour as a vertex's diffuse word: each channel clamped to 0..1, times 255 and
    // rounded; alpha in the top byte, then red, green, blue.
    static std::uint32_t PackDiffuse(const NiRgba& kColor);

    // Count elements of uiElementSize bytes from a packed source to a destination whose
    // elements lie uiDestStride bytes apart.
    static void CopyStrided(void* pvDest, const void* pvSource, std::uint32_t uiDestStride,
                            std::uint32_t uiElementSize, std::uint32_t uiCount);

    // A new buffer for the stream from the data's group (the old one is released first).
    bool CreateStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream);

    // The stream that now holds the vertices (the given one when it was reused), or null.
    // The buffer data is the geometry data's (or the partition's) renderer data. With
    // pvLocked the vertices are written there and nothing is locked.
    NiDX9VertexStream* PackGeometry(NiGeometryData* pkData, NiSkinInstance* pkSkin, std::uint32_t uiDirty,
                                    NiDX9VertexStream* pkStream, void* pvLocked);
    NiDX9VertexStream* PackSkinPartition(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                         NiSkinPartition::Partition* pkPartition, std::uint32_t uiDirty,
                                         NiDX9VertexStream* pkStream, void* pvLocked);
    // Pre-transformed vertices: x, y, z = 0, 1/w = 1 (FVF 0x004), a diffuse colour with
    // colours, one texture set with coordinates: strides 16, 20, 24 or 28.
    NiDX9VertexStream* PackScreenVertices(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiVertices,
                                          const NiVec2* pkPositions, const NiRgba* pkColors,
                                          const NiVec2* pkTextures, std::uint32_t uiDirty,
                                          NiDX9VertexStream* pkStream, void* pvLocked);

    // Skinned geometry is repacked once per value of the counter.
    void AdvanceFrame() { ++m_uiFrameCounter; }
    std::uint32_t GetFrameCounter() const { return m_uiFrameCounter; }
    // Buffers are not cached beyond the geometry that owns them, so a device reset finds
    // nothing to empty here.
    void ReleaseCachedBuffers() {}

    // True when the partition's vertex map, weights and triangles stay inside the geometry's
    // and the partition's vertices.
    static bool IsPartitionUsable(const NiGeometryData& kData, const NiSkinPartition::Partition& kPartition);

    std::uint32_t GetShadowCapacity() const { return m_uiShadowSize; }
    gfx::GfxDevice* GetDevice() const { return m_spDevice.Get(); }

    // What a pack reads and writes (the packing code's own).
    struct PackPlan;

private:
    struct PackSource;
    NiDX9VertexStream* PackVertices(const PackSource& kSource, std::uint32_t uiDirty, NiDX9VertexStream* pkStream,
                                    void* pvLocked);
    // The stream to write, made anew (and everything dirty) when the old one cannot take
    // the vertices; null on failure.
    NiDX9VertexStream* ReuseOrCreate(NiDX9GeometryBufferData& kBufferData, NiDX9VertexStream* pkStream,
                                     std::uint32_t uiFVF, std::uint32_t uiBytes, bool bVolatile,
                                     std::uint32_t& ruiDirty);
    void* LockShadow(gfx::GfxVertexBuffer* pkVB, std::uint32_t uiOffset, std::uint32_t uiSize, std::uint32_t uiFlags,
                     bool bReadBack);
    // Unlock once the shadow copy's bytes have reached the buffer.
    bool ReleaseLock(gfx::GfxVertexBuffer* pkVB);
    static void MakePlan(const PackSource& kSource, std::uint32_t uiDirty, PackPlan& rkPlan);
    // Vertices uiFirst up to uiFirst + uiCount of every component the plan writes (the skin
    // deforms all of them with the first run), through a vertex map or none: the writer
    // for every pack the ones specialised for whole arrays do not take.
    static void WriteComponents(const PackPlan& kPlan, std::uint32_t uiFirst, std::uint32_t uiCount,
                                std::uint8_t* pucVertices);
    // Writes the vertices a run at a time and copies each run's written bytes (the whole
    // vertices with bWhole) from the shadow copy to the locked buffer.
    static void WriteAndCopyRuns(const PackPlan& kPlan, std::uint32_t uiVertices, bool bWhole,
                                 std::uint8_t* pucVertices, std::uint8_t* pucBuffer);
    static void WriteWeights(const NiSkinPartition::Partition& kPartition, const VertexFormat& kFormat,
                             std::uint32_t uiFirst, std::uint32_t uiCount, std::uint8_t* pucVertices);

    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
    std::uint32_t m_uiMaxTextureSets = 0;
    std::uint32_t m_uiFrameCounter = 0;

    std::unique_ptr<std::uint8_t[]> m_pucShadow;
    std::uint32_t m_uiShadowSize = 0;
    void* m_pvLocked = nullptr;
    std::uint32_t m_uiLockedSize = 0;
    NiEngineLock m_kLock;
};
