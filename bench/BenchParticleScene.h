#pragma once
// What the particle benchmarks share: a system of 10,000 live particles spread over a
// spiral and over their lives, with every array the modifiers write, a scene object to
// follow, the per-particle counter, and the baseline every particle figure is a ratio
// against: a plain loop doing position += velocity x dt over the same arrays.

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/scene/NiNode.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace bench_particles {

constexpr std::uint16_t kParticles = 10000;
constexpr float kStep = 1.0f / 30.0f;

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

inline void SetPerParticle(benchmark::State& state) {
    state.counters["per_particle"] =
        benchmark::Counter(kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// position += velocity x dt over the scene's arrays.
inline void PlainPositionLoop(benchmark::State& state) {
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

}  // namespace bench_particles
