#pragma once
// Sources the blend tests mix: interpolators whose values move linearly between two keys
// at times 0 and 1 (held outside), built through the key tables.

#include "engine/animation/data/NiFloatData.h"
#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"

namespace blend_test {

// A float going from fAtZero at time 0 to fAtOne at time 1.
inline NiFloatInterpolator* LinearFloat(float fAtZero, float fAtOne) {
    auto* pkKeys = static_cast<NiFloatKey*>(NiGetKeyOperations(ContentFloat, KeyLinear).m_pfnNewArray(2));
    pkKeys[0].m_fTime = 0.0f;
    pkKeys[0].m_fValue = fAtZero;
    pkKeys[1].m_fTime = 1.0f;
    pkKeys[1].m_fValue = fAtOne;
    auto* pkData = new NiFloatData();
    pkData->ReplaceKeys(pkKeys, 2, KeyLinear);
    return new NiFloatInterpolator(pkData);
}

// A transform translating from kAtZero at time 0 to kAtOne at time 1; rotation and scale
// stay unset.
inline NiTransformInterpolator* LinearTranslation(const NiVec3& kAtZero, const NiVec3& kAtOne) {
    auto* pkKeys = static_cast<NiPositionKey*>(NiGetKeyOperations(ContentPosition, KeyLinear).m_pfnNewArray(2));
    pkKeys[0].m_fTime = 0.0f;
    pkKeys[0].m_kValue = kAtZero;
    pkKeys[1].m_fTime = 1.0f;
    pkKeys[1].m_kValue = kAtOne;
    auto* pkData = new NiTransformData();
    pkData->ReplaceTranslationKeys(pkKeys, 2, KeyLinear);
    return new NiTransformInterpolator(pkData);
}

}  // namespace blend_test
