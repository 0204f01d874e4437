// The asset manager's per-frame loading step over full caches (800 model and 1500 animation
// entries): an idle step, with nothing waiting, against a plain loop over the same entries
// looking for a waiting one; and steps that each load one small model against loading the
// same models directly through a request without defer.

#include "engine/core/library/NiStaticData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "platform/PlatformFileSystem.h"
#include "shell/assets/BrAssetManager.h"
#include "tests/support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kModelCount = 800;
constexpr std::uint32_t kAnimationCount = 1500;
// Models left waiting for the load benchmarks; the rest are loaded.
constexpr std::uint32_t kWaitingModels = 100;

// Every model name without a file of its own loads the missing-model file, which here is a
// small model of a few named nodes; animations get the built-in empty sequence (its message
// goes to stderr).
class StepData {
public:
    StepData() : m_kPrevious(std::filesystem::current_path()) {
        std::filesystem::current_path(m_kTemp.Path());
        platform::ForgetCachedListings();
        NiStaticData::Startup();
        NiPointer<NiNode> spRoot = new NiNode();
        spRoot->SetName("Small");
        for (int i = 0; i < 4; ++i) {
            NiPointer<NiNode> spPart = new NiNode();
            spPart->SetName(("Part" + std::to_string(i)).c_str());
            spRoot->AddChild(spPart);
        }
        NiObjectStream kStream;
        kStream.AddTopLevelObject(spRoot);
        unsigned char* pucData = nullptr;
        std::uint32_t uiSize = 0;
        kStream.SaveToBuffer(pucData, uiSize);
        m_kTemp.WriteFile("GameData/EngineData/MissingModel.nif",
                          std::string(reinterpret_cast<const char*>(pucData), uiSize));
        delete[] pucData;
        for (std::uint32_t i = 0; i < kModelCount; ++i) m_kModelNames.push_back("Model" + std::to_string(i));
        for (std::uint32_t i = 0; i < kAnimationCount; ++i) m_kAnimationNames.push_back("Anim" + std::to_string(i));
    }
    ~StepData() {
        NiStaticData::Shutdown();
        std::filesystem::current_path(m_kPrevious);
    }

    // A manager whose caches are full: every animation and all models but the last
    // uiWaiting loaded, those waiting.
    std::unique_ptr<BrAssetManager> FullManager(std::uint32_t uiWaiting) const {
        auto pkManager = std::make_unique<BrAssetManager>();
        pkManager->SetModelFolder("Gamedata/Models");
        pkManager->SetAnimationFolder("Gamedata/Animations");
        pkManager->SetIncrementalUpdate(true);
        for (std::uint32_t i = 0; i < kModelCount; ++i) {
            pkManager->GetModelResource(m_kModelNames[i].c_str(), i >= kModelCount - uiWaiting, false);
        }
        for (const std::string& kName : m_kAnimationNames) pkManager->GetAnimationResource(kName.c_str(), false);
        return pkManager;
    }
    const std::string& ModelName(std::uint32_t i) const { return m_kModelNames[i]; }

private:
    test_support::TempDirectory m_kTemp;
    std::filesystem::path m_kPrevious;
    std::vector<std::string> m_kModelNames;
    std::vector<std::string> m_kAnimationNames;
};

StepData& Data() {
    static StepData s_kData;
    return s_kData;
}

void BM_IdleStep(benchmark::State& kState) {
    auto pkManager = Data().FullManager(0);
    for (auto _ : kState) pkManager->Update(0.0f);
}
BENCHMARK(BM_IdleStep);

// What a step without memory of earlier scans would do: look at every entry for a waiting one.
void BM_PlainLoopOverEntries(benchmark::State& kState) {
    auto pkManager = Data().FullManager(0);
    for (auto _ : kState) {
        std::uint32_t uiWaiting = 0;
        for (std::uint32_t i = 0; i < pkManager->GetAnimationCount(); ++i) {
            uiWaiting += pkManager->GetAnimationEntryAt(i)->m_uiState == BrAssetManager::WAITING;
        }
        for (std::uint32_t i = 0; i < pkManager->GetModelCount(); ++i) {
            uiWaiting += pkManager->GetModelEntryAt(i)->m_uiState == BrAssetManager::WAITING;
        }
        benchmark::DoNotOptimize(uiWaiting);
    }
}
BENCHMARK(BM_PlainLoopOverEntries);

// Loads the waiting models one at a time: through the step or through requests without defer.
void LoadWaitingModels(benchmark::State& kState, bool bStep) {
    const StepData& kData = Data();
    for (auto _ : kState) {
        kState.PauseTiming();
        auto pkManager = kData.FullManager(kWaitingModels);
        kState.ResumeTiming();
        for (std::uint32_t i = kModelCount - kWaitingModels; i < kModelCount; ++i) {
            if (bStep) {
                pkManager->Update(0.0f);
            } else {
                benchmark::DoNotOptimize(pkManager->GetModelResource(kData.ModelName(i).c_str(), false, false));
            }
        }
        kState.PauseTiming();
        pkManager.reset();
        kState.ResumeTiming();
    }
    kState.counters["models/s"] =
        benchmark::Counter(double(kWaitingModels), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StepLoadsOneModel(benchmark::State& kState) {
    LoadWaitingModels(kState, true);
}
BENCHMARK(BM_StepLoadsOneModel)->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_LoadModelDirectly(benchmark::State& kState) {
    LoadWaitingModels(kState, false);
}
BENCHMARK(BM_LoadModelDirectly)->Unit(benchmark::kMicrosecond)->Iterations(100);

// Both ways in every iteration, in alternating order, so that the load of a shared machine
// falls on both alike; the counter is the step's time over the direct loads' time.
void BM_StepOverDirectLoadRatio(benchmark::State& kState) {
    const StepData& kData = Data();
    double dStep = 0.0;
    double dDirect = 0.0;
    bool bStepFirst = true;
    for (auto _ : kState) {
        for (int iPass = 0; iPass < 2; ++iPass) {
            const bool bStep = (iPass == 0) == bStepFirst;
            auto pkManager = kData.FullManager(kWaitingModels);
            const auto kStart = std::chrono::steady_clock::now();
            for (std::uint32_t i = kModelCount - kWaitingModels; i < kModelCount; ++i) {
                if (bStep) {
                    pkManager->Update(0.0f);
                } else {
                    benchmark::DoNotOptimize(pkManager->GetModelResource(kData.ModelName(i).c_str(), false, false));
                }
            }
            const std::chrono::duration<double> kTime = std::chrono::steady_clock::now() - kStart;
            (bStep ? dStep : dDirect) += kTime.count();
        }
        bStepFirst = !bStepFirst;
    }
    kState.counters["step/direct"] = dDirect > 0.0 ? dStep / dDirect : 0.0;
}
BENCHMARK(BM_StepOverDirectLoadRatio)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
