#pragma once
// Pushes particles away from the field object (toward it with a negative magnitude), in
// proportion to their offset from it: twice as far, twice the push. With an attenuation
// the push is divided by the radial type times the distance raised to the attenuation,
// never by less than 1; a radial type of 0 switches the attenuation off.
//
// File form after the field's fields: radial type f32.

#include "engine/particles/fields/NiPSysFieldModifier.h"

class NiPSysRadialFieldModifier : public NiPSysFieldModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysRadialFieldModifier() = default;
    NiPSysRadialFieldModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysFieldModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    float GetRadialType() const { return m_fRadialType; }
    void SetRadialType(float fValue) { m_fRadialType = fValue; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // The radial type is compared too.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysRadialFieldModifier* pkClone, NiCloneContext& kContext);

    float m_fRadialType = 0.0f;
};
