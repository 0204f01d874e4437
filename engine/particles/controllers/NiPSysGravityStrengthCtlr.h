#pragma once
// Drives the strength of the gravity modifier named by its modifier name, written with no
// clamping. It accepts only a target whose modifier of that name is a gravity modifier.
//
// File form: the float modifier controller's; no fields of its own.

#include "engine/particles/controllers/NiPSysModifierParamCtlr.h"

class NiPSysGravityModifier;
extern template class NiPSysModifierParamCtlr<NiPSysGravityModifier>;

class NiPSysGravityStrengthCtlr : public NiPSysModifierParamCtlr<NiPSysGravityModifier> {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysGravityStrengthCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};
