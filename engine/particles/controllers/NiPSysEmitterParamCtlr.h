#pragma once
// The float controllers of an emitter's parameters: each drives one parameter of the
// emitter named by its modifier name, written directly with no clamping and taking effect
// at the next emission. They accept only a target whose modifier of that name is an
// emitter. Speed variation, radius variation, life-span variation and the initial colour
// have no controller.
//
// File form: the float modifier controller's; no fields of their own.

#include "engine/particles/controllers/NiPSysModifierParamCtlr.h"

class NiPSysEmitter;
extern template class NiPSysModifierParamCtlr<NiPSysEmitter>;

class NiPSysEmitterParamCtlr : public NiPSysModifierParamCtlr<NiPSysEmitter> {
public:
    NI_DECLARE_TYPE

protected:
    using NiPSysModifierParamCtlr::NiPSysModifierParamCtlr;
};

// "Speed".
class NiPSysEmitterSpeedCtlr : public NiPSysEmitterParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysEmitterSpeedCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// "Declination".
class NiPSysEmitterDeclinationCtlr : public NiPSysEmitterParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysEmitterDeclinationCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// "Declination Variation".
class NiPSysEmitterDeclinationVarCtlr : public NiPSysEmitterParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysEmitterDeclinationVarCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// "Planar Angle".
class NiPSysEmitterPlanarAngleCtlr : public NiPSysEmitterParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysEmitterPlanarAngleCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// "Planar Angle Variation".
class NiPSysEmitterPlanarAngleVarCtlr : public NiPSysEmitterParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysEmitterPlanarAngleVarCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// "Initial Radius".
class NiPSysEmitterInitialRadiusCtlr : public NiPSysEmitterParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysEmitterInitialRadiusCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};

// "Life Span".
class NiPSysEmitterLifeSpanCtlr : public NiPSysEmitterParamCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    explicit NiPSysEmitterLifeSpanCtlr(const char* pcModifierName = nullptr);
    NiObject* MakeClone(NiCloneContext& kContext) override;
};
