#pragma once
// What the float, bool and point controller bases share: a single interpolator of one value
// kind, pose and blend interpolators of that kind, and the common update. The particle
// modifier controllers take the same over NiPSysModifierCtlr (Base).
//
// Traits name the kind: Value (what the target holds), Interpolator (the key-based pose
// interpolator), Blend (the blend of the kind), Supports() and Compute() (the
// interpolator's support query and compute operation of the kind), and ToPose() (the
// value as the pose interpolator stores it).

#include "engine/animation/controllers/NiSingleInterpController.h"
#include "engine/core/object/NiObjectNET.h"

#include <cstdint>

template <class Traits, class Base = NiSingleInterpController>
class NiTValueInterpController : public Base {
public:
    using Value = typename Traits::Value;

    // The value the target holds now.
    virtual void GetTargetValue(Value& rkValue) const = 0;

    bool AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t) const override {
        return pkInterpolator && Traits::Supports(*pkInterpolator);
    }
    NiInterpolator* MakePoseInterpolator(std::uint16_t) override {
        Value kValue{};
        GetTargetValue(kValue);
        return new typename Traits::Interpolator(kValue);
    }
    // Only an interpolator of the kind takes the target's value; any other is left alone.
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, std::uint16_t) override {
        auto* pkPose = NiDynamicCast<typename Traits::Interpolator>(pkInterpolator);
        if (!pkPose) return;
        Value kValue{};
        GetTargetValue(kValue);
        pkPose->SetPoseValue(Traits::ToPose(kValue));
    }
    // The kind's blend; these values do not accumulate, so `bAccumulate` is ignored.
    NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t, bool bManagerControlled, bool, float fWeightThreshold,
                                               std::uint8_t ucArraySize) override {
        return new typename Traits::Blend(bManagerControlled, fWeightThreshold, ucArraySize);
    }

protected:
    NiTValueInterpController() = default;
    using Base::Base;

    // The common update: true, with the value, when the subclass is to write it into its
    // target. Managed controllers compute at every call; unmanaged ones skip a repeated
    // time unless the interpolator needs every update. Nothing is written without an
    // interpolator or target, or when the interpolator fails.
    bool ComputeUpdateValue(float fTime, Value& rkValue) {
        if (!this->PrepareUpdate(fTime) || !this->m_spInterpolator || !this->m_pTarget) return false;
        return Traits::Compute(*this->m_spInterpolator, this->m_fScaledTime, this->m_pTarget, rkValue);
    }
    // The target when it has the class T (or derives from it), else null: a controller
    // attached to an object of another class writes nothing to it.
    template <class T>
    T* TargetAs() const {
        return NiDynamicCast<T>(static_cast<NiObject*>(this->m_pTarget));
    }
};
