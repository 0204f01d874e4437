#pragma once
// Pulls particles along an axis (planar) or toward the gravity object (spherical), with
// strength x 1.6 as the acceleration, an optional exponential decay with the distance to
// the object's plane or position, and optional random turbulence. The object and axis are
// taken into the system's space every step; without an object nothing is pulled.
//
// Turbulence draws three values per particle (x, y, z) from the process-wide generator.
//
// File form after the modifier's fields: link to the object, axis (three f32), decay,
// strength (f32), force type u32, and from 10.0.1.14 turbulence and turbulence scale (f32;
// older files keep 0 and 1).

#include "engine/core/math/NiVec3.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

class NiPSysGravityModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    enum ForceType : std::uint32_t { FORCE_PLANAR = 0, FORCE_SPHERICAL = 1 };
    // Files from this one store turbulence.
    static constexpr std::uint32_t TURBULENCE_VERSION = 0x0A00010E;  // 10.0.1.14

    NiPSysGravityModifier() = default;
    NiPSysGravityModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    NiAVObject* GetGravityObject() const { return m_pkGravityObj; }
    void SetGravityObject(NiAVObject* pkObject) { m_pkGravityObj = pkObject; }
    const NiVec3& GetGravityAxis() const { return m_kGravityAxis; }
    void SetGravityAxis(const NiVec3& kAxis) { m_kGravityAxis = kAxis; }
    float GetDecay() const { return m_fDecay; }
    void SetDecay(float fValue) { m_fDecay = fValue; }
    float GetStrength() const { return m_fStrength; }
    void SetStrength(float fValue) { m_fStrength = fValue; }
    std::uint32_t GetForceType() const { return m_eForceType; }
    void SetForceType(std::uint32_t eType) { m_eForceType = eType; }
    float GetTurbulence() const { return m_fTurbulence; }
    void SetTurbulence(float fValue) { m_fTurbulence = fValue; }
    float GetTurbulenceScale() const { return m_fTurbulenceScale; }
    void SetTurbulenceScale(float fValue) { m_fTurbulenceScale = fValue; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    // The copy follows the object's copy when the object was copied too.
    void FinishClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysGravityModifier* pkClone, NiCloneContext& kContext);

    NiAVObject* m_pkGravityObj = nullptr;
    NiVec3 m_kGravityAxis{1.0f, 0.0f, 0.0f};
    float m_fDecay = 0.0f;
    float m_fStrength = 1.0f;
    std::uint32_t m_eForceType = FORCE_PLANAR;
    float m_fTurbulence = 0.0f;
    float m_fTurbulenceScale = 1.0f;
};
