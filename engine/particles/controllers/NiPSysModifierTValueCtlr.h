#pragma once
// What the bool and float modifier controllers share: the update that sets the modifier's
// parameter from the interpolator, pose and blend interpolators of the value kind, and the
// key data of files before 10.1.0.104 turned into an interpolator at link time.
//
// Traits are the animation library's controller traits of the kind (Value, Interpolator,
// Blend, Supports, Compute, ToPose).
//
// File form: the modifier controller's fields; files before 10.1.0.104 follow them with the
// link to the key data.

#include "engine/animation/interpolators/NiInterpolator.h"
#include "engine/core/object/NiObjectNET.h"
#include "engine/particles/controllers/NiPSysModifierCtlr.h"

#include <cstdint>

template <class Traits>
class NiPSysModifierTValueCtlr : public NiPSysModifierCtlr {
public:
    using Value = typename Traits::Value;

    // The parameter of the modifier, read and written directly.
    virtual void GetTargetValue(Value& rkValue) const = 0;
    virtual void SetTargetValue(const Value& kValue) = 0;

    // A managed controller evaluates at every update; an unmanaged one skips a repeated
    // time unless its interpolator follows a target. Nothing without a modifier or value.
    void AdvanceTo(float fTime) override {
        if (!m_pkModifier || !PrepareUpdate(fTime) || !m_spInterpolator) return;
        Value kValue{};
        if (Traits::Compute(*m_spInterpolator, m_fScaledTime, m_pTarget, kValue)) SetTargetValue(kValue);
    }

    bool AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t) const override {
        return pkInterpolator && Traits::Supports(*pkInterpolator);
    }
    NiInterpolator* MakePoseInterpolator(std::uint16_t) override {
        Value kValue{};
        GetTargetValue(kValue);
        return new typename Traits::Interpolator(kValue);
    }
    // Only an interpolator of the kind takes the current value (its keys are dropped).
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, std::uint16_t) override {
        auto* pkPose = NiDynamicCast<typename Traits::Interpolator>(pkInterpolator);
        if (!pkPose) return;
        Value kValue{};
        GetTargetValue(kValue);
        pkPose->SetPoseValue(Traits::ToPose(kValue));
    }
    NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t, bool bManagerControlled, bool, float fWeightThreshold,
                                               std::uint8_t ucArraySize) override {
        return new typename Traits::Blend(bManagerControlled, fWeightThreshold, ucArraySize);
    }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiPSysModifierCtlr::ReadFromStream(kStream);
        ReadOldKeyDataLink(kStream);
    }
    void ResolveLinks(NiObjectStream& kStream) override {
        NiPSysModifierCtlr::ResolveLinks(kStream);
        ResolveOldKeyData(kStream);
    }

protected:
    NiPSysModifierTValueCtlr() = default;
    explicit NiPSysModifierTValueCtlr(const char* pcModifierName) : NiPSysModifierCtlr(pcModifierName) {}
};
