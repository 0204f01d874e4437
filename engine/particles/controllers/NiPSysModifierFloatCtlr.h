#pragma once
// The base of the controllers that drive one float parameter of a modifier.

#include "engine/animation/controllers/NiFloatInterpController.h"
#include "engine/particles/controllers/NiPSysModifierTValueCtlr.h"

class NiPSysModifierFloatCtlr : public NiPSysModifierTValueCtlr<NiFloatInterpControllerTraits> {
public:
    NI_DECLARE_TYPE

    void DescribeFields(NiDescription& kLines) const override;

protected:
    NiPSysModifierFloatCtlr() = default;
    explicit NiPSysModifierFloatCtlr(const char* pcModifierName) : NiPSysModifierTValueCtlr(pcModifierName) {}
};
