#pragma once
// The base of everything that has a place in the scene graph: a local transform relative
// to the parent and the world transform made from it, a world bounding sphere, the
// rendering properties carried down to what lies below, an optional collision object and
// the flags that steer the updates.
//
// Updates run downward (controllers, world transforms, bounds) from the object they start
// at and then carry bounds upward to the root. The selective passes skip what
// ComputeUpdateFlags found still. Every update takes a time that it only hands on to the
// controllers.

#include "engine/core/containers/NiTPointerList.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiObjectNET.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/scene/NiCollisionObject.h"

#include <cstdint>

class NiActiveProperties;
class NiCuller;
class NiEffectState;
class NiNode;
class NiProperty;
class NiRenderer;

class NiAVObject : public NiObjectNET {
public:
    NI_DECLARE_TYPE

    // Flag bits.
    static constexpr std::uint16_t APP_CULLED_MASK = 0x0001;
    // The object takes part in the selective update at all.
    static constexpr std::uint16_t SELECTIVE_UPDATE_MASK = 0x0002;
    // Its world transform and bound are recomputed by the selective update.
    static constexpr std::uint16_t SELECTIVE_XFORMS_MASK = 0x0004;
    // One of its properties has controllers.
    static constexpr std::uint16_t SELECTIVE_PROP_CONTROLLER_MASK = 0x0008;
    // Nothing below it moves relative to it: its stored model bound can be carried along.
    static constexpr std::uint16_t SELECTIVE_RIGID_MASK = 0x0010;
    // Drawn at once by the alpha sorter instead of being sorted; set during culling.
    static constexpr std::uint16_t SORT_BYPASS_MASK = 0x0040;
    static constexpr std::uint16_t DEFAULT_FLAGS = SELECTIVE_RIGID_MASK;

    // File versions at which the stored layout of this class changed.
    static constexpr std::uint32_t FLAGS_BIT3_VERSION = 0x0401000B;        // 4.1.0.11
    static constexpr std::uint32_t FLAGS_REGROUPED_VERSION = 0x0401000C;   // 4.1.0.12
    static constexpr std::uint32_t FLAGS_BIT8_VERSION = 0x05000001;        // 5.0.0.1
    static constexpr std::uint32_t PROPERTY_ORDER_VERSION = 0x04010008;    // 4.1.0.8
    static constexpr std::uint32_t BOUND_FLAG_BYTE_VERSION = 0x04010000;   // 4.1.0.0
    static constexpr std::uint32_t COLLISION_OBJECT_VERSION = 0x05000013;  // 5.0.0.19
    static constexpr std::uint32_t FLAGS_MOVED_VERSION = 0x0A000102;       // 10.0.1.2
    static constexpr std::uint32_t COLLISION_NUMBERING_VERSION = 0x0A000106; // 10.0.1.6
    static constexpr std::uint32_t SORT_BYPASS_VERSION = 0x14000004;       // 20.0.0.4

    NiAVObject();
    ~NiAVObject() override;

    // --- Virtual operations, in slot order ---------------------------------------------

    // The controllers of the properties, then the object's own.
    virtual void RunControllers(float fTime);
    // Stores the world bound in the object's own frame, for the rigid update.
    virtual void CaptureModelBound();
    // Bakes a transform into what lies below (model data), leaving this object's own
    // transform as it is.
    virtual void PushTransform(const NiMat33& kRotate, const NiVec3& kTranslate, bool bApply);
    // This object when its name matches ignoring case (nodes search their subtree).
    virtual NiAVObject* FindByName(const char* pcName);
    // Sets the selective-update flags of the subtree and reports whether anything in it
    // needs the selective update and whether it is rigid.
    virtual void ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid);
    virtual void PropagateUpdate(float fTime, bool bRunControllers);
    virtual void PropagateSelectiveUpdate(float fTime);
    virtual void PropagateRigidUpdate(float fTime);
    // The property and effect states handed down a subtree: geometry keeps what it
    // receives, nodes hand on what their own properties and effects make of it.
    virtual void PropagateProperties(NiActiveProperties* pkState);
    virtual void PropagateEffects(NiEffectState* pkState);
    virtual void ApplyParentTransform(const NiXform& kParentWorld);
    virtual void ComputeWorldTransform();
    virtual void ComputeWorldBound();
    // Hands the object to the culler's Process unless it is app-culled.
    virtual void SubmitToCuller(NiCuller& kCuller);
    // What a cull does with an object it did not reject: nothing here; nodes submit their
    // children, geometry joins the visible set.
    virtual void AcceptVisible(NiCuller& kCuller);
    // Lets the renderer forget what it keeps for this object: its material here, effects
    // and children in nodes, the arrays in geometry.
    virtual void ReleaseRendererData(NiRenderer* pkRenderer);

    // --- Updates -----------------------------------------------------------------------

    // The update entry point for a root or a moved subtree: everything below is brought
    // to the time, then the ancestors' bounds are rebuilt.
    void RefreshWorld(float fTime, bool bRunControllers);
    // The selective pass this object's flags call for; nothing when it takes no part.
    void RunSelectiveUpdate(float fTime);
    // The own controller chain always runs; the properties' chains only when asked.
    void RunControllersEx(float fTime, bool bIncludeProperties);
    bool AnyControllerDrivesTransform() const;
    bool AnyPropertyHasControllers() const;

    // --- Flags -------------------------------------------------------------------------

    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t usFlags) { m_usFlags = usFlags; }
    bool GetAppCulled() const { return (m_usFlags & APP_CULLED_MASK) != 0; }
    void SetAppCulled(bool bCulled) { SetFlagBit(APP_CULLED_MASK, bCulled); }
    bool GetSelectiveUpdate() const { return (m_usFlags & SELECTIVE_UPDATE_MASK) != 0; }
    bool GetSelectiveUpdateTransforms() const { return (m_usFlags & SELECTIVE_XFORMS_MASK) != 0; }
    bool GetSelectiveUpdatePropertyControllers() const {
        return (m_usFlags & SELECTIVE_PROP_CONTROLLER_MASK) != 0;
    }
    bool GetSelectiveUpdateRigid() const { return (m_usFlags & SELECTIVE_RIGID_MASK) != 0; }
    bool GetSortBypass() const { return (m_usFlags & SORT_BYPASS_MASK) != 0; }
    void SetSortBypass(bool bBypass) { SetFlagBit(SORT_BYPASS_MASK, bBypass); }
    // Not streamed or copied: culling accepts everything below without plane tests.
    bool GetDescendantsUnculled() const { return m_bDescendantsUnculled; }
    void SetDescendantsUnculled(bool bUnculled) { m_bDescendantsUnculled = bUnculled; }

    // The stored flags word of a file older than 5.0.0.1, moved to today's bit layout.
    static std::uint16_t ConvertLegacyFlags(std::uint16_t usFlags, std::uint32_t uiVersion);

    // --- Hierarchy and transforms --------------------------------------------------------

    NiNode* GetParent() const { return m_pkParent; }
    // Leaves the current parent (which drops its reference; the caller holds its own
    // across the call) and records the new one.
    void MoveToParent(NiNode* pkParent);

    const NiXform& GetLocalTransform() const { return m_kLocal; }
    void SetLocalTransform(const NiXform& kLocal) { m_kLocal = kLocal; }
    const NiVec3& GetTranslate() const { return m_kLocal.m_kTranslate; }
    void SetTranslate(const NiVec3& kTranslate) { m_kLocal.m_kTranslate = kTranslate; }
    const NiMat33& GetRotate() const { return m_kLocal.m_kRotate; }
    void SetRotate(const NiMat33& kRotate) { m_kLocal.m_kRotate = kRotate; }
    float GetScale() const { return m_kLocal.m_fScale; }
    void SetScale(float fScale) { m_kLocal.m_fScale = fScale; }

    const NiXform& GetWorldTransform() const { return m_kWorld; }
    void SetWorldTransform(const NiXform& kWorld) { m_kWorld = kWorld; }
    const NiVec3& GetWorldTranslate() const { return m_kWorld.m_kTranslate; }
    const NiMat33& GetWorldRotate() const { return m_kWorld.m_kRotate; }
    float GetWorldScale() const { return m_kWorld.m_fScale; }
    const NiSphereBound& GetWorldBound() const { return m_kWorldBound; }
    void SetWorldBound(const NiSphereBound& kBound) { m_kWorldBound = kBound; }

    // --- Properties ----------------------------------------------------------------------

    using PropertyList = NiTPointerList<NiPointer<NiProperty>>;
    // Entries may be empty (a null link from a file); every walk skips them.
    const PropertyList& GetPropertyList() const { return m_kPropertyList; }
    // Appended: a property attached later wins over an earlier one of its type.
    void AttachProperty(NiProperty* pkProperty);
    // Takes the first entry holding the property off the list; null when none does.
    NiPointer<NiProperty> DetachProperty(NiProperty* pkProperty);
    void DetachAllProperties();
    // The first attached property of that type code, in list order.
    NiProperty* FindProperty(std::uint32_t uiType) const;

    // With no properties listed, the state itself; else the state (`bCopy` false, changed
    // in place) or a new copy of it, with each property stored in list order, so a later
    // property of a type wins.
    NiActiveProperties* ApplyProperties(NiActiveProperties* pkState, bool bCopy) const;
    // The state below this object: the ancestors' properties applied from the root down
    // to a fresh default state, then this object's.
    NiPointer<NiActiveProperties> GetInheritedPropertyState() const;
    // The effects that reach below this object: null where none do.
    virtual NiPointer<NiEffectState> GetInheritedEffectState() const;
    // After attaching or detaching properties, effects or subtrees: the states this
    // object inherits, pushed down its subtree.
    void RefreshProperties();
    void RefreshEffects();

    // --- Collision object ----------------------------------------------------------------

    NiCollisionObject* GetCollisionObject() const { return m_spCollisionObject; }
    // The record replaced lets go of this object; the new one is told its owner.
    void SetCollisionObject(NiCollisionObject* pkCollision);

    // --- NiObject ------------------------------------------------------------------------

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;
    void CompleteLoad(NiObjectStream& kStream) override;

protected:
    void FillClone(NiAVObject* pkClone, NiCloneContext& kContext);

    void SetFlagBit(std::uint16_t usMask, bool bValue) {
        m_usFlags = static_cast<std::uint16_t>(bValue ? (m_usFlags | usMask) : (m_usFlags & ~usMask));
    }
    // NiAVObject's own selective update, shared by both selective passes.
    void SelectiveUpdateSelf(float fTime);

    std::uint16_t m_usFlags = DEFAULT_FLAGS;
    bool m_bDescendantsUnculled = false;
    // Load-time only: the object was created under the old collision-switch class name.
    bool m_bReadAsCollisionSwitch = false;
    NiNode* m_pkParent = nullptr;
    NiSphereBound m_kWorldBound;
    NiXform m_kLocal;
    NiXform m_kWorld;
    PropertyList m_kPropertyList;
    NiPointer<NiCollisionObject> m_spCollisionObject;

private:
    friend class NiNode;
};
