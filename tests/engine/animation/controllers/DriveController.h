#pragma once
// Sets a single-interpolator controller up as the controller tests drive it: the
// interpolator, the key range [0, 1] and the target.

#include "engine/animation/interpolators/NiInterpolator.h"
#include "engine/core/object/NiObjectNET.h"
#include "engine/core/object/NiPointer.h"

namespace controller_test {

template <class Controller>
NiPointer<Controller> Drive(Controller* pkController, NiInterpolator* pkInterpolator, NiObjectNET* pkTarget) {
    NiPointer<Controller> spController = pkController;
    spController->SetInterpolator(pkInterpolator);
    spController->SetKeyRange(0.0f, 1.0f);
    spController->AttachTo(pkTarget);
    return spController;
}

}  // namespace controller_test
