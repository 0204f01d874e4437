#pragma once
// The base of controllers that drive one point or colour triple of their target (material
// and light colours). Subclasses write the value in AdvanceTo after ComputeUpdateValue.
//
// File form: the single-interpolator controller's; subclasses add the old position-data
// link of files before 10.1.0.104 after their own fields.

#include "engine/animation/blend/NiBlendPoint3Interpolator.h"
#include "engine/animation/controllers/NiTValueInterpController.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/core/math/NiRgb.h"

struct NiPoint3InterpControllerTraits {
    using Value = NiVec3;
    using Interpolator = NiPoint3Interpolator;
    using Blend = NiBlendPoint3Interpolator;
    static bool Supports(const NiInterpolator& kInterpolator) { return kInterpolator.IsPoint3Supported(); }
    static bool Compute(NiInterpolator& kInterpolator, float fTime, NiObject* pkTarget, NiVec3& rkValue) {
        return kInterpolator.ComputePoint3(fTime, pkTarget, rkValue);
    }
    static NiVec3 ToPose(const NiVec3& kValue) { return kValue; }
};

class NiPoint3InterpController : public NiTValueInterpController<NiPoint3InterpControllerTraits> {
public:
    NI_DECLARE_TYPE

protected:
    NiPoint3InterpController() = default;

    // A computed colour as a target stores it: each component clamped to [0, 1], NaN to 0.
    static NiRgb ClampedColor(const NiVec3& kValue);
    static NiVec3 AsPoint(const NiRgb& kColor) { return NiVec3(kColor.r, kColor.g, kColor.b); }
};
