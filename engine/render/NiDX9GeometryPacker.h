#pragma once
// Brings a geometry's (or one skin partition's) buffers up to date before it is drawn:
// the vertex-format key, the counts the draw calls use, the stream buffers and the index
// buffer. Only what changed is packed: static data once (and again only when forced),
// mutable data when dirty, volatile data every time, and skinned positions once per frame
// of the vertex-buffer manager's counter.

#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/render/NiDX9GeometryBufferData.h"

#include <cstdint>

class NiD3DShaderVertexLayout;
class NiDX9IndexBufferManager;
class NiDX9VertexBufferManager;
class NiSkinInstance;

class NiDX9GeometryPacker {
public:
    NiDX9GeometryPacker(NiDX9VertexBufferManager* pkVBManager, NiDX9IndexBufferManager* pkIBManager)
        : m_pkVBManager(pkVBManager), m_pkIBManager(pkIBManager) {}

    // False when something could not be packed (the geometry is then not drawn). Static
    // data packed before, the common case of a steady frame, is answered here.
    bool PackGeometryBuffers(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData, NiSkinInstance* pkSkin,
                             NiD3DShaderVertexLayout* pkLayout, bool bForce) {
        if (!pkBufferData || !pkData || !m_pkVBManager) return false;
        if (IsUpToDate(*pkBufferData, *pkData, bForce)) return true;
        return RepackGeometryBuffers(*pkBufferData, *pkData, pkSkin, pkLayout, bForce);
    }
    // The partition's dirty bits are the geometry's: they stay set so that the other
    // partitions of the draw see them too; the draw clears them after the last one.
    bool PackSkinPartitionBuffers(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData,
                                  NiSkinInstance* pkSkin, NiSkinPartition::Partition* pkPartition,
                                  NiD3DShaderVertexLayout* pkLayout, bool bForce);

    // The counts the draw calls use and the index buffer, for vertices packed elsewhere
    // (preloading under one lock of a shared buffer). False when the indices cannot be packed.
    bool PackCountsAndIndices(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData,
                              NiSkinPartition::Partition* pkPartition);

    // The most bones a partition may have when no shader layout packs it.
    static constexpr std::uint32_t kMaxFixedFunctionBones = 4;

private:
    // What the draw calls use, taken from the geometry or the partition.
    struct Counts {
        std::uint32_t m_uiActiveVertices = 0;
        std::uint32_t m_uiVertices = 0;
        std::uint32_t m_uiActiveTriangles = 0;
        std::uint32_t m_uiTriangles = 0;
        std::uint32_t m_uiStrips = 0;
        const std::uint16_t* m_pusStripLengths = nullptr;
        const std::uint16_t* m_pusIndices = nullptr;
        std::uint32_t m_uiActiveIndices = 0;
        std::uint32_t m_uiMaxIndices = 0;
    };
    bool RepackGeometryBuffers(NiDX9GeometryBufferData& kBufferData, NiGeometryData& kData, NiSkinInstance* pkSkin,
                               NiD3DShaderVertexLayout* pkLayout, bool bForce);
    // Static data with every stream buffer is packed only when forced.
    static bool IsUpToDate(const NiDX9GeometryBufferData& kBufferData, const NiGeometryData& kData, bool bForce) {
        return !bForce && kData.GetConsistency() == NiGeometryData::STATIC && kBufferData.HasAllStreamBuffers();
    }
    static Counts GeometryCounts(NiGeometryData& kData);
    static Counts PartitionCounts(const NiSkinPartition::Partition& kPartition);

    static void StoreCounts(NiDX9GeometryBufferData& kBufferData, const NiGeometryData& kData, const Counts& kCounts);
    bool Pack(NiDX9GeometryBufferData& kBufferData, NiGeometryData& kData, NiSkinInstance* pkSkin,
              NiSkinPartition::Partition* pkPartition, NiD3DShaderVertexLayout* pkLayout, bool bForce,
              const Counts& kCounts, std::uint32_t uiDirty);
    bool PackStreams(NiDX9GeometryBufferData& kBufferData, NiGeometryData& kData, NiSkinInstance* pkSkin,
                     NiSkinPartition::Partition* pkPartition, NiD3DShaderVertexLayout* pkLayout,
                     std::uint32_t uiDirty);
    bool PackIndices(NiDX9GeometryBufferData& kBufferData, const Counts& kCounts);

    NiDX9VertexBufferManager* m_pkVBManager;
    NiDX9IndexBufferManager* m_pkIBManager;
};
