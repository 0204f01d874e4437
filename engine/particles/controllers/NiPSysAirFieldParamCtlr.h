#pragma once
// The float controllers of an air field's own parameters: each drives one parameter of
// the air field named by its modifier name, clamping the value to [0, 1] as it writes it.
// They accept only a target whose modifier of that name is an air field.
//
// File form: the float modifier controller's; no fields of their own.

#include "engine/particles/controllers/NiPSysModifierParamCtlr.h"

class NiPSysAirFieldModifier;
extern template class NiPSysModifierParamCtlr<NiPSysAirFieldModifier>;

class NiPSysAirFieldParamCtlr : public NiPSysModifierParamCtlr<NiPSysAirFieldModifier> {
public:
    NI_DECLARE_TYPE

    // Clamped to [0, 1].
    void SetTargetValue(const float& fValue) override;

protected:
    using NiPSysModifierParamCtlr::NiPSysModifierParamCtlr;
};

// The air friction.
class NiPSysAirFieldAirFrictionCtlr : public NiPSysAirFieldParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysAirFieldAirFrictionCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// The share of the field object's velocity added to the air.
class NiPSysAirFieldInheritVelocityCtlr : public NiPSysAirFieldParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysAirFieldInheritVelocityCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// The spread.
class NiPSysAirFieldSpreadCtlr : public NiPSysAirFieldParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysAirFieldSpreadCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};
