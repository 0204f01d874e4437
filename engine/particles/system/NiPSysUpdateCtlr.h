#pragma once
// Steps its particle system once per update, at the controller's unbounded time
// (frequency x elapsed time + phase). It keeps itself at the end of the system's controller
// chain, so that emitter and parameter controllers have updated their modifiers first.
//
// File form: the time controller's fields.

#include "engine/core/object/NiTimeController.h"

class NiPSysUpdateCtlr : public NiTimeController {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Key range 0 to 0.
    NiPSysUpdateCtlr();

    void AdvanceTo(float fTime) override;
    // The ordinary attach, then the controller moves to the end of the chain.
    void AttachTo(NiObjectNET* pkTarget) override;
    bool HasValidTarget() const override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    // Takes the controller out of the target's chain and links it in after the last one.
    void MoveToEndOfChain(NiObjectNET& kTarget);
};
