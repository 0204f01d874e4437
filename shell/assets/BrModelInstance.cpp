/*
 * Holds one placed copy of a model under a node of its own, and lets callers move it, animate it
 * and alter its geometry. Body animation runs through a controller manager made on first use, with
 * the current and previous sequences kept in members; a face sequence is instead looked up by name
 * in the same manager. Body animations and geometry visits asked for before the resource has
 * loaded are handed to BrAssetManager. Visits change the geometry of this copy through a callback,
 * and ReshareResourceData replaces its properties and model data with those of a fresh copy from
 * the resource.
 */
#include "shell/assets/BrModelInstance.h"

#include "core/values/BrVariant.h"
#include "engine/animation/sequences/NiControllerManager.h"
#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/geometry/NiParticles.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiUVTransform.h"
#include "engine/core/scene/NiNode.h"
#include "platform/PlatformMessage.h"
#include "shell/assets/BrAnimation.h"
#include "shell/assets/BrAnimationResource.h"
#include "shell/assets/BrAssetManager.h"
#include "shell/assets/BrModelNiNode.h"
#include "shell/assets/BrModelResource.h"

#include <algorithm>
#include <memory>

namespace {

// Priorities of what instances play: the body's sequence above the face's.
constexpr std::int8_t kBodyPriority = 1;
constexpr std::int8_t kFacePriority = 0;

// Depth-first walk in slot order. The starting node is not itself passed to the callback, and
// neither is a child node, which is only descended into.
void VisitLeaves(NiNode& kNode, BrModelInstance::VisitCallback pfnCallback, const BrVariant& kValue) {
    for (std::uint32_t i = 0; i < kNode.GetArrayCount(); ++i) {
        NiAVObject* pkChild = kNode.GetAt(i);
        if (auto* pkNode = NiDynamicCast<NiNode>(pkChild)) {
            VisitLeaves(*pkNode, pfnCallback, kValue);
        } else if (NiDynamicCast<NiParticles>(pkChild)) {
            // Particles are a kind of geometry, so this test has to come before the NiGeometry
            // one; in the other order particle systems would reach the callback.
            continue;
        } else if (auto* pkGeometry = NiDynamicCast<NiGeometry>(pkChild)) {
            pfnCallback(pkGeometry, kValue);
        }
    }
}

// Stops every sequence at once and takes them all off the manager.
void StopAndDetachAll(NiControllerManager& kManager) {
    BrModelInstance::StopAllSequences(&kManager, 0.0f);
    kManager.DetachAllSequences();
}

// Stops the sequence at once and takes it off the manager.
void StopAndDetach(NiControllerManager& kManager, NiControllerSequence* pkSequence) {
    pkSequence->StopPlaying(0.0f);
    kManager.DetachSequence(pkSequence);
}

// The vertex indices of every triangle, three to a triangle.
std::uint16_t* CopyTriangleList(const NiTriBasedGeomData& kTriangles) {
    // The count fits 16 bits but the index count may not: 65535 triangles need 196605 indices. The
    // 3u factor keeps the size and the offsets below in unsigned 32-bit arithmetic.
    const std::uint16_t usTriangles = kTriangles.GetTriangleCount();
    auto* pusTriList = new std::uint16_t[3u * usTriangles]();
    for (std::uint16_t i = 0; i < usTriangles; ++i) {
        kTriangles.GetTriangleIndices(i, pusTriList[3u * i], pusTriList[3u * i + 1], pusTriList[3u * i + 2]);
    }
    return pusTriList;
}

// Null stands for an array the geometry does not have, so a missing source or a zero count gives
// null and not an empty allocation. Otherwise the caller owns the new array.
template <class T>
T* CopyArray(const T* pkFrom, std::uint32_t uiCount) {
    if (!pkFrom || uiCount == 0) return nullptr;
    T* pkCopy = new T[uiCount];
    std::copy(pkFrom, pkFrom + uiCount, pkCopy);
    return pkCopy;
}

}  // namespace

BrModelInstance::BrModelInstance(BrModelResource* pkResource) : m_pkResource(pkResource) {
    m_spNode = new BrModelNiNode(pkResource);
}

// The order matters: sequences are stopped and detached while the manager still exists, and the
// manager, which was built on the node, is let go before the node leaves its parent.
BrModelInstance::~BrModelInstance() {
    PlayAnimation(nullptr);
    m_spManager = nullptr;
    if (NiNode* pkParent = m_spNode->GetParent()) pkParent->RemoveChild(m_spNode);
    // Also when the model has arrived: a visit queued before may not have run yet, and must
    // not run on a freed instance.
    if (BrAssetManager* pkAssets = BrAssetManager::Get()) pkAssets->CancelDeferredVisits(this);
}

NiPointer<BrModelNiNode> BrModelInstance::GetNode() const {
    return m_spNode;
}

NiControllerManager* BrModelInstance::GetControllerManager() const {
    return m_spManager;
}

NiControllerSequence* BrModelInstance::GetCurrentSequence() const {
    return m_spCurrentSequence;
}

NiControllerSequence* BrModelInstance::GetPreviousSequence() const {
    return m_spPreviousSequence;
}

// --- Placement -------------------------------------------------------------------------------

void BrModelInstance::SetTranslateXYZ(float fX, float fY, float fZ) {
    m_spNode->SetTranslate(NiVec3(fX, fY, fZ));
}

const NiVec3& BrModelInstance::SetTranslate(const NiVec3& kTranslate) {
    m_spNode->SetTranslate(kTranslate);
    return m_spNode->GetTranslate();
}

const NiVec3& BrModelInstance::GetTranslate() const {
    return m_spNode->GetTranslate();
}

void BrModelInstance::SetRotate(const NiMat33& kRotate) {
    m_spNode->SetRotate(kRotate);
}

void BrModelInstance::SetVisibleDistance(float fDistance) {
    m_spNode->SetVisibleDistance(fDistance);
}

// The placement setters change the node's local transform. World transforms, which
// GetNodeTransform reads, follow when the node is refreshed here or in AttachTo.
void BrModelInstance::UpdateNode(float fTime) {
    m_spNode->RefreshWorld(fTime, true);
}

// A node inherits effects, properties and its world transform from its parent, so all three are
// refreshed after the attachment; refreshing earlier would use the state from before it.
void BrModelInstance::AttachTo(NiNode* pkParent) {
    if (!pkParent) return;
    pkParent->AddChild(m_spNode, true);
    m_spNode->RefreshEffects();
    m_spNode->RefreshProperties();
    m_spNode->RefreshWorld(0.0f, false);
}

void BrModelInstance::DetachFrom(NiNode* pkParent) {
    if (pkParent) pkParent->RemoveChild(m_spNode);
}

// Answers in world space, as of the last refresh. When no object has the name, the result is false
// and both output arguments keep what they held.
bool BrModelInstance::GetNodeTransform(const char* pcName, NiVec3& rkTranslate, NiMat33& rkRotate) const {
    const NiAVObject* pkObject = m_spNode->FindByName(pcName);
    if (!pkObject) return false;
    rkTranslate = pkObject->GetWorldTranslate();
    rkRotate = pkObject->GetWorldRotate();
    return true;
}

// --- Animation -------------------------------------------------------------------------------

bool BrModelInstance::IsPlayable(const BrAnimation* pkAnimation) const {
    // Both sides must have loaded: the model, whose nodes the sequence moves, and the animation's
    // own resource. An animation without a resource counts as not playable.
    return m_pkResource->IsLoaded() && pkAnimation->GetResource() && pkAnimation->GetResource()->IsLoaded();
}

// A false answer has a side effect: the animation is left with the asset manager as pending for
// this instance. Callers that must not queue use IsPlayable instead, as PlayFaceAnimation does.
bool BrModelInstance::IsPlayableElseQueue(BrAnimation* pkAnimation) {
    if (IsPlayable(pkAnimation)) return true;
    if (BrAssetManager* pkAssets = BrAssetManager::Get()) pkAssets->AddPendingAnimation(this, pkAnimation);
    return false;
}

// bActivate counts only on the call that creates the manager; when one exists already, nothing
// happens.
void BrModelInstance::EnsureManager(bool bActivate) {
    if (m_spManager) return;
    m_spManager = new NiControllerManager(m_spNode, false);
    if (bActivate) m_spManager->Activate(0.0f);
}

void BrModelInstance::AttachAndStart(NiControllerSequence* pkSequence) {
    // A sequence that cannot be attached stays in its slot unplayed.
    if (pkSequence && m_spManager->AttachSequence(pkSequence, nullptr, true)) {
        StartSequence(pkSequence, kBodyPriority, true, 1.0f, 0.0f, nullptr);
    }
}

// A hard cut. It clears the whole manager, so a face sequence attached there stops as well,
// whereas BlendToAnimation with a running sequence and a nonzero duration leaves the face alone.
void BrModelInstance::PlayAnimation(BrAnimation* pkAnimation) {
    if (!pkAnimation) {
        if (m_spManager) StopAndDetachAll(*m_spManager);
        m_spCurrentSequence = nullptr;
        m_spPreviousSequence = nullptr;
        return;
    }
    // Tested before anything is stopped, so what is playing now carries on while the requested
    // animation is still loading.
    if (!IsPlayableElseQueue(pkAnimation)) return;
    EnsureManager(true);
    StopAndDetachAll(*m_spManager);
    m_spPreviousSequence = nullptr;
    m_spCurrentSequence = pkAnimation->GetSequence();
    AttachAndStart(m_spCurrentSequence);
}

// Blending needs a sequence to blend from and a nonzero time; without either this is a plain
// PlayAnimation. Playing A and then blending to B makes A previous and B current; blending on to C
// stops and detaches A, makes B previous and C current.
void BrModelInstance::BlendToAnimation(BrAnimation* pkAnimation, float fDuration) {
    if (!m_spCurrentSequence || fDuration == 0.0f) {
        PlayAnimation(pkAnimation);
        return;
    }
    if (!pkAnimation) {
        if (!m_spManager) return;
        // Stopped at once, with no fade over fDuration. The current slot ends up empty, so the
        // next call takes the PlayAnimation path, which clears the manager first.
        StopAndDetach(*m_spManager, m_spCurrentSequence);
        m_spPreviousSequence = m_spCurrentSequence;
        m_spCurrentSequence = nullptr;
        return;
    }
    // Only the animation is queued, not fDuration, so the blend time of a request that comes too
    // early is not kept.
    if (!IsPlayableElseQueue(pkAnimation)) return;
    EnsureManager(false);
    // Must come before the slot is overwritten below, since after that no member refers to this
    // sequence any more.
    if (m_spPreviousSequence) StopAndDetach(*m_spManager, m_spPreviousSequence);
    // The current sequence is set here, so the blend always has a source.
    m_spPreviousSequence = m_spCurrentSequence;
    m_spCurrentSequence = pkAnimation->GetSequence();
    if (!m_spCurrentSequence || !m_spManager->AttachSequence(m_spCurrentSequence, nullptr, true)) return;
    BlendSequences(m_spPreviousSequence, m_spCurrentSequence, fDuration, fDuration, kBodyPriority, 1.0f, 1.0f, nullptr);
}

// The face sequence has no member of its own: it is attached under kFaceSequenceName and found
// again by that name. The body's current and previous slots are not touched.
void BrModelInstance::PlayFaceAnimation(BrAnimation* pkAnimation) {
    if (!pkAnimation) {
        if (!m_spManager) return;
        if (NiControllerSequence* pkFace = m_spManager->GetSequenceByName(kFaceSequenceName)) {
            pkFace->StopPlaying(0.0f);
        }
        m_spManager->DetachSequenceByName(kFaceSequenceName);
        return;
    }
    // A face request is not worth keeping: the next line of dialogue asks again.
    if (!IsPlayable(pkAnimation)) return;
    EnsureManager(false);
    // The old face goes first, so that the name is free when the new sequence is attached under
    // it.
    if (NiControllerSequence* pkFace = m_spManager->GetSequenceByName(kFaceSequenceName)) {
        pkFace->StopPlaying(0.0f);
        m_spManager->DetachSequenceByName(kFaceSequenceName);
    }
    NiPointer<NiControllerSequence> spFace = pkAnimation->GetSequence();
    if (spFace && m_spManager->AttachSequence(spFace, kFaceSequenceName, true)) {
        StartSequenceByName(m_spManager, kFaceSequenceName, kFacePriority, true, 1.0f, 0.0f, nullptr);
    }
}

bool BrModelInstance::StartSequence(NiControllerSequence* pkSequence, std::int8_t cPriority, bool bStartOver,
                                    float fWeight, float fEaseInTime, NiControllerSequence* pkTimeSyncSeq) {
    return pkSequence && pkSequence->StartPlaying(cPriority, bStartOver, fWeight, fEaseInTime, pkTimeSyncSeq, false);
}

bool BrModelInstance::BlendSequences(NiControllerSequence* pkSource, NiControllerSequence* pkDestination,
                                     float fDuration, float fDestinationFrameTime, std::int8_t cPriority,
                                     float fSourceWeight, float fDestinationWeight,
                                     NiControllerSequence* pkTimeSyncSeq) {
    return pkSource && pkSource->BlendInto(pkDestination, fDuration, fDestinationFrameTime, cPriority, fSourceWeight,
                                           fDestinationWeight, pkTimeSyncSeq);
}

// False when there is no manager, when no sequence has the name, or when the sequence would not
// start.
bool BrModelInstance::StartSequenceByName(NiControllerManager* pkManager, const char* pcName, std::int8_t cPriority,
                                          bool bStartOver, float fWeight, float fEaseInTime,
                                          NiControllerSequence* pkTimeSyncSeq) {
    NiControllerSequence* pkSequence = pkManager ? pkManager->GetSequenceByName(pcName) : nullptr;
    return pkSequence && StartSequence(pkSequence, cPriority, bStartOver, fWeight, fEaseInTime, pkTimeSyncSeq);
}

bool BrModelInstance::StopSequenceByName(NiControllerManager* pkManager, const char* pcName, float fEaseOutTime) {
    NiControllerSequence* pkSequence = pkManager ? pkManager->GetSequenceByName(pcName) : nullptr;
    return pkSequence && pkSequence->StopPlaying(fEaseOutTime, false);
}

// Slots may be empty, so each is tested. The sequences stay attached; StopAndDetachAll adds the
// detaching.
void BrModelInstance::StopAllSequences(NiControllerManager* pkManager, float fEaseOutTime) {
    if (!pkManager) return;
    for (std::uint32_t i = 0; i < pkManager->GetSequenceSlotCount(); ++i) {
        NiControllerSequence* pkSequence = pkManager->GetSequenceAt(i);
        if (pkSequence) pkSequence->StopPlaying(fEaseOutTime, false);
    }
}

// --- Geometry --------------------------------------------------------------------------------

void BrModelInstance::VisitGeometry(VisitCallback pfnCallback, const BrVariant& kValue) {
    // The visit is kept for later, and the destructor and ReshareResourceData can both cancel it.
    if (!m_pkResource->IsLoaded()) {
        if (BrAssetManager* pkAssets = BrAssetManager::Get()) pkAssets->AddDeferredVisit(this, pfnCallback, kValue);
        return;
    }
    if (!pfnCallback) return;
    VisitLeaves(*m_spNode, pfnCallback, kValue);
    // Callbacks may change properties, so the property state is refreshed once after the whole
    // walk and not per geometry.
    m_spNode->RefreshProperties();
}

void BrModelInstance::ReshareResourceData() {
    if (!m_pkResource->IsLoaded()) {
        // With no model yet there is nothing to restore, but queued visits would still alter the
        // model later, so dropping them is the equivalent.
        if (BrAssetManager* pkAssets = BrAssetManager::Get()) pkAssets->CancelDeferredVisits(this);
        return;
    }
    NiPointer<NiAVObject> spFresh = m_pkResource->GetNodeCopy();
    // The model's copy is expected in slot 0 of the instance's node; other slots are left alone.
    NiAVObject* pkCopy = m_spNode->GetArrayCount() > 0 ? m_spNode->GetAt(0) : nullptr;
    if (!spFresh || !pkCopy) return;
    ShareObjectData(spFresh, pkCopy);
    m_spNode->RefreshProperties();
}

// Walks both trees together and pairs children by slot index, so the two must have the same
// layout. With 5 slots in the source and 3 in the target, slots 0 to 2 are paired and the rest
// ignored; a pair with an empty side is skipped. Transforms are not copied, so the target keeps
// its pose. The two objects must be distinct, because the target's property list is emptied before
// the source's is read.
void BrModelInstance::ShareObjectData(NiAVObject* pkSource, NiAVObject* pkTarget) {
    if (!pkSource || !pkTarget) return;
    pkTarget->DetachAllProperties();
    const NiAVObject::PropertyList& kProperties = pkSource->GetPropertyList();
    // GetNext returns the property at the position and moves the position on, which is why the
    // loop has no step of its own.
    for (auto kPos = kProperties.GetHeadPos(); kPos;) pkTarget->AttachProperty(kProperties.GetNext(kPos));
    auto* pkSourceGeometry = NiDynamicCast<NiGeometry>(pkSource);
    auto* pkTargetGeometry = NiDynamicCast<NiGeometry>(pkTarget);
    if (pkSourceGeometry && pkTargetGeometry) pkTargetGeometry->SetModelData(pkSourceGeometry->GetModelData());
    auto* pkSourceNode = NiDynamicCast<NiNode>(pkSource);
    auto* pkTargetNode = NiDynamicCast<NiNode>(pkTarget);
    if (!pkSourceNode || !pkTargetNode) return;
    const std::uint32_t uiCount = std::min(pkSourceNode->GetArrayCount(), pkTargetNode->GetArrayCount());
    for (std::uint32_t i = 0; i < uiCount; ++i) ShareObjectData(pkSourceNode->GetAt(i), pkTargetNode->GetAt(i));
}

// Takes the same arguments VisitGeometry gives its callback. The change is made in the texturing
// property itself, so it shows on whatever geometry shares that property.
void BrModelInstance::SetMapScroll(NiGeometry* pkGeometry, const BrVariant& kValue) {
    auto* pkTexturing =
        pkGeometry ? static_cast<NiTexturingProperty*>(pkGeometry->FindProperty(NiTexturingProperty::TEXTURING))
                   : nullptr;
    NiTexturingProperty::Map* pkMap = pkTexturing ? pkTexturing->GetMap(NiTexturingProperty::DARK_INDEX) : nullptr;
    if (!pkMap) return;
    if (!pkMap->GetTextureTransform()) pkMap->SetTextureTransform(new NiUVTransform());
    float fValue = 0.0f;
    kValue.ToFloat(fValue);
    NiUVTransform& kTransform = *pkMap->GetTextureTransform();
    // Starting from identity makes the value an absolute offset: setting 0.25 twice leaves 0.25,
    // not 0.5. Any earlier rotation or scale of this transform is lost too.
    kTransform = NiUVTransform::IDENTITY;
    kTransform.SetTranslate(NiVec2(fValue, 0.0f));
}

// Builds separate triangle data from the source, taking each array from the caller where one is
// given and from the source otherwise. Given positions, normals and colors must hold one entry per
// vertex.
NiPointer<NiGeometryData> BrModelInstance::CopyGeometryData(NiGeometryData* pkSource, const NiVec3* pkPositions,
                                                            const NiVec3* pkNormals, const NiRgba* pkColors,
                                                            const NiVec2* pkTextures) {
    // Particle data of exactly this type is not copied: the source itself is returned and the
    // given arrays are ignored.
    if (pkSource && pkSource->HasExactType(NiPSysData::ms_kTypeObject)) return pkSource;
    auto* pkTriangles = NiDynamicCast<NiTriBasedGeomData>(pkSource);
    if (!pkTriangles) {
        platform::DebugOutput("BrModelInstance: CopyGeometryData needs geometry data with triangles\n");
        return nullptr;
    }
    const std::uint16_t usVertices = pkTriangles->GetVertexCount();
    const std::uint16_t usTriangles = pkTriangles->GetTriangleCount();
    std::uint16_t* pusTriList = CopyTriangleList(*pkTriangles);
    NiVec3* pkNewPositions = CopyArray(pkPositions ? pkPositions : pkTriangles->GetVertices(), usVertices);
    // Binormals and tangents follow the normals; given normals replace only the normals.
    const std::uint32_t uiNormalEntries = pkTriangles->GetNormalEntryCount();
    NiVec3* pkNewNormals = CopyArray(pkTriangles->GetNormals(), uiNormalEntries);
    if (pkNormals && usVertices > 0) {
        if (!pkNewNormals) pkNewNormals = new NiVec3[uiNormalEntries];
        // With 100 vertices and 300 normal entries, this overwrites entries 0 to 99 and leaves 100
        // to 299 as copied from the source.
        std::copy(pkNormals, pkNormals + usVertices, pkNewNormals);
    }
    NiRgba* pkNewColors = CopyArray(pkColors ? pkColors : pkTriangles->GetColors(), usVertices);
    const std::uint16_t usSets = pkTriangles->GetTextureSets();
    // One entry per vertex and set, so pkTextures must cover all sets: 40000 vertices with 2 sets
    // need 80000 entries, more than 16 bits hold, hence the cast.
    const std::uint32_t uiTextureEntries = static_cast<std::uint32_t>(usVertices) * usSets;
    NiVec2* pkNewTextures = CopyArray(pkTextures ? pkTextures : pkTriangles->GetTextures(), uiTextureEntries);

    // The new arrays are handed to the shape data and not freed here. Without texture coordinates
    // the set count is passed as 0, so it agrees with the null array.
    NiPointer<NiGeometryData> spCopy =
        new NiTriShapeData(usVertices, pkNewPositions, pkNewNormals, pkNewColors, pkNewTextures,
                           pkNewTextures ? usSets : 0, pkTriangles->GetNormalLayout(), usTriangles, pusTriList);
    return spCopy;
}
