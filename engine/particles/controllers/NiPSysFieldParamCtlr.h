#pragma once
// The float controllers of the parameters every field modifier has: each drives one
// parameter of the field named by its modifier name, written with no clamping. They
// accept only a target whose modifier of that name is a field modifier.
//
// File form: the float modifier controller's; no fields of their own.

#include "engine/particles/controllers/NiPSysModifierParamCtlr.h"

class NiPSysFieldModifier;
extern template class NiPSysModifierParamCtlr<NiPSysFieldModifier>;

class NiPSysFieldParamCtlr : public NiPSysModifierParamCtlr<NiPSysFieldModifier> {
public:
    NI_DECLARE_TYPE

protected:
    using NiPSysModifierParamCtlr::NiPSysModifierParamCtlr;
};

// The magnitude.
class NiPSysFieldMagnitudeCtlr : public NiPSysFieldParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysFieldMagnitudeCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// The attenuation.
class NiPSysFieldAttenuationCtlr : public NiPSysFieldParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysFieldAttenuationCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// The max distance, with its square.
class NiPSysFieldMaxDistanceCtlr : public NiPSysFieldParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysFieldMaxDistanceCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};
