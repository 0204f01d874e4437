#pragma once
// The colour B-spline interpolator over compact control points: 16-bit values decoded as
// offset + half range * s / 32767.

#include "engine/animation/bspline/NiBSplineColorInterpolator.h"

class NiBSplineCompColorInterpolator : public NiBSplineTCompValueInterpolator<NiBSplineColorInterpolator> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no data, no handle, no basis; offset and half range the largest float.
    NiBSplineCompColorInterpolator() = default;
    NiBSplineCompColorInterpolator(NiBSplineData* pkData, std::uint32_t uiHandle, NiBSplineBasisData* pkBasis)
        : NiBSplineTCompValueInterpolator(pkData, uiHandle, pkBasis) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;
};
