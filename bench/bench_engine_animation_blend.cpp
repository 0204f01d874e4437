// ComputeTransform of 1,000 transform blends with 1, 2 and 3 entries (keyed transform
// sources, equal priorities, unequal weights) at steadily increasing times, one call each
// per frame. Baseline in the same run: the same sources' ComputeTransform called directly.

#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiRotationKey.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/object/NiPointer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t kQuantityCount = 1000;
// Times run from 0 to 9.9, so a sweep lasts about 268 frames before it starts over.
constexpr std::uint32_t kKeys = 100;
constexpr float kKeySpacing = 0.1f;
// About a third of a key per frame.
constexpr float kTimeStep = 0.037f;
constexpr float kEndTime = (kKeys - 1) * kKeySpacing;

// The cast is unchecked: Key has to be the type that the table allocates for this content with
// linear keys, or the indexing in MakeSource would use the wrong size.
template <class Key>
Key* NewKeys(KeyContent eContent) {
    return static_cast<Key*>(NiGetKeyOperations(eContent, KeyLinear).m_pfnNewArray(kKeys));
}

// A source with linear translation, rotation and scale keys, different for every seed.
NiTransformInterpolator* MakeSource(std::uint32_t uiSeed) {
    auto* pkPositions = NewKeys<NiPositionKey>(ContentPosition);
    auto* pkRotations = NewKeys<NiRotationKey>(ContentRotation);
    auto* pkScales = NewKeys<NiFloatKey>(ContentFloat);
    for (std::uint32_t i = 0; i < kKeys; ++i) {
        const float fTime = static_cast<float>(i) * kKeySpacing;
        // Each seed shifts the curve by seven keys, or 0.21 radians, so key 0 of seed 1 equals key
        // 7 of seed 0.
        const float a = 0.03f * static_cast<float>(i + 7 * uiSeed);
        pkPositions[i].m_fTime = pkRotations[i].m_fTime = pkScales[i].m_fTime = fTime;
        pkPositions[i].m_kValue = NiVec3(std::cos(a), a, std::sin(a));
        // The squares of cos and sin add up to 1, which keeps the rotation unit length. The scale
        // below stays between 0.75 and 1.25.
        pkRotations[i].m_kValue = NiQuat(std::cos(a), 0.0f, std::sin(a), 0.0f);
        pkScales[i].m_fValue = 1.0f + 0.25f * std::cos(a);
    }
    // Done while the array is still at hand and after all its values are set, since the next lines
    // pass it on to the transform data.
    NiGetKeyOperations(ContentRotation, KeyLinear).m_pfnFillDerived(pkRotations, kKeys, sizeof(NiRotationKey));
    auto* pkData = new NiTransformData();
    pkData->ReplaceTranslationKeys(pkPositions, kKeys, KeyLinear);
    pkData->ReplaceRotationKeys(pkRotations, kKeys, KeyLinear);
    pkData->ReplaceScaleKeys(pkScales, kKeys, KeyLinear);
    return new NiTransformInterpolator(pkData);
}

// Builds the same blends for the same entry count on each call, which is what lets the two
// benchmarks be compared.
std::vector<NiPointer<NiBlendTransformInterpolator>> MakeBlends(std::uint8_t ucEntries) {
    std::vector<NiPointer<NiBlendTransformInterpolator>> kBlends;
    for (std::uint32_t i = 0; i < kQuantityCount; ++i) {
        auto* pkBlend = new NiBlendTransformInterpolator(false, 0.0f, 2);
        for (std::uint8_t j = 0; j < ucEntries; ++j) {
            // Seeds advance by three per blend, so up to three entries never share one: blend 0
            // uses 0 to 2, blend 1 uses 3 to 5. The weights are 1, 2 and 3.
            pkBlend->AddBlendItem(MakeSource(i * 3 + j), 1.0f + static_cast<float>(j), 0, 1.0f);
        }
        kBlends.emplace_back(pkBlend);
    }
    return kBlends;
}

// Returns to 0 after the last key, so the sources are always asked for a time inside their key
// range.
float NextTime(float fTime) {
    fTime += kTimeStep;
    return fTime > kEndTime ? 0.0f : fTime;
}

void BM_BlendTransform(benchmark::State& state) {
    const auto kBlends = MakeBlends(static_cast<std::uint8_t>(state.range(0)));
    float fTime = 0.0f;
    NiQuatTransform kValue;
    for (auto _ : state) {
        // One iteration is a whole frame: every blend is computed at the same time, and only then
        // does the time advance. The reported time therefore covers 1,000 blends.
        for (const auto& spBlend : kBlends) {
            spBlend->ComputeTransform(fTime, nullptr, kValue);
            benchmark::DoNotOptimize(kValue);
        }
        fTime = NextTime(fTime);
    }
}
BENCHMARK(BM_BlendTransform)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The blends' own sources, each computed directly.
void BM_BlendSourcesDirectly(benchmark::State& state) {
    // kBlends has to stay alive through the timed loop, because kSources holds only raw pointers
    // taken from it.
    const auto kBlends = MakeBlends(static_cast<std::uint8_t>(state.range(0)));
    std::vector<NiInterpolator*> kSources;
    for (const auto& spBlend : kBlends) {
        for (std::uint8_t j = 0; j < spBlend->GetArraySize(); ++j) {
            // The array may have more slots than entries, so empty ones are skipped. What remains
            // is 1,000 sources per entry, in the order of the blends.
            if (NiInterpolator* pkSource = spBlend->GetInterpolator(j)) kSources.push_back(pkSource);
        }
    }
    float fTime = 0.0f;
    NiQuatTransform kValue;
    for (auto _ : state) {
        for (NiInterpolator* pkSource : kSources) {
            pkSource->ComputeTransform(fTime, nullptr, kValue);
            benchmark::DoNotOptimize(kValue);
        }
        fTime = NextTime(fTime);
    }
}
BENCHMARK(BM_BlendSourcesDirectly)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
