#pragma once
// The float B-spline interpolator over compact control points: 16-bit values decoded as
// offset + half range * s / 32767.

#include "engine/animation/bspline/NiBSplineFloatInterpolator.h"

class NiBSplineCompFloatInterpolator : public NiBSplineTCompValueInterpolator<NiBSplineFloatInterpolator> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no data, no handle, no basis; offset and half range the largest float.
    NiBSplineCompFloatInterpolator() = default;
    NiBSplineCompFloatInterpolator(NiBSplineData* pkData, std::uint32_t uiHandle, NiBSplineBasisData* pkBasis)
        : NiBSplineTCompValueInterpolator(pkData, uiHandle, pkBasis) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;
};
