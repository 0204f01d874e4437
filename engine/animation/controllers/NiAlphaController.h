#pragma once
// Fades the alpha of a material property. Values are stored as computed, not clamped.
//
// File form: the float controller's; files before 10.1.0.104 follow it with a link to the
// old float data, which loading turns into a float interpolator.

#include "engine/animation/controllers/NiFloatInterpController.h"

class NiAlphaController : public NiFloatInterpController {
public:
    NI_DECLARE_TYPE

    NiAlphaController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // Raises the material's revision, then stores the alpha.
    void AdvanceTo(float fTime) override;
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    void GetTargetValue(float& rfValue) const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;
};
