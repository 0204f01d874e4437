/*
 * Answers colour queries through the evaluation inherited from the value template.
 */
#include "engine/animation/bspline/NiBSplineColorInterpolator.h"

NI_IMPLEMENT_TYPE(NiBSplineColorInterpolator, NiBSplineInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBSplineColorInterpolator);

bool NiBSplineColorInterpolator::ComputeColor(float fTime, NiObject*, NiRgba& rkValue) {
    // The target object plays no part, and a false result reaches the caller unchanged.
    return ComputeValue(fTime, rkValue);
}

bool NiBSplineColorInterpolator::IsColorSupported() const {
    return true;
}
