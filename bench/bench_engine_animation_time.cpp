// Time scaling of 10,000 controllers that share key range, cycle type and time, as the
// controllers of one animated model do: through the shared one-entry cycle cache (under
// its lock) against the cycle steps computed directly for every controller.

#include "engine/core/object/NiTimeController.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kCount = 10'000;

class BenchController : public NiTimeController {
public:
    void AdvanceTo(float) override {}
    bool HasValidTarget() const override { return true; }

    // The same time steps as ScaleTime, with the cycle computed without the cache.
    float ScaleTimeDirectly(float fTime) {
        if (m_fStartTime == INVALID_TIME) m_fStartTime = fTime;
        float fDelta = fTime;
        if (m_fLastTime == INVALID_TIME) {
            if (GetAnimType() == APP_INIT) {
                m_fWeightedLastTime = 0.0f;
                fDelta = 0.0f;
            }
        } else {
            fDelta = fTime - m_fLastTime;
        }
        m_fWeightedLastTime += m_fFrequency * fDelta;
        m_fLastTime = fTime;
        return CycleTime(m_fWeightedLastTime + m_fPhase, m_fLoKeyTime, m_fHiKeyTime, GetCycleType(),
                         GetPlayBackwards());
    }
};

std::vector<NiPointer<BenchController>> MakeControllers() {
    std::vector<NiPointer<BenchController>> kControllers;
    kControllers.reserve(kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        NiPointer<BenchController> spController = new BenchController();
        spController->SetCycleType(NiTimeController::LOOP);
        spController->SetKeyRange(0.25f, 2.75f);
        kControllers.push_back(spController);
    }
    return kControllers;
}

void SetNanosecondsPerCall(benchmark::State& state) {
    state.counters["ns_per_call"] = benchmark::Counter(
        kCount * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScaleTimeCached(benchmark::State& state) {
    std::vector<NiPointer<BenchController>> kControllers = MakeControllers();
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime += 0.016f;
        for (const NiPointer<BenchController>& spController : kControllers) {
            benchmark::DoNotOptimize(spController->ScaleTime(fTime));
        }
    }
    SetNanosecondsPerCall(state);
}
BENCHMARK(BM_ScaleTimeCached);

void BM_ScaleTimeDirect(benchmark::State& state) {
    std::vector<NiPointer<BenchController>> kControllers = MakeControllers();
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime += 0.016f;
        for (const NiPointer<BenchController>& spController : kControllers) {
            benchmark::DoNotOptimize(spController->ScaleTimeDirectly(fTime));
        }
    }
    SetNanosecondsPerCall(state);
}
BENCHMARK(BM_ScaleTimeDirect);

}  // namespace
