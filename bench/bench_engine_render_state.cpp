// Applying the property state of a textured, alpha-blended draw through the render-state cache
// on a device that does nothing, alternating between two states as consecutive draws do,
// against a plain compare-and-store loop over an array of as many states (the lower bound).

#include "engine/core/object/NiPointer.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/render/NiD3DStateCache.h"
#include "platform/gfx/GfxCodes.h"
#include "tests/support/gfx/NullDevice.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// Every render state one property-state application sets (wireframe 1, shade 1, alpha 6,
// z-buffer 3, dither 1, specular 1, stencil 2, fog 1).
constexpr std::uint32_t kStatesPerApply = 16;

// The two states share their alpha test function, their material and both enable flags, and differ
// in source and destination blend factor, test reference and z write. Applying them in turn
// therefore mixes settings that change with settings that repeat.
struct Draws {
    NiPointer<NiActiveProperties> m_aspStates[2];
    Draws() {
        NiStaticData::Startup();
        for (std::uint32_t i = 0; i < 2; ++i) {
            m_aspStates[i] = new NiActiveProperties();
            NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty;
            spAlpha->SetAlphaBlending(true);
            spAlpha->SetSrcBlendMode(i == 0 ? NiAlphaProperty::ALPHA_SRCALPHA : NiAlphaProperty::ALPHA_ONE);
            spAlpha->SetDestBlendMode(i == 0 ? NiAlphaProperty::ALPHA_INVSRCALPHA : NiAlphaProperty::ALPHA_ONE);
            spAlpha->SetAlphaTesting(true);
            spAlpha->SetTestMode(NiAlphaProperty::TEST_GREATER);
            // Gives reference 0 for the first state and 64 for the second, so the reference
            // changes on every switch.
            spAlpha->SetTestRef(static_cast<std::uint8_t>(i * 64));
            m_aspStates[i]->SetProperty(spAlpha);
            NiPointer<NiZBufferProperty> spZBuffer = new NiZBufferProperty;
            spZBuffer->SetZBufferWrite(i == 1);
            m_aspStates[i]->SetProperty(spZBuffer);
            NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty;
            m_aspStates[i]->SetProperty(spMaterial);
        }
    }
};

// True when applying a state a second time in a row reaches the device not at all, watched
// on a device that logs every call.
bool RepeatedApplyMakesNoDeviceCall(const NiActiveProperties& kState) {
    test_support::RecordingSystem* pkSystem = test_support::RecordingSystem::Create();
    test_support::RecordingDevice* pkRecorder = nullptr;
    // Stays false if the device cannot be created, so the caller skips the benchmark in that case
    // too.
    bool bQuiet = false;
    if (pkSystem->CreateSmallDevice(gfx::kCreateHardwareVertexProcessing, &pkRecorder) == gfx::kResultOk) {
        {
            // The inner block ends the cache's life before the device and the system are released
            // below.
            NiPointer<NiD3DStateCache> spCache = new NiD3DStateCache(pkRecorder, false);
            spCache->ApplyPropertyState(kState);
            // Without this condition a recorder that logged nothing at all would pass as quiet.
            const bool bFirstSent = !pkRecorder->Log().empty();
            pkRecorder->Log().clear();
            spCache->ApplyPropertyState(kState);
            bQuiet = bFirstSent && pkRecorder->Log().empty();
        }
        pkRecorder->Release();
    }
    pkSystem->Release();
    return bQuiet;
}

void BM_ApplyPropertyStateAlternating(benchmark::State& state) {
    Draws kDraws;
    if (!RepeatedApplyMakesNoDeviceCall(*kDraws.m_aspStates[0])) {
        state.SkipWithError("a repeated property state reached the device");
        return;
    }
    // A new device rather than the recorder, so the timed loop doesn't pay for logging.
    auto* pkDevice = new test_support::NullDevice;
    NiPointer<NiD3DStateCache> spCache = new NiD3DStateCache(pkDevice, false);
    // Drops the creator's reference; from here on the device lives through the cache, which must
    // outlast the loop.
    pkDevice->Release();
    std::uint32_t i = 0;
    for (auto _ : state) {
        // The low bit of the counter picks 0, 1, 0, 1, so no state is ever applied twice in a row.
        spCache->ApplyPropertyState(*kDraws.m_aspStates[i & 1]);
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * kStatesPerApply);
    // Rate with invert yields seconds per state set, despite the counter's name: 16,000,000 sets
    // in 0.08 s give 5e-9, printed as 5n.
    state.counters["ns_per_state_set"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kStatesPerApply), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ApplyPropertyStateAlternating)->Iterations(1000000)->Unit(benchmark::kNanosecond);

void BM_CompareAndStoreArray(benchmark::State& state) {
    std::array<std::uint32_t, kStatesPerApply> auiStates{};
    std::uint32_t uiSends = 0;
    std::uint32_t i = 0;
    // A value known only at run time keeps the compiler from working out the stored values in
    // advance; it merely decides which of the two patterns comes first.
    const std::uint32_t uiSeed = static_cast<std::uint32_t>(std::rand() & 1);
    for (auto _ : state) {
        const std::uint32_t uiValue = (i & 1) ^ uiSeed;
        for (std::uint32_t s = 0; s < kStatesPerApply; ++s) {
            // Odd slots add their index and even slots add nothing: slot 3 alternates between 3
            // and 4, slot 4 between 0 and 1. After the first pass every compare fails, so all 16
            // slots are stored each time.
            const std::uint32_t uiWanted = uiValue + s * (s & 1);
            if (auiStates[s] != uiWanted) {
                auiStates[s] = uiWanted;
                ++uiSends;
            }
        }
        // Exposing the array on each pass keeps its stores from being optimized away.
        benchmark::DoNotOptimize(auiStates.data());
        ++i;
    }
    benchmark::DoNotOptimize(uiSends);
    state.SetItemsProcessed(state.iterations() * kStatesPerApply);
    state.counters["ns_per_state_set"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kStatesPerApply), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Uses the same fixed iteration count as the cache benchmark, so both cover the same number of
// state sets.
BENCHMARK(BM_CompareAndStoreArray)->Iterations(1000000)->Unit(benchmark::kNanosecond);

}  // namespace
