// Emitting 10,000 particles a frame from a box emitter with every variation set, against a
// plain loop that draws the same random numbers from the same generator and writes the
// same arrays (position, velocity, age, life span, generation, last update, radius, size).

#include "core/random/RandomNumber.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/particles/emitters/NiPSysBoxEmitter.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Times a box emitter filling an empty particle system on each pass, and a hand-written loop
// filling arrays of the same size. MakeSystem() supplies the arrays for both, and both seed the
// generator once before timing, so later passes continue the random sequence. The emitter's
// settings in MakeBox() reappear as literals in the plain loop, and the two must be kept in step.
constexpr std::uint16_t kCount = 10'000;

// The arrays are allocated at full capacity here, so the plain loop can write straight into them.
// Nothing in this function frees them after handing them to the data.
NiPointer<NiParticleSystem> MakeSystem() {
    NiPointer<NiPSysData> spData = new NiPSysData();
    spData->ReplaceArrays(kCount, new NiVec3[kCount], nullptr, nullptr, nullptr, 0, 0);
    spData->SetRadii(new float[kCount]);
    spData->SetSizes(new float[kCount]);
    spData->SetParticleInfo(new NiParticleInfo[kCount]);
    return new NiParticleSystem(spData);
}

// Each value has its counterpart in BM_PlainLoopBaseline: width, height and depth are the x, y and
// z extents 2, 4 and 6 there.
NiPSysBoxEmitter* MakeBox() {
    auto* pkBox = new NiPSysBoxEmitter("Box", 0);
    pkBox->SetWidth(2.0f);
    pkBox->SetHeight(4.0f);
    pkBox->SetDepth(6.0f);
    pkBox->SetSpeed(5.0f);
    pkBox->SetSpeedVar(2.0f);
    pkBox->SetDeclination(0.5f);
    pkBox->SetDeclinationVar(0.2f);
    pkBox->SetPlanarAngle(1.0f);
    pkBox->SetPlanarAngleVar(0.4f);
    pkBox->SetLifeSpan(3.0f);
    pkBox->SetLifeSpanVar(1.0f);
    pkBox->SetInitialRadius(0.5f);
    pkBox->SetRadiusVar(0.1f);
    return pkBox;
}

void CountParticles(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCount);
}

// Each call advances the shared generator, so the order of calls decides which particle value gets
// which number.
float U() {
    return static_cast<float>(RandomNumber() / 32767.0);
}

// The emitter's batch; with an emitter object the particles are also carried from the
// object's space into the system's.
void EmitBox(benchmark::State& state, bool bEmitterObject) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem();
    NiPSysBoxEmitter* pkBox = MakeBox();
    spSystem->AddModifier(pkBox);
    NiPointer<NiNode> spObject = new NiNode();
    spObject->SetWorldTransform(NiXform(NiMat33(0, -1, 0, 1, 0, 0, 0, 0, 1), NiVec3(10, 0, 0), 2.0f));
    if (bEmitterObject) pkBox->SetEmitterObject(spObject);
    NiPSysData& kData = *spSystem->GetPSysData();
    std::vector<float> kAges(kCount);
    // Ages run from 0 to about 0.1, far below the life spans around 3.
    for (std::uint16_t i = 0; i < kCount; ++i) kAges[i] = static_cast<float>(i) * 1e-5f;
    SeedRandomNumber(1);
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime += 0.016f;
        // Both counts go back to zero so that each pass fills the data from the start; otherwise
        // the previous batch would still occupy it.
        kData.SetActiveVertexCount(0);
        kData.SetAddedParticleCount(0);
        pkBox->EmitBatch(fTime, kCount, kAges.data());
        benchmark::DoNotOptimize(kData.GetVertices());
        benchmark::ClobberMemory();
    }
    // Looks at the last batch only, since each pass resets the count. A short batch would have
    // done less work, so it is reported as an error.
    if (kData.GetAddedParticleCount() != kCount) state.SkipWithError("the batch did not fill the data");
    CountParticles(state);
}

void BM_BoxEmitterBatch(benchmark::State& state) {
    EmitBox(state, false);
}

void BM_BoxEmitterBatchWithEmitterObject(benchmark::State& state) {
    EmitBox(state, true);
}

// The same draws and arithmetic written straight into the arrays.
void BM_PlainLoopBaseline(benchmark::State& state) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem();
    NiPSysData& kData = *spSystem->GetPSysData();
    NiVec3* pkPositions = kData.GetVertices();
    NiParticleInfo* pkInfos = kData.GetParticleInfo();
    float* pfRadii = kData.GetRadii();
    float* pfSizes = kData.GetSizes();
    std::vector<float> kAges(kCount);
    for (std::uint16_t i = 0; i < kCount; ++i) kAges[i] = static_cast<float>(i) * 1e-5f;
    SeedRandomNumber(1);
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime += 0.016f;
        for (std::uint16_t i = 0; i < kCount; ++i) {
            // Eight draws follow for a particle that is kept: life, speed, two angles, z, y, x and
            // radius. Reordering them would give the values different random numbers.
            const float fLife = 3.0f + (U() - 0.5f) * 1.0f;
            // A particle older than its life span uses one draw and leaves its slot untouched.
            if (kAges[i] > fLife) continue;
            const float fSpeed = 5.0f + (U() - 0.5f) * 2.0f;
            // The angle variation reaches fully to each side, while the speed variation is a total
            // width: a draw of 0.75 gives 0.5 + 0.5 * 0.2 = 0.6 here but 5 + 0.25 * 2 = 5.5 for
            // the speed.
            const float fDecl = 0.5f + (2.0f * U() - 1.0f) * 0.2f;
            const float fPlanar = 1.0f + (2.0f * U() - 1.0f) * 0.4f;
            const float fSinDecl = std::sin(fDecl);
            NiParticleInfo& rkInfo = pkInfos[i];
            rkInfo.m_fAge = kAges[i];
            rkInfo.m_fLifeSpan = fLife;
            rkInfo.m_usGeneration = 0;
            // The sines and cosines form a unit vector, so the velocity's length is fSpeed; a
            // declination of 0 would point along +z.
            rkInfo.m_kVelocity =
                NiVec3(std::cos(fPlanar) * fSinDecl, std::sin(fPlanar) * fSinDecl, std::cos(fDecl)) * fSpeed;
            // Separate statements fix the order z, y, x, which draws made inside the constructor's
            // arguments would not.
            const float fZ = (U() - 0.5f) * 6.0f;
            const float fY = (U() - 0.5f) * 4.0f;
            const float fX = (U() - 0.5f) * 2.0f;
            pkPositions[i] = NiVec3(fX, fY, fZ);
            pfRadii[i] = 0.5f + (2.0f * U() - 1.0f) * 0.1f;
            pfSizes[i] = 1.0f;
            // This is the moment of birth: in the first pass, at 0.016, a particle of age 0.01
            // gets 0.006.
            rkInfo.m_fLastUpdate = fTime - kAges[i];
        }
        benchmark::DoNotOptimize(pkPositions);
        benchmark::ClobberMemory();
    }
    CountParticles(state);
}

BENCHMARK(BM_PlainLoopBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxEmitterBatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxEmitterBatchWithEmitterObject)->Unit(benchmark::kMicrosecond);

}  // namespace
