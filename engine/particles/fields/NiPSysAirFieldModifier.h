#pragma once
// Moving air: the field object blows along a direction at the magnitude as air speed,
// optionally adding a share of the object's own velocity and optionally blowing outward
// from the object inside a cone (the spread, as a fraction of a right angle). A particle
// slower than the air along the air's direction is accelerated by air friction x dt
// toward it; one already as fast is left alone. With a max distance and an attenuation
// the push falls to nothing at the max distance.
//
// The field measures its object's velocity between its own steps from the last position
// and time it saw; the first step after creation or copying adds none. "Component only"
// is kept, compared and described but changes nothing.
//
// File form after the field's fields: direction (three f32), air friction f32, inherit
// velocity f32, inherit rotation u8, component only u8, enable spread u8, spread f32.

#include "engine/core/math/NiVec3.h"
#include "engine/particles/fields/NiPSysFieldModifier.h"

class NiPSysAirFieldModifier : public NiPSysFieldModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // The last field position and time of a field that has not seen its object yet.
    static constexpr float NOT_SEEN = 3.4028235e38f;

    NiPSysAirFieldModifier() = default;
    NiPSysAirFieldModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysFieldModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    const NiVec3& GetDirection() const { return m_kDirection; }
    // Also recomputes the unit direction; a zero direction blows along (1, 0, 0).
    void SetDirection(const NiVec3& kDirection);
    const NiVec3& GetUnitDirection() const { return m_kUnitDirection; }
    float GetAirFriction() const { return m_fAirFriction; }
    void SetAirFriction(float fValue) { m_fAirFriction = fValue; }
    float GetInheritVelocity() const { return m_fInheritVelocity; }
    void SetInheritVelocity(float fValue) { m_fInheritVelocity = fValue; }
    bool GetInheritRotation() const { return m_bInheritRotation; }
    void SetInheritRotation(bool bValue) { m_bInheritRotation = bValue; }
    bool GetComponentOnly() const { return m_bComponentOnly; }
    void SetComponentOnly(bool bValue) { m_bComponentOnly = bValue; }
    bool GetEnableSpread() const { return m_bEnableSpread; }
    void SetEnableSpread(bool bValue) { m_bEnableSpread = bValue; }
    float GetSpread() const { return m_fSpread; }
    void SetSpread(float fValue) { m_fSpread = fValue; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Every parameter is compared.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysAirFieldModifier* pkClone, NiCloneContext& kContext);

    // Attenuation, inherited velocity and spread off.
    void AdvancePlain(float fTime, const Particles& kParticles);
    void AdvanceFull(float fTime, const Particles& kParticles);
    // The unit direction, turned with the field object when it inherits its rotation.
    NiVec3 AirDirection(const NiXform& kField) const;
    // The share of the field object's velocity since the last step that the air takes
    // (zero on the first step or at the same time); the field's position and time are
    // recorded for the next step.
    NiVec3 InheritedVelocity(const NiVec3& kCentre, float fTime);

    NiVec3 m_kLastFieldPosition{NOT_SEEN, NOT_SEEN, NOT_SEEN};
    float m_fLastFieldTime = NOT_SEEN;
    NiVec3 m_kDirection{-1.0f, 0.0f, 0.0f};
    NiVec3 m_kUnitDirection{-1.0f, 0.0f, 0.0f};
    float m_fAirFriction = 0.0f;
    float m_fInheritVelocity = 0.0f;
    bool m_bInheritRotation = false;
    bool m_bComponentOnly = false;
    bool m_bEnableSpread = false;
    float m_fSpread = 0.0f;
};
