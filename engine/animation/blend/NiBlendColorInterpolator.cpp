/*
 * Blends colours through the inherited BlendWeightedSum, since colours, unlike flags, can be
 * averaged directly.
 */
#include "engine/animation/blend/NiBlendColorInterpolator.h"

NI_IMPLEMENT_TYPE(NiBlendColorInterpolator, NiBlendInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBlendColorInterpolator);

bool NiBlendColorInterpolator::BlendValues(float fTime, NiObject* pkTarget, NiRgba& rkValue) {
    return BlendWeightedSum(fTime, pkTarget, rkValue);
}
