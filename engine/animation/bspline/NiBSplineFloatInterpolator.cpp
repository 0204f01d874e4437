/*
 * Registers the float interpolator's type and answers float requests through the template's
 * ComputeValue, ignoring the target object.
 */
#include "engine/animation/bspline/NiBSplineFloatInterpolator.h"

NI_IMPLEMENT_TYPE(NiBSplineFloatInterpolator, NiBSplineInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBSplineFloatInterpolator);

bool NiBSplineFloatInterpolator::ComputeFloat(float fTime, NiObject*, float& rfValue) {
    return ComputeValue(fTime, rfValue);
}

bool NiBSplineFloatInterpolator::IsFloatSupported() const {
    return true;
}
