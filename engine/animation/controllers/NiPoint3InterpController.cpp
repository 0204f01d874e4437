/*
 * Turns a computed point into a colour a target can store, limiting each component separately:
 * (1.5, -0.2, 0.5) becomes (1, 0, 0.5).
 */
#include "engine/animation/controllers/NiPoint3InterpController.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPoint3InterpController, NiSingleInterpController);

namespace {
// fmax before fmin: a NaN component becomes 0.
float ToUnit(float fValue) {
    return std::fmin(std::fmax(fValue, 0.0f), 1.0f);
}
}  // namespace

NiRgb NiPoint3InterpController::ClampedColor(const NiVec3& kValue) {
    return NiRgb(ToUnit(kValue.x), ToUnit(kValue.y), ToUnit(kValue.z));
}
