/*
 * Supplies the type record and the create and clone functions.
 */
#include "engine/animation/interpolators/NiPoint3Interpolator.h"

NI_IMPLEMENT_TYPE(NiPoint3Interpolator, NiKeyBasedInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPoint3Interpolator);
