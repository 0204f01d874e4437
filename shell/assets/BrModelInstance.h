#pragma once
// One use of a model: a character, a prop, a room part, a model of the user interface. It
// owns a model node that the game hangs into its scene, moves, animates and searches. The
// game may use an instance before its model has arrived: animation requests and geometry
// visits made too early wait in the asset manager's queues and run once it has.
//
// A sequence played on an instance is always the animation handle's own copy, never the
// shared resource's. The instance keeps the sequence it plays and, while a blend runs,
// the one it blends from.
//
// Made by the asset manager (GetModelInstance, CreateInstanceOfResource) and destroyed only
// through BrAssetManager::ReleaseModel.

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class BrAnimation;
class BrModelNiNode;
class BrModelResource;
class BrVariant;
class NiAVObject;
class NiControllerManager;
class NiControllerSequence;
class NiGeometry;
class NiGeometryData;
class NiNode;
class NiRgba;
class NiVec2;

class BrModelInstance {
public:
    using VisitCallback = void (*)(NiGeometry* pkGeometry, const BrVariant& kValue);

    // The name of the sequence that faces play on, beside the body's.
    static constexpr const char* kFaceSequenceName = "face";

    explicit BrModelInstance(BrModelResource* pkResource);
    ~BrModelInstance();
    BrModelInstance(const BrModelInstance&) = delete;
    BrModelInstance& operator=(const BrModelInstance&) = delete;

    BrModelResource* GetResource() const { return m_pkResource; }
    // With a new reference for the caller.
    NiPointer<BrModelNiNode> GetNode() const;
    NiControllerManager* GetControllerManager() const;
    NiControllerSequence* GetCurrentSequence() const;
    NiControllerSequence* GetPreviousSequence() const;

    // --- Placement: the node's local transform; the caller updates the node ------------
    void SetTranslateXYZ(float fX, float fY, float fZ);
    const NiVec3& SetTranslate(const NiVec3& kTranslate);
    const NiVec3& GetTranslate() const;
    void SetRotate(const NiMat33& kRotate);
    // Negative: drawn at any distance.
    void SetVisibleDistance(float fDistance);
    void UpdateNode(float fTime);
    // Hangs the node under the parent and brings its properties, effects and world data
    // up to date there.
    void AttachTo(NiNode* pkParent);
    void DetachFrom(NiNode* pkParent);
    // The world translation and rotation of the named object of the model; false, with
    // the outputs untouched, when there is none (always while the model is not attached).
    bool GetNodeTransform(const char* pcName, NiVec3& rkTranslate, NiMat33& rkRotate) const;

    // --- Animation ---------------------------------------------------------------------
    // Stops and detaches whatever plays and plays the animation from its start; null stops
    // everything. While the model or the animation has not arrived, the request waits in
    // the asset manager and is played when both have.
    void PlayAnimation(BrAnimation* pkAnimation);
    // Blends from the playing sequence into the animation over the duration; without a
    // playing sequence, or with a duration of 0.0, plays it as PlayAnimation does. A blend
    // still running is cut: its source is stopped and detached. Null stops the playing
    // sequence, which becomes the previous one. A waiting request is later played without
    // a blend.
    void BlendToAnimation(BrAnimation* pkAnimation, float fDuration);
    // Plays the animation as the sequence named "face", beside the body's; null stops it.
    // Before the model and the animation have arrived the request is dropped.
    void PlayFaceAnimation(BrAnimation* pkAnimation);

    // --- Geometry ----------------------------------------------------------------------
    // Calls the callback on every geometry leaf of the model but particle systems, then
    // refreshes the properties. While the model has not arrived the visit waits in the
    // asset manager.
    void VisitGeometry(VisitCallback pfnCallback, const BrVariant& kValue);
    // Makes this copy share the resource's properties and geometry data again; while the
    // model has not arrived, drops the instance's waiting visits instead.
    void ReshareResourceData();

    // --- Helpers the game uses with instances ------------------------------------------
    static bool StartSequence(NiControllerSequence* pkSequence, std::int8_t cPriority, bool bStartOver, float fWeight,
                              float fEaseInTime, NiControllerSequence* pkTimeSyncSeq);
    static bool BlendSequences(NiControllerSequence* pkSource, NiControllerSequence* pkDestination, float fDuration,
                               float fDestinationFrameTime, std::int8_t cPriority, float fSourceWeight,
                               float fDestinationWeight, NiControllerSequence* pkTimeSyncSeq);
    // False when the manager has no sequence of that name.
    static bool StartSequenceByName(NiControllerManager* pkManager, const char* pcName, std::int8_t cPriority,
                                    bool bStartOver, float fWeight, float fEaseInTime,
                                    NiControllerSequence* pkTimeSyncSeq);
    static bool StopSequenceByName(NiControllerManager* pkManager, const char* pcName, float fEaseOutTime);
    static void StopAllSequences(NiControllerManager* pkManager, float fEaseOutTime);

    // The target's properties become the source's, in order; geometry takes the source's
    // data, and nodes share child by child as far as both have children.
    static void ShareObjectData(NiAVObject* pkSource, NiAVObject* pkTarget);
    // A visit callback: the slot-1 (dark) map's transform becomes identity but for the
    // translation (value, 0.0). Geometry without that map is left alone.
    static void SetMapScroll(NiGeometry* pkGeometry, const BrVariant& kValue);
    // Particle data comes back shared. Other data gives a new triangle list of the same
    // vertices and triangles, each array taken from the argument when given, else copied
    // from the source (an array the source lacks stays absent); null, with a message, for
    // data without triangles.
    static NiPointer<NiGeometryData> CopyGeometryData(NiGeometryData* pkSource, const NiVec3* pkPositions,
                                                      const NiVec3* pkNormals, const NiRgba* pkColors,
                                                      const NiVec2* pkTextures);

private:
    bool IsPlayable(const BrAnimation* pkAnimation) const;
    // IsPlayable; when not, the request waits in the asset manager.
    bool IsPlayableElseQueue(BrAnimation* pkAnimation);
    void EnsureManager(bool bActivate);
    void AttachAndStart(NiControllerSequence* pkSequence);

    BrModelResource* m_pkResource;
    NiPointer<BrModelNiNode> m_spNode;
    NiPointer<NiControllerManager> m_spManager;
    bool m_bReserved = false;
    NiPointer<NiControllerSequence> m_spCurrentSequence;
    NiPointer<NiControllerSequence> m_spPreviousSequence;
};
