#pragma once
// Makes one emitter of its particle system emit. It drives two animated values: the birth
// rate in particles per second (slot 0, "BirthRate", a float interpolator) and the
// emitter-active switch (slot 1, "EmitterActive", a bool interpolator).
//
// No fraction of a particle is carried from frame to frame: births fall at fixed times, a
// base time plus whole multiples of 1 / rate, and each update emits the births whose times
// fall in the interval since the previous update, each with the age it has already lived.
// The last emission time is the only memory between frames; it is unset at construction,
// at deactivation and whenever the controller's time runs backwards, and an update with it
// unset only records the time (and, with a keyed switch, the switch state).
//
// With a constant switch the rate is sampled once per window; with a keyed switch the
// walk goes from run to run of "on" keys, each run's births based at the run's first key.
// Under sequence blends the time is the highest-weighted sequence's, the birth rate's blend
// before the switch's. When a sequence hands the controller a new birth-rate interpolator,
// that frame emits nothing.
//
// File form: the modifier controller's fields, then one u32 link: the emitter-active
// interpolator, or in files up to 10.1.0.103 an NiPSysEmitterCtlrData whose keys become
// the two interpolators when links are resolved.

#include "engine/core/object/NiPointer.h"
#include "engine/particles/controllers/NiPSysModifierCtlr.h"

#include <cstdint>
#include <vector>

class NiBoolInterpolator;
class NiFloatInterpolator;
class NiInterpolator;

class NiPSysEmitterCtlr : public NiPSysModifierCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::uint16_t BIRTH_RATE_INDEX = 0;
    static constexpr std::uint16_t EMITTER_ACTIVE_INDEX = 1;
    // The most births one window emits; more would be dropped by the data anyway.
    static constexpr std::uint32_t MAX_BATCH = 0xFFFF;

    explicit NiPSysEmitterCtlr(const char* pcModifierName = nullptr);
    ~NiPSysEmitterCtlr() override;

    // --- Time controller ------------------------------------------------------------------

    void AdvanceTo(float fTime) override;
    // The next update starts afresh.
    void Deactivate() override;

    // Emits the births b + j / rate (whole j >= 1) that fall in (w, min(c, a)], each aged by
    // min(c, a) minus its birth time, as one batch at emission time e. Nothing unless
    // rate > 0, c > b, a > b and c > w.
    void EmitParticles(float fEmissionTime, float fWindowEndA, float fWindowStart, float fBirthBase,
                       float fWindowEndB, float fRate);

    // --- Interpolator slots ---------------------------------------------------------------

    std::uint16_t CountInterpolators() const override { return 2; }
    const char* GetInterpolatorKey(std::uint16_t usIndex) const override;
    // By the first letter only: "B"/"b" 0, "E"/"e" 1, anything else 0xFFFF.
    std::uint16_t FindInterpolatorIndex(const char* pcKey) const override;
    NiInterpolator* GetInterpolatorAt(std::uint16_t usIndex) const override;
    void SetInterpolatorAt(NiInterpolator* pkInterpolator, std::uint16_t usIndex) override;
    // Slot 0 a float or float blend interpolator, slot 1 a bool or bool blend interpolator.
    bool AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t usIndex) const override;
    // Slot 0 posed at 0.0, slot 1 posed at false.
    NiInterpolator* MakePoseInterpolator(std::uint16_t usIndex) override;
    // The emitter's rate and switch are not stored anywhere to sync from.
    void SyncPoseInterpolator(NiInterpolator*, std::uint16_t) override {}
    NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t usIndex, bool bManagerControlled, bool bAccumulate,
                                               float fWeightThreshold, std::uint8_t ucArraySize) override;
    // Unless managed: the birth rate's key range widened by the switch's.
    void RefreshKeyRange() override;
    void EnsureTimeRange(float fStart, float fEnd) override;
    // The modifier-controller test, and the named modifier must be an emitter.
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;

    // The interpolator itself when it is a float (bool) interpolator; for a blend of the
    // kind, the interpolator of its highest-weighted item; otherwise null.
    NiFloatInterpolator* GetBirthRateInterpolator() const;
    NiBoolInterpolator* GetActiveInterpolator() const;
    NiInterpolator* GetEmitterActiveInterpolator() const { return m_spEmitterActiveInterpolator; }

    float GetLastEmissionTime() const { return m_fLastEmissionTime; }

    // --- NiObject -------------------------------------------------------------------------

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    // Old files: the data's keys move into the two new interpolators.
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    void FillClone(NiPSysEmitterCtlr* pkClone, NiCloneContext& kContext);

private:
    // The two switch paths of AdvanceTo, at controller time fT.
    void AdvanceConstantSwitch(float fT, NiBoolInterpolator& kActive, NiFloatInterpolator& kRate);
    void AdvanceKeyedSwitch(float fT, NiBoolInterpolator& kActive, NiFloatInterpolator& kRate);
    // The system's last update time, 0 without a system.
    float GetSystemTime() const;
    bool RateAt(NiFloatInterpolator& kRate, float fTime, float& rfRate) const;

    NiPointer<NiInterpolator> m_spEmitterActiveInterpolator;
    // Only compared, never followed: tells a sequence's switch of interpolators.
    const NiInterpolator* m_pkLastBirthRateInterpolator = nullptr;
    float m_fLastEmissionTime = INVALID_TIME;
    bool m_bLastActive = false;
    // The switch keys' search position, kept between updates.
    std::uint32_t m_uiLastActiveIdx = 0;
    // Scratch list of the batch's ages; grows, never shrinks.
    std::vector<float> m_kAges;
};
