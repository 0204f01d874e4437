#pragma once
// What the four extra-data controllers share: interpolators of one value kind, pose and
// blend interpolators of that kind made from the extra data's current value, and the
// common update. Traits are those of the typed controller bases (NiTValueInterpController).
//
// The pose operations need a resolved extra data: without one no pose is made or synced.

#include "engine/animation/controllers/NiExtraDataController.h"
#include "engine/core/object/NiObjectNET.h"

#include <cstdint>

template <class Traits>
class NiTExtraDataController : public NiExtraDataController {
public:
    using Value = typename Traits::Value;

    // The value the resolved extra data holds now; false without one of the right class.
    virtual bool GetTargetValue(Value& rkValue) const = 0;

    bool AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t) const override {
        return pkInterpolator && Traits::Supports(*pkInterpolator);
    }
    NiInterpolator* MakePoseInterpolator(std::uint16_t) override {
        Value kValue{};
        if (!GetTargetValue(kValue)) return nullptr;
        return new typename Traits::Interpolator(Traits::ToPose(kValue));
    }
    // Only an interpolator of the kind takes the value; any other is left alone.
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, std::uint16_t) override {
        auto* pkPose = NiDynamicCast<typename Traits::Interpolator>(pkInterpolator);
        Value kValue{};
        if (pkPose && GetTargetValue(kValue)) pkPose->SetPoseValue(Traits::ToPose(kValue));
    }
    // The kind's blend; `bAccumulate` is ignored.
    NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t, bool bManagerControlled, bool, float fWeightThreshold,
                                               std::uint8_t ucArraySize) override {
        return new typename Traits::Blend(bManagerControlled, fWeightThreshold, ucArraySize);
    }

protected:
    NiTExtraDataController() = default;

    // The common update: true, with the value, when the subclass is to write it into its
    // extra data. Nothing is written without an interpolator, target or extra data, or when
    // the interpolator fails.
    bool ComputeUpdateValue(float fTime, Value& rkValue) {
        if (!PrepareUpdate(fTime) || !m_spInterpolator || !m_pTarget || !m_spExtraData) return false;
        return Traits::Compute(*m_spInterpolator, m_fScaledTime, m_pTarget, rkValue);
    }
};
