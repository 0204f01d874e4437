#pragma once
// The point B-spline interpolator over compact control points: 16-bit values decoded as
// offset + half range * s / 32767.

#include "engine/animation/bspline/NiBSplinePoint3Interpolator.h"

class NiBSplineCompPoint3Interpolator : public NiBSplineTCompValueInterpolator<NiBSplinePoint3Interpolator> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no data, no handle, no basis; offset and half range the largest float.
    NiBSplineCompPoint3Interpolator() = default;
    NiBSplineCompPoint3Interpolator(NiBSplineData* pkData, std::uint32_t uiHandle, NiBSplineBasisData* pkBasis)
        : NiBSplineTCompValueInterpolator(pkData, uiHandle, pkBasis) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;
};
