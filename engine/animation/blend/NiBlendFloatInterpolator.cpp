/*
 * Blends floats through the inherited BlendWeightedSum, with no step of its own before or after
 * it.
 */
#include "engine/animation/blend/NiBlendFloatInterpolator.h"

NI_IMPLEMENT_TYPE(NiBlendFloatInterpolator, NiBlendInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBlendFloatInterpolator);

bool NiBlendFloatInterpolator::BlendValues(float fTime, NiObject* pkTarget, float& rfValue) {
    return BlendWeightedSum(fTime, pkTarget, rfValue);
}
