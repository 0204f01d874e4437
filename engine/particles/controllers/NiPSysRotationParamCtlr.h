#pragma once
// The float controllers of a rotation modifier's initial values: each drives one value of
// the rotation modifier named by its modifier name, written directly with no clamping and
// taking effect at the next new particle. They accept only a target whose modifier of
// that name is a rotation modifier.
//
// File form: the float modifier controller's; no fields of their own.

#include "engine/particles/controllers/NiPSysModifierParamCtlr.h"

class NiPSysRotationModifier;
extern template class NiPSysModifierParamCtlr<NiPSysRotationModifier>;

class NiPSysRotationParamCtlr : public NiPSysModifierParamCtlr<NiPSysRotationModifier> {
public:
    NI_DECLARE_TYPE

protected:
    using NiPSysModifierParamCtlr::NiPSysModifierParamCtlr;
};

// "Initial Rotation Speed".
class NiPSysInitialRotSpeedCtlr : public NiPSysRotationParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysInitialRotSpeedCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// "Initial Rotation Speed Variation".
class NiPSysInitialRotSpeedVarCtlr : public NiPSysRotationParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysInitialRotSpeedVarCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// "Initial Rotation Angle".
class NiPSysInitialRotAngleCtlr : public NiPSysRotationParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysInitialRotAngleCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// "Initial Rotation Angle Variation".
class NiPSysInitialRotAngleVarCtlr : public NiPSysRotationParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysInitialRotAngleVarCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};
