/*
 * Runs a particle system whose visible content is the node of meshes held by its data. Nearly
 * every override does the base work first and then passes the result on to the mesh set, which is
 * looked up anew each time and may be absent. A full update is the exception: it replaces the base
 * version to fix the order of controllers, world transform, particle step and bound. Culling also
 * skips the base, so only the meshes are offered to the culler.
 */
#include "engine/particles/system/NiMeshParticleSystem.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/properties/NiProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/system/NiPSysUpdateCtlr.h"

NI_IMPLEMENT_TYPE(NiMeshParticleSystem, NiParticleSystem);
NI_IMPLEMENT_CREATE_OBJECT(NiMeshParticleSystem);

// Gives null both for missing data and for data of another type, so callers must test the result.
NiMeshPSysData* NiMeshParticleSystem::GetMeshPSysData() const {
    return NiDynamicCast<NiMeshPSysData>(GetModelData());
}

NiParticleMeshSet* NiMeshParticleSystem::GetMeshSet() const {
    NiMeshPSysData* pkData = GetMeshPSysData();
    return pkData ? &pkData->GetMeshSet() : nullptr;
}

// --- Updates --------------------------------------------------------------------------------

void NiMeshParticleSystem::ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid) {
    NiParticleSystem::ComputeUpdateFlags(rbSelective, bSelectiveTransforms, rbRigid);
    if (NiParticleMeshSet* pkMeshes = GetMeshSet()) pkMeshes->ComputeUpdateFlags(rbSelective, bSelectiveTransforms, rbRigid);
    // Set last so that neither call above can leave the flag on: the meshes move with their
    // particles, so the system cannot be updated as one rigid piece.
    rbRigid = false;
}

void NiMeshParticleSystem::PropagateUpdate(float fTime, bool bRunControllers) {
    if (bRunControllers) {
        for (auto kPos = m_kPropertyList.GetHeadPos(); kPos;) {
            NiProperty* pkProperty = m_kPropertyList.GetNext(kPos);
            if (pkProperty && pkProperty->GetControllers()) pkProperty->RunControllers(fTime);
        }
        // The update controller is set aside because it must run after the world transform is
        // known. If the list holds several, the last one found is held back and the others run in
        // the loop below.
        NiTimeController* pkUpdate = nullptr;
        for (NiTimeController* pkController = GetControllers(); pkController;
             pkController = pkController->GetNextController()) {
            if (NiIsKindOf(NiPSysUpdateCtlr::ms_kTypeObject, pkController)) pkUpdate = pkController;
        }
        for (NiTimeController* pkController = GetControllers(); pkController;
             pkController = pkController->GetNextController()) {
            if (pkController != pkUpdate) pkController->AdvanceTo(fTime);
        }
        // The other controllers may have changed the local transform, so the world transform is
        // computed after them. This call also moves the mesh node, which the step then relies on.
        ComputeWorldTransform();
        if (pkUpdate) pkUpdate->AdvanceTo(fTime);
    } else {
        ComputeWorldTransform();
    }
    // Follows the particle step, so that the bound taken from the mesh node is the one left by
    // this update.
    ComputeWorldBound();
    m_fLastUpdate = fTime;
    m_bUpdateControllers = bRunControllers;
}

// Records the time but leaves the controller flag alone, so GetUpdateControllers keeps answering
// for the last full update. The rigid update does the same.
void NiMeshParticleSystem::PropagateSelectiveUpdate(float fTime) {
    NiParticleSystem::PropagateSelectiveUpdate(fTime);
    m_fLastUpdate = fTime;
}

void NiMeshParticleSystem::PropagateRigidUpdate(float fTime) {
    NiParticleSystem::PropagateRigidUpdate(fTime);
    m_fLastUpdate = fTime;
}

void NiMeshParticleSystem::PropagateProperties(NiActiveProperties* pkState) {
    NiParticleSystem::PropagateProperties(pkState);
    // The meshes get the state stored on this system rather than the incoming one, so the base
    // call has to come first. Effects are handled the same way.
    if (NiParticleMeshSet* pkMeshes = GetMeshSet()) pkMeshes->PropagateProperties(m_spPropertyState);
}

void NiMeshParticleSystem::PropagateEffects(NiEffectState* pkState) {
    NiParticleSystem::PropagateEffects(pkState);
    if (NiParticleMeshSet* pkMeshes = GetMeshSet()) pkMeshes->PropagateEffects(m_spEffectState);
}

void NiMeshParticleSystem::ComputeWorldTransform() {
    NiParticleSystem::ComputeWorldTransform();
    NiParticleMeshSet* pkMeshes = GetMeshSet();
    if (!pkMeshes || !pkMeshes->GetNode()) return;
    // The node takes over m_kWorld as its own placement, so the base call must have computed it
    // already.
    pkMeshes->PlaceAt(m_kWorld);
    // The node alone: its meshes are placed by the mesh update modifier during the step.
    pkMeshes->GetNode()->NiAVObject::ComputeWorldTransform();
}

void NiMeshParticleSystem::ComputeWorldBound() {
    NiParticleSystem::ComputeWorldBound();
    NiParticleMeshSet* pkMeshes = GetMeshSet();
    // Only copies the bound the node already holds and measures nothing here. Without a node the
    // base bound stays.
    if (pkMeshes && pkMeshes->GetNode()) m_kWorldBound = pkMeshes->GetNode()->GetWorldBound();
}

void NiMeshParticleSystem::AcceptVisible(NiCuller& kCuller) {
    if (NiParticleMeshSet* pkMeshes = GetMeshSet()) pkMeshes->AcceptVisible(kCuller);
}

void NiMeshParticleSystem::ReleaseRendererData(NiRenderer* pkRenderer) {
    NiParticleSystem::ReleaseRendererData(pkRenderer);
    if (NiParticleMeshSet* pkMeshes = GetMeshSet()) pkMeshes->ReleaseRendererData(pkRenderer);
    // Each entry is used without a null test, so the modifier list must not contain empty entries.
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) m_kModifierList.GetNext(kPos)->ReleaseRendererData(pkRenderer);
}

// --- NiObject -------------------------------------------------------------------------------

NiObject* NiMeshParticleSystem::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiMeshParticleSystem();
    FillClone(pkClone, kContext);
    // The two update records belong to this class, so they are copied here after FillClone has
    // filled the clone.
    pkClone->m_fLastUpdate = m_fLastUpdate;
    pkClone->m_bUpdateControllers = m_bUpdateControllers;
    return pkClone;
}

void NiMeshParticleSystem::ResolveLinks(NiObjectStream& kStream) {
    NiParticleSystem::ResolveLinks(kStream);
    // Tested after the base has resolved its links, when the data pointer is available. A system
    // without any data passes; only data of the wrong type is reported.
    if (GetPSysData() && !GetMeshPSysData()) {
        kStream.ReportDamage("NIF file gives a mesh particle system data that is not mesh particle data.");
    }
}

void NiMeshParticleSystem::DescribeFields(NiDescription& kLines) const {
    NiParticleSystem::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
