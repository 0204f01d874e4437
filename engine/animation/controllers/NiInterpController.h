#pragma once
// The base of the controllers that take their values from interpolators. It exposes the
// interpolator slots by index and by identifier text, so that controller sequences can find
// a slot, put a blend interpolator into it and drive it. A new controller is not managed;
// binding a sequence sets the managed bit, after which the controller's own time settings
// are ignored and its blend interpolators receive weights and times from the sequences.
//
// File form: the time controller's fields; files 10.1.0.104 to 10.1.0.108 follow them with a
// managed byte (non-zero: managed).

#include "engine/core/object/NiTimeController.h"

#include <cstdint>

class NiBlendInterpolator;
class NiInterpolator;

class NiInterpController : public NiTimeController {
public:
    NI_DECLARE_TYPE

    // FindInterpolatorIndex's answer when no slot matches.
    static constexpr std::uint16_t INVALID_INDEX = 0xFFFF;

    virtual std::uint16_t CountInterpolators() const = 0;
    // The identifier of a slot, null when the slots are not named.
    virtual const char* GetInterpolatorKey(std::uint16_t usIndex) const = 0;
    virtual std::uint16_t FindInterpolatorIndex(const char* pcKey) const = 0;
    virtual NiInterpolator* GetInterpolatorAt(std::uint16_t usIndex) const = 0;
    virtual void SetInterpolatorAt(NiInterpolator* pkInterpolator, std::uint16_t usIndex) = 0;
    // Unless managed, the key range becomes 0 to 0.
    virtual void RefreshKeyRange();
    // The controller's identifier among controllers of its class on one object.
    virtual const char* GetTargetKey() const = 0;
    // A new interpolator holding the target's current value.
    virtual NiInterpolator* MakePoseInterpolator(std::uint16_t usIndex) = 0;
    // Sets a pose interpolator to the target's current value.
    virtual void SyncPoseInterpolator(NiInterpolator* pkInterpolator, std::uint16_t usIndex) = 0;
    virtual NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t usIndex, bool bManagerControlled,
                                                       bool bAccumulate, float fWeightThreshold,
                                                       std::uint8_t ucArraySize) = 0;
    virtual void EnsureTimeRange(float fStart, float fEnd) = 0;
    virtual bool AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t usIndex) const = 0;

    void ReadFromStream(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    NiInterpController() { SetManaged(false); }
};
