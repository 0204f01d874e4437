/*
 * Builds one NiTransformData whose three channels are filled in step, so that translation,
 * rotation and scale share the same key times. The key arrays come from the key operation table,
 * are written in one loop, and are then handed to the data object, which the caller receives as a
 * raw pointer.
 */
#pragma once
// Transform data the animation benchmarks share: linear translation, rotation and scale keys
// along a smooth path, spaced evenly in time, differing by the seed.

#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiRotationKey.h"

#include <cmath>
#include <cstdint>

inline NiTransformData* MakeBenchTransformData(std::uint32_t uiSeed, std::uint32_t uiKeys, float fKeySpacing) {
    auto* pkData = new NiTransformData();
    auto* pkPositions =
        static_cast<NiPositionKey*>(NiGetKeyOperations(ContentPosition, KeyLinear).m_pfnNewArray(uiKeys));
    auto* pkRotations =
        static_cast<NiRotationKey*>(NiGetKeyOperations(ContentRotation, KeyLinear).m_pfnNewArray(uiKeys));
    auto* pkScales = static_cast<NiFloatKey*>(NiGetKeyOperations(ContentFloat, KeyLinear).m_pfnNewArray(uiKeys));
    for (std::uint32_t i = 0; i < uiKeys; ++i) {
        const float fTime = static_cast<float>(i) * fKeySpacing;
        // The seed only shifts the phase: seed 20 starts at a = 1.0, where seed 0 starts at 0. The
        // quaternion below stays unit length, and the scale stays between 0.5 and 1.5.
        const float a = 0.05f * static_cast<float>(i + uiSeed);
        pkPositions[i].m_fTime = fTime;
        pkPositions[i].m_kValue = NiVec3(std::sin(a), std::cos(a), a);
        pkRotations[i].m_fTime = fTime;
        pkRotations[i].m_kValue = NiQuat(std::cos(a), std::sin(a), 0.0f, 0.0f);
        pkScales[i].m_fTime = fTime;
        pkScales[i].m_fValue = 1.0f + 0.5f * std::sin(a);
    }
    // Must follow the loop, which writes only the time and value of each rotation key.
    NiGetKeyOperations(ContentRotation, KeyLinear).m_pfnFillDerived(pkRotations, uiKeys, sizeof(NiRotationKey));
    pkData->ReplaceTranslationKeys(pkPositions, uiKeys, KeyLinear);
    pkData->ReplaceRotationKeys(pkRotations, uiKeys, KeyLinear);
    pkData->ReplaceScaleKeys(pkScales, uiKeys, KeyLinear);
    return pkData;
}
