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
    // ComputeTransform in steps, for a caller that mixes many blends each frame (the
    // multi-target controller): the sources of many blends then run back to back, as they
    // would on their own, and the mixes do not wait on one another. EvaluateSources writes
    // the value of every source ComputeTransform would mix, in the same order (all unset for
    // a source that fails or has no time), to pkValues, which has room for GetInterpCount()
    // values, and returns how many it wrote. BlendSources, with the blend unchanged in
    // between, gives ComputeTransform's transform, except that when rbRotationSum comes back
    // set the rotation is still the weighted sum, for NiTransformBlendSum::MakeRotationUnit
    // to finish; it answers whether any part is set.
    std::uint8_t EvaluateSources(float fTime, NiObject* pkTarget, NiQuatTransform* pkValues);
    bool BlendSources(const NiQuatTransform* pkValues, NiQuatTransform& rkValue, bool& rbRotationSum) const;
    bool IsTransformSupported() const override;
    bool AcceptsBlendSource(const NiInterpolator* pkInterpolator) const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    // The source at fEntryTime into rkValue; all unset when it fails or the time is unset.
    static void EvaluateEntry(NiInterpolator& kSource, float fEntryTime, NiObject* pkTarget, NiQuatTransform& rkValue);
};

// Inline: run for every transform blend of a model each frame.
inline void NiBlendTransformInterpolator::EvaluateEntry(NiInterpolator& kSource, float fEntryTime,
                                                        NiObject* pkTarget, NiQuatTransform& rkValue) {
    // An all-unset source counts in the blend exactly as a missing one: it gives up its
    // weight from the translation and scale totals and adds nothing.
    if (fEntryTime == INVALID_TIME || !kSource.ComputeTransform(fEntryTime, pkTarget, rkValue)) {
        rkValue = NiQuatTransform();
    }
}

inline std::uint8_t NiBlendTransformInterpolator::EvaluateSources(float fTime, NiObject* pkTarget,
                                                                  NiQuatTransform* pkValues) {
    m_fLastTime = fTime;
    if (m_ucInterpCount == 0) return 0;
    if (m_ucInterpCount == 1) {
        if (!m_pkSingleInterp) {
            pkValues[0] = NiQuatTransform();
            return 1;
        }
        EvaluateEntry(*m_pkSingleInterp, GetSingleEvaluationTime(fTime), pkTarget, pkValues[0]);
        return 1;
    }
    ComputeNormalizedWeights();
    std::uint8_t ucCount = 0;
    ForEachWeightedEntry(fTime, [&](const NiBlendEntry& kEntry, float fEntryTime) {
        EvaluateEntry(*kEntry.m_spInterpolator, fEntryTime, pkTarget, pkValues[ucCount++]);
    });
    return ucCount;
}

// Inline, with the sum in registers.
inline bool NiBlendTransformInterpolator::BlendSources(const NiQuatTransform* pkValues, NiQuatTransform& rkValue,
                                                       bool& rbRotationSum) const {
    rbRotationSum = false;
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
    return kSum.GetResultBeforeUnitRotation(rkValue, rbRotationSum);
}
