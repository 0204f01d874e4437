/*
 * Evaluates bool keys so that a pulse lying wholly between two evaluations still shows once. Each
 * evaluation compares the keys' value and the segment index with those left by the one before, so
 * the result depends on the order of calls as well as on the time. m_spData must be set before
 * keys are evaluated.
 */
#include "engine/animation/interpolators/NiBoolTimelineInterpolator.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiBoolTimelineInterpolator, NiBoolInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBoolTimelineInterpolator);

void NiBoolTimelineInterpolator::EvaluateKeys(float fTime) {
    const NiKeyArrayHolder& kKeys = m_spData->GetArray();
    // Saved before the search below moves m_uiLastIdx on.
    m_uiPreviousIdx = m_uiLastIdx;
    const bool bValue =
        BoolValueAt(fTime, kKeys.GetKeys(), kKeys.GetKind(), kKeys.GetCount(), m_uiLastIdx, kKeys.GetStride());
    // A time on a key shows that key's value while the search ends on the segment before
    // it: the key the segment starts at was passed as well.
    std::uint32_t uiReached = m_uiLastIdx;
    if (uiReached + 1 < kKeys.GetCount() &&
        NiAnimKey::GetKeyAt(kKeys.GetKeys(), uiReached + 1, kKeys.GetStride())->m_fTime <= fTime) {
        ++uiReached;
    }
    bool bResult = bValue;
    // Only an unchanged value can hide a pulse. With keys false, true, false, going from index 0
    // to index 2 gives false both times, but key 1 was passed, so true is reported.
    if ((bValue ? 1 : 0) == m_ucPreviousValue && uiReached != m_uiPreviousIdx &&
        PassedKeyOfValue(!bValue, m_uiPreviousIdx, uiReached)) {
        bResult = !bValue;
    }
    // Keeps the keys' own value, not the reported pulse, so the pulse ends at the next evaluation.
    m_ucPreviousValue = bValue ? 1 : 0;
    m_kPose = bResult ? 1 : 0;
}

bool NiBoolTimelineInterpolator::PassedKeyOfValue(bool bValue, std::uint32_t uiFrom, std::uint32_t uiTo) const {
    const NiKeyArrayHolder& kKeys = m_spData->GetArray();
    const std::uint32_t uiCount = kKeys.GetCount();
    const auto AnyKeyOfValueIn = [&](std::uint32_t uiFirst, std::uint32_t uiEnd) {
        for (std::uint32_t i = uiFirst; i < uiEnd; ++i) {
            const NiAnimKey* pkKey = NiAnimKey::GetKeyAt(kKeys.GetKeys(), i, kKeys.GetStride());
            if (static_cast<const NiBoolKey*>(pkKey)->m_bValue == bValue) return true;
        }
        return false;
    };
    // The caller has ruled out equal indices. In an array of 5, going from 3 to 1 tests keys 4 and
    // 0.
    if (uiTo > uiFrom) return AnyKeyOfValueIn(uiFrom + 1, uiTo);
    // The time wrapped: the rest of the array, then its start.
    return AnyKeyOfValueIn(uiFrom + 1, uiCount) || AnyKeyOfValueIn(0, std::min(uiTo, uiCount));
}

void NiBoolTimelineInterpolator::DescribeFields(NiDescription& kLines) const {
    NiBoolInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiBoolTimelineInterpolator::FillClone(NiBoolTimelineInterpolator* pkClone, NiCloneContext& kContext) {
    NiBoolInterpolator::FillClone(pkClone, kContext);
    pkClone->m_uiPreviousIdx = m_uiPreviousIdx;
    pkClone->m_ucPreviousValue = m_ucPreviousValue;
}
