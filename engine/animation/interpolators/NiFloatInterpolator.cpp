/*
 * Registers the float interpolator's type and its creation and cloning functions.
 */
#include "engine/animation/interpolators/NiFloatInterpolator.h"

NI_IMPLEMENT_TYPE(NiFloatInterpolator, NiKeyBasedInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiFloatInterpolator);
