#pragma once
// Spins particles: each new particle gets an axis (random over the sphere or the initial
// axis), an angle and a speed from the initial values and their variations, the speed's
// sign optionally random; every step turns each angle by its speed. An angle past 10 pi
// starts again at 0, one past 2 pi is brought back into (0, 2 pi]; negative angles stay.
//
// A new particle draws, in this order: two values for a random axis (with rotation axes),
// then the angle, the speed and, with a random sign, the sign (with rotation angles).
// Rotation speeds are kept only where the data has them.
//
// File form after the modifier's fields: speed; from 20.0.0.2 speed variation, angle,
// angle variation (f32) and random speed sign u8; then random axis u8 and the axis (three
// f32). Particles of older files take the initial speed when loading completes.

#include "engine/core/math/NiVec3.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

class NiPSysRotationModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Files from this one store the variations, the angle and the random sign.
    static constexpr std::uint32_t VARIATION_VERSION = 0x14000002;  // 20.0.0.2

    NiPSysRotationModifier() = default;
    NiPSysRotationModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;
    void PrepareNewParticle(NiPSysData* pkData, std::uint16_t usIndex) override;

    // Radians per second.
    float GetInitialRotSpeed() const { return m_fInitialRotSpeed; }
    void SetInitialRotSpeed(float fValue) { m_fInitialRotSpeed = fValue; }
    float GetInitialRotSpeedVar() const { return m_fInitialRotSpeedVar; }
    void SetInitialRotSpeedVar(float fValue) { m_fInitialRotSpeedVar = fValue; }
    // Radians.
    float GetInitialRotAngle() const { return m_fInitialRotAngle; }
    void SetInitialRotAngle(float fValue) { m_fInitialRotAngle = fValue; }
    float GetInitialRotAngleVar() const { return m_fInitialRotAngleVar; }
    void SetInitialRotAngleVar(float fValue) { m_fInitialRotAngleVar = fValue; }
    const NiVec3& GetInitialAxis() const { return m_kInitialAxis; }
    void SetInitialAxis(const NiVec3& kAxis) { m_kInitialAxis = kAxis; }
    bool GetRandomInitialAxis() const { return m_bRandomInitialAxis; }
    void SetRandomInitialAxis(bool bValue) { m_bRandomInitialAxis = bValue; }
    bool GetRandomRotSpeedSign() const { return m_bRandomRotSpeedSign; }
    void SetRandomRotSpeedSign(bool bValue) { m_bRandomRotSpeedSign = bValue; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void CompleteLoad(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysRotationModifier* pkClone, NiCloneContext& kContext);

    float m_fInitialRotSpeed = 0.0f;
    float m_fInitialRotSpeedVar = 0.0f;
    float m_fInitialRotAngle = 0.0f;
    float m_fInitialRotAngleVar = 0.0f;
    NiVec3 m_kInitialAxis{1.0f, 0.0f, 0.0f};
    bool m_bRandomInitialAxis = true;
    bool m_bRandomRotSpeedSign = false;
};
