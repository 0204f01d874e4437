/*
 * Keeps one node's child slots matching particle slots and forwards the leaf's passes to that
 * node. RemoveMesh and ReleaseMeshes must be given the active count from before the particle data
 * changes it. Loading takes two steps, ReadLink and later ResolveLink, and m_spNode is set only in
 * the second. Without a node the forwarding methods do nothing.
 */
#include "engine/core/geometry/NiParticleMeshSet.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NiParticleMeshSet::NiParticleMeshSet() : m_spNode(new NiNode()) {}

NiParticleMeshSet::NiParticleMeshSet(NoNode) {}

NiParticleMeshSet::~NiParticleMeshSet() = default;

void NiParticleMeshSet::SetNode(NiNode* pkNode) {
    m_spNode = pkNode;
}

NiPointer<NiAVObject> NiParticleMeshSet::RemoveMesh(std::uint16_t usIndex, std::uint16_t usActive) {
    if (!m_spNode || usIndex >= usActive) return nullptr;
    // With usIndex 1 and usActive 4, slot 3 is emptied, the mesh of slot 1 is taken out and
    // returned, and the mesh from slot 3 goes into slot 1.
    const auto usLast = static_cast<std::uint16_t>(usActive - 1);
    NiPointer<NiAVObject> spLast = m_spNode->RemoveChildAt(usLast);
    // The dying slot is the last one, so its mesh is already out; going on would put it back.
    if (usIndex == usLast) return spLast;
    NiPointer<NiAVObject> spRemoved = m_spNode->RemoveChildAt(usIndex);
    m_spNode->ReplaceChildAt(usIndex, spLast);
    return spRemoved;
}

void NiParticleMeshSet::ReleaseMeshes(std::uint32_t uiFrom, std::uint32_t uiTo) {
    if (!m_spNode) return;
    // Counting upwards relies on RemoveChildAt leaving later children at their indices. An empty
    // range, uiFrom at or past uiTo, removes nothing.
    for (std::uint32_t i = uiFrom; i < uiTo; ++i) m_spNode->RemoveChildAt(i);
}

void NiParticleMeshSet::ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid) {
    if (!m_spNode) return;
    // Copies keep the node's answer away from the caller's flags, which come back unchanged.
    bool bNodeSelective = rbSelective;
    bool bNodeRigid = rbRigid;
    m_spNode->ComputeUpdateFlags(bNodeSelective, bSelectiveTransforms, bNodeRigid);
    // Cleared after the node's own computation, which could otherwise leave bits of this mask set.
    m_spNode->SetFlags(static_cast<std::uint16_t>(m_spNode->GetFlags() & ~NiAVObject::SELECTIVE_RIGID_MASK));
}

void NiParticleMeshSet::PlaceAt(const NiXform& kWorld) {
    if (!m_spNode) return;
    m_spNode->SetRotate(kWorld.m_kRotate);
    m_spNode->SetTranslate(kWorld.m_kTranslate);
    m_spNode->SetScale(std::fabs(kWorld.m_fScale));
}

void NiParticleMeshSet::PropagateProperties(NiActiveProperties* pkState) {
    if (m_spNode) m_spNode->PropagateProperties(pkState);
}

void NiParticleMeshSet::PropagateEffects(NiEffectState* pkState) {
    if (m_spNode) m_spNode->PropagateEffects(pkState);
}

void NiParticleMeshSet::AcceptVisible(NiCuller& kCuller) {
    if (m_spNode) m_spNode->AcceptVisible(kCuller);
}

void NiParticleMeshSet::ReleaseRendererData(NiRenderer* pkRenderer) {
    if (m_spNode) m_spNode->ReleaseRendererData(pkRenderer);
}

void NiParticleMeshSet::ReadLink(NiObjectStream& kStream) {
    kStream.ReadLinkId();
}

void NiParticleMeshSet::ResolveLink(NiObjectStream& kStream) {
    m_spNode = NiDynamicCast<NiNode>(kStream.NextLinkedReference());
}

void NiParticleMeshSet::RegisterForSave(NiObjectStream& kStream) {
    if (m_spNode) m_spNode->RegisterForSave(kStream);
}

void NiParticleMeshSet::WriteLink(NiObjectStream& kStream) const {
    kStream.WriteLink(m_spNode);
}

void NiParticleMeshSet::CloneInto(NiParticleMeshSet& kCopy, NiCloneContext& kContext) const {
    kCopy.m_spNode = m_spNode ? static_cast<NiNode*>(m_spNode->CloneIfNew(kContext)) : nullptr;
}

void NiParticleMeshSet::FinishClone(NiCloneContext& kContext) {
    if (m_spNode && !kContext.IsProcessed(m_spNode)) m_spNode->FinishClone(kContext);
}

bool NiParticleMeshSet::Equals(const NiParticleMeshSet& kOther) const {
    // With a node missing on either side, the pointers match only when both are null.
    if (!m_spNode || !kOther.m_spNode) return m_spNode == kOther.m_spNode;
    return m_spNode->EqualsObject(kOther.m_spNode);
}
