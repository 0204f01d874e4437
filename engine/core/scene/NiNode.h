#pragma once
// The interior object of the scene graph: an array of children (slots may be empty), the
// dynamic effects it switches on for its subtree, and the bound of its subtree in its own
// frame. It carries the recursive halves of the update, bound and search passes.
//
// A node holds a counted reference to each child; a child's parent pointer is plain and
// only the child operations below (and NiAVObject::MoveToParent) change it. A node never
// takes itself or one of its ancestors as a child.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/containers/NiTPointerList.h"
#include "engine/core/scene/NiAVObject.h"

#include <cstdint>

class NiDynamicEffect;

class NiNode : public NiAVObject {
public:
    NI_DECLARE_TYPE
    // Registered under "NiNode" and under the old class name "NiCollisionSwitch".
    static NiObject* CreateForStream();
    static NiObject* CreateCollisionSwitchForStream();

    explicit NiNode(std::uint32_t uiChildCapacity = 0);
    ~NiNode() override;

    // --- NiAVObject --------------------------------------------------------------------
    void RunControllers(float fTime) override;
    void CaptureModelBound() override;
    void PushTransform(const NiMat33& kRotate, const NiVec3& kTranslate, bool bApply) override;
    NiAVObject* FindByName(const char* pcName) override;
    void ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid) override;
    void PropagateUpdate(float fTime, bool bRunControllers) override;
    void PropagateSelectiveUpdate(float fTime) override;
    void PropagateRigidUpdate(float fTime) override;
    void ApplyParentTransform(const NiXform& kParentWorld) override;
    // The merge of the children's bounds.
    void ComputeWorldBound() override;
    void ReleaseRendererData(NiRenderer* pkRenderer) override;
    void PropagateProperties(NiActiveProperties* pkState) override;
    void PropagateEffects(NiEffectState* pkState) override;
    NiPointer<NiEffectState> GetInheritedEffectState() const override;
    // Submits every child, in slot order, unless the node has no bound.
    void AcceptVisible(NiCuller& kCuller) override;

    // --- Children ----------------------------------------------------------------------

    // The child first leaves its parent (this node too), then fills the lowest empty slot
    // when asked and one exists, else the slot at the end. Refused (false, nothing
    // changed) for null, for this node or an ancestor, and when the array is full and
    // cannot grow.
    virtual bool AddChild(NiAVObject* pkChild, bool bFirstEmpty = false);
    // Empties the first slot holding the child; null when it is not a child.
    virtual NiPointer<NiAVObject> RemoveChild(NiAVObject* pkChild);
    // Null at or beyond the size.
    virtual NiPointer<NiAVObject> RemoveChildAt(std::uint32_t uiIndex);
    // Puts the child (null empties the slot) at the index, growing the array when the
    // index lies beyond it, and returns the child that was there. Refused (null, nothing
    // changed) for this node or an ancestor, and beyond a fixed-size array's end.
    virtual NiPointer<NiAVObject> ReplaceChildAt(std::uint32_t uiIndex, NiAVObject* pkChild);
    // The same, taking over the caller's reference; a refused child keeps it.
    virtual NiPointer<NiAVObject> ReplaceChildAt(std::uint32_t uiIndex, NiPointer<NiAVObject>&& spChild);
    // Rebuilds the bounds from here to the root without touching transforms.
    virtual void PropagateBoundUp();

    // One past the highest slot ever filled; empty slots count.
    std::uint32_t GetArrayCount() const { return m_kChildren.GetSize(); }
    std::uint32_t GetChildCount() const { return m_kChildren.GetNonEmptyCount(); }
    std::uint32_t GetChildCapacity() const { return m_kChildren.GetCapacity(); }
    // Null for an empty slot or an index at or beyond the size.
    NiAVObject* GetAt(std::uint32_t uiIndex) const {
        return uiIndex < m_kChildren.GetSize() ? m_kChildren.ElementAt(uiIndex).Get() : nullptr;
    }
    // Slot index of the child, or NiTArray's INVALID_INDEX.
    std::uint32_t FindChildIndex(const NiAVObject* pkChild) const;

    // --- Effects -----------------------------------------------------------------------

    // Plain pointers: the effect and the node each undo the pairing when they die.
    using EffectList = NiTPointerList<NiDynamicEffect*>;
    const EffectList& GetEffectList() const { return m_kEffectList; }
    // The effect goes to the front of the list, once, and records this node among the
    // ones it affects.
    void LinkEffect(NiDynamicEffect* pkEffect);
    void UnlinkEffect(NiDynamicEffect* pkEffect);
    void UnlinkAllEffects();
    bool HasEffect(const NiDynamicEffect* pkEffect) const;
    // The effects that reach below this node from the state received (null: none): the
    // ones that name this node as unaffected stop, this node's own start. The received
    // state is never changed: a copy is made at the first effect that stops, and for
    // this node's effects when `bCopy`; otherwise (the ancestor walk, whose states are
    // its own) they are added in place. Nothing to change passes the received state on.
    NiEffectState* ApplyEffects(NiEffectState* pkState, bool bCopy) const;

    const NiSphereBound& GetModelBound() const { return m_kModelBound; }
    void SetModelBound(const NiSphereBound& kBound) { m_kModelBound = kBound; }

    // --- NiObject ----------------------------------------------------------------------
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    void FillClone(NiNode* pkClone, NiCloneContext& kContext);

    // Merges one child's bound into the node's: a zero-radius bound adds nothing and the
    // first real one is copied.
    void MergeChildBound(const NiSphereBound& kChildBound) {
        if (kChildBound.m_fRadius == 0.0f) return;
        if (m_kWorldBound.m_fRadius == 0.0f) {
            m_kWorldBound = kChildBound;
        } else {
            m_kWorldBound.Merge(kChildBound);
        }
    }
    // The change a push hands on to the children: the arguments themselves, or with
    // `bApply` the same change expressed in this node's frame.
    void GetPushedTransform(const NiMat33& kRotate, const NiVec3& kTranslate, bool bApply, NiMat33& rkInner,
                            NiVec3& rkInnerTranslate) const;
    // True when the object is this node or one of its ancestors.
    bool IsSelfOrAncestor(const NiAVObject* pkObject) const;
    bool AcceptsChildAt(std::uint32_t uiIndex, const NiAVObject* pkChild) const;
    NiPointer<NiAVObject> PlaceChildAt(std::uint32_t uiIndex, NiPointer<NiAVObject> spChild);
    // Whether a child could be stored without anything being removed first.
    bool HasRoomForChild(bool bFirstEmpty) const;
    // The node's own part of RemoveChild, without the overrides of derived nodes.
    NiPointer<NiAVObject> TakeChildAt(std::uint32_t uiIndex);
    // Hands every child to the culler, in slot order.
    void SubmitChildren(NiCuller& kCuller);
    // The child slots handed to the selective pass of a node.
    void SelectiveUpdateChildren(float fTime);

    NiTCountedArray<NiAVObject> m_kChildren;
    EffectList m_kEffectList;
    NiSphereBound m_kModelBound;
};
