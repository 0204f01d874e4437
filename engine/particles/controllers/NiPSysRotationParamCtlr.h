#pragma once
// The float controllers of a rotation modifier's initial values: each drives one value of
// the rotation modifier named by its modifier name, written directly with no clamping and
// taking effect at the next new particle. They accept only a target whose modifier of
// that name is a rotation modifier.
//
// File form: the float modifier controller's; no fields of their own.

#include "engine/particles/controllers/NiPSysModifierFloatCtlr.h"

class NiPSysRotationModifier;

class NiPSysRotationParamCtlr : public NiPSysModifierFloatCtlr {
public:
    NI_DECLARE_TYPE

    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    // 0 without a rotation modifier.
    void GetTargetValue(float& rfValue) const override;
    void SetTargetValue(const float& fValue) override;
    // The float controller's lines, then a header line naming the concrete class.
    void DescribeFields(NiDescription& kLines) const override;

protected:
    using Getter = float (NiPSysRotationModifier::*)() const;
    using Setter = void (NiPSysRotationModifier::*)(float);

    NiPSysRotationParamCtlr(Getter pfnGet, Setter pfnSet, const char* pcModifierName)
        : NiPSysModifierFloatCtlr(pcModifierName), m_pfnGet(pfnGet), m_pfnSet(pfnSet) {}

private:
    NiPSysRotationModifier* GetRotationModifier() const;

    Getter m_pfnGet;
    Setter m_pfnSet;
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
