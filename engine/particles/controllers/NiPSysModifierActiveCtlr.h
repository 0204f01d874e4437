#pragma once
// Switches a modifier on and off: its value is the modifier's active flag.
//
// File form: the bool modifier controller's.

#include "engine/particles/controllers/NiPSysModifierBoolCtlr.h"

class NiPSysModifierActiveCtlr : public NiPSysModifierBoolCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysModifierActiveCtlr() = default;
    explicit NiPSysModifierActiveCtlr(const char* pcModifierName) : NiPSysModifierBoolCtlr(pcModifierName) {}

    // False without a modifier.
    void GetTargetValue(bool& rbValue) const override;
    // The modifier's SetActive runs only when the flag changes.
    void SetTargetValue(const bool& bValue) override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;
};
