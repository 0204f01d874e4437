/*
 * Looks up single keys and the overall time span of a keyed interpolator through the per-channel
 * queries that a derived class answers. GetKeyAt does the guarded lookup, and GetKeyTimeRange uses
 * it to visit the channels.
 */
#include "engine/animation/interpolators/NiKeyBasedInterpolator.h"

#include "engine/core/object/NiDescribe.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiKeyBasedInterpolator, NiInterpolator);

NiAnimKey* NiKeyBasedInterpolator::GetKeyAt(std::uint32_t uiIndex, std::uint16_t usChannel) const {
    NiAnimKey* pkKeys = GetKeyArray(usChannel);
    if (!pkKeys || uiIndex >= GetKeyCount(usChannel)) return nullptr;
    return NiAnimKey::GetKeyAt(pkKeys, uiIndex, GetKeyStride(usChannel));
}

void NiKeyBasedInterpolator::GetKeyTimeRange(float& rfStart, float& rfEnd) const {
    bool bAny = false;
    rfStart = 0.0f;
    rfEnd = 0.0f;
    for (std::uint16_t usChannel = 0; usChannel < CountKeyChannels(); ++usChannel) {
        const std::uint32_t uiCount = GetKeyCount(usChannel);
        const NiAnimKey* pkFirst = GetKeyAt(0, usChannel);
        if (uiCount == 0 || !pkFirst) continue;
        const float fFirst = pkFirst->m_fTime;
        // The non-zero count and non-null first key prove this index valid, so the result needs no
        // null check. Reading just the two ends relies on keys being in time order.
        const float fLast = GetKeyAt(uiCount - 1, usChannel)->m_fTime;
        // The first channel with keys replaces the initial 0, which would otherwise become the
        // start for keys running from 2 to 5.
        rfStart = bAny ? std::min(rfStart, fFirst) : fFirst;
        rfEnd = bAny ? std::max(rfEnd, fLast) : fLast;
        bAny = true;
    }
}

void NiKeyBasedInterpolator::DescribeFields(NiDescription& kLines) const {
    NiInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
