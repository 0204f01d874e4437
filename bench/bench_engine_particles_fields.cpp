// One step of each field modifier (vortex, gravity, drag, turbulence, radial, air in its
// plain and full forms) and of a collider manager with a chain of four planar colliders,
// over 10,000 live particles, in nanoseconds per particle. Baseline in the same run: a
// plain loop doing position += velocity x dt over the same arrays.

#include "bench/BenchParticleScene.h"

#include "engine/core/math/NiXform.h"
#include "engine/particles/colliders/NiPSysColliderManager.h"
#include "engine/particles/colliders/NiPSysPlanarCollider.h"
#include "engine/particles/fields/NiPSysAirFieldModifier.h"
#include "engine/particles/fields/NiPSysDragFieldModifier.h"
#include "engine/particles/fields/NiPSysGravityFieldModifier.h"
#include "engine/particles/fields/NiPSysRadialFieldModifier.h"
#include "engine/particles/fields/NiPSysTurbulenceFieldModifier.h"
#include "engine/particles/fields/NiPSysVortexFieldModifier.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using bench_particles::kStep;
using bench_particles::Scene;

// Every field acts on every particle: a field object with a turn and an offset, a max
// distance that reaches them all and, where the kind has one, an attenuation.
NiPSysFieldModifier* MakeField(int iKind) {
    switch (iKind) {
        case 0: {
            auto* pkVortex = new NiPSysVortexFieldModifier("Vortex", 0);
            pkVortex->SetDirection(NiVec3(0, 0, 1));
            pkVortex->SetAttenuation(0.5f);
            return pkVortex;
        }
        case 1:
            return new NiPSysGravityFieldModifier("Gravity", 0);
        case 2: {
            auto* pkGravity = new NiPSysGravityFieldModifier("Gravity", 0);
            pkGravity->SetAttenuation(1.0f);
            return pkGravity;
        }
        case 3: {
            // Small enough that no velocity decays to subnormal values while measured.
            auto* pkDrag = new NiPSysDragFieldModifier("Drag", 0);
            pkDrag->SetAttenuation(0.5f);
            pkDrag->SetUseDirection(true);
            pkDrag->SetDirection(NiVec3(1, 0, 0));
            return pkDrag;
        }
        case 4: {
            auto* pkTurbulence = new NiPSysTurbulenceFieldModifier("Turbulence", 0);
            pkTurbulence->SetAttenuation(0.5f);
            pkTurbulence->SetFrequency(10.0f);
            return pkTurbulence;
        }
        case 5: {
            auto* pkRadial = new NiPSysRadialFieldModifier("Radial", 0);
            pkRadial->SetAttenuation(1.0f);
            pkRadial->SetRadialType(1.0f);
            return pkRadial;
        }
        case 6: {
            auto* pkAir = new NiPSysAirFieldModifier("Air", 0);
            pkAir->SetDirection(NiVec3(1, 0, 0));
            pkAir->SetAirFriction(0.5f);
            return pkAir;
        }
        default: {
            auto* pkAir = new NiPSysAirFieldModifier("Air", 0);
            pkAir->SetDirection(NiVec3(1, 0, 0));
            pkAir->SetAirFriction(0.5f);
            pkAir->SetAttenuation(1.0f);
            pkAir->SetInheritVelocity(0.5f);
            pkAir->SetEnableSpread(true);
            pkAir->SetSpread(0.9f);
            return pkAir;
        }
    }
}

const char* const kFieldNames[] = {"vortex",     "gravity",        "gravity attenuated", "drag",
                                   "turbulence", "radial",         "air plain",          "air full"};

void BM_Field(benchmark::State& state) {
    Scene kScene;
    kScene.spObject->SetWorldTransform(NiXform(NiMat33(0, -1, 0, 1, 0, 0, 0, 0, 1), NiVec3(0.5f, 0.5f, 0), 1.0f));
    NiPSysFieldModifier* pkField = MakeField(static_cast<int>(state.range(0)));
    kScene.spSystem->AddModifier(pkField);
    pkField->SetFieldObj(kScene.spObject);
    pkField->SetMagnitude(state.range(0) == 3 ? 0.003f : 2.0f);
    pkField->SetUseMaxDistance(true);
    pkField->SetMaxDistance(100.0f);
    state.SetLabel(kFieldNames[state.range(0)]);
    NiPSysData* pkData = &kScene.Data();
    // The step time stays (dt is the same each step), except for the turbulence, whose
    // period must pass for every step to kick.
    float fTime = kStep;
    const float fAdvance = state.range(0) == 4 ? 1.0f : 0.0f;
    for (auto _ : state) {
        pkField->Advance(fTime, pkData);
        fTime += fAdvance;
        benchmark::ClobberMemory();
    }
    bench_particles::SetPerParticle(state);
}
BENCHMARK(BM_Field)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// Four rectangles round the particles' spiral: a floor and a ceiling it crosses part of,
// and two tilted walls.
void BM_FourPlanarColliders(benchmark::State& state) {
    Scene kScene;
    kScene.spSystem->StepParticles(0.0f);
    auto* pkManager = new NiPSysColliderManager("Colliders", 0);
    kScene.spSystem->AddModifier(pkManager);
    const NiXform kPlaces[] = {
        NiXform(NiMat33::IDENTITY, NiVec3(0, 0, 1.0f), 1.0f),
        NiXform(NiMat33::IDENTITY, NiVec3(0, 0, 9.0f), 1.0f),
        NiXform(NiMat33(1, 0, 0, 0, 0, -1, 0, 1, 0), NiVec3(0, 4.9f, 0), 1.0f),
        NiXform(NiMat33(0, 0, 1, 0, 1, 0, -1, 0, 0), NiVec3(-4.9f, 0, 0), 1.0f),
    };
    NiPointer<NiNode> aspObjects[4];
    for (int i = 0; i < 4; ++i) {
        aspObjects[i] = new NiNode();
        aspObjects[i]->SetWorldTransform(kPlaces[i]);
        auto* pkPlane = new NiPSysPlanarCollider();
        pkPlane->SetColliderObj(aspObjects[i]);
        pkPlane->SetWidth(8.0f);
        pkPlane->SetHeight(8.0f);
        pkManager->AddCollider(pkPlane);
    }
    NiPSysData* pkData = &kScene.Data();
    for (auto _ : state) {
        pkManager->Advance(kStep, pkData);
        benchmark::ClobberMemory();
    }
    bench_particles::SetPerParticle(state);
}
BENCHMARK(BM_FourPlanarColliders)->Unit(benchmark::kMicrosecond);

void BM_PlainPositionLoop(benchmark::State& state) {
    bench_particles::PlainPositionLoop(state);
}
BENCHMARK(BM_PlainPositionLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
