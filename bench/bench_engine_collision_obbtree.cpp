// Building an OBB tree over a generated terrain of 65,535 triangles, against one plain pass
// that computes every triangle's area and centroid (the first thing the build does). The
// build should take at most 3 x log2(65,535), about 48, times that pass.

#include "engine/collision/obbtree/NiOBBTree.h"
#include "engine/core/math/NiVec3.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Makes one bumpy grid of triangles, the same in every run, and times two jobs on it: a single
// pass over all triangles, and a full tree build. The terrain is built on first use and shared as
// a constant, so both jobs read the same vertices and index list. Both count triangles as items,
// so the ratio of their rates is the factor to hold against the limit.
constexpr int kQuadColumns = 256;
constexpr int kQuadRows = 129;
// The largest count that 16 bits can hold. The grid has 256 x 129 x 2 = 66,048 triangles, so the
// list is cut down to this number.
constexpr std::uint16_t kTriangles = 65535;

struct Terrain {
    std::vector<NiVec3> m_kModel;
    std::vector<NiVec3> m_kWorld;
    std::vector<std::uint16_t> m_kList;

    Terrain() {
        std::uint32_t uiSeed = 12345;
        auto Jitter = [&uiSeed]() {
            // The product wraps modulo 2^32, which is well defined for unsigned values. The top 24
            // bits divided by 2^24 give 0 up to just under 1, and so -0.5 up to just under 0.5
            // after the shift.
            uiSeed = uiSeed * 1664525u + 1013904223u;
            return static_cast<float>(uiSeed >> 8) / 16777216.0f - 0.5f;
        };
        for (int r = 0; r <= kQuadRows; ++r) {
            for (int c = 0; c <= kQuadColumns; ++c) {
                // Moves a point by at most 0.15 either way, so neighbours stay at least 0.7 apart
                // and the grid never folds over itself.
                const float fX = static_cast<float>(c) + 0.3f * Jitter();
                const float fY = static_cast<float>(r) + 0.3f * Jitter();
                const float fZ = 3.0f * std::sin(fX * 0.3f) * std::cos(fY * 0.2f) + 0.2f * Jitter();
                m_kModel.push_back(NiVec3(fX, fY, fZ));
            }
        }
        // The world positions equal the model positions, as if the terrain stood at the origin
        // without rotation or scale.
        m_kWorld = m_kModel;
        for (int r = 0; r < kQuadRows; ++r) {
            for (int c = 0; c < kQuadColumns; ++c) {
                // A row holds 257 vertices, one more than its quads. The highest index is 257 x
                // 130 - 1 = 33,409, which fits in 16 bits.
                const auto usA = static_cast<std::uint16_t>(r * (kQuadColumns + 1) + c);
                const auto usB = static_cast<std::uint16_t>(usA + 1);
                const auto usC = static_cast<std::uint16_t>(usA + kQuadColumns + 1);
                const auto usD = static_cast<std::uint16_t>(usC + 1);
                for (std::uint16_t usIndex : {usA, usB, usC, usB, usD, usC}) m_kList.push_back(usIndex);
            }
        }
        // Cuts at a whole triangle and drops the last 513: all 512 of the top row and one from the
        // row below.
        m_kList.resize(static_cast<std::size_t>(kTriangles) * 3);
    }
};

const Terrain& GetTerrain() {
    static const Terrain s_kTerrain;
    return s_kTerrain;
}

void BM_AreaAndCentroidPass(benchmark::State& kState) {
    const Terrain& kTerrain = GetTerrain();
    std::vector<float> kArea(kTriangles);
    std::vector<NiVec3> kCentroid(kTriangles);
    for (auto _ : kState) {
        const std::uint16_t* pusCorner = kTerrain.m_kList.data();
        const NiVec3* pkVertex = kTerrain.m_kModel.data();
        for (std::uint32_t i = 0; i < kTriangles; ++i, pusCorner += 3) {
            const NiVec3& kV0 = pkVertex[pusCorner[0]];
            const NiVec3& kV1 = pkVertex[pusCorner[1]];
            const NiVec3& kV2 = pkVertex[pusCorner[2]];
            // The cross product's length is the area of the parallelogram on the two edges, so
            // half of it is the triangle's area.
            kArea[i] = 0.5f * (kV1 - kV0).Cross(kV2 - kV0).Length();
            kCentroid[i] = (kV2 + (kV0 + kV1)) * 0.33333334f;
        }
        benchmark::DoNotOptimize(kArea.data());
        benchmark::DoNotOptimize(kCentroid.data());
        benchmark::ClobberMemory();
    }
    kState.SetItemsProcessed(static_cast<std::int64_t>(kState.iterations()) * kTriangles);
}
BENCHMARK(BM_AreaAndCentroidPass)->Unit(benchmark::kMicrosecond);

void BM_BuildTree(benchmark::State& kState) {
    const Terrain& kTerrain = GetTerrain();
    for (auto _ : kState) {
        // The tree gets pointers into the shared terrain, which outlives every tree built here.
        auto* pkTree =
            new NiOBBTree(kTriangles, kTerrain.m_kList.data(), kTerrain.m_kModel.data(), kTerrain.m_kWorld.data(), 1);
        benchmark::DoNotOptimize(pkTree->GetRoot());
        // Freeing the tree is not part of the build.
        kState.PauseTiming();
        delete pkTree;
        kState.ResumeTiming();
    }
    kState.SetItemsProcessed(static_cast<std::int64_t>(kState.iterations()) * kTriangles);
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

}  // namespace
