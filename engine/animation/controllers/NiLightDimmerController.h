#pragma once
// Drives the dimmer of a light (any light class). Values are stored as computed, not
// clamped.
//
// File form: the float controller's, in every version (no old data link of its own).

#include "engine/animation/controllers/NiFloatInterpController.h"

class NiLightDimmerController : public NiFloatInterpController {
public:
    NI_DECLARE_TYPE

    NiLightDimmerController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // Raises the light's revision, then stores the dimmer.
    void AdvanceTo(float fTime) override;
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    void GetTargetValue(float& rfValue) const override;

    void DescribeFields(NiDescription& kLines) const override;
};
