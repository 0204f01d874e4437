#pragma once
// A bool interpolator that never misses a short pulse: when the keys' value at the time
// equals the value of the previous evaluation, a key of the opposite value passed over
// since then is reported once, for this evaluation.

#include "engine/animation/interpolators/NiBoolInterpolator.h"

class NiBoolTimelineInterpolator : public NiBoolInterpolator {
public:
    NI_DECLARE_TYPE

    NiBoolTimelineInterpolator() = default;
    explicit NiBoolTimelineInterpolator(bool bPose) : NiBoolInterpolator(bPose) {}
    explicit NiBoolTimelineInterpolator(NiBoolData* pkData) : NiBoolInterpolator(pkData) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    void DescribeFields(NiDescription& kLines) const override;

protected:
    void EvaluateKeys(float fTime) override;
    void FillClone(NiBoolTimelineInterpolator* pkClone, NiCloneContext& kContext);

private:
    // True when a key of the value lies strictly between the two indices walking forward,
    // wrapping past the end of the array when the new index is the smaller.
    bool PassedKeyOfValue(bool bValue, std::uint32_t uiFrom, std::uint32_t uiTo) const;

    std::uint32_t m_uiPreviousIdx = 0;
    std::uint8_t m_ucPreviousValue = 0;
};
