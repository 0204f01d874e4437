// One step of each particle modifier over 10,000 live particles (age death, position,
// gravity, drag, rotation, colour and grow-fade), in nanoseconds per particle. Baseline in
// the same run: a plain loop doing position += velocity x dt over the same arrays.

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

#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint16_t kParticles = 10000;
constexpr float kStep = 1.0f / 30.0f;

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

// A system of 10,000 live particles spread over their lives, with every array the
// modifiers write, and the modifiers under test.
struct Scene {
    Scene() : spObject(new NiNode()) {
        auto* pkData = new NiPSysData();
        pkData->ReplaceArrays(kParticles, new NiVec3[kParticles], nullptr, new NiRgba[kParticles], nullptr, 0, 0);
        pkData->SetRadii(new float[kParticles]);
        pkData->SetSizes(new float[kParticles]);
        pkData->SetRotationAngles(new float[kParticles]);
        pkData->SetRotationAxes(new NiVec3[kParticles]);
        pkData->SetRotationSpeeds(new float[kParticles]);
        pkData->SetParticleInfo(new NiParticleInfo[kParticles]);
        spSystem = new NiParticleSystem(pkData);
        for (std::uint16_t i = 0; i < kParticles; ++i) {
            const std::uint16_t usSlot = pkData->AddParticle();
            const float a = 0.001f * static_cast<float>(i);
            pkData->GetVertices()[usSlot] = NiVec3(std::cos(a) * 5.0f, std::sin(a) * 5.0f, a);
            NiParticleInfo& rkInfo = pkData->GetParticleInfo()[usSlot];
            rkInfo.m_kVelocity = NiVec3(std::sin(a), std::cos(a), 1.0f);
            // Spread over the life, and long enough that nothing dies while measured.
            rkInfo.m_fLifeSpan = 1.0e9f;
            rkInfo.m_fAge = rkInfo.m_fLifeSpan * static_cast<float>(i) / kParticles;
            pkData->GetRotationAngles()[usSlot] = a;
            pkData->GetRotationSpeeds()[usSlot] = 1.0f;
            pkData->GetSizes()[usSlot] = 1.0f;
        }
        pkData->ResolveAddedParticles();
    }
    NiPSysData& Data() const { return *spSystem->GetPSysData(); }

    NiPointer<NiParticleSystem> spSystem;
    NiPointer<NiNode> spObject;
};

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

void SetPerParticle(benchmark::State& state) {
    state.counters["per_particle"] =
        benchmark::Counter(kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Modifier(benchmark::State& state) {
    Scene kScene;
    NiPSysModifier* pkModifier = MakeModifier(static_cast<int>(state.range(0)), kScene);
    kScene.spSystem->AddModifier(pkModifier);
    state.SetLabel(kNames[state.range(0)]);
    NiPSysData* pkData = &kScene.Data();
    // The step time stays; the position modifier then moves by 0, which costs the same.
    for (auto _ : state) {
        pkModifier->Advance(kStep, pkData);
        benchmark::ClobberMemory();
    }
    SetPerParticle(state);
}
BENCHMARK(BM_Modifier)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// position += velocity x dt over the same arrays.
void BM_PlainPositionLoop(benchmark::State& state) {
    Scene kScene;
    NiVec3* pkPositions = kScene.Data().GetVertices();
    const NiParticleInfo* pkInfos = kScene.Data().GetParticleInfo();
    const std::uint32_t uiActive = kScene.Data().GetActiveVertexCount();
    float fDelta = 0.0f;
    benchmark::DoNotOptimize(fDelta);
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < uiActive; ++i) {
            pkPositions[i].x += pkInfos[i].m_kVelocity.x * fDelta;
            pkPositions[i].y += pkInfos[i].m_kVelocity.y * fDelta;
            pkPositions[i].z += pkInfos[i].m_kVelocity.z * fDelta;
        }
        benchmark::ClobberMemory();
    }
    SetPerParticle(state);
}
BENCHMARK(BM_PlainPositionLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
