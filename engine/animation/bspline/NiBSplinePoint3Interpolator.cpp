/*
 * Answers point requests through the shared one-channel ComputeValue, which falls back to the
 * constant, so ComputePoint3 returns true for any time.
 */
#include "engine/animation/bspline/NiBSplinePoint3Interpolator.h"

NI_IMPLEMENT_TYPE(NiBSplinePoint3Interpolator, NiBSplineInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBSplinePoint3Interpolator);

bool NiBSplinePoint3Interpolator::ComputePoint3(float fTime, NiObject*, NiVec3& rkValue) {
    return ComputeValue(fTime, rkValue);
}

bool NiBSplinePoint3Interpolator::IsPoint3Supported() const {
    return true;
}
