#pragma once
// Kicks particles at random, at most `frequency` times a second: each kick changes every
// particle's velocity by up to the magnitude per component (three draws of the
// process-wide generator per particle kicked, x, y, z), less with the attenuation. The kick
// is a change of velocity, not a force over time, so the step length does not scale it.
//
// A frequency below 0.0001 kicks every 10000 seconds. Time running backwards kicks at
// once.
//
// File form after the field's fields: frequency f32; the period is derived.

#include "engine/particles/fields/NiPSysFieldModifier.h"

#include "engine/core/math/NiMath.h"

class NiPSysTurbulenceFieldModifier : public NiPSysFieldModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr float SLOWEST_PERIOD = 10000.0f;

    NiPSysTurbulenceFieldModifier() = default;
    NiPSysTurbulenceFieldModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysFieldModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    float GetFrequency() const { return m_fFrequency; }
    // Also recomputes the period.
    void SetFrequency(float fValue);
    float GetPeriod() const { return m_fPeriod; }
    float GetLastKickTime() const { return m_fLastKickTime; }

    // The copy kicks at its first step.
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysTurbulenceFieldModifier* pkClone, NiCloneContext& kContext);

    float m_fFrequency = 0.0f;
    float m_fPeriod = SLOWEST_PERIOD;
    float m_fLastKickTime = NiUnsetFloat;

private:
    // The particles of the block the kick reaches (within the max distance when that is
    // used), in order, with the size of each one's kick (the magnitude, less with the
    // attenuation); returns how many.
    std::uint32_t GatherKicks(const Block& kBlock, float* pfKicks, std::uint32_t* puiReached) const;
};
