#pragma once
// Key data for the path tests: position keys of the path and float keys of the
// percentages, made through the key operation table as the game makes its camera paths.

#include "engine/animation/data/NiFloatData.h"
#include "engine/animation/data/NiPosData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiPositionKey.h"

#include <initializer_list>

namespace path_test {

struct BezierPoint {
    float fTime;
    NiVec3 kValue;
    NiVec3 kIn;
    NiVec3 kOut;
};

struct LinearPoint {
    float fTime;
    NiVec3 kValue;
};

// Bezier keys with their derived values filled in.
inline NiPosData* BezierPath(std::initializer_list<BezierPoint> kPoints) {
    const KeyOperations& kOps = NiGetKeyOperations(ContentPosition, KeyBezier);
    const auto uiCount = static_cast<std::uint32_t>(kPoints.size());
    auto* pkKeys = static_cast<NiPositionBezierKey*>(kOps.m_pfnNewArray(uiCount));
    std::uint32_t i = 0;
    for (const BezierPoint& kPoint : kPoints) {
        pkKeys[i].m_fTime = kPoint.fTime;
        pkKeys[i].m_kValue = kPoint.kValue;
        pkKeys[i].m_kInTangent = kPoint.kIn;
        pkKeys[i].m_kOutTangent = kPoint.kOut;
        ++i;
    }
    kOps.m_pfnFillDerived(pkKeys, uiCount, sizeof(NiPositionBezierKey));
    auto* pkData = new NiPosData();
    pkData->SetKeys(pkKeys, uiCount, KeyBezier);
    return pkData;
}

inline NiPosData* LinearPath(std::initializer_list<LinearPoint> kPoints) {
    const KeyOperations& kOps = NiGetKeyOperations(ContentPosition, KeyLinear);
    const auto uiCount = static_cast<std::uint32_t>(kPoints.size());
    auto* pkKeys = static_cast<NiPositionKey*>(kOps.m_pfnNewArray(uiCount));
    std::uint32_t i = 0;
    for (const LinearPoint& kPoint : kPoints) {
        pkKeys[i].m_fTime = kPoint.fTime;
        pkKeys[i].m_kValue = kPoint.kValue;
        ++i;
    }
    auto* pkData = new NiPosData();
    pkData->SetKeys(pkKeys, uiCount, KeyLinear);
    return pkData;
}

// Linear float keys from (time, value) pairs.
inline NiFloatData* LinearFloats(std::initializer_list<std::pair<float, float>> kPoints) {
    const KeyOperations& kOps = NiGetKeyOperations(ContentFloat, KeyLinear);
    const auto uiCount = static_cast<std::uint32_t>(kPoints.size());
    auto* pkKeys = static_cast<NiFloatKey*>(kOps.m_pfnNewArray(uiCount));
    std::uint32_t i = 0;
    for (const auto& [fTime, fValue] : kPoints) {
        pkKeys[i].m_fTime = fTime;
        pkKeys[i].m_fValue = fValue;
        ++i;
    }
    auto* pkData = new NiFloatData();
    pkData->SetKeys(pkKeys, uiCount, KeyLinear);
    return pkData;
}

// Percentages that follow the time: 0 -> 0 and 1 -> 1.
inline NiFloatData* IdentityPercentages() {
    return LinearFloats({{0.0f, 0.0f}, {1.0f, 1.0f}});
}

// The same percentage at every time.
inline NiFloatData* ConstantPercentage(float fPercent) {
    return LinearFloats({{0.0f, fPercent}, {1.0f, fPercent}});
}

}  // namespace path_test
