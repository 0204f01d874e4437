#pragma once
// Shows and hides a scene object through its app-culled flag: true shows, false hides.
//
// File form: the bool controller's; files before 10.1.0.104 follow it with a link to the
// old bool data, which loading turns into a bool interpolator.

#include "engine/animation/controllers/NiBoolInterpController.h"

class NiVisController : public NiBoolInterpController {
public:
    NI_DECLARE_TYPE

    NiVisController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    void AdvanceTo(float fTime) override;
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    // True while the object is not app-culled.
    void GetTargetValue(bool& rbValue) const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;
};
