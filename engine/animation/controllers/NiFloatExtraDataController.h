#pragma once
// Animates the value of an NiFloatExtraData of its target.
//
// File form: the extra-data controller's fields; files before 10.1.0.104 follow them with
// a link to the float data the controller then kept its keys in.

#include "engine/animation/controllers/NiFloatInterpController.h"
#include "engine/animation/controllers/NiTExtraDataController.h"

class NiFloatExtraDataController : public NiTExtraDataController<NiFloatInterpControllerTraits> {
public:
    NI_DECLARE_TYPE

    NiFloatExtraDataController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    bool GetTargetValue(float& rfValue) const override;
    void AdvanceTo(float fTime) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;
};
