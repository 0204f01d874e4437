/*
 * Turns the entries' flags into one by a weighted vote, with an invalid value when no entry gives
 * a flag.
 */
#include "engine/animation/blend/NiBlendBoolInterpolator.h"

NI_IMPLEMENT_TYPE(NiBlendBoolInterpolator, NiBlendInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBlendBoolInterpolator);

bool NiBlendBoolInterpolator::BlendValues(float fTime, NiObject* pkTarget, std::uint8_t& rucValue) {
    float fTotal = 1.0f;
    float fTrue = 0.0f;
    bool bAny = false;
    ForEachWeightedEntry(fTime, [&](const NiBlendEntry& kEntry, float fEntryTime) {
        bool bValue = false;
        if (fEntryTime == INVALID_TIME || !kEntry.m_spInterpolator->ComputeBool(fEntryTime, pkTarget, bValue)) {
            fTotal -= kEntry.m_fNormalizedWeight;
            return;
        }
        if (bValue) fTrue += kEntry.m_fNormalizedWeight;
        bAny = true;
    });
    if (!bAny) {
        rucValue = NiBlendBoolTraits::INVALID;
        return false;
    }
    // With weights of 0.375 true, 0.375 false and 0.25 without a value, the share is 0.375 / 0.75
    // = 0.5, which counts as true.
    rucValue = fTrue / fTotal < 0.5f ? 0 : 1;
    return true;
}
