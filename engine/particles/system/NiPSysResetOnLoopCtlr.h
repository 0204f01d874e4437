#pragma once
// Asks its particle system for a restart whenever the controller's own looping time wraps
// around.
//
// File form: the time controller's fields.

#include "engine/core/object/NiTimeController.h"

class NiPSysResetOnLoopCtlr : public NiTimeController {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysResetOnLoopCtlr() = default;

    // The cycle type becomes loop; a scaled time below the last one seen requests the
    // restart.
    void AdvanceTo(float fTime) override;
    bool HasValidTarget() const override;

    float GetLastSeenTime() const { return m_fLastSeenTime; }

    // The copy starts with no time seen.
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    float m_fLastSeenTime = INVALID_TIME;
};
