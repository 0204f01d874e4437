/*
 * Drives the mesh node from the particle leaf. An update pass stores its time, and
 * ComputeWorldTransform then places the meshes, moves their node and updates it with that time.
 * Property, effect, culling and renderer-release passes go on to the mesh set. GetMeshData casts
 * dynamically, so a leaf without mesh data skips the mesh part.
 */
#include "engine/core/geometry/NiParticleMeshes.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"

NI_IMPLEMENT_TYPE(NiParticleMeshes, NiParticles);
NI_IMPLEMENT_CREATE_AND_CLONE(NiParticleMeshes);

void NiParticleMeshes::PropagateUpdate(float fTime, bool bRunControllers) {
    // ComputeWorldTransform takes no time argument, so the time has to be stored before the base
    // pass that may reach it.
    m_fLastTime = fTime;
    NiParticles::PropagateUpdate(fTime, bRunControllers);
}

void NiParticleMeshes::PropagateSelectiveUpdate(float fTime) {
    m_fLastTime = fTime;
    NiParticles::PropagateSelectiveUpdate(fTime);
}

void NiParticleMeshes::PropagateRigidUpdate(float fTime) {
    m_fLastTime = fTime;
    NiParticles::PropagateRigidUpdate(fTime);
}

void NiParticleMeshes::ComputeWorldTransform() {
    NiParticles::ComputeWorldTransform();
    NiParticleMeshesData* pkData = GetMeshData();
    NiNode* pkNode = pkData ? pkData->GetContainerNode() : nullptr;
    if (!pkNode) return;
    // Order matters: the meshes get their local transforms and the node its own before
    // PropagateUpdate carries them down. That needs m_kWorld, hence the base call first.
    pkData->PlaceMeshes();
    pkData->GetMeshSet().PlaceAt(m_kWorld);
    pkNode->PropagateUpdate(m_fLastTime, false);
    if (pkData->GetRefreshNeeded()) {
        RefreshProperties();
        RefreshEffects();
        pkData->SetRefreshNeeded(false);
    }
}

void NiParticleMeshes::ComputeUpdateFlags(bool& rbSelective, bool, bool& rbRigid) {
    // The caller's bSelectiveTransforms is ignored and true passed instead. The node's results
    // stay in locals, and rbRigid is cleared last to override what the base call set.
    NiParticles::ComputeUpdateFlags(rbSelective, true, rbRigid);
    if (NiParticleMeshesData* pkData = GetMeshData()) {
        bool bNodeSelective = false;
        bool bNodeRigid = false;
        pkData->GetMeshSet().ComputeUpdateFlags(bNodeSelective, true, bNodeRigid);
    }
    rbRigid = false;
}

void NiParticleMeshes::PropagateProperties(NiActiveProperties* pkState) {
    NiParticles::PropagateProperties(pkState);
    // The meshes receive the leaf's own m_spPropertyState, not pkState, so the base call has to
    // run first.
    if (NiParticleMeshesData* pkData = GetMeshData()) pkData->GetMeshSet().PropagateProperties(m_spPropertyState);
}

void NiParticleMeshes::PropagateEffects(NiEffectState* pkState) {
    NiParticles::PropagateEffects(pkState);
    if (NiParticleMeshesData* pkData = GetMeshData()) pkData->GetMeshSet().PropagateEffects(m_spEffectState);
}

void NiParticleMeshes::AcceptVisible(NiCuller& kCuller) {
    if (NiParticleMeshesData* pkData = GetMeshData()) pkData->GetMeshSet().AcceptVisible(kCuller);
}

void NiParticleMeshes::ReleaseRendererData(NiRenderer* pkRenderer) {
    NiParticles::ReleaseRendererData(pkRenderer);
    if (NiParticleMeshesData* pkData = GetMeshData()) pkData->GetMeshSet().ReleaseRendererData(pkRenderer);
}

void NiParticleMeshes::DescribeFields(NiDescription& kLines) const {
    NiParticles::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
