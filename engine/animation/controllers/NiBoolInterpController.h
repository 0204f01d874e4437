#pragma once
// The base of controllers that drive one flag of their target (visibility). Subclasses
// write the value in AdvanceTo after ComputeUpdateValue.
//
// File form: the single-interpolator controller's; subclasses add the old bool-data link
// of files before 10.1.0.104 after their own fields.

#include "engine/animation/blend/NiBlendBoolInterpolator.h"
#include "engine/animation/controllers/NiTValueInterpController.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"

#include <cstdint>

struct NiBoolInterpControllerTraits {
    using Value = bool;
    using Interpolator = NiBoolInterpolator;
    using Blend = NiBlendBoolInterpolator;
    static bool Supports(const NiInterpolator& kInterpolator) { return kInterpolator.IsBoolSupported(); }
    static bool Compute(NiInterpolator& kInterpolator, float fTime, NiObject* pkTarget, bool& rbValue) {
        return kInterpolator.ComputeBool(fTime, pkTarget, rbValue);
    }
    static std::uint8_t ToPose(bool bValue) { return bValue ? 1 : 0; }
};

class NiBoolInterpController : public NiTValueInterpController<NiBoolInterpControllerTraits> {
public:
    NI_DECLARE_TYPE

protected:
    NiBoolInterpController() = default;
};
