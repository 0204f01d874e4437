#include "engine/animation/interpolators/NiColorInterpolator.h"

NI_IMPLEMENT_TYPE(NiColorInterpolator, NiKeyBasedInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiColorInterpolator);
