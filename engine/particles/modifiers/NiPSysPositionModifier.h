#pragma once
// Makes the particles added since the last step live, then moves every live particle
// along its velocity by the time since its last update and stamps the step time as its
// last update. Modifiers that integrate over a particle's elapsed time read that stamp,
// so this one normally comes late in the order.
//
// File form: the modifier's fields only.

#include "engine/particles/modifiers/NiPSysModifier.h"

class NiPSysPositionModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysPositionModifier() = default;
    NiPSysPositionModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;
};
