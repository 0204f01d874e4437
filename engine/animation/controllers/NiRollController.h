#pragma once
// The older roll animation: turns its scene object about its own z axis by the angle of
// its float keys (radians), on top of whatever rotation the object holds at that moment,
// normally just set by a look-at or path controller earlier in the same update. Files older
// than 10.1.0.104 turn it into the roll of a look-at interpolator when they are loaded.
//
// File form: the float controller's.

#include "engine/animation/controllers/NiFloatController.h"

class NiRollController : public NiFloatController {
public:
    NI_DECLARE_TYPE

    NiRollController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    void AdvanceTo(float fTime) override;
    bool DrivesTransform() const override { return true; }
    bool HasValidTarget() const override;
};
