/*
 * Keeps the child slots and the linked effects of a scene node and carries updates, bounds, state,
 * culling, saving and copying through the subtree. A child sits under one parent: adding moves it
 * from its old parent before it is stored, and taking it out clears its parent link. Slots may be
 * empty, so the passes skip nulls. ComputeUpdateFlags must have marked the tree before the
 * selective and rigid passes, which rely on its flags to leave out work. Loading and cloning run
 * in stages, because links can be followed only once the objects they name exist.
 */
#include "engine/core/scene/NiNode.h"

#include "engine/core/effects/NiDynamicEffect.h"
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdio>
#include <limits>

NI_IMPLEMENT_TYPE(NiNode, NiAVObject);

NiObject* NiNode::CreateForStream() {
    // No slots are set aside, since ResolveLinks grows the array to the count the file gives.
    return new NiNode(0);
}

NiObject* NiNode::CreateCollisionSwitchForStream() {
    auto* pkNode = new NiNode(0);
    pkNode->m_bReadAsCollisionSwitch = true;
    return pkNode;
}

NiNode::NiNode(std::uint32_t uiChildCapacity) : m_kChildren(uiChildCapacity, 1) {}

NiNode::~NiNode() {
    // Each linked effect lists this node as a target and must drop it before the node is gone.
    UnlinkAllEffects();
    // Children held elsewhere must not keep pointing at this node.
    for (std::uint32_t i = m_kChildren.GetSize(); i > 0; --i) TakeChildAt(i - 1);
}

// --- Children ------------------------------------------------------------------------------

std::uint32_t NiNode::FindChildIndex(const NiAVObject* pkChild) const {
    // Without this test a null argument would match the first empty slot.
    if (!pkChild) return NiTCountedArray<NiAVObject>::INVALID_INDEX;
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (m_kChildren.ElementAt(i) == pkChild) return i;
    }
    return NiTCountedArray<NiAVObject>::INVALID_INDEX;
}

bool NiNode::IsSelfOrAncestor(const NiAVObject* pkObject) const {
    // The walk includes this node. Taking itself or an ancestor as a child would close a loop in
    // which this walk and the passes down the tree would not end.
    for (const NiAVObject* pkWalk = this; pkWalk; pkWalk = pkWalk->m_pkParent) {
        if (pkWalk == pkObject) return true;
    }
    return false;
}

bool NiNode::HasRoomForChild(bool bFirstEmpty) const {
    const std::uint32_t uiSize = m_kChildren.GetSize();
    // An empty slot below the size can be reused, so the array need not grow.
    if (bFirstEmpty && m_kChildren.GetNonEmptyCount() < uiSize) return true;
    if (uiSize < m_kChildren.GetCapacity()) return true;
    const std::uint32_t uiStep = m_kChildren.GetGrowStep();
    // A grow step of 0 means a fixed-size array: with size 4 and capacity 4 it has room only
    // through an empty slot that may be reused.
    return uiStep > 0 && uiStep <= std::numeric_limits<std::uint32_t>::max() - 1 - uiSize;
}

bool NiNode::AddChild(NiAVObject* pkChild, bool bFirstEmpty) {
    // The refusals come before anything moves, so a refused child stays with its old parent.
    if (!pkChild || IsSelfOrAncestor(pkChild) || !HasRoomForChild(bFirstEmpty)) return false;
    // The old parent drops its reference while the child moves.
    NiPointer<NiAVObject> spChild = pkChild;
    pkChild->MoveToParent(this);
    if (bFirstEmpty) {
        m_kChildren.AddFirstEmpty(spChild);
    } else {
        m_kChildren.Add(spChild);
    }
    return true;
}

NiPointer<NiAVObject> NiNode::TakeChildAt(std::uint32_t uiIndex) {
    // The returned pointer takes over the slot's hold on the child. A caller that ignores it lets
    // the child go, which destroys it if nothing else holds it.
    NiPointer<NiAVObject> spChild = m_kChildren.RemoveAt(uiIndex);
    if (spChild) spChild->m_pkParent = nullptr;
    return spChild;
}

NiPointer<NiAVObject> NiNode::RemoveChild(NiAVObject* pkChild) {
    const std::uint32_t uiIndex = FindChildIndex(pkChild);
    return uiIndex == NiTCountedArray<NiAVObject>::INVALID_INDEX ? nullptr : TakeChildAt(uiIndex);
}

NiPointer<NiAVObject> NiNode::RemoveChildAt(std::uint32_t uiIndex) {
    return TakeChildAt(uiIndex);
}

NiPointer<NiAVObject> NiNode::ReplaceChildAt(std::uint32_t uiIndex, NiAVObject* pkChild) {
    // A refusal gives null, as does replacing an empty slot, so the result alone does not tell the
    // caller whether the child was placed.
    if (!AcceptsChildAt(uiIndex, pkChild)) return nullptr;
    return PlaceChildAt(uiIndex, pkChild);
}

NiPointer<NiAVObject> NiNode::ReplaceChildAt(std::uint32_t uiIndex, NiPointer<NiAVObject>&& spChild) {
    if (!AcceptsChildAt(uiIndex, spChild)) return nullptr;
    return PlaceChildAt(uiIndex, std::move(spChild));
}

// Both forms of ReplaceChildAt ask this before they hold the child: the raw form must leave
// a refused child as unheld as it came. A slot is out of reach beyond a fixed-size array's
// end, or where growing the array to it would overflow the capacity.
bool NiNode::AcceptsChildAt(std::uint32_t uiIndex, const NiAVObject* pkChild) const {
    // A null child passes: placing it empties the slot.
    if (pkChild && IsSelfOrAncestor(pkChild)) return false;
    const std::uint32_t uiStep = m_kChildren.GetGrowStep();
    // With capacity 4, index 3 is within reach in both cases, while index 4 needs a grow step
    // other than 0.
    return uiIndex < m_kChildren.GetCapacity() ||
           (uiStep != 0 && uiIndex <= std::numeric_limits<std::uint32_t>::max() - uiStep);
}

// The child is held from the start: moving it from its old parent must not destroy it.
NiPointer<NiAVObject> NiNode::PlaceChildAt(std::uint32_t uiIndex, NiPointer<NiAVObject> spChild) {
    // The child already in that slot stays: taking it out to put it back would tell a
    // subclass it had left.
    if (spChild && uiIndex < m_kChildren.GetSize() && m_kChildren.ElementAt(uiIndex) == spChild) return nullptr;
    const std::uint32_t uiStep = m_kChildren.GetGrowStep();
    if (spChild) spChild->MoveToParent(this);
    NiPointer<NiAVObject> spPrevious;
    if (uiIndex < m_kChildren.GetSize()) {
        // The old child is held here before SetAt overwrites its slot, so it reaches the caller
        // alive, with its parent link already cleared.
        spPrevious = m_kChildren.GetAt(uiIndex);
        if (spPrevious) spPrevious->m_pkParent = nullptr;
    } else if (uiIndex >= m_kChildren.GetCapacity()) {
        // Index 6 with capacity 4 and a step of 2 gives capacity 8, which makes slot 6 valid. For
        // ReplaceChildAt, AcceptsChildAt has ruled out a zero step and an overflowing sum.
        m_kChildren.SetCapacity(uiIndex + uiStep);
    }
    m_kChildren.SetAt(uiIndex, std::move(spChild));
    return spPrevious;
}

// Recomputes the bounds from this node up to the root. The order matters: each bound is built from
// the stored bounds of the children, so a parent must come after the child that changed.
void NiNode::PropagateBoundUp() {
    // A loop rather than a recursion: deep chains must not exhaust the stack.
    for (NiNode* pkNode = this; pkNode; pkNode = pkNode->m_pkParent) pkNode->ComputeWorldBound();
}

// --- Passes --------------------------------------------------------------------------------

void NiNode::RunControllers(float fTime) {
    // Runs controllers and nothing else: world transforms and bounds stay as they were until an
    // update pass.
    RunControllersEx(fTime, true);
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (NiAVObject* pkChild = GetAt(i)) pkChild->RunControllers(fTime);
    }
}

void NiNode::CaptureModelBound() {
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (NiAVObject* pkChild = GetAt(i)) pkChild->CaptureModelBound();
    }
    // Carries the world bound back into the node's own frame. Both the bound and the world
    // transform must come from the same update, because PropagateRigidUpdate later rebuilds the
    // world bound from this one.
    m_kModelBound.Transform(m_kWorldBound, m_kWorld.Invert());
}

void NiNode::GetPushedTransform(const NiMat33& kRotate, const NiVec3& kTranslate, bool bApply, NiMat33& rkInner,
                                NiVec3& rkInnerTranslate) const {
    if (!bApply) {
        // Without `bApply` the change is handed on as it came, not converted through this node's
        // local transform.
        rkInner = kRotate;
        rkInnerTranslate = kTranslate;
        return;
    }
    // The same change seen from inside this node's frame.
    const NiMat33& kLocalRotate = m_kLocal.m_kRotate;
    // Turns into the local frame, applies the change and turns back. With no local rotation, a
    // local translation of (1,0,0), scale 2 and a pushed shift of (4,0,0), the inner shift is
    // (1+4-1)/2 = 2 along X, which the scale makes 4 again outside.
    rkInner = kLocalRotate.TransposeMultiply(kRotate).Multiply(kLocalRotate);
    const NiVec3 kShift = kRotate.MulVec(m_kLocal.m_kTranslate) + kTranslate - m_kLocal.m_kTranslate;
    rkInnerTranslate = kLocalRotate.TransposeMulVec(kShift).DivideBy(m_kLocal.m_fScale);
}

void NiNode::PushTransform(const NiMat33& kRotate, const NiVec3& kTranslate, bool bApply) {
    NiMat33 kInner;
    NiVec3 kInnerTranslate;
    GetPushedTransform(kRotate, kTranslate, bApply, kInner, kInnerTranslate);
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        // This node's own transform stays untouched; the change goes into the children instead.
        // They get `true`, so a child that is a plain node converts it once more through its own
        // transform before passing it on.
        if (NiAVObject* pkChild = GetAt(i)) pkChild->PushTransform(kInner, kInnerTranslate, true);
    }
}

NiAVObject* NiNode::FindByName(const char* pcName) {
    // The node itself comes first, then each child's whole subtree in slot order, so of several
    // objects with the same name the first in that order is found.
    if (NiAVObject* pkFound = NiAVObject::FindByName(pcName)) return pkFound;
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* pkChild = GetAt(i);
        if (!pkChild) continue;
        if (NiAVObject* pkFound = pkChild->FindByName(pcName)) return pkFound;
    }
    return nullptr;
}

void NiNode::ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid) {
    const bool bOwn = AnyControllerDrivesTransform();
    // Motion is inherited: if an ancestor or this node's own controller moves it, its world
    // transform must be recomputed, and so must those of its children, which receive this value
    // below.
    const bool bTransforms = bSelectiveTransforms || bOwn;
    rbSelective = bTransforms;
    rbRigid = true;
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* pkChild = GetAt(i);
        if (!pkChild) continue;
        bool bChildSelective = false;
        bool bChildRigid = true;
        pkChild->ComputeUpdateFlags(bChildSelective, bTransforms, bChildRigid);
        // The need for a visit travels upward, since a selective pass reaches a child only through
        // its parent. One animated leaf thus marks the whole chain above it.
        if (bChildSelective) rbSelective = true;
        if (!bChildRigid) rbRigid = false;
    }
    const bool bPropertyControllers = AnyPropertyHasControllers();
    // Controllers that do not drive the transform still have to run, so they make the node
    // selective without setting the transform flag.
    if (bPropertyControllers || GetControllers()) {
        rbSelective = true;
        SetFlagBit(SELECTIVE_UPDATE_MASK, true);
    } else {
        SetFlagBit(SELECTIVE_UPDATE_MASK, rbSelective);
    }
    SetFlagBit(SELECTIVE_XFORMS_MASK, bTransforms);
    SetFlagBit(SELECTIVE_PROP_CONTROLLER_MASK, bPropertyControllers);
    // The stored flag tells whether the children keep still relative to this node. The value
    // returned to the parent also counts this node's own motion, so the flag must be set before
    // that is added.
    SetFlagBit(SELECTIVE_RIGID_MASK, rbRigid);
    // A node moved by its own controller is not rigid within its parent.
    if (bOwn) rbRigid = false;
}

void NiNode::PropagateUpdate(float fTime, bool bRunControllers) {
    // Controllers run first because they may change the local transform from which the world
    // transform is computed.
    if (bRunControllers) RunControllersEx(fTime, true);
    ComputeWorldTransform();
    // Radius 0 stands for an empty bound. It is reset here and grown by each child after that
    // child's own update, so the merge uses fresh bounds.
    m_kWorldBound.m_fRadius = 0.0f;
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* pkChild = GetAt(i);
        if (!pkChild) continue;
        pkChild->PropagateUpdate(fTime, bRunControllers);
        MergeChildBound(pkChild->m_kWorldBound);
    }
}

void NiNode::SelectiveUpdateChildren(float fTime) {
    m_kWorldBound.m_fRadius = 0.0f;
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* pkChild = GetAt(i);
        if (!pkChild) continue;
        // A still child is not visited, but its stored bound still counts.
        pkChild->RunSelectiveUpdate(fTime);
        MergeChildBound(pkChild->m_kWorldBound);
    }
}

void NiNode::PropagateSelectiveUpdate(float fTime) {
    RunControllersEx(fTime, GetSelectiveUpdatePropertyControllers());
    // The flag comes from ComputeUpdateFlags. If controllers are added or removed without
    // computing the flags again, this step may be left out for a node that moves.
    if (GetSelectiveUpdateTransforms()) ComputeWorldTransform();
    SelectiveUpdateChildren(fTime);
}

void NiNode::PropagateRigidUpdate(float fTime) {
    RunControllersEx(fTime, GetSelectiveUpdatePropertyControllers());
    if (GetSelectiveUpdateTransforms()) {
        ComputeWorldTransform();
        // Moves the bound stored by CaptureModelBound instead of merging the children's. That
        // holds only while the children do not move relative to this node.
        m_kWorldBound.Transform(m_kModelBound, m_kWorld);
    }
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* pkChild = GetAt(i);
        // Children go straight into the rigid pass rather than through RunSelectiveUpdate. Those
        // not marked are skipped, and no bound is merged upward.
        if (pkChild && pkChild->GetSelectiveUpdate()) pkChild->PropagateRigidUpdate(fTime);
    }
}

void NiNode::ApplyParentTransform(const NiXform& kParentWorld) {
    // Uses the parent transform it is given instead of asking the parent, and hands its own result
    // down. Controllers do not run and the bounds are not recomputed.
    m_kWorld = NiXform::Compose(kParentWorld, m_kLocal);
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (NiAVObject* pkChild = GetAt(i)) pkChild->ApplyParentTransform(m_kWorld);
    }
}

void NiNode::ComputeWorldBound() {
    // Built from the children's stored bounds, which must be current. With no children the radius
    // stays 0, and AcceptVisible then draws nothing.
    m_kWorldBound.m_fRadius = 0.0f;
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (NiAVObject* pkChild = GetAt(i)) MergeChildBound(pkChild->m_kWorldBound);
    }
}

void NiNode::AcceptVisible(NiCuller& kCuller) {
    // A subtree without any bound has nothing to draw.
    if (m_kWorldBound.m_fRadius == 0.0f) return;
    SubmitChildren(kCuller);
}

void NiNode::SubmitChildren(NiCuller& kCuller) {
    const std::uint32_t uiCount = m_kChildren.GetSize();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (NiAVObject* pkChild = m_kChildren.ElementAt(i).Get()) pkChild->SubmitToCuller(kCuller);
    }
}

// --- Stream --------------------------------------------------------------------------------

void NiNode::ReadFromStream(NiObjectStream& kStream) {
    NiAVObject::ReadFromStream(kStream);
    // The first array holds the children and the second the effects; ResolveLinks takes them in
    // the same order.
    kStream.ReadLinkIdArray();
    kStream.ReadLinkIdArray();
}

// --- Effects -------------------------------------------------------------------------------

bool NiNode::HasEffect(const NiDynamicEffect* pkEffect) const {
    for (auto kPos = m_kEffectList.GetHeadPos(); kPos;) {
        if (m_kEffectList.GetNext(kPos) == pkEffect) return true;
    }
    return false;
}

void NiNode::LinkEffect(NiDynamicEffect* pkEffect) {
    // Refusing a second link keeps each effect in the list once, so a single removal in
    // UnlinkEffect is enough.
    if (!pkEffect || HasEffect(pkEffect)) return;
    m_kEffectList.AddHead(pkEffect);
    pkEffect->AddTarget(this);
}

void NiNode::UnlinkEffect(NiDynamicEffect* pkEffect) {
    if (!pkEffect || !HasEffect(pkEffect)) return;
    // The list entry goes first, so if the effect calls back into UnlinkEffect, the test above
    // finds nothing left to do.
    m_kEffectList.Remove(pkEffect);
    pkEffect->DetachTarget(this);
}

void NiNode::UnlinkAllEffects() {
    // Takes the head until the list is empty rather than walking it, since each removal would
    // upset a held position.
    while (!m_kEffectList.IsEmpty()) {
        NiDynamicEffect* pkEffect = m_kEffectList.GetHead();
        m_kEffectList.Remove(pkEffect);
        pkEffect->DetachTarget(this);
    }
}

namespace {

// Takes `pkEffect` out of the state when it names `pkNode` as unaffected, copying the
// received state first so that it stays as it was.
void StopEffect(NiDynamicEffect* pkEffect, const NiNode* pkNode, NiEffectState* pkReceived,
                NiEffectState*& rpkResult) {
    if (!pkEffect || !pkEffect->IsUnaffectedNode(pkNode)) return;
    // The copy is made at the first effect that is stopped. After that the result differs from the
    // received state, so stopping two effects still makes one copy.
    if (rpkResult == pkReceived) rpkResult = pkReceived->Copy();
    rpkResult->RemoveEffect(pkEffect);
}

void StopListedEffects(const NiEffectState::Entry* pkFirst, const NiNode* pkNode, NiEffectState* pkReceived,
                       NiEffectState*& rpkResult) {
    for (const NiEffectState::Entry* pkEntry = pkFirst; pkEntry; pkEntry = pkEntry->GetNext()) {
        StopEffect(pkEntry->GetEffect(), pkNode, pkReceived, rpkResult);
    }
}

}  // namespace

// Gives the effect state that holds below this node: the received one without the effects that
// name this node as unaffected, plus the node's own. When nothing changes, the result is the
// received state itself, and null stays null for a node without effects. `bCopy` protects the
// received state from additions; removals copy it in any case.
NiEffectState* NiNode::ApplyEffects(NiEffectState* pkState, bool bCopy) const {
    NiEffectState* pkResult = pkState;
    if (pkState) {
        // The received state is walked while the copy changes.
        StopListedEffects(pkState->GetLightList(), this, pkState, pkResult);
        StopListedEffects(pkState->GetProjLightList(), this, pkState, pkResult);
        StopListedEffects(pkState->GetProjShadowList(), this, pkState, pkResult);
        StopEffect(pkState->GetEnvironmentMap(), this, pkState, pkResult);
        StopEffect(pkState->GetFogMap(), this, pkState, pkResult);
    }
    if (m_kEffectList.IsEmpty()) return pkResult;
    if (!pkResult) {
        pkResult = new NiEffectState();
    } else if (pkResult == pkState && bCopy) {
        // Needed only if no effect was stopped above; otherwise the result is already a copy of
        // its own.
        pkResult = pkState->Copy();
    }
    for (auto kPos = m_kEffectList.GetHeadPos(); kPos;) pkResult->AddEffect(m_kEffectList.GetNext(kPos));
    return pkResult;
}

// --- Property and effect state ---------------------------------------------------------------

void NiNode::ReleaseRendererData(NiRenderer* pkRenderer) {
    if (!pkRenderer) return;
    NiAVObject::ReleaseRendererData(pkRenderer);
    // Linked effects need not be children of this node, so the walk over the children might not
    // reach them.
    for (auto kPos = m_kEffectList.GetHeadPos(); kPos;) pkRenderer->DropEffectData(m_kEffectList.GetNext(kPos));
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (NiAVObject* pkChild = GetAt(i)) pkChild->ReleaseRendererData(pkRenderer);
    }
}

void NiNode::PropagateProperties(NiActiveProperties* pkState) {
    // The pointer holds the state while the subtree uses it and lets it go afterwards, which
    // matters when the call has made a new one for this node.
    NiPointer<NiActiveProperties> spState = ApplyProperties(pkState, true);
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (NiAVObject* pkChild = GetAt(i)) pkChild->PropagateProperties(spState);
    }
}

void NiNode::PropagateEffects(NiEffectState* pkState) {
    // Copying keeps this node's effects out of the state its parent goes on to hand to the
    // siblings.
    NiPointer<NiEffectState> spState = ApplyEffects(pkState, true);
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (NiAVObject* pkChild = GetAt(i)) pkChild->PropagateEffects(spState);
    }
}

NiPointer<NiEffectState> NiNode::GetInheritedEffectState() const {
    // The recursion goes to the root first, so effects are applied from the top down and a node
    // can stop an effect linked above it.
    NiPointer<NiEffectState> spState = m_pkParent ? m_pkParent->GetInheritedEffectState() : nullptr;
    // No copy is needed: the chain starts from null at the root, so any state in it was made
    // during this call.
    return ApplyEffects(spState, false);
}

// --- Stream ----------------------------------------------------------------------------------

void NiNode::ResolveLinks(NiObjectStream& kStream) {
    NiAVObject::ResolveLinks(kStream);
    // The count was checked against the file when it was read.
    const std::uint32_t uiCount = kStream.NextLinkCount();
    if (uiCount > m_kChildren.GetCapacity()) {
        if (m_kChildren.GetGrowStep() == 0) {
            // Checked before any child is placed, because ReplaceChildAt would refuse the surplus
            // children without a word.
            kStream.ReportDamage("NIF file gives a node more children than it has slots.");
            return;
        }
        // Grows once to the full count instead of slot by slot.
        m_kChildren.SetCapacity(uiCount);
    }
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiPointer<NiAVObject> spChild = NiDynamicCast<NiAVObject>(kStream.NextLinkedReference());
        // ReplaceChildAt would refuse such a child too, but silently; the test here lets the load
        // report the damage.
        if (spChild && IsSelfOrAncestor(spChild)) {
            kStream.ReportDamage("NIF file makes a node its own descendant.");
            return;
        }
        // A link to an object that is no scene object leaves the slot empty.
        ReplaceChildAt(i, std::move(spChild));
    }
    // Files from 4.1.0.8 on list the effects last to first; older ones in order.
    const bool bFront = kStream.GetFileVersion() >= PROPERTY_ORDER_VERSION;
    const std::uint32_t uiEffects = kStream.NextLinkCount();
    for (std::uint32_t i = 0; i < uiEffects; ++i) {
        auto* pkEffect = NiDynamicCast<NiDynamicEffect>(kStream.NextLinkedObject());
        // A link that is no effect, or repeats one, is passed over. It has already been taken from
        // the stream, so the following links stay in step.
        if (!pkEffect || HasEffect(pkEffect)) continue;
        if (bFront) {
            // Adding to the head reverses the file's order: links stored as C, B, A give the list
            // A, B, C, the order the node had when WriteToStream saved it from the tail.
            m_kEffectList.AddHead(pkEffect);
        } else {
            m_kEffectList.AddTail(pkEffect);
        }
        pkEffect->AddTarget(this);
    }
}

bool NiNode::RegisterForSave(NiObjectStream& kStream) {
    if (!NiAVObject::RegisterForSave(kStream)) return false;
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (NiAVObject* pkChild = GetAt(i)) pkChild->RegisterForSave(kStream);
    }
    for (auto kPos = m_kEffectList.GetHeadPos(); kPos;) m_kEffectList.GetNext(kPos)->RegisterForSave(kStream);
    return true;
}

void NiNode::WriteToStream(NiObjectStream& kStream) {
    NiAVObject::WriteToStream(kStream);
    kStream.WriteValue(m_kChildren.GetSize());
    // Empty slots are written as null links, so the children keep their indices after a load.
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) kStream.WriteLink(GetAt(i));
    kStream.WriteValue(m_kEffectList.GetSize());
    // Goes from tail to head to match the way ResolveLinks rebuilds the list.
    for (auto kPos = m_kEffectList.GetTailPos(); kPos;) kStream.WriteLink(m_kEffectList.GetPrev(kPos));
}

// --- Compare, describe, copy ---------------------------------------------------------------

bool NiNode::EqualsObject(const NiObject* pkOther) const {
    if (!NiAVObject::EqualsObject(pkOther)) return false;
    const auto* pkNode = static_cast<const NiNode*>(pkOther);
    if (m_kChildren.GetSize() != pkNode->m_kChildren.GetSize()) return false;
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        const NiAVObject* pkMine = GetAt(i);
        const NiAVObject* pkTheirs = pkNode->GetAt(i);
        // An empty slot matches only an empty slot, so the same children at different indices do
        // not compare equal.
        if ((pkMine == nullptr) != (pkTheirs == nullptr)) return false;
        if (pkMine && !pkMine->EqualsObject(pkTheirs)) return false;
    }
    // The loop below tests only its own position, so equal sizes are what keeps the other walk
    // from running past its end.
    if (m_kEffectList.GetSize() != pkNode->m_kEffectList.GetSize()) return false;
    auto kMine = m_kEffectList.GetHeadPos();
    auto kTheirs = pkNode->m_kEffectList.GetHeadPos();
    while (kMine) {
        if (!m_kEffectList.GetNext(kMine)->EqualsObject(pkNode->m_kEffectList.GetNext(kTheirs))) return false;
    }
    return true;
}

void NiNode::DescribeFields(NiDescription& kLines) const {
    NiAVObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    // Derived from the bound with the same test by which AcceptVisible skips a node, not read from
    // a field.
    kLines.Add(NiDescribeBool("m_bVisual", m_kWorldBound.m_fRadius != 0.0f));
    std::uint32_t uiNumber = 0;
    for (auto kPos = m_kEffectList.GetHeadPos(); kPos; ++uiNumber) {
        const NiDynamicEffect* pkEffect = m_kEffectList.GetNext(kPos);
        char acName[64];
        // A name too long for the buffer is cut to 63 characters and still ends in a null.
        std::snprintf(acName, sizeof(acName), "effect[%u] %s", uiNumber, pkEffect->GetTypeObject()->GetName());
        kLines.Add(NiDescribePointer(acName, pkEffect));
    }
}

NiObject* NiNode::MakeClone(NiCloneContext& kContext) {
    // Giving the copy as many slots as this node uses lets FillClone place children at their old
    // indices without growing the array.
    auto* pkClone = new NiNode(m_kChildren.GetSize());
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiNode::FillClone(NiNode* pkClone, NiCloneContext& kContext) {
    NiAVObject::FillClone(pkClone, kContext);
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* pkChild = GetAt(i);
        if (!pkChild) continue;
        NiPointer<NiObject> spCopy = pkChild->MakeClone(kContext);
        // A child that cannot be copied answers itself; moving it would rob this node.
        if (spCopy == pkChild) continue;
        // Each copy goes into the same slot as its original, so children in slots 0 and 2 leave
        // slot 1 empty in the copy too.
        pkClone->ReplaceChildAt(i, NiDynamicCast<NiAVObject>(spCopy.Get()));
    }
    // Trailing empty slots are part of the array (a save writes them); the copy keeps them.
    if (pkClone->m_kChildren.GetSize() < m_kChildren.GetSize()) {
        // Placing null in the last slot stretches the size: with five slots and the last two
        // empty, the copy ends at three, and index 4 brings it to five.
        pkClone->PlaceChildAt(m_kChildren.GetSize() - 1, nullptr);
    }
}

void NiNode::FinishClone(NiCloneContext& kContext) {
    NiAVObject::FinishClone(kContext);
    // Effects are linked in this second pass because an effect may be copied later than the node
    // that uses it, and its copy must be known by then.
    if (auto* pkClone = static_cast<NiNode*>(kContext.FindClone(this)); pkClone && pkClone != this) {
        // Each link goes to the front: from the last, the copy keeps the order.
        for (auto kPos = m_kEffectList.GetTailPos(); kPos;) {
            NiDynamicEffect* pkEffect = m_kEffectList.GetPrev(kPos);
            NiObject* pkCopy = kContext.FindClone(pkEffect);
            // An effect that was not copied is shared: the original then has both this node and
            // the copy as targets.
            pkClone->LinkEffect(pkCopy ? static_cast<NiDynamicEffect*>(pkCopy) : pkEffect);
        }
    }
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        // Goes down the original's children, not the copy's, as each object looks up its own copy
        // in the context.
        if (NiAVObject* pkChild = GetAt(i)) pkChild->FinishClone(kContext);
    }
}
