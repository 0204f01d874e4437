/*
 * Expands the type, creation and clone macros for the quaternion interpolator.
 */
#include "engine/animation/interpolators/NiQuaternionInterpolator.h"

NI_IMPLEMENT_TYPE(NiQuaternionInterpolator, NiKeyBasedInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiQuaternionInterpolator);
