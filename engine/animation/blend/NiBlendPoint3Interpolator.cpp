/*
 * Blends points by passing the work to the template's BlendWeightedSum, which also sets the
 * invalid value on failure.
 */
#include "engine/animation/blend/NiBlendPoint3Interpolator.h"

NI_IMPLEMENT_TYPE(NiBlendPoint3Interpolator, NiBlendInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBlendPoint3Interpolator);

bool NiBlendPoint3Interpolator::BlendValues(float fTime, NiObject* pkTarget, NiVec3& rkValue) {
    return BlendWeightedSum(fTime, pkTarget, rkValue);
}
