// Setting and reading back 10,000 render, texture-stage and sampler states through the OpenGL
// device, against the map-based store the devices kept before, and a plain array store
// without checks, the lower bound.

#include "bench/BenchGlDevice.h"
#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxDeviceState.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace {

using namespace gfx;

// Replays one fixed list of 10,000 state changes against three stores and times each. MakeSets
// builds the list, Sets keeps it for the whole run, and RunStore hands it to SetAndReadBack, which
// writes the full list before it reads any of it back. The device, MapStateStore and
// ArrayStateStore are tied together by the templates alone, which call the same six setters and
// getters on each, so a changed signature has to be carried through to all of them.
enum Kind : std::uint32_t { kRender, kStage, kSampler };

struct StateSet {
    Kind m_eKind;
    // Stage or sampler number. A render state has no unit: it carries 0 here and SetAndReadBack
    // does not pass it on.
    std::uint32_t m_uiUnit;
    std::uint32_t m_uiState;
    std::uint32_t m_uiValue;
};

// A frame's worth of state changes: mostly render states, then stage and sampler states
// spread over the first units, as the renderer sets them per draw.
std::vector<StateSet> MakeSets() {
    constexpr std::uint32_t kStageStates[] = {kTssColorOp,   kTssColorArg1, kTssColorArg2,    kTssAlphaOp,
                                              kTssAlphaArg1, kTssAlphaArg2, kTssTexCoordIndex, kTssTextureTransformFlags};
    const auto renderStates = AllRenderStates();
    std::vector<StateSet> sets;
    sets.reserve(10000);
    // Each pass adds exactly one entry, so i runs from 0 to 9999 and doubles as the value to
    // write. Of every four entries two are render states, one is a stage state and one a sampler
    // state: 5000, 2500 and 2500 in total.
    for (std::uint32_t i = 0; sets.size() < 10000; ++i) {
        switch (i % 4) {
        case 0:
        // The factor 7 lets neighbouring entries jump through the table instead of walking it; the
        // remainder keeps the index inside it.
        case 1: sets.push_back({kRender, 0, renderStates[(i * 7) % renderStates.size()], i}); break;
        // For i = 38 this gives stage 9 % 4 = 1 and entry 38 / 16 = 2, kTssColorArg2. The 8 has to
        // match the length of kStageStates.
        case 2: sets.push_back({kStage, (i / 4) % 4, kStageStates[(i / 16) % 8], i}); break;
        // For i = 39 this gives sampler 1 and kSampAddressU + 2, which relies on 13 consecutive
        // state numbers from kSampAddressU on. The 52 pairs of sampler and state come round again
        // after 208 values of i, so later entries overwrite earlier ones and the read-back sees
        // the last value.
        default: sets.push_back({kSampler, (i / 4) % 4, kSampAddressU + (i / 16) % 13, i}); break;
        }
    }
    return sets;
}

const std::vector<StateSet>& Sets() {
    static const std::vector<StateSet> sets = MakeSets();
    return sets;
}

// The store the devices had before: checked numbers, one tree per kind and unit.
class MapStateStore {
public:
    GfxResult SetRenderState(std::uint32_t state, std::uint32_t value) {
        // Checked before the subscript, which would otherwise add a node for an unknown number.
        if (!IsKnownRenderState(state)) return kResultInvalidCall;
        m_kRenderStates[state] = value;
        return kResultOk;
    }
    GfxResult GetRenderState(std::uint32_t state, std::uint32_t& value) {
        if (!IsKnownRenderState(state)) return kResultInvalidCall;
        // Uses find because the subscript would insert: a state never set reads as 0 and the tree
        // does not grow.
        const auto found = m_kRenderStates.find(state);
        value = found != m_kRenderStates.end() ? found->second : 0;
        return kResultOk;
    }
    GfxResult SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
        // The stage has to be tested before it indexes the std::array, whose subscript checks no
        // bounds.
        if (stage >= kMaxTextureStages || !IsKnownTextureStageState(state)) return kResultInvalidCall;
        m_akStageStates[stage][state] = value;
        return kResultOk;
    }
    GfxResult GetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t& value) {
        if (stage >= kMaxTextureStages || !IsKnownTextureStageState(state)) return kResultInvalidCall;
        const auto found = m_akStageStates[stage].find(state);
        value = found != m_akStageStates[stage].end() ? found->second : 0;
        return kResultOk;
    }
    GfxResult SetSamplerState(std::uint32_t sampler, std::uint32_t state, std::uint32_t value) {
        if (sampler >= kMaxSamplers || !IsKnownSamplerState(state)) return kResultInvalidCall;
        m_akSamplerStates[sampler][state] = value;
        return kResultOk;
    }
    GfxResult GetSamplerState(std::uint32_t sampler, std::uint32_t state, std::uint32_t& value) {
        if (sampler >= kMaxSamplers || !IsKnownSamplerState(state)) return kResultInvalidCall;
        const auto found = m_akSamplerStates[sampler].find(state);
        value = found != m_akSamplerStates[sampler].end() ? found->second : 0;
        return kResultOk;
    }

private:
    std::map<std::uint32_t, std::uint32_t> m_kRenderStates;
    std::array<std::map<std::uint32_t, std::uint32_t>, kMaxTextureStages> m_akStageStates;
    std::array<std::map<std::uint32_t, std::uint32_t>, kMaxSamplers> m_akSamplerStates;
};

// The lower bound: arrays indexed by the numbers as given, nothing checked.
class ArrayStateStore {
public:
    GfxResult SetRenderState(std::uint32_t state, std::uint32_t value) {
        m_auiRender[state] = value;
        return kResultOk;
    }
    GfxResult GetRenderState(std::uint32_t state, std::uint32_t& value) {
        value = m_auiRender[state];
        return kResultOk;
    }
    GfxResult SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
        m_aauiStage[stage][state] = value;
        return kResultOk;
    }
    GfxResult GetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t& value) {
        value = m_aauiStage[stage][state];
        return kResultOk;
    }
    GfxResult SetSamplerState(std::uint32_t sampler, std::uint32_t state, std::uint32_t value) {
        m_aauiSampler[sampler][state] = value;
        return kResultOk;
    }
    GfxResult GetSamplerState(std::uint32_t sampler, std::uint32_t state, std::uint32_t& value) {
        value = m_aauiSampler[sampler][state];
        return kResultOk;
    }

private:
    // The state number is the index, so callers must stay below the slot count. The empty braces
    // make a state never set read as 0, as in the map store.
    std::array<std::uint32_t, kRenderStateSlots> m_auiRender = {};
    std::array<std::array<std::uint32_t, kStageStateSlots>, kMaxTextureStages> m_aauiStage = {};
    std::array<std::array<std::uint32_t, kSamplerStateSlots>, kMaxSamplers> m_aauiSampler = {};
};

// Adds up result codes and values so that each call contributes to something the caller uses; the
// sum is unsigned, so it may wrap.
template <typename Store>
std::uint32_t SetAndReadBack(Store& store, const std::vector<StateSet>& sets) {
    std::uint32_t sum = 0;
    for (const StateSet& set : sets) {
        switch (set.m_eKind) {
        case kRender: sum += store.SetRenderState(set.m_uiState, set.m_uiValue); break;
        case kStage: sum += store.SetTextureStageState(set.m_uiUnit, set.m_uiState, set.m_uiValue); break;
        case kSampler: sum += store.SetSamplerState(set.m_uiUnit, set.m_uiState, set.m_uiValue); break;
        }
    }
    for (const StateSet& set : sets) {
        // Reset for each entry, so a getter that fails without writing adds its result code and no
        // value left from the entry before.
        std::uint32_t value = 0;
        switch (set.m_eKind) {
        case kRender: sum += store.GetRenderState(set.m_uiState, value); break;
        case kStage: sum += store.GetTextureStageState(set.m_uiUnit, set.m_uiState, value); break;
        case kSampler: sum += store.GetSamplerState(set.m_uiUnit, set.m_uiState, value); break;
        }
        sum += value;
    }
    return sum;
}

template <typename Store>
void RunStore(benchmark::State& state, Store& store) {
    // Fetched ahead of the loop to keep the building of the list out of the timing. The store
    // outlives the iterations, so the map store allocates its nodes in the first one and
    // overwrites them afterwards.
    const std::vector<StateSet>& sets = Sets();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SetAndReadBack(store, sets));
        benchmark::ClobberMemory();
    }
    // Times two because each entry is set once and read once: 20,000 items per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sets.size() * 2));
}

void BM_StatesThroughTheDevice(benchmark::State& state) {
    GfxPtr<GfxDevice> device = bench_gl::MakeDevice();
    if (!device) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    RunStore(state, *device);
}
BENCHMARK(BM_StatesThroughTheDevice);

void BM_StatesInTheFormerMapStore(benchmark::State& state) {
    MapStateStore store;
    RunStore(state, store);
}
BENCHMARK(BM_StatesInTheFormerMapStore);

void BM_StatesInAPlainArray(benchmark::State& state) {
    ArrayStateStore store;
    RunStore(state, store);
}
BENCHMARK(BM_StatesInAPlainArray);

}  // namespace
