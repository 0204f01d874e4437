/*
 * Blends rotations as a running mean brought back to unit length after each entry, so the result
 * can depend on the order of the entries.
 */
#include "engine/animation/blend/NiBlendQuaternionInterpolator.h"

NI_IMPLEMENT_TYPE(NiBlendQuaternionInterpolator, NiBlendInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBlendQuaternionInterpolator);

bool NiBlendQuaternionInterpolator::BlendValues(float fTime, NiObject* pkTarget, NiQuat& rkValue) {
    NiQuat kMean(0.0f, 0.0f, 0.0f, 0.0f);
    float fTotal = 0.0f;
    ForEachWeightedEntry(fTime, [&](const NiBlendEntry& kEntry, float fEntryTime) {
        NiQuat kRotation;
        if (fEntryTime == INVALID_TIME || !kEntry.m_spInterpolator->ComputeRotation(fEntryTime, pkTarget, kRotation)) {
            return;
        }
        // A quaternion and its negation are the same rotation, so without the turn two near-equal
        // rotations could cancel out.
        if (fTotal > 0.0f && NiQuat::Dot(kMean, kRotation) < 0.0f) kRotation = kRotation.Negated();
        // For the first entry fTotal is 0, so the mean becomes that rotation whatever its weight.
        kMean = kMean.Times(fTotal).Add(kRotation.Times(kEntry.m_fNormalizedWeight));
        kMean.Normalize();
        fTotal += kEntry.m_fNormalizedWeight;
    });
    if (fTotal <= 0.0f) {
        rkValue = NiQuat::UNSET;
        return false;
    }
    rkValue = kMean;
    return true;
}
