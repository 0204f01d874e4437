#pragma once
// A skinned mesh split into partitions that hardware skinning can draw one at a time:
// each partition has its own small bone palette, its own vertices (mapped back to the
// mesh's), their weights and palette indices, and its own triangles or strips.

#include "engine/core/object/NiObject.h"

#include <cstdint>

class NiSkinData;
class NiTriBasedGeomData;

class NiSkinPartition : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // From this version each optional array is preceded by a flag saying whether it is there.
    static constexpr std::uint32_t ARRAY_FLAGS_VERSION = 0x0A000112;  // 10.0.1.18

    class Partition {
    public:
        Partition() = default;
        ~Partition();
        Partition(const Partition&) = delete;
        Partition& operator=(const Partition&) = delete;

        // Frees the six arrays and zeroes the counts.
        void Clear();
        // Entries of the triangle array: the strips' lengths added up, or three per triangle.
        std::uint32_t GetEntryCount() const;
        bool Equals(const Partition& kOther) const;

        std::uint16_t* m_pusBones = nullptr;       // palette entry -> skin data bone
        float* m_pfWeights = nullptr;              // vertex count x bones per vertex
        std::uint16_t* m_pusVertexMap = nullptr;   // partition vertex -> mesh vertex
        std::uint8_t* m_pucBonePalette = nullptr;  // vertex count x bones per vertex palette indices
        std::uint16_t* m_pusTriList = nullptr;     // triangles, or the strips one after another
        std::uint16_t* m_pusStripLengths = nullptr;
        std::uint16_t m_usVertices = 0;
        std::uint16_t m_usTriangles = 0;
        std::uint16_t m_usBones = 0;
        std::uint16_t m_usStrips = 0;  // 0: the triangle array is a list
        std::uint16_t m_usBonesPerVertex = 0;
        void* m_pvRendererData = nullptr;
    };

    NiSkinPartition() = default;
    ~NiSkinPartition() override;
    NiSkinPartition(const NiSkinPartition&) = delete;
    NiSkinPartition& operator=(const NiSkinPartition&) = delete;

    std::uint32_t GetPartitionCount() const { return m_uiPartitions; }
    Partition* GetPartitions() const { return m_pkPartitions; }
    // Replaces the partitions with uiCount empty records.
    void SetPartitionCount(std::uint32_t uiCount);

    // Splits the triangles of `pkData` into partitions of at most ucMaxBones bones whose
    // vertices carry at most ucMaxWeights weights each. With equal limits every vertex
    // stores one weight per palette entry (palette indices only when bIdentityIndices);
    // otherwise its weights come largest first with their palette indices. False, with no
    // partitions, when a vertex would lose its last weight to the bone limit or the skin
    // names vertices or bones the mesh cannot have.
    bool BuildPartitions(const NiTriBasedGeomData* pkData, const NiSkinData* pkSkinData, std::uint8_t ucMaxBones,
                         std::uint8_t ucMaxWeights, bool bIdentityIndices);

    // --- NiObject ------------------------------------------------------------------------

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;

private:
    void FreePartitions();

    std::uint32_t m_uiPartitions = 0;
    Partition* m_pkPartitions = nullptr;
};
