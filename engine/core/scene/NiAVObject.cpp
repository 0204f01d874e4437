/*
 * Keeps a scene object's place in the world, its properties and its collision record up to date,
 * and moves them to and from streams and clones. A full update runs controllers, then composes the
 * world transform from the parent's, then the bound, and finally lets the parent renew its own
 * bound. A selective update does only what the flags set by ComputeUpdateFlags ask for. Property
 * state is gathered from the root down. Loading goes through ReadFromStream, ResolveLinks and
 * CompleteLoad, and links must be taken in the same order as their ids were read.
 */
#include "engine/core/scene/NiAVObject.h"

#include "core/text/BrString.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiProperty.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiStreamMath.h"

NI_IMPLEMENT_TYPE(NiAVObject, NiObjectNET);

namespace {

// The propagation mode that old files without any collision settings imply.
constexpr std::uint32_t kPlainPropagationMode = 2;
// The mode the old collision-switch nodes take when their collision bit is clear.
constexpr std::uint32_t kCollisionSwitchPropagationMode = 4;
// Flag bits the scene graph keeps from files that still held per-class settings there.
constexpr std::uint16_t kSceneFlagsKeptMask = 0x003F;

}  // namespace

NiAVObject::NiAVObject() = default;

NiAVObject::~NiAVObject() {
    // Properties are let go first, while the rest of this object is still whole.
    m_kPropertyList.RemoveAll();
    if (m_spCollisionObject && m_spCollisionObject->GetSceneObject() == this) {
        // Someone else may still hold the record; it must not point at a dead owner.
        m_spCollisionObject->SetSceneObject(nullptr);
    }
    m_spCollisionObject.Release();
}

// --- Virtual operations ----------------------------------------------------------------------

void NiAVObject::RunControllers(float fTime) {
    RunControllersEx(fTime, true);
}

void NiAVObject::CaptureModelBound() {}

void NiAVObject::PushTransform(const NiMat33&, const NiVec3&, bool) {}

NiAVObject* NiAVObject::FindByName(const char* pcName) {
    const char* pcOwn = GetName();
    // An unnamed object never matches, not even a search for an empty name, and letter case is
    // ignored.
    if (pcName && pcOwn && *pcOwn && BrString::EqualsIgnoreCase(pcName, pcOwn)) return this;
    return nullptr;
}

// Works out what a selective update must do here. An object without controllers of its own or on
// its properties, called with bSelectiveTransforms true, comes out selective with the transform
// flag set, the property flag clear and rbRigid true.
void NiAVObject::ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid) {
    const bool bOwn = AnyControllerDrivesTransform();
    // Speaks only of this object's own controllers: movement handed down through
    // bSelectiveTransforms leaves it rigid, while a controller driving its transform does not.
    rbRigid = !bOwn;
    const bool bTransforms = bSelectiveTransforms || bOwn;
    const bool bPropertyControllers = AnyPropertyHasControllers();
    if (!bPropertyControllers && !bTransforms && !GetControllers()) {
        rbSelective = false;
        // With the update flag clear RunSelectiveUpdate returns at once, so the object costs
        // nothing until the flags are computed again. Controllers attached later are not seen
        // before that.
        SetFlagBit(SELECTIVE_UPDATE_MASK, false);
        SetFlagBit(SELECTIVE_XFORMS_MASK, false);
        SetFlagBit(SELECTIVE_PROP_CONTROLLER_MASK, false);
    } else {
        rbSelective = true;
        SetFlagBit(SELECTIVE_UPDATE_MASK, true);
        // Kept apart from the update flag: an object selected only for a property controller runs
        // its controllers but skips the transform and the bound.
        SetFlagBit(SELECTIVE_XFORMS_MASK, bTransforms);
        SetFlagBit(SELECTIVE_PROP_CONTROLLER_MASK, bPropertyControllers);
    }
    // Set in both cases, whatever rbRigid says. For this class the rigid and the selective path do
    // the same work, so the flag matters only where a subclass overrides them.
    SetFlagBit(SELECTIVE_RIGID_MASK, true);
}

void NiAVObject::PropagateUpdate(float fTime, bool bRunControllers) {
    // Controllers go first because they can change the local transform that the next step reads;
    // the bound comes last, after the world transform.
    if (bRunControllers) RunControllersEx(fTime, true);
    ComputeWorldTransform();
    ComputeWorldBound();
}

void NiAVObject::PropagateSelectiveUpdate(float fTime) {
    SelectiveUpdateSelf(fTime);
}

void NiAVObject::PropagateRigidUpdate(float fTime) {
    SelectiveUpdateSelf(fTime);
}

void NiAVObject::SelectiveUpdateSelf(float fTime) {
    // The property flag limits only the property controllers; the object's own ones run either
    // way.
    RunControllersEx(fTime, GetSelectiveUpdatePropertyControllers());
    if (GetSelectiveUpdateTransforms()) {
        ComputeWorldTransform();
        ComputeWorldBound();
    }
}

void NiAVObject::ApplyParentTransform(const NiXform& kParentWorld) {
    // Uses the transform it is given and not the parent's, and unlike ComputeWorldTransform leaves
    // the collision record's world data as it was.
    m_kWorld = NiXform::Compose(kParentWorld, m_kLocal);
}

void NiAVObject::ComputeWorldTransform() {
    // Reads the parent's world transform as it stands, so the parent has to be updated before its
    // children. At the root the world transform is the local one.
    m_kWorld = m_pkParent ? NiXform::Compose(m_pkParent->m_kWorld, m_kLocal) : m_kLocal;
    // After m_kWorld is written, so that the record can read the new place from its owner.
    if (m_spCollisionObject) m_spCollisionObject->RefreshWorldData();
}

void NiAVObject::ComputeWorldBound() {}

void NiAVObject::SubmitToCuller(NiCuller& kCuller) {
    // The flag is tested before the culler sees the object, so an application-culled object costs
    // no visibility test.
    if (!GetAppCulled()) kCuller.Process(this);
}

void NiAVObject::AcceptVisible(NiCuller&) {}

// --- Updates ---------------------------------------------------------------------------------

void NiAVObject::RefreshWorld(float fTime, bool bRunControllers) {
    PropagateUpdate(fTime, bRunControllers);
    // The bounds above may depend on this object's, so they are renewed after it. Callers of
    // PropagateUpdate alone do not get this step.
    if (m_pkParent) m_pkParent->PropagateBoundUp();
}

void NiAVObject::RunSelectiveUpdate(float fTime) {
    if (!GetSelectiveUpdate()) return;
    if (GetSelectiveUpdateRigid()) {
        PropagateRigidUpdate(fTime);
    } else {
        PropagateSelectiveUpdate(fTime);
    }
}

void NiAVObject::RunControllersEx(float fTime, bool bIncludeProperties) {
    if (bIncludeProperties) {
        // GetNext moves the position on before the property runs. Null entries can occur, since
        // loading keeps the place of a null link.
        for (auto kPos = m_kPropertyList.GetHeadPos(); kPos;) {
            NiProperty* pkProperty = m_kPropertyList.GetNext(kPos);
            if (pkProperty && pkProperty->GetControllers()) pkProperty->RunControllers(fTime);
        }
    }
    // The next controller is read only after AdvanceTo returns, so a controller must not be
    // destroyed during its own advance.
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNextController()) {
        pkController->AdvanceTo(fTime);
    }
}

bool NiAVObject::AnyControllerDrivesTransform() const {
    for (const NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNextController()) {
        if (pkController->DrivesTransform()) return true;
    }
    return false;
}

bool NiAVObject::AnyPropertyHasControllers() const {
    for (auto kPos = m_kPropertyList.GetHeadPos(); kPos;) {
        const NiProperty* pkProperty = m_kPropertyList.GetNext(kPos);
        if (pkProperty && pkProperty->GetControllers()) return true;
    }
    return false;
}

// --- Flags and hierarchy ---------------------------------------------------------------------

std::uint16_t NiAVObject::ConvertLegacyFlags(std::uint16_t usFlags, std::uint32_t uiVersion) {
    // Each step applies to files older than its version, and the order matters because every step
    // expects the layout the one before produces. A file older than all three with 0x000F goes to
    // 0x0017, then 0x0177, then 0x0277. The work is done in 32 bits, and what is shifted past bit
    // 15 is dropped at the end.
    std::uint32_t uiFlags = usFlags;
    // Opens a clear bit 3 by moving bits 3 and up one place higher.
    if (uiVersion < FLAGS_BIT3_VERSION) uiFlags = ((uiFlags & 0xFFF8) << 1) | (uiFlags & 0x7);
    // Keeps bits 0 to 3, sets bits 4 to 6, clears bit 7 and moves the old bits 4 and up to start
    // at bit 8.
    if (uiVersion < FLAGS_REGROUPED_VERSION) uiFlags = (uiFlags & 0x0F) | 0x70 | ((uiFlags >> 4) << 8);
    // Opens a clear bit 8 in the same way as the first step opened bit 3.
    if (uiVersion < FLAGS_BIT8_VERSION) uiFlags = ((uiFlags & 0xFF00) << 1) | (uiFlags & 0xFF);
    return static_cast<std::uint16_t>(uiFlags);
}

void NiAVObject::MoveToParent(NiNode* pkParent) {
    // The old parent is told while m_pkParent still names it. This does not enter the object in
    // the new parent's child list, and a null parent only detaches it.
    if (m_pkParent) m_pkParent->RemoveChild(this);
    m_pkParent = pkParent;
}

void NiAVObject::ReleaseRendererData(NiRenderer* pkRenderer) {
    if (!pkRenderer) return;
    // Of the properties only the material is handled, and the cast relies on FindProperty matching
    // the type number.
    if (auto* pkMaterial = static_cast<NiMaterialProperty*>(FindProperty(NiProperty::MATERIAL))) {
        pkRenderer->DropMaterialData(pkMaterial);
    }
}

// --- Property and effect state ---------------------------------------------------------------

void NiAVObject::PropagateProperties(NiActiveProperties*) {}

void NiAVObject::PropagateEffects(NiEffectState*) {}

NiActiveProperties* NiAVObject::ApplyProperties(NiActiveProperties* pkState, bool bCopy) const {
    // An object without properties hands back the very state it was given, even when a copy was
    // asked for. A caller must therefore not assume the result is its own to change.
    if (m_kPropertyList.IsEmpty()) return pkState;
    // The copy keeps this object's properties out of the state the caller goes on using for
    // others. A new state comes back as a raw pointer, so the caller has to take hold of it.
    NiActiveProperties* pkResult = bCopy ? new NiActiveProperties(*pkState) : pkState;
    for (auto kPos = m_kPropertyList.GetHeadPos(); kPos;) pkResult->SetProperty(m_kPropertyList.GetNext(kPos));
    return pkResult;
}

namespace {

// The state a parent hands on; a fresh default state at the root.
NiPointer<NiActiveProperties> StateBelow(const NiNode* pkParent) {
    return pkParent ? pkParent->GetInheritedPropertyState() : NiPointer<NiActiveProperties>(new NiActiveProperties());
}

}  // namespace

// Recurses to the root before adding anything, so properties are applied from the top down and
// this object's own come last.
NiPointer<NiActiveProperties> NiAVObject::GetInheritedPropertyState() const {
    // The state made at the root is this walk's own, so each level changes it in place.
    NiPointer<NiActiveProperties> spState = StateBelow(m_pkParent);
    ApplyProperties(spState, false);
    return spState;
}

NiPointer<NiEffectState> NiAVObject::GetInheritedEffectState() const {
    // Null at the root, unlike the property state, which starts as a default one. This class adds
    // no effects of its own.
    return m_pkParent ? m_pkParent->GetInheritedEffectState() : nullptr;
}

void NiAVObject::RefreshProperties() {
    // The state passed on does not yet include this object's own properties. The temporary pointer
    // holds it only until the call returns, so whoever keeps it needs a reference.
    PropagateProperties(StateBelow(m_pkParent));
}

void NiAVObject::RefreshEffects() {
    NiPointer<NiEffectState> spState = m_pkParent ? m_pkParent->GetInheritedEffectState() : nullptr;
    PropagateEffects(spState);
}

// --- Properties and collision ----------------------------------------------------------------

void NiAVObject::AttachProperty(NiProperty* pkProperty) {
    // Appends without looking for an entry of the same type. FindProperty answers with the first
    // one from the head, so an earlier property hides a later one there.
    if (pkProperty) m_kPropertyList.AddTail(pkProperty);
}

NiPointer<NiProperty> NiAVObject::DetachProperty(NiProperty* pkProperty) {
    if (!pkProperty) return nullptr;
    // Returned as a counted pointer, so the property outlives its removal even if the list held
    // the last reference.
    return m_kPropertyList.Remove(pkProperty);
}

void NiAVObject::DetachAllProperties() {
    m_kPropertyList.RemoveAll();
}

NiProperty* NiAVObject::FindProperty(std::uint32_t uiType) const {
    for (auto kPos = m_kPropertyList.GetHeadPos(); kPos;) {
        NiProperty* pkProperty = m_kPropertyList.GetNext(kPos);
        if (pkProperty && pkProperty->GetPropertyType() == uiType) return pkProperty;
    }
    return nullptr;
}

void NiAVObject::SetCollisionObject(NiCollisionObject* pkCollision) {
    if (pkCollision != m_spCollisionObject) {
        // Done before the assignment below, which may destroy the old record. A record that
        // already names another owner is left alone.
        if (m_spCollisionObject && m_spCollisionObject->GetSceneObject() == this) {
            m_spCollisionObject->SetSceneObject(nullptr);
        }
        m_spCollisionObject = pkCollision;
    }
    // Outside the test above, so setting the same record again still repairs a wrong owner. The
    // record is already held here when it learns its owner.
    if (pkCollision && pkCollision->GetSceneObject() != this) pkCollision->SetSceneObject(this);
}

// --- Stream ----------------------------------------------------------------------------------

void NiAVObject::ReadFromStream(NiObjectStream& kStream) {
    NiObjectNET::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();

    std::uint16_t usFlags = 0;
    kStream.ReadValue(usFlags);
    // Converted before any bit is looked at, so everything below works on one layout.
    usFlags = ConvertLegacyFlags(usFlags, uiVersion);

    NiStreamLoadTranslateRotateScale(kStream, m_kLocal);

    if (uiVersion < COLLISION_OBJECT_VERSION) {
        // Bits 1 to 3 hold the mode. Flags of 0x0015 give (0x15 >> 1) & 7 = 2, the plain mode.
        std::uint32_t uiMode = (usFlags >> 1) & 7;
        // Bit 3 has to be tested here, since the next line drops it.
        if (m_bReadAsCollisionSwitch && (usFlags & 0x0008) == 0) uiMode = kCollisionSwitchPropagationMode;
        // Bit 0 stays, the mode bits go, and bits 4 and up move down to start at bit 1: 0x0015
        // becomes 0x0003.
        usFlags = static_cast<std::uint16_t>((usFlags & 1) | ((usFlags >> 4) << 1));
        float afVelocity[3] = {};
        kStream.ReadArray(afVelocity, 3);
        // Property link ids, read at the same point in both layouts and turned into objects by
        // ResolveLinks.
        kStream.ReadLinkIdArray();
        std::uint32_t uiHasBound = 0;
        // The width of the flag depends on the version; reading the wrong one would shift every
        // field after it.
        if (uiVersion < BOUND_FLAG_BYTE_VERSION) {
            kStream.ReadValue(uiHasBound);
        } else {
            std::uint8_t ucHasBound = 0;
            kStream.ReadValue(ucHasBound);
            uiHasBound = ucHasBound;
        }
        uiHasBound = uiHasBound != 0 ? 1 : 0;
        const bool bMoving = afVelocity[0] != 0.0f || afVelocity[1] != 0.0f || afVelocity[2] != 0.0f;
        // An object with no bound, no velocity and mode 2 needs no record, which spares most of
        // the work for plain objects. The velocity is only tested for zero and not handed on.
        if (!kStream.IsDamaged() && (uiHasBound || bMoving || uiMode != kPlainPropagationMode)) {
            NiObject* pkMade = NiObjectStream::CreateObjectByName("NiCollisionData");
            // Holds the new object before the cast, so one of another kind is let go at the end of
            // the block.
            NiPointer<NiObject> spMade = pkMade;
            if (auto* pkCollision = NiDynamicCast<NiCollisionObject>(pkMade)) {
                // Stored before the record reads its part of the stream. The stream goes along
                // because an old bounding volume follows at this very position.
                m_spCollisionObject = pkCollision;
                pkCollision->AdoptLegacyRecord({this, uiMode, uiHasBound, &kStream});
            } else if (uiHasBound) {
                // The volume that follows has a layout only the collision library knows;
                // reading on would take its bytes for this object's next fields.
                kStream.ReportDamage("NIF file holds an old bounding volume and no collision library reads it.");
            }
        }
    } else {
        kStream.ReadLinkIdArray();
        kStream.ReadLinkId();
    }

    if (uiVersion < FLAGS_MOVED_VERSION) {
        // The stream gets the full flags before the mask cuts them to bits 0 to 5, so the
        // per-class settings in the higher bits are not lost to later readers.
        kStream.SetSceneObjectFlags(usFlags);
        usFlags &= kSceneFlagsKeptMask;
    }
    // Reaches a record made above from old settings; one stored as a link is not there yet and is
    // upgraded in ResolveLinks.
    if (uiVersion < COLLISION_NUMBERING_VERSION && m_spCollisionObject) {
        m_spCollisionObject->UpgradeFromVersion(uiVersion, 0);
    }
    if (uiVersion < SORT_BYPASS_VERSION) usFlags &= static_cast<std::uint16_t>(~SORT_BYPASS_MASK);
    m_usFlags = usFlags;
}

void NiAVObject::ResolveLinks(NiObjectStream& kStream) {
    NiObjectNET::ResolveLinks(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    const std::uint32_t uiCount = kStream.NextLinkCount();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiPointer<NiObject> spLinked = kStream.NextLinkedReference();
        // Noted before the cast takes spLinked over, because afterwards a failed cast and a null
        // link would look alike.
        const bool bLinked = spLinked != nullptr;
        NiPointer<NiProperty> spProperty = NiDynamicCast<NiProperty>(std::move(spLinked));
        // A link to an object of another kind is left out; a null link keeps its place.
        if (bLinked && !spProperty) continue;
        if (uiVersion < PROPERTY_ORDER_VERSION) {
            m_kPropertyList.AddTail(std::move(spProperty));
        } else {
            // Newer files store the list last to first, so C, B, A put at the front one by one
            // gives A, B, C again.
            m_kPropertyList.AddHead(std::move(spProperty));
        }
    }
    // Older files have no collision link; asking for one there would take a link that belongs to
    // the next reader.
    if (uiVersion >= COLLISION_OBJECT_VERSION) {
        m_spCollisionObject = NiDynamicCast<NiCollisionObject>(kStream.NextLinkedReference());
        if (m_spCollisionObject) m_spCollisionObject->UpgradeFromVersion(uiVersion, 0);
    }
}

void NiAVObject::CompleteLoad(NiObjectStream& kStream) {
    NiObjectNET::CompleteLoad(kStream);
    // Matters only while old flags are being read, so it does not outlast the load.
    m_bReadAsCollisionSwitch = false;
    // A record whose stored owner is another object (or none) belongs to the object
    // that holds it. One made from an old file's own collision settings is no stream
    // object and had no link step: taking it again now lets it see the object's linked
    // data (the geometry data whose arrays its triangle modes keep).
    const bool bLegacyRecord = kStream.GetFileVersion() < COLLISION_OBJECT_VERSION;
    if (m_spCollisionObject && (bLegacyRecord || m_spCollisionObject->GetSceneObject() != this)) {
        m_spCollisionObject->SetSceneObject(this);
    }
}

bool NiAVObject::RegisterForSave(NiObjectStream& kStream) {
    // When the base answers false, the properties and the collision record are not registered from
    // here.
    if (!NiObjectNET::RegisterForSave(kStream)) return false;
    for (auto kPos = m_kPropertyList.GetHeadPos(); kPos;) {
        if (NiProperty* pkProperty = m_kPropertyList.GetNext(kPos)) pkProperty->RegisterForSave(kStream);
    }
    if (m_spCollisionObject) m_spCollisionObject->RegisterForSave(kStream);
    return true;
}

void NiAVObject::WriteToStream(NiObjectStream& kStream) {
    NiObjectNET::WriteToStream(kStream);
    kStream.WriteValue(m_usFlags);
    // Works on the object's own rotation and not on a copy, so saving can change the object
    // slightly.
    m_kLocal.m_kRotate.FlushTiny();
    NiStreamSaveTranslateRotateScale(kStream, m_kLocal);
    // Last to first: the reader puts each at the front.
    kStream.WriteValue(m_kPropertyList.GetSize());
    for (auto kPos = m_kPropertyList.GetTailPos(); kPos;) kStream.WriteLink(m_kPropertyList.GetPrev(kPos));
    // Written even when null, because the reader always expects one collision link after the
    // properties.
    kStream.WriteLink(m_spCollisionObject);
}

// --- Compare, describe, copy -----------------------------------------------------------------

bool NiAVObject::EqualsObject(const NiObject* pkOther) const {
    // The cast below checks nothing, so it depends on the base test to refuse null and unrelated
    // types.
    if (!NiObjectNET::EqualsObject(pkOther)) return false;
    const auto* pkObject = static_cast<const NiAVObject*>(pkOther);
    // Of the flags only this one counts. World transform, bound and selective-update bits are left
    // out, since updates derive them.
    if (GetAppCulled() != pkObject->GetAppCulled()) return false;
    if (m_kLocal.Differs(pkObject->m_kLocal)) return false;
    if (m_kPropertyList.GetSize() != pkObject->m_kPropertyList.GetSize()) return false;
    auto kMine = m_kPropertyList.GetHeadPos();
    auto kTheirs = pkObject->m_kPropertyList.GetHeadPos();
    // The sizes agree by now, so one position can end the loop for both lists. Order matters: the
    // same properties in another order compare unequal.
    while (kMine) {
        if (!NiEqualLinks(m_kPropertyList.GetNext(kMine), pkObject->m_kPropertyList.GetNext(kTheirs))) return false;
    }
    return NiEqualLinks(m_spCollisionObject, pkObject->m_spCollisionObject);
}

void NiAVObject::DescribeFields(NiDescription& kLines) const {
    NiObjectNET::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("m_bAppCulled", GetAppCulled()));
    kLines.Add(NiDescribeVec3("m_localTranslate", m_kLocal.m_kTranslate));
    kLines.Add(m_kLocal.m_kRotate.Describe("m_localRotate"));
    kLines.Add(NiDescribeFloat("m_fLocalScale", m_kLocal.m_fScale));
    kLines.Add(NiDescribeVec3("m_worldTranslate", m_kWorld.m_kTranslate));
    kLines.Add(m_kWorld.m_kRotate.Describe("m_worldRotate"));
    kLines.Add(NiDescribeFloat("m_worldScale", m_kWorld.m_fScale));
    kLines.Add(m_kWorldBound.Describe("m_kWorldBound"));
    kLines.Add(NiDescribeBool("SelUpdate", GetSelectiveUpdate()));
    kLines.Add(NiDescribeBool("SelUpdateTransforms", GetSelectiveUpdateTransforms()));
    kLines.Add(NiDescribeBool("SelUpdateRigid", GetSelectiveUpdateRigid()));
    kLines.Add(NiDescribeBool("SelUpdatePropControllers", GetSelectiveUpdatePropertyControllers()));
    // Null entries are left out, so fewer lines can appear here than the list has entries.
    for (auto kPos = m_kPropertyList.GetHeadPos(); kPos;) {
        if (const NiProperty* pkProperty = m_kPropertyList.GetNext(kPos)) {
            kLines.Add(NiDescribePointer(pkProperty->GetTypeObject()->GetName(), pkProperty));
        }
    }
    kLines.Add(NiDescribePointer("m_spCollisionObject", m_spCollisionObject.Get()));
}

void NiAVObject::FillClone(NiAVObject* pkClone, NiCloneContext& kContext) {
    NiObjectNET::FillClone(pkClone, kContext);
    // The world transform, the bound and the parent are not copied here, so the clone needs an
    // update once it has its place in a scene.
    pkClone->m_usFlags = m_usFlags;
    pkClone->m_kLocal = m_kLocal;
    for (auto kPos = m_kPropertyList.GetHeadPos(); kPos;) {
        NiProperty* pkProperty = m_kPropertyList.GetNext(kPos);
        // Shared properties are copied once and the copies shared the same way.
        pkClone->m_kPropertyList.AddTail(
            pkProperty ? NiDynamicCast<NiProperty>(pkProperty->CloneIfNew(kContext)) : nullptr);
    }
    if (m_spCollisionObject) {
        NiPointer<NiObject> spCopy = m_spCollisionObject->MakeClone(kContext);
        // A record that cannot be copied answers itself; taking it would rob this object.
        if (spCopy != m_spCollisionObject.Get()) {
            // Goes through SetCollisionObject so that the copied record names the clone as its
            // owner.
            pkClone->SetCollisionObject(NiDynamicCast<NiCollisionObject>(spCopy.Get()));
        }
    }
}

void NiAVObject::FinishClone(NiCloneContext& kContext) {
    NiObjectNET::FinishClone(kContext);
    for (auto kPos = m_kPropertyList.GetHeadPos(); kPos;) {
        NiProperty* pkProperty = m_kPropertyList.GetNext(kPos);
        // A property shared by several objects is reached from each of them; the test keeps it
        // from being finished again once it is processed.
        if (pkProperty && !kContext.IsProcessed(pkProperty)) pkProperty->FinishClone(kContext);
    }
    if (m_spCollisionObject) m_spCollisionObject->FinishClone(kContext);
}
