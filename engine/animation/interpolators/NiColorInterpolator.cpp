/*
 * Registers the colour interpolator's type and tells a controller which sources suit a colour and
 * which blend to create for them.
 */
#include "engine/animation/interpolators/NiColorInterpolator.h"

#include "engine/animation/blend/NiBlendColorInterpolator.h"

NI_IMPLEMENT_TYPE(NiColorInterpolator, NiKeyBasedInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiColorInterpolator);

bool NiColorInterpolator::AcceptsInterpolator(const NiInterpolator* pkInterpolator) {
    return pkInterpolator && pkInterpolator->IsColorSupported();
}

NiBlendInterpolator* NiColorInterpolator::MakeBlendInterpolator(std::uint16_t, bool bManagerControlled, bool,
                                                                float fWeightThreshold, std::uint8_t ucArraySize) {
    // The caller receives a newly allocated blend; the unnamed parameters have no effect.
    return new NiBlendColorInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}
