#pragma once
// The base of controllers that drive one float of their target (alpha, texture flip, light
// dimmer). Subclasses write the value in AdvanceTo after ComputeUpdateValue.
//
// File form: the single-interpolator controller's; subclasses add the old float-data link
// of files before 10.1.0.104 after their own fields.

#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/controllers/NiTValueInterpController.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"

struct NiFloatInterpControllerTraits {
    using Value = float;
    using Interpolator = NiFloatInterpolator;
    using Blend = NiBlendFloatInterpolator;
    static bool Supports(const NiInterpolator& kInterpolator) { return kInterpolator.IsFloatSupported(); }
    static bool Compute(NiInterpolator& kInterpolator, float fTime, NiObject* pkTarget, float& rfValue) {
        return kInterpolator.ComputeFloat(fTime, pkTarget, rfValue);
    }
    static float ToPose(float fValue) { return fValue; }
};

class NiFloatInterpController : public NiTValueInterpController<NiFloatInterpControllerTraits> {
public:
    NI_DECLARE_TYPE

protected:
    NiFloatInterpController() = default;
};
