// One step of each particle modifier over 10,000 live particles (age death, position,
// gravity, drag, rotation, colour and grow-fade), in nanoseconds per particle. Baseline in
// the same run: a plain loop doing position += velocity x dt over the same arrays.

#include "bench/BenchParticleScene.h"

#include "engine/animation/data/NiColorData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiColorKey.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/scene/NiNode.h"
#include "engine/particles/modifiers/NiPSysAgeDeathModifier.h"
#include "engine/particles/modifiers/NiPSysColorModifier.h"
#include "engine/particles/modifiers/NiPSysDragModifier.h"
#include "engine/particles/modifiers/NiPSysGravityModifier.h"
#include "engine/particles/modifiers/NiPSysGrowFadeModifier.h"
#include "engine/particles/modifiers/NiPSysPositionModifier.h"
#include "engine/particles/modifiers/NiPSysRotationModifier.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using bench_particles::kStep;
using bench_particles::Scene;
using bench_particles::SetPerParticle;

NiColorData* MakeColorKeys() {
    const KeyOperations& kOps = NiGetKeyOperations(ContentColor, KeyLinear);
    auto* pkKeys = static_cast<NiColorKey*>(kOps.m_pfnNewArray(3));
    pkKeys[0].m_fTime = 0.0f;
    pkKeys[0].m_kValue = NiRgba(1, 1, 1, 1);
    pkKeys[1].m_fTime = 0.5f;
    pkKeys[1].m_kValue = NiRgba(1, 0.5f, 0, 1);
    pkKeys[2].m_fTime = 1.0f;
    pkKeys[2].m_kValue = NiRgba(0.2f, 0.2f, 0.2f, 0);
    auto* pkData = new NiColorData();
    pkData->ReplaceKeys(pkKeys, 3, KeyLinear);
    return pkData;
}

NiPSysModifier* MakeModifier(int iKind, Scene& kScene) {
    switch (iKind) {
        case 0:
            return new NiPSysAgeDeathModifier("Age", 0);
        case 1:
            return new NiPSysPositionModifier("Move", 0);
        case 2: {
            auto* pkGravity = new NiPSysGravityModifier("Gravity", 0);
            pkGravity->SetGravityObject(kScene.spObject);
            pkGravity->SetGravityAxis(NiVec3(0, 0, -1));
            return pkGravity;
        }
        case 3: {
            auto* pkDrag = new NiPSysDragModifier("Drag", 0);
            pkDrag->SetDragObject(kScene.spObject);
            pkDrag->SetRange(3.0f);
            pkDrag->SetRangeFalloff(8.0f);
            return pkDrag;
        }
        case 4:
            return new NiPSysRotationModifier("Spin", 0);
        case 5:
            return new NiPSysColorModifier("Tint", 0, MakeColorKeys());
        default: {
            auto* pkGrowFade = new NiPSysGrowFadeModifier("Grow", 0);
            pkGrowFade->SetGrowTime(1.0e8f);
            pkGrowFade->SetFadeTime(1.0e8f);
            return pkGrowFade;
        }
    }
}

const char* const kNames[] = {"age death", "position", "gravity", "drag", "rotation", "colour", "grow-fade"};

void BM_Modifier(benchmark::State& state) {
    Scene kScene;
    NiPSysModifier* pkModifier = MakeModifier(static_cast<int>(state.range(0)), kScene);
    kScene.spSystem->AddModifier(pkModifier);
    state.SetLabel(kNames[state.range(0)]);
    NiPSysData* pkData = &kScene.Data();
    // Drag takes a share of the velocity every step. Over thousands of steps that would
    // bring the velocities down into the denormal range, where the processor's slow path
    // (not the modifier) sets the time and the figure grows with the run's length; the
    // game's short-lived particles never get there. Every 64 steps, outside the timing,
    // the starting velocities come back.
    const bool bRestoreVelocities = state.range(0) == 3;
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    const std::vector<NiParticleInfo> kStartInfos(pkInfos, pkInfos + pkData->GetActiveVertexCount());
    std::uint32_t uiSteps = 0;
    // The step time stays; the position modifier then moves by 0, which costs the same.
    for (auto _ : state) {
        if (bRestoreVelocities && ++uiSteps % 64 == 0) {
            state.PauseTiming();
            std::copy(kStartInfos.begin(), kStartInfos.end(), pkInfos);
            state.ResumeTiming();
        }
        pkModifier->Advance(kStep, pkData);
        benchmark::ClobberMemory();
    }
    SetPerParticle(state);
}
BENCHMARK(BM_Modifier)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

void BM_PlainPositionLoop(benchmark::State& state) {
    bench_particles::PlainPositionLoop(state);
}
BENCHMARK(BM_PlainPositionLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
