// One bound update step over 10,000 live particles: sliced (update skip -1, which chooses
// 201 slices from the capacity: about 50 particles measured and 200 slice spheres merged
// per step) against the whole system measured every step (update skip 1), the baseline.

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiPointer.h"
#include "engine/particles/modifiers/NiPSysBoundUpdateModifier.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint16_t kParticles = 10000;

// 10,000 live particles on a spiral, radii and sizes varying.
NiPointer<NiParticleSystem> MakeSystem() {
    auto* pkData = new NiPSysData();
    pkData->ReplaceArrays(kParticles, new NiVec3[kParticles], nullptr, nullptr, nullptr, 0, 0);
    pkData->SetRadii(new float[kParticles]);
    pkData->SetSizes(new float[kParticles]);
    pkData->SetParticleInfo(new NiParticleInfo[kParticles]);
    NiPointer<NiParticleSystem> spSystem = new NiParticleSystem(pkData);
    for (std::uint16_t i = 0; i < kParticles; ++i) {
        const std::uint16_t usSlot = pkData->AddParticle();
        const float a = 0.01f * static_cast<float>(i);
        pkData->GetVertices()[usSlot] = NiVec3(std::cos(a) * a, std::sin(a) * a, 0.1f * a);
        pkData->GetRadii()[usSlot] = 0.5f + 0.001f * static_cast<float>(i % 100);
        pkData->GetSizes()[usSlot] = 1.0f + 0.01f * static_cast<float>(i % 7);
    }
    pkData->ResolveAddedParticles();
    return spSystem;
}

void BoundStep(benchmark::State& kState, std::int16_t sSkip) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem();
    NiPointer<NiPSysBoundUpdateModifier> spBound = new NiPSysBoundUpdateModifier("bound", 0);
    spBound->SetUpdateSkip(static_cast<std::uint16_t>(sSkip));
    spSystem->AddModifier(spBound);
    NiPSysData* pkData = spSystem->GetPSysData();
    // Every slice holds its sphere before measuring.
    for (int i = 0; i < 256; ++i) spBound->Advance(0.0f, pkData);
    for (auto _ : kState) {
        spBound->Advance(0.0f, pkData);
        benchmark::DoNotOptimize(pkData->GetBound());
    }
}

void BM_BoundUpdate_Full_Baseline(benchmark::State& kState) {
    BoundStep(kState, 1);
}
void BM_BoundUpdate_Sliced(benchmark::State& kState) {
    BoundStep(kState, -1);
}

}  // namespace

BENCHMARK(BM_BoundUpdate_Full_Baseline);
BENCHMARK(BM_BoundUpdate_Sliced);
