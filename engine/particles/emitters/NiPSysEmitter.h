#pragma once
// A modifier that creates particles. It does nothing in its own step: its emitter
// controller works out how many particles are due and how long ago each was born, and
// calls EmitBatch. Each particle draws its life span, speed and direction from the
// parameters and their variations, takes a slot of the data, is placed by the emitter kind
// (PlaceNewParticle) and is then prepared by every modifier of the system.
//
// Random values come from the process-wide generator (RandomNumber), U being a draw divided
// by 32767. The speed and the life span vary by half their variation on either side, the
// angles and the radius by their whole variation. One particle draws, in this order: life
// span, speed, declination, planar angle, the placement's draws, and the radius only when
// the data has radii.
//
// File form after the modifier's fields: speed, speed variation, declination, declination
// variation, planar angle, planar angle variation, initial colour (r, g, b, a), initial
// radius, radius variation (files from 10.3.0.2; older files keep 0), life span and life
// span variation, all f32.

#include "engine/core/math/NiRgba.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

#include <cstdint>

class NiVec3;
struct NiParticleInfo;

class NiPSysEmitter : public NiPSysModifier {
public:
    NI_DECLARE_TYPE

    // Files from this one store the radius variation.
    static constexpr std::uint32_t RADIUS_VARIATION_VERSION = 0x0A030002;  // 10.3.0.2

    // --- Virtual operations, in slot order ------------------------------------------------

    // Emits up to usCount particles at fTime; pfAges[i] is how long before fTime the i-th
    // was born. A particle already older than its drawn life span takes no slot; a full
    // data ends the batch and the remaining ages are dropped.
    virtual void EmitBatch(float fTime, std::uint16_t usCount, const float* pfAges);
    // Writes the new particle's position and turns its velocity, set in the emitter's own
    // frame, into the system's frame.
    virtual void PlaceNewParticle(NiVec3& rkPosition, NiParticleInfo& rkInfo) = 0;

    // Emitters work only through EmitBatch.
    void Advance(float fTime, NiPSysData* pkData) override;

    // --- Parameters -----------------------------------------------------------------------

    float GetSpeed() const { return m_fSpeed; }
    void SetSpeed(float fValue) { m_fSpeed = fValue; }
    float GetSpeedVar() const { return m_fSpeedVar; }
    void SetSpeedVar(float fValue) { m_fSpeedVar = fValue; }
    // Radians from the emitter's +Z axis.
    float GetDeclination() const { return m_fDeclination; }
    void SetDeclination(float fValue) { m_fDeclination = fValue; }
    float GetDeclinationVar() const { return m_fDeclinationVar; }
    void SetDeclinationVar(float fValue) { m_fDeclinationVar = fValue; }
    // Radians about +Z from +X.
    float GetPlanarAngle() const { return m_fPlanarAngle; }
    void SetPlanarAngle(float fValue) { m_fPlanarAngle = fValue; }
    float GetPlanarAngleVar() const { return m_fPlanarAngleVar; }
    void SetPlanarAngleVar(float fValue) { m_fPlanarAngleVar = fValue; }
    const NiRgba& GetInitialColor() const { return m_kInitialColor; }
    void SetInitialColor(const NiRgba& kValue) { m_kInitialColor = kValue; }
    float GetInitialRadius() const { return m_fInitialRadius; }
    void SetInitialRadius(float fValue) { m_fInitialRadius = fValue; }
    float GetRadiusVar() const { return m_fRadiusVar; }
    void SetRadiusVar(float fValue) { m_fRadiusVar = fValue; }
    // Seconds.
    float GetLifeSpan() const { return m_fLifeSpan; }
    void SetLifeSpan(float fValue) { m_fLifeSpan = fValue; }
    float GetLifeSpanVar() const { return m_fLifeSpanVar; }
    void SetLifeSpanVar(float fValue) { m_fLifeSpanVar = fValue; }

    // --- NiObject -------------------------------------------------------------------------

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Every parameter exactly equal.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    NiPSysEmitter() = default;
    NiPSysEmitter(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}
    void FillClone(NiPSysEmitter* pkClone, NiCloneContext& kContext);

    float m_fSpeed = 0.0f;
    float m_fSpeedVar = 0.0f;
    float m_fDeclination = 0.0f;
    float m_fDeclinationVar = 0.0f;
    float m_fPlanarAngle = 0.0f;
    float m_fPlanarAngleVar = 0.0f;
    NiRgba m_kInitialColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_fInitialRadius = 1.0f;
    float m_fRadiusVar = 0.0f;
    float m_fLifeSpan = 0.0f;
    float m_fLifeSpanVar = 0.0f;
};
