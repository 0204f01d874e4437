/*
 * Moves a scene object by a whole transform: AdvanceTo asks the interpolator for one at the scaled
 * time and applies it to the target. The other way round, PoseOf reads the target's present
 * transform for the pose interpolators that MakePoseInterpolator creates and SyncPoseInterpolator
 * refreshes. A target that is no scene object is neither written nor read.
 */
#include "engine/animation/controllers/NiTransformController.h"

#include "engine/animation/blend/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/scene/NiAVObject.h"

NI_IMPLEMENT_TYPE(NiTransformController, NiSingleInterpController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiTransformController);

namespace {
NiAVObject* AsAVObject(NiObjectNET* pkObject) {
    return NiDynamicCast<NiAVObject>(static_cast<NiObject*>(pkObject));
}
}  // namespace

void NiTransformController::AdvanceTo(float fTime) {
    if (!PrepareUpdate(fTime) || !m_spInterpolator) return;
    NiAVObject* pkTarget = AsAVObject(m_pTarget);
    if (!pkTarget) return;
    NiQuatTransform kTransform;
    // A failed computation leaves the object's transform untouched.
    if (m_spInterpolator->ComputeTransform(m_fScaledTime, pkTarget, kTransform)) ApplyTransform(*pkTarget, kTransform);
}

NiQuatTransform NiTransformController::PoseOf(const NiAVObject& kTarget) {
    // The object gives its rotation as a matrix while the pose is built from a quaternion, so it
    // is converted here.
    NiQuat kRotate;
    kRotate.FromMat33(kTarget.GetRotate());
    return NiQuatTransform(kTarget.GetTranslate(), kRotate, kTarget.GetScale());
}

bool NiTransformController::AcceptsTarget(NiObjectNET* pkTarget) const {
    return AsAVObject(pkTarget) != nullptr;
}

bool NiTransformController::AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t) const {
    return pkInterpolator && pkInterpolator->IsTransformSupported();
}

NiInterpolator* NiTransformController::MakePoseInterpolator(std::uint16_t) {
    NiAVObject* pkTarget = AsAVObject(m_pTarget);
    // Callers must expect null when the target is no scene object.
    if (!pkTarget) return nullptr;
    return new NiTransformInterpolator(PoseOf(*pkTarget));
}

void NiTransformController::SyncPoseInterpolator(NiInterpolator* pkInterpolator, std::uint16_t) {
    auto* pkPose = NiDynamicCast<NiTransformInterpolator>(pkInterpolator);
    NiAVObject* pkTarget = AsAVObject(m_pTarget);
    // Another kind of interpolator is left as it is, since only NiTransformInterpolator takes a
    // pose here.
    if (pkPose && pkTarget) pkPose->SetPoseTransform(PoseOf(*pkTarget));
}

NiBlendInterpolator* NiTransformController::MakeBlendInterpolator(std::uint16_t, bool bManagerControlled,
                                                                  bool bAccumulate, float fWeightThreshold,
                                                                  std::uint8_t ucArraySize) {
    // Accumulation has its own blend class, so unlike in the single-value controllers the flag
    // matters here.
    if (bAccumulate) return new NiBlendAccumTransformInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
    return new NiBlendTransformInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

void NiTransformController::ReadFromStream(NiObjectStream& kStream) {
    NiSingleInterpController::ReadFromStream(kStream);
    // This class reads no fields of its own, so the old link directly follows the base's data.
    ReadOldKeyDataLink(kStream);
}

void NiTransformController::ResolveLinks(NiObjectStream& kStream) {
    NiSingleInterpController::ResolveLinks(kStream);
    // Must follow the base call, because links are taken in the order they were read.
    ResolveOldKeyData(kStream);
}
