/*
 * Computes a blended transform from the entries. A lone entry answers directly, while several are
 * evaluated in turn into a NiTransformBlendSum that mixes translation, rotation and scale
 * separately. Reading also steps over the extra transform that older files carry.
 */
#include "engine/animation/blend/NiBlendTransformInterpolator.h"

#include "engine/animation/blend/NiTransformBlendSum.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiBlendTransformInterpolator, NiBlendInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBlendTransformInterpolator);

namespace {

// The last version that stores a transform after the blend's fields.
constexpr std::uint32_t kLastStoredValueVersion = 0x0A01006D;  // 10.1.0.109

}  // namespace

bool NiBlendTransformInterpolator::ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) {
    m_fLastTime = fTime;
    // rkValue stays as it was here, while a blend of several entries that finds nothing sets every
    // part to unset.
    if (m_ucInterpCount == 0) return false;
    if (m_ucInterpCount == 1) {
        const float fEntryTime = GetSingleEvaluationTime(fTime);
        return fEntryTime != INVALID_TIME && m_pkSingleInterp &&
               m_pkSingleInterp->ComputeTransform(fEntryTime, pkTarget, rkValue);
    }
    // Has to come before the sum: its totals start at 1, so its means are right only with weights
    // that add up to 1.
    ComputeNormalizedWeights();
    NiTransformBlendSum kSum;
    ForEachWeightedEntry(fTime, [&](const NiBlendEntry& kEntry, float fEntryTime) {
        NiQuatTransform kSource;
        EvaluateEntry(*kEntry.m_spInterpolator, fEntryTime, pkTarget, kSource);
        kSum.Add(kEntry.m_fNormalizedWeight, kSource);
    });
    return kSum.GetResult(rkValue);
}

bool NiBlendTransformInterpolator::IsTransformSupported() const {
    return true;
}

bool NiBlendTransformInterpolator::AcceptsBlendSource(const NiInterpolator* pkInterpolator) const {
    return pkInterpolator && pkInterpolator->IsTransformSupported();
}

void NiBlendTransformInterpolator::ReadFromStream(NiObjectStream& kStream) {
    NiBlendInterpolator::ReadFromStream(kStream);
    if (kStream.GetFileVersion() <= kLastStoredValueVersion) {
        // The bytes have to be consumed although the value is not used, or the next read would
        // begin inside this transform.
        NiQuatTransform kDropped;
        kDropped.LoadBinary(kStream);
    }
}

void NiBlendTransformInterpolator::DescribeFields(NiDescription& kLines) const {
    NiBlendInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
