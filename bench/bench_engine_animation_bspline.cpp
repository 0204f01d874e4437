// ComputeTransform of 1,000 compact B-spline transform interpolators (30 control points per
// channel: translation, rotation, scale), each at a time of its own, one call each per
// frame. Baseline in the same run: the same 4 x dimension weighted sums over float control
// points with the basis of every time computed beforehand.

#include "engine/animation/bspline/NiBSplineBasisData.h"
#include "engine/animation/bspline/NiBSplineCompTransformInterpolator.h"
#include "engine/animation/bspline/NiBSplineData.h"
#include "engine/core/object/NiPointer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kInterpolatorCount = 1000;
constexpr std::uint32_t kControlPoints = 30;
// Translation, rotation and scale values of one control point.
constexpr std::uint32_t kPointValues = 3 + 4 + 1;
// The three channels lie one after another in a single array of 240 values: translation from 0,
// rotation from 90 and scale from 210.
constexpr std::uint32_t kRotHandle = 3 * kControlPoints;
constexpr std::uint32_t kScaleHandle = kRotHandle + 4 * kControlPoints;
// The frames cycle through this many sets of times, so no interpolator sees one time twice
// in a row.
constexpr std::uint32_t kFrames = 64;

// Interpolator i's time in frame f, spread over [0, 1].
float TimeAt(std::uint32_t uiFrame, std::uint32_t uiInterpolator) {
    // Only the fractional part is kept: frame 1 of interpolator 3 gives 0.0137 + 1.113 = 1.1267,
    // so 0.1267. Over the 64 frames the time moves by 0.863 in total, less than a full turn, so
    // the step back to frame 0 also changes it.
    const float fTime = 0.0137f * static_cast<float>(uiFrame) + 0.371f * static_cast<float>(uiInterpolator);
    return fTime - std::floor(fTime);
}

// Both benchmarks take their control points from here, so they work on the same curves. The
// amplitude of 30,000 stays inside the 16-bit range, and each seed shifts the wave by 13 values.
std::int16_t CompactValue(std::uint32_t uiSeed, std::uint32_t uiIndex) {
    return static_cast<std::int16_t>(std::sin(0.7f * static_cast<float>(uiIndex + 13 * uiSeed)) * 30000.0f);
}

void BM_CompactTransformInterpolators(benchmark::State& state) {
    std::vector<NiPointer<NiBSplineCompTransformInterpolator>> kInterpolators;
    for (std::uint32_t i = 0; i < kInterpolatorCount; ++i) {
        std::vector<std::int16_t> kValues(kPointValues * kControlPoints);
        for (std::uint32_t v = 0; v < kValues.size(); ++v) kValues[v] = CompactValue(i, v);
        auto* pkData = new NiBSplineData();
        pkData->SetCompactControlPoints(kValues.data(), static_cast<std::uint32_t>(kValues.size()));
        // Every interpolator gets control points and basis data of its own, so no basis computed
        // for one can serve another. The handles are the channels' offsets into the value array.
        auto* pkInterpolator = new NiBSplineCompTransformInterpolator(pkData, 0, kRotHandle, kScaleHandle,
                                                                      new NiBSplineBasisData(kControlPoints));
        // Matches the 0 to 1 range that TimeAt produces.
        pkInterpolator->SetTimeRange(0.0f, 1.0f);
        for (std::uint16_t usChannel = 0; usChannel < 3; ++usChannel) {
            // With offset 0.5 and half range 2, a compact value c stands for 0.5 + 2 * c / 32767,
            // so 30,000 becomes about 2.33. The baseline converts its points with the same
            // numbers, and the two must be changed together.
            pkInterpolator->SetOffsetAndHalfRange(usChannel, 0.5f, 2.0f);
        }
        kInterpolators.emplace_back(pkInterpolator);
    }
    // Worked out beforehand so that the loop doesn't time TimeAt. Each frame is one row of 1,000
    // times.
    std::vector<float> kTimes(kFrames * kInterpolatorCount);
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        for (std::uint32_t i = 0; i < kInterpolatorCount; ++i) kTimes[f * kInterpolatorCount + i] = TimeAt(f, i);
    }
    std::uint32_t uiFrame = 0;
    for (auto _ : state) {
        const float* pfTimes = &kTimes[uiFrame * kInterpolatorCount];
        for (std::uint32_t i = 0; i < kInterpolatorCount; ++i) {
            NiQuatTransform kValue;
            // Both the return value and the transform are kept observable, so the compiler can't
            // drop the evaluation.
            benchmark::DoNotOptimize(kInterpolators[i]->ComputeTransform(pfTimes[i], nullptr, kValue));
            benchmark::DoNotOptimize(kValue);
        }
        uiFrame = (uiFrame + 1) % kFrames;
    }
    // An item is one interpolator, as in the baseline, so the items per second of the two can be
    // set side by side.
    state.SetItemsProcessed(state.iterations() * kInterpolatorCount);
}
BENCHMARK(BM_CompactTransformInterpolators);

void BM_PrecomputedBasisWeightedSums(benchmark::State& state) {
    // The four weights at one time and the index of the first of the four consecutive control
    // points they apply to.
    struct Basis {
        float afValues[4];
        std::uint32_t uiFirst;
    };
    std::vector<std::vector<float>> kPoints(kInterpolatorCount);
    for (std::uint32_t i = 0; i < kInterpolatorCount; ++i) {
        kPoints[i].resize(kPointValues * kControlPoints);
        for (std::uint32_t v = 0; v < kPoints[i].size(); ++v) {
            // Converts to float during setup, so the baseline pays nothing for unpacking compact
            // values.
            kPoints[i][v] = 0.5f + 2.0f * static_cast<float>(CompactValue(i, v)) / 32767.0f;
        }
    }
    std::vector<Basis> kBases(kFrames * kInterpolatorCount);
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        for (std::uint32_t i = 0; i < kInterpolatorCount; ++i) {
            NiBSplineBasisData kBasis(kControlPoints);
            Basis& rkBasis = kBases[f * kInterpolatorCount + i];
            std::uint32_t uiLast = 0;
            // Fills in the first index and leaves the weights inside kBasis, so they are copied
            // out straight afterwards, before kBasis goes away. The last index is needed only as
            // an argument.
            kBasis.ComputeBasis(TimeAt(f, i), rkBasis.uiFirst, uiLast);
            for (int k = 0; k < 4; ++k) rkBasis.afValues[k] = kBasis.GetValues()[k];
        }
    }
    const std::uint32_t auiHandles[3] = {0, kRotHandle, kScaleHandle};
    const std::uint32_t auiDimensions[3] = {3, 4, 1};
    std::uint32_t uiFrame = 0;
    for (auto _ : state) {
        const Basis* pkBases = &kBases[uiFrame * kInterpolatorCount];
        for (std::uint32_t i = 0; i < kInterpolatorCount; ++i) {
            const Basis& kBasis = pkBases[i];
            // Room for 3 + 4 + 1 results; pfOut runs through it across the three channels.
            float afOut[8];
            float* pfOut = afOut;
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t d = auiDimensions[c];
                // Steps to the channel, then to its first weighted point. For rotation with
                // uiFirst = 5 this is 90 + 5 * 4 = 110.
                const float* pfPoints = kPoints[i].data() + auiHandles[c] + kBasis.uiFirst * d;
                // A point's components lie together, so the same component of the next point is d
                // values further on. For rotation from 110, component 0 is summed from 110, 114,
                // 118 and 122.
                for (std::uint32_t j = 0; j < d; ++j) {
                    *pfOut++ = kBasis.afValues[0] * pfPoints[j] + kBasis.afValues[1] * pfPoints[d + j] +
                               kBasis.afValues[2] * pfPoints[2 * d + j] + kBasis.afValues[3] * pfPoints[3 * d + j];
                }
            }
            benchmark::DoNotOptimize(afOut);
        }
        uiFrame = (uiFrame + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations() * kInterpolatorCount);
}
BENCHMARK(BM_PrecomputedBasisWeightedSums);

}  // namespace
