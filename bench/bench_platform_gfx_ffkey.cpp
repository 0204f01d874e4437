// Finding the fixed-function program of a draw: building its key from the device state and
// looking it up in the program map, for 1M draws with typical state changes between them,
// against looking up an already built key of the same size in a std::unordered_map.

#include "platform/gfx/FfKey.h"
#include "platform/gfx/GfxDeviceState.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

using namespace gfx;

constexpr int kDraws = 1'000'000;

// What changes between the draws of a frame: blending, alpha test, lighting, the texturing of
// the first two stages (base map, base plus decal, untextured), fog and the material.
struct DrawStates {
    std::uint32_t m_uiBlend, m_uiAlphaTest, m_uiLighting, m_uiFog;
    std::uint32_t m_uiColorOp0, m_uiColorOp1;
    float m_fDiffuse;
};

std::vector<DrawStates> MakeDraws() {
    std::vector<DrawStates> draws;
    for (std::uint32_t i = 0; i < 64; ++i) {
        draws.push_back({i & 1, (i >> 1) & 1, (i >> 2) & 1, (i >> 3) & 1, (i >> 4) & 1 ? kTopModulate : kTopSelectArg1,
                         (i >> 5) & 1 ? kTopBlendTextureAlpha : kTopDisable, static_cast<float>(i) / 64.0f});
    }
    return draws;
}

struct Scene {
    Scene() : m_kState(nullptr, GfxCaps{}, 0) {
        m_kInputs.m_bNormal = true;
        m_kInputs.m_bDiffuse = true;
        m_kInputs.m_aucTexCoordSizes[0] = 2;
        for (std::uint32_t stage = 0; stage < 2; ++stage) {
            m_kState.SetTextureStageState(stage, kTssColorArg1, kTaTexture);
            m_kState.SetTextureStageState(stage, kTssColorArg2, kTaCurrent);
            m_kState.SetTextureStageState(stage, kTssAlphaOp, kTopSelectArg1);
            m_kState.SetTextureStageState(stage, kTssAlphaArg1, kTaDiffuse);
        }
        m_kState.SetTextureStageState(2, kTssColorOp, kTopDisable);
        m_kState.SetRenderState(kRsFogTableMode, kFogLinear);
        GfxLight light;
        light.m_uiType = kLightDirectional;
        for (std::uint32_t i = 0; i < 3; ++i) {
            m_kState.SetLight(i, light);
            m_kState.LightEnable(i, true);
        }
    }

    void Apply(const DrawStates& draw) {
        m_kState.SetRenderState(kRsAlphaBlendEnable, draw.m_uiBlend);
        m_kState.SetRenderState(kRsAlphaTestEnable, draw.m_uiAlphaTest);
        m_kState.SetRenderState(kRsLighting, draw.m_uiLighting);
        m_kState.SetRenderState(kRsFogEnable, draw.m_uiFog);
        m_kState.SetTextureStageState(0, kTssColorOp, draw.m_uiColorOp0);
        m_kState.SetTextureStageState(1, kTssColorOp, draw.m_uiColorOp1);
        GfxMaterial material;
        material.m_kDiffuse.m_fR = draw.m_fDiffuse;
        m_kState.SetMaterial(material);
    }

    GfxDeviceState m_kState;
    FfVertexInputs m_kInputs;
};

// Key built per draw and looked up in the program map; misses after the first pass over the
// draws would be compilations.
void BM_KeyAndProgramLookup(benchmark::State& run) {
    Scene scene;
    const std::vector<DrawStates> draws = MakeDraws();
    std::unordered_map<FfKey, int, FfKeyHash> programs;
    FfKey key;
    for (const DrawStates& draw : draws) {
        scene.Apply(draw);
        FfKey::Build(scene.m_kState, scene.m_kInputs, key);
        programs.emplace(key, static_cast<int>(programs.size()));
    }
    std::int64_t misses = 0;
    for (auto _ : run) {
        std::int64_t found = 0;
        for (int i = 0; i < kDraws; ++i) {
            scene.Apply(draws[static_cast<std::size_t>(i) & 63]);
            FfKey::Build(scene.m_kState, scene.m_kInputs, key);
            const auto at = programs.find(key);
            if (at == programs.end()) {
                ++misses;
                continue;
            }
            found += at->second;
        }
        benchmark::DoNotOptimize(found);
    }
    run.counters["ns_per_draw"] = benchmark::Counter(static_cast<double>(kDraws), benchmark::Counter::kIsIterationInvariantRate |
                                                                                    benchmark::Counter::kInvert);
    run.counters["programs"] = static_cast<double>(programs.size());
    run.counters["compilations_after_warm_up"] = static_cast<double>(misses);
}
BENCHMARK(BM_KeyAndProgramLookup)->Unit(benchmark::kMillisecond);

// The baseline: the same state changes, and a lookup of a key of the same size built before.
void BM_StatesAndPrebuiltKeyLookup(benchmark::State& run) {
    Scene scene;
    const std::vector<DrawStates> draws = MakeDraws();
    std::unordered_map<FfKey, int, FfKeyHash> programs;
    std::vector<FfKey> keys(draws.size());
    for (std::size_t i = 0; i < draws.size(); ++i) {
        scene.Apply(draws[i]);
        FfKey::Build(scene.m_kState, scene.m_kInputs, keys[i]);
        programs.emplace(keys[i], static_cast<int>(programs.size()));
    }
    for (auto _ : run) {
        std::int64_t found = 0;
        for (int i = 0; i < kDraws; ++i) {
            const std::size_t index = static_cast<std::size_t>(i) & 63;
            scene.Apply(draws[index]);
            const auto at = programs.find(keys[index]);
            if (at != programs.end()) found += at->second;
        }
        benchmark::DoNotOptimize(found);
    }
    run.counters["ns_per_draw"] = benchmark::Counter(static_cast<double>(kDraws), benchmark::Counter::kIsIterationInvariantRate |
                                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_StatesAndPrebuiltKeyLookup)->Unit(benchmark::kMillisecond);

}  // namespace
