#pragma once
// Animates the local transform of one scene object. Files also name it
// "NiKeyframeController".
//
// File form: the single-interpolator controller's fields; files older than 10.1.0.104 follow
// them with a link to the keyframe data, which loading turns into a transform interpolator.

#include "engine/animation/controllers/NiSingleInterpController.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/core/scene/NiAVObject.h"

#include <cmath>

class NiTransformController : public NiSingleInterpController {
public:
    NI_DECLARE_TYPE

    NiTransformController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // Applies each valid part of the interpolator's transform to the target; an invalid
    // part leaves the target's as it is.
    void AdvanceTo(float fTime) override;
    bool DrivesTransform() const override { return true; }
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    bool AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t usIndex) const override;

    NiInterpolator* MakePoseInterpolator(std::uint16_t usIndex) override;
    // Only a transform interpolator takes the target's transform; any other is left alone.
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, std::uint16_t usIndex) override;
    // An accumulating blend when `bAccumulate`, else a plain transform blend.
    NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t usIndex, bool bManagerControlled, bool bAccumulate,
                                               float fWeightThreshold, std::uint8_t ucArraySize) override;

    // The valid parts of `kTransform` written to the object's local transform; the scale as
    // its absolute value. Inline: run for every animated bone each frame.
    static void ApplyTransform(NiAVObject& kTarget, const NiQuatTransform& kTransform) {
        if (kTransform.IsTranslateValid()) kTarget.SetTranslate(kTransform.GetTranslate());
        if (kTransform.IsRotateValid()) kTarget.SetRotate(NiQuatTransform::RotationMatrix(kTransform.GetRotate()));
        if (kTransform.IsScaleValid()) kTarget.SetScale(std::fabs(kTransform.GetScale()));
    }
    // The object's local transform as an animation pose.
    static NiQuatTransform PoseOf(const NiAVObject& kTarget);

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
};
