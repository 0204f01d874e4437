/*
 * Shows each particle as a mesh of its own, held by the data's mesh node at the particle's index.
 * PrepareNewParticle picks a template by generation, takes a mesh from that template's pool or
 * duplicates the template, and attaches it hidden; Advance then moves the particle arrays' values
 * onto the meshes. Templates and pools share one index, so empty slots keep their place when the
 * list is loaded, saved or copied. CompleteLoad sets up the pools last, since it needs the
 * resolved templates and the system's data.
 */
#include "engine/particles/modifiers/NiPSysMeshUpdateModifier.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamLinkOf.h"
#include "engine/particles/system/NiMeshPSysData.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

NI_IMPLEMENT_TYPE(NiPSysMeshUpdateModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysMeshUpdateModifier);

NiPSysMeshUpdateModifier::~NiPSysMeshUpdateModifier() = default;

void NiPSysMeshUpdateModifier::SetMeshAt(std::uint32_t uiGeneration, NiAVObject* pkMesh) {
    // Grows just far enough: setting generation 4 in a list with capacity 2 makes it 5.
    if (uiGeneration >= m_kMeshes.GetCapacity()) m_kMeshes.SetCapacity(uiGeneration + 1);
    m_kMeshes.SetAt(uiGeneration, pkMesh);
}

NiMeshPSysData* NiPSysMeshUpdateModifier::GetMeshData(NiPSysData* pkData) const {
    // Null for data of another kind, which the callers test for before they go on.
    return NiDynamicCast<NiMeshPSysData>(pkData);
}

// --- Particles ------------------------------------------------------------------------------

void NiPSysMeshUpdateModifier::PrepareNewParticle(NiPSysData* pkData, std::uint16_t usIndex) {
    NiMeshPSysData* pkMeshData = GetMeshData(pkData);
    const std::uint32_t uiTemplates = m_kMeshes.GetSize();
    // The index is checked against the full vertex count and not the active count, because the new
    // particle is not among the live ones yet.
    if (!pkMeshData || !pkMeshData->GetMeshNode() || uiTemplates == 0 || usIndex >= pkMeshData->GetVertexCount()) {
        return;
    }
    const NiParticleInfo* pkInfo = pkMeshData->GetParticleInfo();
    const std::uint32_t uiGeneration = pkInfo ? pkInfo[usIndex].m_usGeneration : 0;
    // Generations past the end use the last template: with 3 templates, generation 5 gets number
    // 2. The test for 0 templates above keeps the subtraction from wrapping round.
    const std::uint32_t uiTemplate = std::min(uiGeneration, uiTemplates - 1);

    // A pooled mesh saves a duplication; an empty pool is no failure, as a copy is made instead.
    NiPointer<NiAVObject> spMesh = pkMeshData->TakeFromPool(uiTemplate);
    if (!spMesh) {
        NiAVObject* pkTemplate = m_kMeshes.GetAt(uiTemplate);
        // An empty slot leaves the node's child at this index as it was.
        if (!pkTemplate) return;
        spMesh = static_cast<NiAVObject*>(pkTemplate->Duplicate());
    }
    // Shown when the particle joins the live ones.
    spMesh->SetAppCulled(true);
    NiTimeController::StartAnimations(spMesh, 0.0f);
    // The child's index has to equal the particle's, because Advance pairs them by number.
    pkMeshData->GetMeshNode()->ReplaceChildAt(usIndex, spMesh);
    if (m_pkSystem) {
        // The mesh is new to the node, so the system's current properties and effects are handed
        // to it directly. Without a system it is attached all the same.
        if (NiActiveProperties* pkProperties = m_pkSystem->GetActiveProperties()) spMesh->PropagateProperties(pkProperties);
        spMesh->PropagateEffects(m_pkSystem->GetEffectState());
    }
}

void NiPSysMeshUpdateModifier::Advance(float, NiPSysData* pkData) {
    NiMeshPSysData* pkMeshData = GetMeshData(pkData);
    NiNode* pkNode = pkMeshData ? pkMeshData->GetMeshNode() : nullptr;
    if (!pkNode) return;
    const NiVec3* pkPositions = pkMeshData->GetVertices();
    const float* pfAngles = pkMeshData->GetRotationAngles();
    const NiVec3* pkAxes = pkMeshData->GetRotationAxes();
    const float* pfRadii = pkMeshData->GetRadii();
    const float* pfSizes = pkMeshData->GetSizes();
    const NiParticleInfo* pkInfo = pkMeshData->GetParticleInfo();
    const std::uint32_t uiActive = pkMeshData->GetActiveVertexCount();
    for (std::uint32_t i = 0; i < uiActive; ++i) {
        NiAVObject* pkMesh = pkNode->GetAt(i);
        if (!pkMesh) continue;
        if (pkPositions) pkMesh->SetTranslate(pkPositions[i]);
        // A rotation needs both arrays; if one is missing, the mesh keeps the rotation it has.
        if (pfAngles && pkAxes) {
            NiMat33 kRotation;
            kRotation.MakeRotation(pfAngles[i], pkAxes[i].x, pkAxes[i].y, pkAxes[i].z);
            pkMesh->SetRotate(kRotation);
        }
        const float fRadius = pfRadii ? pfRadii[i] : 1.0f;
        const float fSize = pfSizes ? pfSizes[i] : 1.0f;
        // A missing array counts as 1, and the sign is dropped: radius -2 and size 0.5 give a
        // scale of 1.
        pkMesh->SetScale(std::fabs(fRadius * fSize));
        // At the particle's age, so that the mesh's animations play from its birth.
        pkMesh->PropagateUpdate(pkInfo ? pkInfo[i].m_fAge : 0.0f, true);
    }
}

void NiPSysMeshUpdateModifier::ReleaseRendererData(NiRenderer* pkRenderer) {
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) {
        // Covers the templates only; the particles' own meshes hang under the data's mesh node.
        if (NiAVObject* pkMesh = m_kMeshes.GetAt(i)) pkMesh->ReleaseRendererData(pkRenderer);
    }
}

// --- Stream ---------------------------------------------------------------------------------

void NiPSysMeshUpdateModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    // Set after the base has read its fields, so that this order wins over one from the file.
    m_uiOrder = MESH_UPDATE_ORDER;
    m_kMeshes.RemoveAll();
    kStream.ReadLinkIdArray();
}

void NiPSysMeshUpdateModifier::ResolveLinks(NiObjectStream& kStream) {
    NiPSysModifier::ResolveLinks(kStream);
    // The count belongs to the id array read in ReadFromStream. The base has to resolve its links
    // first, as they are handed out in sequence.
    const std::uint32_t uiCount = kStream.NextLinkCount();
    m_kMeshes.SetCapacity(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiPointer<NiAVObject> spMesh;
        NiNextLinkedReferenceOf(kStream, spMesh, "NIF file gives a mesh update modifier a mesh that is not a scene object.");
        // Empty slots count too: the size is the template count.
        m_kMeshes.SetAt(i, std::move(spMesh));
    }
}

void NiPSysMeshUpdateModifier::CompleteLoad(NiObjectStream& kStream) {
    NiPSysModifier::CompleteLoad(kStream);
    NiMeshPSysData* pkData = m_pkSystem ? GetMeshData(m_pkSystem->GetPSysData()) : nullptr;
    if (!pkData) return;
    // For these older files only the number of pools is set, one for each template slot, and
    // nothing is filled. In newer files the data's own flag decides about filling.
    if (kStream.GetFileVersion() <= NiMeshPSysData::LAST_POOLLESS_VERSION) {
        pkData->SetPoolCount(m_kMeshes.GetSize());
    } else if (pkData->GetFillPoolsOnLoad()) {
        FillPools(*pkData);
    }
}

void NiPSysMeshUpdateModifier::FillPools(NiMeshPSysData& kData) const {
    // The two counts may differ after a load, so only indexes that exist on both sides are
    // visited.
    const std::uint32_t uiPools = std::min(kData.GetPoolCount(), m_kMeshes.GetSize());
    for (std::uint32_t i = 0; i < uiPools; ++i) {
        NiMeshPSysData::Pool* pkPool = kData.GetPool(i);
        NiAVObject* pkTemplate = m_kMeshes.GetAt(i);
        if (!pkPool || !pkTemplate) continue;
        // Tops the pool up and keeps what it holds: one with 3 meshes and capacity 8 gets 5 more.
        // The loop ends because each Add raises the size.
        while (pkPool->GetSize() < pkPool->GetCapacity()) {
            pkPool->Add(static_cast<NiAVObject*>(pkTemplate->Duplicate()));
        }
    }
}

bool NiPSysMeshUpdateModifier::RegisterForSave(NiObjectStream& kStream) {
    if (!NiPSysModifier::RegisterForSave(kStream)) return false;
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) {
        if (NiAVObject* pkMesh = m_kMeshes.GetAt(i)) pkMesh->RegisterForSave(kStream);
    }
    return true;
}

void NiPSysMeshUpdateModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    // The count goes first and empty slots are written as links too, so that templates return to
    // the same generations on loading.
    kStream.WriteValue(m_kMeshes.GetSize());
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) kStream.WriteLink(m_kMeshes.GetAt(i));
}

// --- Clone, equality, description -----------------------------------------------------------

void NiPSysMeshUpdateModifier::FillClone(NiPSysMeshUpdateModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    // Empty slots are kept, so that the copy has as many as this one.
    pkClone->m_kMeshes.SetCapacity(m_kMeshes.GetSize());
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) {
        NiAVObject* pkMesh = m_kMeshes.GetAt(i);
        // Unlike the colour modifier's shared data, templates are cloned, through the context of
        // the whole copy.
        pkClone->m_kMeshes.SetAt(i, pkMesh ? static_cast<NiAVObject*>(pkMesh->CloneIfNew(kContext)) : nullptr);
    }
}

void NiPSysMeshUpdateModifier::FinishClone(NiCloneContext& kContext) {
    NiPSysModifier::FinishClone(kContext);
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) {
        // Called on the original templates, as this method itself runs on the original modifier;
        // the context leads from them to their copies.
        if (NiAVObject* pkMesh = m_kMeshes.GetAt(i)) pkMesh->FinishClone(kContext);
    }
}

bool NiPSysMeshUpdateModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto& kTheirs = static_cast<const NiPSysMeshUpdateModifier*>(pkOther)->m_kMeshes;
    // Compared first, so that the indexes below are valid in both lists. Slots are matched by
    // position: the same templates in another order are not equal.
    if (m_kMeshes.GetSize() != kTheirs.GetSize()) return false;
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) {
        if (!NiEqualLinks(m_kMeshes.GetAt(i), kTheirs.GetAt(i))) return false;
    }
    return true;
}

void NiPSysMeshUpdateModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    // Adds only the heading; the templates are not listed.
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
