/*
 * Keeps the mesh set and the spare-mesh pools in step with the particle arrays of the base class.
 * Removing a particle takes its mesh out of the set and offers it to the pool of its generation,
 * from which TakeFromPool hands it out again. Loading reads the pools and a link to the mesh node,
 * and the node itself is available only after ResolveLinks. Only pool capacities are saved, not
 * the spare meshes. The overrides depend on whether the base call comes before or after the mesh
 * work, because the base changes the counts that work relies on.
 */
#include "engine/particles/system/NiMeshPSysData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiMeshPSysData, NiPSysData);

// Uses the constructor without a node, whereas MakeClone uses the default one because CloneInto
// needs a set to fill.
NiObject* NiMeshPSysData::CreateObject() {
    return new NiMeshPSysData(NiParticleMeshSet::NoNode{});
}

NiMeshPSysData::NiMeshPSysData() = default;

NiMeshPSysData::NiMeshPSysData(NiParticleMeshSet::NoNode kNoNode) : m_kMeshes(kNoNode) {}

NiMeshPSysData::~NiMeshPSysData() {
    DeletePools();
}

void NiMeshPSysData::DeletePools() {
    // Empty slots are null, which delete accepts. The array is emptied afterwards so that no freed
    // pointer stays behind when a load fills it again.
    for (std::uint32_t i = 0; i < m_kPools.GetSize(); ++i) delete m_kPools.GetAt(i);
    m_kPools.RemoveAll();
}

// --- Particles and their meshes -------------------------------------------------------------

void NiMeshPSysData::SetActiveVertexCount(std::uint16_t usActive) {
    // Must come before the base call, which replaces the old active count that marks the end of
    // the range to release.
    m_kMeshes.ReleaseMeshes(usActive, GetActiveVertexCount());
    NiPSysData::SetActiveVertexCount(usActive);
}

void NiMeshPSysData::RemoveParticle(std::uint16_t usIndex) {
    // The count and the generation are read before the base removal, because that changes the
    // active count and may put another particle's data into this slot. RemoveMesh needs the old
    // count to make the same move among the meshes.
    const std::uint16_t usActive = GetActiveVertexCount();
    if (usIndex >= usActive) return;
    // Without particle info each particle counts as generation 0, so its mesh goes to the first
    // pool.
    const std::uint16_t usGeneration = m_pkParticleInfo ? m_pkParticleInfo[usIndex].m_usGeneration : 0;
    NiPSysData::RemoveParticle(usIndex);
    ReturnToPool(usGeneration, m_kMeshes.RemoveMesh(usIndex, usActive));
}

void NiMeshPSysData::ResolveAddedParticles() {
    if (NiNode* pkNode = m_kMeshes.GetNode()) {
        // The batch is the range from the base index up to base plus count. It is walked before
        // the base call, while these two members still describe it.
        const std::uint32_t uiEnd = static_cast<std::uint32_t>(m_usAddedParticlesBase) + m_usNumAddedParticles;
        for (std::uint32_t i = m_usAddedParticlesBase; i < uiEnd; ++i) {
            if (NiAVObject* pkMesh = pkNode->GetAt(i)) pkMesh->SetAppCulled(false);
        }
    }
    NiPSysData::ResolveAddedParticles();
}

// --- Pools ----------------------------------------------------------------------------------

bool NiMeshPSysData::Pool::Add(NiPointer<NiAVObject> spMesh) {
    // The pointer is passed by value, so a refused mesh loses this reference when the call ends. A
    // pool of capacity 0 refuses every mesh.
    if (!spMesh || m_kMeshes.size() >= m_uiCapacity) return false;
    m_kMeshes.push_back(std::move(spMesh));
    return true;
}

NiPointer<NiAVObject> NiMeshPSysData::Pool::TakeLast() {
    if (m_kMeshes.empty()) return nullptr;
    // Moving the pointer out leaves no reference in the pool, and taking from the back shifts no
    // other entries.
    NiPointer<NiAVObject> spMesh = std::move(m_kMeshes.back());
    m_kMeshes.pop_back();
    return spMesh;
}

void NiMeshPSysData::SetPoolCount(std::uint32_t uiCount) {
    // Going from 3 pools to 5 adds slots 3 and 4, while going from 5 to 3 deletes slot 4 and then
    // slot 3. Slots that stay are left alone, even when they are empty or have another capacity.
    std::uint32_t uiPools = m_kPools.GetSize();
    while (uiPools > uiCount) delete m_kPools.RemoveAt(--uiPools);
    if (m_kPools.GetCapacity() < uiCount) m_kPools.SetCapacity(uiCount);
    for (; uiPools < uiCount; ++uiPools) m_kPools.SetAt(uiPools, new Pool(m_uiDefaultPoolSize));
}

void NiMeshPSysData::ReturnToPool(std::uint32_t uiGeneration, NiPointer<NiAVObject> spMesh) {
    if (!spMesh) return;
    // The generation is used directly as the pool index, so a mesh of generation 2 needs at least
    // three pools to be kept.
    if (Pool* pkPool = GetPool(uiGeneration)) pkPool->Add(std::move(spMesh));
}

NiPointer<NiAVObject> NiMeshPSysData::TakeFromPool(std::uint32_t uiGeneration) {
    Pool* pkPool = GetPool(uiGeneration);
    return pkPool ? pkPool->TakeLast() : nullptr;
}

// --- Clone ----------------------------------------------------------------------------------

NiObject* NiMeshPSysData::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiMeshPSysData();
    FillClone(pkClone, kContext);
    m_kMeshes.CloneInto(pkClone->m_kMeshes, kContext);
    pkClone->m_bFillPoolsOnLoad = m_bFillPoolsOnLoad;
    // Pools the copy makes later take the same size.
    pkClone->m_uiDefaultPoolSize = m_uiDefaultPoolSize;
    return pkClone;
}

void NiMeshPSysData::FinishClone(NiCloneContext& kContext) {
    NiPSysData::FinishClone(kContext);
    m_kMeshes.FinishClone(kContext);
}

// --- Stream ---------------------------------------------------------------------------------

namespace {
// False, with the load damaged, for a pool size no particle count needs.
bool CheckPoolSize(NiObjectStream& kStream, std::uint32_t uiSize) {
    if (uiSize <= NiMeshPSysData::MAX_POOL_CAPACITY) return true;
    kStream.ReportDamage("NIF file has a mesh pool size above 65535.");
    return false;
}
}  // namespace

void NiMeshPSysData::ReadFromStream(NiObjectStream& kStream) {
    // Pools from an earlier state are freed first, since reading stores new pointers over the old
    // slots.
    DeletePools();
    NiPSysData::ReadFromStream(kStream);
    if (kStream.IsDamaged()) return;
    if (kStream.GetFileVersion() > LAST_POOLLESS_VERSION) {
        if (!ReadPools(kStream)) return;
    } else {
        // The default size must be set before SetPoolCount, which gives it to the pool it creates.
        // With a single pool only meshes of generation 0 are kept for reuse.
        m_uiDefaultPoolSize = GetVertexCount();
        SetPoolCount(1);
    }
    m_kMeshes.ReadLink(kStream);
}

bool NiMeshPSysData::ReadPools(NiObjectStream& kStream) {
    kStream.ReadValue(m_uiDefaultPoolSize);
    kStream.ReadBool(m_bFillPoolsOnLoad);
    std::uint32_t uiPools = 0;
    kStream.ReadValue(uiPools);
    if (!CheckPoolSize(kStream, m_uiDefaultPoolSize)) return false;
    // The count is checked against the four bytes each pool takes in the file before it is used to
    // size the array.
    if (!kStream.CheckCount(uiPools, sizeof(std::uint32_t))) return false;
    m_kPools.SetCapacity(uiPools);
    for (std::uint32_t i = 0; i < uiPools; ++i) {
        std::uint32_t uiCapacity = 0;
        if (!kStream.ReadValue(uiCapacity) || !CheckPoolSize(kStream, uiCapacity)) return false;
        // A capacity of 0 leaves the slot empty but still counts it, so the later pools keep their
        // generation index.
        m_kPools.SetAt(i, uiCapacity ? new Pool(uiCapacity) : nullptr);
    }
    return true;
}

void NiMeshPSysData::ResolveLinks(NiObjectStream& kStream) {
    NiPSysData::ResolveLinks(kStream);
    m_kMeshes.ResolveLink(kStream);
}

bool NiMeshPSysData::RegisterForSave(NiObjectStream& kStream) {
    if (!NiPSysData::RegisterForSave(kStream)) return false;
    m_kMeshes.RegisterForSave(kStream);
    return true;
}

// Writes the form with pools in every case, including for data loaded from a file without them. An
// empty slot is written as 0, which ReadPools turns back into an empty slot.
void NiMeshPSysData::WriteToStream(NiObjectStream& kStream) {
    NiPSysData::WriteToStream(kStream);
    kStream.WriteValue(m_uiDefaultPoolSize);
    kStream.WriteBool(m_bFillPoolsOnLoad);
    kStream.WriteValue(m_kPools.GetSize());
    for (std::uint32_t i = 0; i < m_kPools.GetSize(); ++i) {
        const Pool* pkPool = m_kPools.GetAt(i);
        kStream.WriteValue(pkPool ? pkPool->GetCapacity() : 0u);
    }
    m_kMeshes.WriteLink(kStream);
}

// --- Equality and description ---------------------------------------------------------------

bool NiMeshPSysData::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysData::EqualsObject(pkOther)) return false;
    return m_kMeshes.Equals(static_cast<const NiMeshPSysData*>(pkOther)->m_kMeshes);
}

void NiMeshPSysData::DescribeFields(NiDescription& kLines) const {
    NiPSysData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
