#pragma once
// Blends the transforms of its entries part by part (NiTransformBlendSum). It keeps no
// value of its own: the blended transform goes straight to the caller.
//
// File form: the blend's fields; files up to 10.1.0.109 follow them with a transform that
// is read and dropped.

#include "engine/animation/blend/NiBlendInterpolator.h"
#include "engine/animation/blend/NiTransformBlendSum.h"

#include <cstdint>

class NiBlendTransformInterpolator : public NiBlendInterpolator {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no slots.
    NiBlendTransformInterpolator() = default;
    NiBlendTransformInterpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize)
        : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    bool ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) override;
    // ComputeTransform in two halves, for a caller that mixes many blends each frame: the
    // sources of many blends then run back to back, as they would on their own, instead of
    // each waiting for the mixing of the one before. EvaluateSources writes the value of
    // every source ComputeTransform would mix, in the same order (all unset for a source
    // that fails or has no time), to pkValues, which has room for GetInterpCount() values,
    // and returns how many it wrote. BlendSources, with the blend unchanged in between,
    // gives ComputeTransform's transform; it answers whether any part is set.
    std::uint8_t EvaluateSources(float fTime, NiObject* pkTarget, NiQuatTransform* pkValues);
    bool BlendSources(const NiQuatTransform* pkValues, NiQuatTransform& rkValue) const;
    bool IsTransformSupported() const override;
    bool AcceptsBlendSource(const NiInterpolator* pkInterpolator) const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    // The entry's source at fEntryTime into rkValue, all unset when it fails or the time is unset.
    static void EvaluateEntry(NiInterpolator& kSource, float fEntryTime, NiObject* pkTarget, NiQuatTransform& rkValue);
};

// Inline, with the sum and the result in registers up to the caller's use of it.
inline bool NiBlendTransformInterpolator::BlendSources(const NiQuatTransform* pkValues, NiQuatTransform& rkValue) const {
    if (m_ucInterpCount == 0) return false;
    if (m_ucInterpCount == 1) {
        rkValue = pkValues[0];
        return !rkValue.IsInvalid();
    }
    NiTransformBlendSum kSum;
    std::uint8_t ucNext = 0;
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        const NiBlendEntry& kEntry = m_pkEntries[i];
        if (kEntry.m_spInterpolator && kEntry.m_fNormalizedWeight > 0.0f) {
            kSum.Add(kEntry.m_fNormalizedWeight, pkValues[ucNext++]);
        }
    }
    return kSum.GetResult(rkValue);
}
