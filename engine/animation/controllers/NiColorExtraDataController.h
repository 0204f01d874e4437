#pragma once
// Animates the colour of an NiColorExtraData of its target.
//
// File form: the extra-data controller's fields; files before 10.1.0.104 follow them with
// a link to the colour data the controller then kept its keys in.

#include "engine/animation/blend/NiBlendColorInterpolator.h"
#include "engine/animation/controllers/NiTExtraDataController.h"
#include "engine/animation/interpolators/NiColorInterpolator.h"

struct NiColorExtraDataControllerTraits {
    using Value = NiRgba;
    using Interpolator = NiColorInterpolator;
    using Blend = NiBlendColorInterpolator;
    static bool Supports(const NiInterpolator& kInterpolator) { return kInterpolator.IsColorSupported(); }
    static bool Compute(NiInterpolator& kInterpolator, float fTime, NiObject* pkTarget, NiRgba& rkValue) {
        rkValue = NiRgba(0.0f, 0.0f, 0.0f, 0.0f);
        return kInterpolator.ComputeColor(fTime, pkTarget, rkValue);
    }
    static NiRgba ToPose(const NiRgba& kValue) { return kValue; }
};

class NiColorExtraDataController : public NiTExtraDataController<NiColorExtraDataControllerTraits> {
public:
    NI_DECLARE_TYPE

    NiColorExtraDataController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    bool GetTargetValue(NiRgba& rkValue) const override;
    void AdvanceTo(float fTime) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;
};
