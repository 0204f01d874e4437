/*
 * Defines the type of NiBoolInterpolator, with its stream creator and clone.
 */
#include "engine/animation/interpolators/NiBoolInterpolator.h"

NI_IMPLEMENT_TYPE(NiBoolInterpolator, NiKeyBasedInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBoolInterpolator);
