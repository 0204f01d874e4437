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

    float ScaleTimeCached(float fTime) { return ScaleTime(fTime); }
    // ScaleTime with the cycle computed without the cache.
    float ScaleTimeDirectly(float fTime) {
        return CycleTime(AdvanceTimeState(fTime), m_fLoKeyTime, m_fHiKeyTime, GetCycleType(), GetPlayBackwards());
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

// Reported as calls per second: a call takes 1e9 / items_per_second ns.
void CountCalls(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCount);
}

// Every controller scaled to one time per frame, by the given way of scaling.
template <float (BenchController::*SCALE)(float)>
void ScaleEveryController(benchmark::State& state) {
    std::vector<NiPointer<BenchController>> kControllers = MakeControllers();
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime += 0.016f;
        for (const NiPointer<BenchController>& spController : kControllers) {
            benchmark::DoNotOptimize(((*spController).*SCALE)(fTime));
        }
    }
    CountCalls(state);
}

void BM_ScaleTimeCached(benchmark::State& state) {
    ScaleEveryController<&BenchController::ScaleTimeCached>(state);
}
BENCHMARK(BM_ScaleTimeCached);

void BM_ScaleTimeDirect(benchmark::State& state) {
    ScaleEveryController<&BenchController::ScaleTimeDirectly>(state);
}
BENCHMARK(BM_ScaleTimeDirect);

}  // namespace
