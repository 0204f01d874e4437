#pragma once
// Animates the ambient colour of a light (bit 0 of the colour flags set) or its diffuse
// colour (clear). Every update rewrites all three colours, so the light shows only the
// animated one: ambient alone, or diffuse and specular together.
//
// File form: the point controller's, then from 10.0.1.2 on the u16 colour flags (older
// files keep them in bits 5 to 10 of the controller's flag word); files before 10.1.0.104
// follow with a link to the old position data, which loading turns into a point
// interpolator.

#include "engine/animation/controllers/NiPoint3InterpController.h"

#include <cstdint>

class NiLightColorController : public NiPoint3InterpController {
public:
    NI_DECLARE_TYPE

    static constexpr std::uint16_t AMBIENT_MASK = 0x0001;

    NiLightColorController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    std::uint16_t GetColorFlags() const { return m_usColorFlags; }
    void SetColorFlags(std::uint16_t usFlags) { m_usColorFlags = usFlags; }
    bool IsAmbient() const { return (m_usColorFlags & AMBIENT_MASK) != 0; }

    // Ambient, diffuse and specular set in that order from the clamped colour and black,
    // each raising the light's revision.
    void AdvanceTo(float fTime) override;
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    void GetTargetValue(NiVec3& rkValue) const override;
    // "Ambient" or "Diffuse".
    const char* GetTargetKey() const override { return IsAmbient() ? "Ambient" : "Diffuse"; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Only bit 0 of the colour flags is compared.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiLightColorController* pkClone, NiCloneContext& kContext);

private:
    std::uint16_t m_usColorFlags = 0;
};
