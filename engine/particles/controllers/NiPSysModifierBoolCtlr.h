#pragma once
// The base of the controllers that drive one flag of a modifier.

#include "engine/animation/controllers/NiBoolInterpController.h"
#include "engine/particles/controllers/NiPSysModifierTValueCtlr.h"

class NiPSysModifierBoolCtlr : public NiPSysModifierTValueCtlr<NiBoolInterpControllerTraits> {
public:
    NI_DECLARE_TYPE

    void DescribeFields(NiDescription& kLines) const override;

protected:
    NiPSysModifierBoolCtlr() = default;
    explicit NiPSysModifierBoolCtlr(const char* pcModifierName) : NiPSysModifierTValueCtlr(pcModifierName) {}
};
