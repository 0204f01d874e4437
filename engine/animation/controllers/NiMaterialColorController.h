#pragma once
// Animates one colour of a material property, chosen by the low three bits of the
// selector: 0 ambient, 1 diffuse, 2 specular, 3 emissive; with bit 2 set (4 to 7) it
// drives none. Colours are clamped to [0, 1] before they reach the material.
//
// File form: the point controller's, then from 10.0.1.2 on the u16 selector (older files
// keep it in bits 5 to 12 of the controller's flag word); files before 10.1.0.104 follow
// with a link to the old position data, which loading turns into a point interpolator.

#include "engine/animation/controllers/NiPoint3InterpController.h"

#include <cstdint>

class NiMaterialColorController : public NiPoint3InterpController {
public:
    NI_DECLARE_TYPE

    enum TargetColor : std::uint16_t { AMB = 0, DIFF = 1, SPEC = 2, SELF_ILLUM = 3 };

    NiMaterialColorController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    std::uint16_t GetTargetColor() const { return m_usTargetColor; }
    void SetTargetColor(std::uint16_t usSelector) { m_usTargetColor = usSelector; }

    // With a colour selected: raises the material's revision, then stores the clamped colour.
    void AdvanceTo(float fTime) override;
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    // The selected colour; (0, 0, 0) when none is selected.
    void GetTargetValue(NiVec3& rkValue) const override;
    // "AMB", "DIFF", "SPEC" or "SELF_ILLUM"; null when no colour is selected.
    const char* GetTargetKey() const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Only the low three bits of the selectors are compared.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiMaterialColorController* pkClone, NiCloneContext& kContext);

private:
    bool SelectsColor() const { return (m_usTargetColor & 0x4) == 0; }

    std::uint16_t m_usTargetColor = AMB;
};
