#include "engine/core/geometry/NiParticleMeshes.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiParticleMeshes, NiParticles);
NI_IMPLEMENT_CREATE_AND_CLONE(NiParticleMeshes);

void NiParticleMeshes::PropagateUpdate(float fTime, bool bRunControllers) {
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
    pkData->PlaceMeshes();
    pkNode->SetRotate(m_kWorld.m_kRotate);
    pkNode->SetTranslate(m_kWorld.m_kTranslate);
    pkNode->SetScale(std::fabs(m_kWorld.m_fScale));
    pkNode->PropagateUpdate(m_fLastTime, false);
    if (pkData->GetRefreshNeeded()) {
        RefreshProperties();
        RefreshEffects();
        pkData->SetRefreshNeeded(false);
    }
}

void NiParticleMeshes::ComputeUpdateFlags(bool& rbSelective, bool, bool& rbRigid) {
    NiParticles::ComputeUpdateFlags(rbSelective, true, rbRigid);
    NiParticleMeshesData* pkData = GetMeshData();
    if (NiNode* pkNode = pkData ? pkData->GetContainerNode() : nullptr) {
        bool bNodeSelective = false;
        bool bNodeRigid = false;
        pkNode->ComputeUpdateFlags(bNodeSelective, true, bNodeRigid);
        pkNode->SetFlags(static_cast<std::uint16_t>(pkNode->GetFlags() & ~SELECTIVE_RIGID_MASK));
    }
    rbRigid = false;
}

void NiParticleMeshes::PropagateProperties(NiActiveProperties* pkState) {
    NiParticles::PropagateProperties(pkState);
    NiParticleMeshesData* pkData = GetMeshData();
    if (NiNode* pkNode = pkData ? pkData->GetContainerNode() : nullptr) pkNode->PropagateProperties(m_spPropertyState);
}

void NiParticleMeshes::PropagateEffects(NiEffectState* pkState) {
    NiParticles::PropagateEffects(pkState);
    NiParticleMeshesData* pkData = GetMeshData();
    if (NiNode* pkNode = pkData ? pkData->GetContainerNode() : nullptr) pkNode->PropagateEffects(m_spEffectState);
}

void NiParticleMeshes::AcceptVisible(NiCuller& kCuller) {
    NiParticleMeshesData* pkData = GetMeshData();
    if (NiNode* pkNode = pkData ? pkData->GetContainerNode() : nullptr) pkNode->AcceptVisible(kCuller);
}

void NiParticleMeshes::ReleaseRendererData(NiRenderer* pkRenderer) {
    NiParticles::ReleaseRendererData(pkRenderer);
    NiParticleMeshesData* pkData = GetMeshData();
    if (NiNode* pkNode = pkData ? pkData->GetContainerNode() : nullptr) pkNode->ReleaseRendererData(pkRenderer);
}

void NiParticleMeshes::DescribeFields(NiDescription& kLines) const {
    NiParticles::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
