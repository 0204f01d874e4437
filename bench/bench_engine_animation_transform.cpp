// ComputeTransform of 1,000 transform interpolators (linear translation, rotation and scale
// keys) at steadily increasing times, one call each per frame. Baseline in the same run:
// the three searching key evaluations called directly over the same arrays.

#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiRotationKey.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/object/NiPointer.h"

#include "bench/BenchTransformData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Both benchmarks evaluate key data made from the same seeds at the same series of times, which
// NextTime produces. One goes through the interpolator objects, and the other reads the key arrays
// out of the data and calls the position, rotation and float evaluations itself, so the gap
// between them is what the interpolator adds. The state that lasts from frame to frame in the
// direct version is three index slots per data object.
constexpr std::uint32_t kInterpolatorCount = 1000;
constexpr std::uint32_t kKeys = 100;
constexpr float kKeySpacing = 0.1f;
// About a third of a key per frame.
constexpr float kTimeStep = 0.037f;
constexpr float kEndTime = (kKeys - 1) * kKeySpacing;

NiTransformData* MakeData(std::uint32_t uiSeed) {
    return MakeBenchTransformData(uiSeed, kKeys, kKeySpacing);
}

// Starts again at 0 once the next step would pass the last key, and drops the remainder. From
// 9.879 the step gives 9.916, which is over 9.9, so the next frame runs at 0. Every time asked for
// therefore lies within the keys.
float NextTime(float fTime) {
    fTime += kTimeStep;
    return fTime > kEndTime ? 0.0f : fTime;
}

void BM_ComputeTransform(benchmark::State& state) {
    std::vector<NiPointer<NiTransformInterpolator>> kInterpolators;
    for (std::uint32_t i = 0; i < kInterpolatorCount; ++i) {
        kInterpolators.emplace_back(new NiTransformInterpolator(MakeData(i)));
    }
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime = NextTime(fTime);
        for (const auto& spInterpolator : kInterpolators) {
            NiQuatTransform kValue;
            // Both the returned flag and the transform are passed on as used; otherwise the
            // compiler could drop part of the evaluation.
            benchmark::DoNotOptimize(spInterpolator->ComputeTransform(fTime, nullptr, kValue));
            benchmark::DoNotOptimize(kValue);
        }
    }
    state.SetItemsProcessed(state.iterations() * kInterpolatorCount);
}
BENCHMARK(BM_ComputeTransform);

void BM_DirectKeySearches(benchmark::State& state) {
    struct Channels {
        NiPointer<NiTransformData> spData;
        // One slot each for translation, rotation and scale, starting at 0. They stay with the
        // channel between frames and are not shared, since a position in one key array says
        // nothing about another.
        std::uint32_t auiLast[3] = {};
    };
    std::vector<Channels> kChannels(kInterpolatorCount);
    for (std::uint32_t i = 0; i < kInterpolatorCount; ++i) kChannels[i].spData = MakeData(i);
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime = NextTime(fTime);
        for (Channels& kChannel : kChannels) {
            // References to the holders, so no keys are copied. Each holder supplies its own kind,
            // count and stride, and the stride is needed to step through keys whose size depends
            // on their kind.
            const NiKeyArrayHolder& kT = kChannel.spData->GetTranslations();
            const NiKeyArrayHolder& kR = kChannel.spData->GetRotations();
            const NiKeyArrayHolder& kS = kChannel.spData->GetScales();
            benchmark::DoNotOptimize(PositionValueAt(fTime, kT.GetKeys(), kT.GetKind(), kT.GetCount(),
                                                     kChannel.auiLast[0], kT.GetStride()));
            benchmark::DoNotOptimize(RotationValueAt(fTime, kR.GetKeys(), kR.GetKind(), kR.GetCount(),
                                                     kChannel.auiLast[1], kR.GetStride()));
            benchmark::DoNotOptimize(
                FloatValueAt(fTime, kS.GetKeys(), kS.GetKind(), kS.GetCount(), kChannel.auiLast[2], kS.GetStride()));
        }
    }
    // One item is a whole transform and not one key search, which matches the other benchmark.
    state.SetItemsProcessed(state.iterations() * kInterpolatorCount);
}
BENCHMARK(BM_DirectKeySearches);

}  // namespace
