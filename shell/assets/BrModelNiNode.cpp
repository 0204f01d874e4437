/*
 * Gives each use of a model its own copy of the shared scene: during construction if the resource
 * is loaded, otherwise when the loaded source names that resource. Both ways run through Attach,
 * which hangs the copy, builds the name palette over it and sets m_bAttached. Until that flag is
 * set, name searches find nothing and the destructor still takes the node off the source.
 */
#include "shell/assets/BrModelNiNode.h"

#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/scene/NiDefaultAVObjectPalette.h"
#include "shell/assets/BrModelLoadedSource.h"
#include "shell/assets/BrModelResource.h"

NI_IMPLEMENT_TYPE(BrModelNiNode, NiNode);

BrModelNiNode::BrModelNiNode(BrModelResource* pkResource) : m_pkResource(pkResource) {
    SetName(pkResource->GetName());
    if (pkResource->IsLoaded()) {
        Attach(AttachFrom::CONSTRUCTION);
    } else if (g_pkModelLoadedSource) {
        g_pkModelLoadedSource->AddListener(this);
    }
}

BrModelNiNode::~BrModelNiNode() {
    if (!m_bAttached && g_pkModelLoadedSource) g_pkModelLoadedSource->RemoveListener(this);
}

void BrModelNiNode::Attach(AttachFrom eFrom) {
    NiPointer<NiAVObject> spCopy = m_pkResource->GetNodeCopy();
    if (!spCopy) return;
    AddChild(spCopy, false);
    NiAVObject* pkParent = GetParent();
    // During construction the node has no parent yet, so the refresh starts at the node itself. On
    // the event it may already hang in a scene, so the refresh starts at the parent to bring
    // inherited state down to the copy, and world data is brought up to date as well.
    if (eFrom == AttachFrom::CONSTRUCTION) {
        NiAVObject* pkStart = pkParent ? pkParent : this;
        pkStart->RefreshEffects();
        pkStart->RefreshProperties();
    } else {
        NiAVObject* pkStart = pkParent ? pkParent : spCopy.Get();
        pkStart->RefreshProperties();
        pkStart->RefreshEffects();
        RefreshWorld(0.0f, false);
    }
    m_spPalette = new NiDefaultAVObjectPalette(spCopy);
    if (eFrom == AttachFrom::EVENT && g_pkModelLoadedSource) g_pkModelLoadedSource->RemoveListener(this);
    m_bAttached = true;
}

void BrModelNiNode::OnEvent(BrEventSource* pkSource) {
    // The source carries one resource at a time, so a waiting node ignores events for other models
    // and keeps listening.
    if (m_bAttached || pkSource != g_pkModelLoadedSource) return;
    if (g_pkModelLoadedSource->GetResource() == m_pkResource) Attach(AttachFrom::EVENT);
}

NiAVObject* BrModelNiNode::FindByName(const char* pcName) {
    return m_spPalette ? m_spPalette->FindObject(pcName) : nullptr;
}

void BrModelNiNode::SubmitToCuller(NiCuller& kCuller) {
    const NiCamera* pkCamera = kCuller.GetCamera();
    if (m_fVisibleDistance >= 0.0f && pkCamera) {
        // The depth of the bound's centre along the camera's view direction.
        const NiXform& kCamera = pkCamera->GetWorldTransform();
        const NiSphereBound& kBound = GetWorldBound();
        const float fDepth = kCamera.m_kRotate.GetColumn(0).Dot(kBound.m_kCenter - kCamera.m_kTranslate) /
                             kCamera.m_fScale;
        // The near edge of the bound decides. With a visible distance of 100 and a centre depth of
        // 120, a radius of 30 gives 90 and is drawn; a radius of 10 gives 110 and is skipped.
        if (!(m_fVisibleDistance > fDepth - kBound.m_fRadius)) return;
    }
    NiNode::SubmitToCuller(kCuller);
}

NiObject* BrModelNiNode::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new BrModelNiNode(m_pkResource);
    FillClone(pkClone, kContext);
    // The copy of this node's child replaced the one the clone attached: the clone's
    // palette must look into what it now holds.
    if (pkClone->m_spPalette) pkClone->m_spPalette->SetSceneRoot(pkClone->GetAt(0));
    pkClone->RefreshProperties();
    pkClone->RefreshEffects();
    pkClone->m_fVisibleDistance = m_fVisibleDistance;
    return pkClone;
}
