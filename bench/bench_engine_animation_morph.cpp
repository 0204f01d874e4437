// Per-frame vertex work of the controllers that edit geometry, on one geometry of 20,000
// vertices: the morpher's ApplyDeferred blending 8 targets, and the texture-coordinate
// controller's ApplyDeferred scrolling and scaling one set. Baselines in the same run: plain
// loops of the same weighted sums over float arrays.

#include "engine/animation/controllers/NiGeomMorpherController.h"
#include "engine/animation/controllers/NiUVController.h"
#include "engine/animation/data/NiMorphData.h"
#include "engine/animation/data/NiUVData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/geometry/NiTriShape.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The benchmarks come in two pairs, a controller against a plain loop, and all start from
// MakeShape, whose coordinates are a fixed function of the vertex index, so every run sees the
// same input. A controller pass takes two calls in order: AdvanceTo with the time, then
// ApplyDeferred, which edits the shape. The plain loops work on float copies and leave the shape
// alone. The morph loop sums from zero on every pass, while the texture loop works in place on the
// result of the pass before.
constexpr std::uint16_t kVertices = 20000;
constexpr std::uint32_t kTargets = 8;
constexpr float kTimeStep = 0.001f;

float Wave(std::uint32_t uiSeed) {
    // The unsigned product wraps modulo 2^32 by definition, and the remainder of 0 to 999 maps to
    // -0.5 up to 0.499. Seed 0 gives -0.5; seed 1 leaves 761 and gives 0.261.
    return static_cast<float>((uiSeed * 2654435761u) % 1000u) / 1000.0f - 0.5f;
}

NiPointer<NiTriShape> MakeShape() {
    auto* pkVertices = new NiVec3[kVertices];
    auto* pkUV = new NiVec2[kVertices];
    for (std::uint32_t i = 0; i < kVertices; ++i) {
        pkVertices[i] = NiVec3(Wave(i), Wave(i + 1), Wave(i + 2));
        // Adding 0.5 moves the texture coordinates from around zero into the range 0 to 0.999.
        pkUV[i] = NiVec2(Wave(i + 3) + 0.5f, Wave(i + 4) + 0.5f);
    }
    // One triangle will do, because the measured work runs over vertices and not over indices. The
    // arrays are passed to the shape and are not deleted here.
    auto* pusTriangles = new std::uint16_t[3]{0, 1, 2};
    return new NiTriShape(kVertices, pkVertices, nullptr, nullptr, pkUV, 1, 0, 1, pusTriangles);
}

// Weights rise from 0.1 for target 0 to 0.45 for target 7 and add up to 2.2, not 1. The
// controller's interpolators and the plain loop both take them from here, which keeps the two
// blends equal.
float TargetWeight(std::uint32_t i) {
    return 0.1f + 0.05f * static_cast<float>(i);
}

struct MorphedShape {
    NiPointer<NiTriShape> spShape = MakeShape();
    NiPointer<NiMorphData> spData = new NiMorphData();
    NiPointer<NiGeomMorpherController> spController = new NiGeomMorpherController();

    MorphedShape() {
        // Sizes the targets first, since the loop below writes straight into the array that each
        // target returns.
        spData->SetTargets(kTargets, kVertices);
        for (std::uint32_t t = 0; t < kTargets; ++t) {
            NiVec3* pkTarget = spData->GetTargetVertices(t);
            for (std::uint32_t i = 0; i < kVertices; ++i) pkTarget[i] = NiVec3(Wave(i + t), Wave(i + 2 * t), Wave(i * t));
        }
        spController->SetMorphData(spData, false);
        for (std::uint16_t t = 0; t < kTargets; ++t) {
            // Each interpolator is built from one fixed weight and has no keys, so the blend is
            // the same at whatever time is asked for.
            spController->SetInterpolatorAt(new NiFloatInterpolator(TargetWeight(t)), t);
        }
        spController->SetKeyRange(0.0f, 1000.0f);
        // The benchmark asks for time 0.5 on every pass with fixed weights, so nothing changes
        // between frames. The measurement relies on each ApplyDeferred doing the whole blend all
        // the same.
        spController->SetAlwaysUpdate(true);
        spController->AttachTo(spShape);
    }
};

void CountVertices(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kVertices);
}

void BM_MorphApplyDeferred(benchmark::State& state) {
    MorphedShape kShape;
    for (auto _ : state) {
        kShape.spController->AdvanceTo(0.5f);
        kShape.spController->ApplyDeferred();
        benchmark::DoNotOptimize(kShape.spShape->GetModelData()->GetVertices()[kVertices - 1]);
    }
    CountVertices(state);
}
BENCHMARK(BM_MorphApplyDeferred);

void BM_MorphPlainLoop(benchmark::State& state) {
    // Built only for its target vertices; its controller is never advanced here.
    MorphedShape kShape;
    std::vector<std::vector<float>> kSources(kTargets);
    for (std::uint32_t t = 0; t < kTargets; ++t) {
        const auto* pfTarget = reinterpret_cast<const float*>(kShape.spData->GetTargetVertices(t));
        // Views each NiVec3 as three packed floats, giving 60,000 per target. This holds only
        // while the vector type has no other members or padding.
        kSources[t].assign(pfTarget, pfTarget + 3u * kVertices);
    }
    std::vector<float> kOut(3u * kVertices);
    for (auto _ : state) {
        // The loop below adds to the output, so without this reset the sums would grow from pass
        // to pass.
        std::fill(kOut.begin(), kOut.end(), 0.0f);
        for (std::uint32_t t = 0; t < kTargets; ++t) {
            const float fWeight = TargetWeight(t);
            const float* pfSource = kSources[t].data();
            float* pfOut = kOut.data();
            for (std::uint32_t j = 0; j < 3u * kVertices; ++j) pfOut[j] += fWeight * pfSource[j];
        }
        benchmark::DoNotOptimize(kOut.data());
        // Together with the escaped pointer above, this makes the compiler treat the output as
        // read, so the stores can't be dropped.
        benchmark::ClobberMemory();
    }
    CountVertices(state);
}
BENCHMARK(BM_MorphPlainLoop);

// Builds two linear float keys at times 0 and 1000, so the value at time t is fFrom + (fTo -
// fFrom) * t / 1000; from 0 to 1, time 1 gives 0.001. The values may also fall, as V_OFFSET's do.
// The array comes from the key operations table, is not freed here, and passes to the caller.
NiAnimKey* RisingKeys(float fFrom, float fTo) {
    const KeyOperations& kOps = NiGetKeyOperations(ContentFloat, KeyLinear);
    auto* pkKeys = static_cast<NiFloatKey*>(kOps.m_pfnNewArray(2));
    pkKeys[0].m_fTime = 0.0f;
    pkKeys[0].m_fValue = fFrom;
    pkKeys[1].m_fTime = 1000.0f;
    pkKeys[1].m_fValue = fTo;
    // Runs last because the derived data is worked out from the times and values set above.
    kOps.m_pfnFillDerived(pkKeys, 2, sizeof(NiFloatKey));
    return pkKeys;
}

void BM_UVApplyDeferred(benchmark::State& state) {
    NiPointer<NiTriShape> spShape = MakeShape();
    NiPointer<NiUVData> spData = new NiUVData();
    // The count of 2 and KeyLinear must match what RisingKeys builds, and each channel gets an
    // array of its own.
    spData->SetKeys(NiUVData::U_OFFSET, RisingKeys(0.0f, 1.0f), 2, KeyLinear);
    spData->SetKeys(NiUVData::V_OFFSET, RisingKeys(0.0f, -1.0f), 2, KeyLinear);
    spData->SetKeys(NiUVData::U_TILING, RisingKeys(1.0f, 1.5f), 2, KeyLinear);
    spData->SetKeys(NiUVData::V_TILING, RisingKeys(1.0f, 0.75f), 2, KeyLinear);
    NiPointer<NiUVController> spController = new NiUVController();
    spController->SetUVData(spData);
    spController->AttachTo(spShape);
    float fTime = 0.0f;
    for (auto _ : state) {
        // Time moves on every pass, so the offsets and tilings differ from those of the frame
        // before.
        fTime += kTimeStep;
        spController->AdvanceTo(fTime);
        spController->ApplyDeferred();
        benchmark::DoNotOptimize(spShape->GetModelData()->GetTextures()[kVertices - 1]);
    }
    CountVertices(state);
}
BENCHMARK(BM_UVApplyDeferred);

void BM_UVPlainLoop(benchmark::State& state) {
    NiPointer<NiTriShape> spShape = MakeShape();
    // Interleaved u, v as the geometry keeps them.
    const auto* pfUV = reinterpret_cast<const float*>(spShape->GetModelData()->GetTextures());
    // Copies the 40,000 floats, so the loop never writes to the shape.
    std::vector<float> kUV(pfUV, pfUV + 2u * kVertices);
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime += kTimeStep;
        const float fA = 1.0f + fTime * 1e-4f;
        const float fB = 1.0f - fTime * 1e-4f;
        // The first term keeps 0.5 in place under the scale, and the second adds the scroll. With
        // a scale of 1.5 the term is -0.25, and 0.5 maps to -0.25 + 0.75 = 0.5.
        const float fCU = (1.0f - fA) * 0.5f - fTime * 1e-3f;
        const float fCV = (1.0f - fB) * 0.5f + fTime * 1e-3f;
        float* pfOut = kUV.data();
        for (std::uint32_t i = 0; i < kVertices; ++i) {
            // Scale and offset are folded into one multiply and one add per coordinate. The result
            // is stored where it was read, so the next pass starts from it.
            pfOut[2 * i] = fCU + fA * pfOut[2 * i];
            pfOut[2 * i + 1] = fCV + fB * pfOut[2 * i + 1];
        }
        benchmark::DoNotOptimize(kUV.data());
        benchmark::ClobberMemory();
    }
    CountVertices(state);
}
BENCHMARK(BM_UVPlainLoop);

}  // namespace
