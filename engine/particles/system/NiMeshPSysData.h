#pragma once
// Particle-system data whose particles are drawn as meshes: child i of the mesh node is the
// mesh of particle slot i and follows its particle through every removal, and spare meshes
// of dead particles wait in one pool per generation so that new particles reuse them
// instead of copying a template again. A pool never holds more meshes than its capacity.
//
// A new particle's mesh enters the node app-culled (the mesh update modifier puts it
// there) and is shown when its batch joins the live particles.
//
// File form after the particle-system data's fields: from 10.1.0.1 on, default pool size
// u32, fill pools on load u8, pool count u32 and one capacity u32 per pool (0 for none);
// then the mesh node link. Older files get one pool as large as the data's capacity.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/geometry/NiParticleMeshSet.h"
#include "engine/core/scene/NiAVObject.h"

#include <cstdint>
#include <vector>

class NiNode;

class NiMeshPSysData : public NiPSysData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // The spare meshes of one generation, at most its capacity of them. Room is taken as
    // meshes arrive, so a large capacity read from a file costs nothing until used.
    class Pool {
    public:
        explicit Pool(std::uint32_t uiCapacity) : m_uiCapacity(uiCapacity) {}
        std::uint32_t GetCapacity() const { return m_uiCapacity; }
        std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_kMeshes.size()); }
        NiAVObject* GetAt(std::uint32_t uiIndex) const { return m_kMeshes[uiIndex]; }
        // False (the mesh not kept) when the pool is full.
        bool Add(NiPointer<NiAVObject> spMesh);
        // Null when empty.
        NiPointer<NiAVObject> TakeLast();

    private:
        std::uint32_t m_uiCapacity;
        std::vector<NiPointer<NiAVObject>> m_kMeshes;
    };
    // The last file version without stored pools.
    static constexpr std::uint32_t LAST_POOLLESS_VERSION = 0x0A010000;  // 10.1.0.0
    // Particle counts are 16-bit: no pool needs more room.
    static constexpr std::uint32_t MAX_POOL_CAPACITY = 0xFFFF;

    // An empty mesh node, no pools.
    NiMeshPSysData();
    ~NiMeshPSysData() override;

    // The meshes of slots n up to the old active count are released, not pooled.
    void SetActiveVertexCount(std::uint16_t usActive) override;
    // The arrays' removal, the meshes moved the same way; the dead particle's mesh goes
    // to its generation's pool.
    void RemoveParticle(std::uint16_t usIndex) override;
    // The batch's meshes are shown, then the batch joins the live particles.
    void ResolveAddedParticles() override;

    NiNode* GetMeshNode() const { return m_kMeshes.GetNode(); }
    void SetMeshNode(NiNode* pkNode) { m_kMeshes.SetNode(pkNode); }
    NiParticleMeshSet& GetMeshSet() { return m_kMeshes; }
    bool GetFillPoolsOnLoad() const { return m_bFillPoolsOnLoad; }
    void SetFillPoolsOnLoad(bool bFill) { m_bFillPoolsOnLoad = bFill; }
    std::uint32_t GetDefaultPoolSize() const { return m_uiDefaultPoolSize; }
    void SetDefaultPoolSize(std::uint32_t uiSize) { m_uiDefaultPoolSize = uiSize; }

    // Pool slots, empty ones included.
    std::uint32_t GetPoolCount() const { return m_kPools.GetSize(); }
    // Null for an empty slot or past the last pool.
    Pool* GetPool(std::uint32_t uiGeneration) const { return m_kPools.GetAt(uiGeneration); }
    // Drops pools (with their meshes) from the end, or appends new empty ones of the
    // default pool size, until n remain.
    void SetPoolCount(std::uint32_t uiCount);
    // Keeps the mesh in the generation's pool when that pool exists and has room; else
    // the mesh is released. Null is ignored.
    void ReturnToPool(std::uint32_t uiGeneration, NiPointer<NiAVObject> spMesh);
    // The generation pool's last mesh, taken out of it; null when there is none.
    NiPointer<NiAVObject> TakeFromPool(std::uint32_t uiGeneration);

    // The copy has a copy of the mesh node and no pools.
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void FinishClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // The particle-system data and the mesh nodes; pools are not compared.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    // Made for a load: the mesh node comes from the file's link, so the empty node a new
    // object starts with would only be made to be thrown away.
    explicit NiMeshPSysData(NiParticleMeshSet::NoNode kNoNode);

    void DeletePools();
    // Default pool size, fill flag and the pools; false when the file is damaged.
    bool ReadPools(NiObjectStream& kStream);

    NiParticleMeshSet m_kMeshes;
    bool m_bFillPoolsOnLoad = false;
    std::uint32_t m_uiDefaultPoolSize = 0;
    // Owned; entries may be empty.
    NiTPlainArray<Pool> m_kPools;
};
