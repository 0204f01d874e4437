// Ray picking in a scene of 1,000 triangle lists of 500 triangles each, against a plain
// loop that tests the same ray against every triangle already moved to world space.
// The shapes are flat 2 x 2 patches on a 10 x 10 x 10 lattice, grouped by column; each
// ray runs up one column and meets its ten patches.

#include "engine/collision/NiRayPicker.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/scene/NiNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// Both benchmarks shoot the same 16 rays, one per pass in rotation, at one Scene that is built on
// first use and then shared. The scene holds each patch twice: as a shape in the node tree, for
// the picker, and as triangles already in world space, for the plain loop. That copy is taken
// once, so moving a node later would make the two disagree. Each benchmark also reports the hit
// count of its last ray, and the two counts should agree at ten.
constexpr std::uint32_t kSide = 10;
constexpr float kSpacing = 10.0f;
// 25 x 10 quads of two triangles.
constexpr std::uint16_t kColumns = 25;
constexpr std::uint16_t kRows = 10;
constexpr std::uint16_t kTriangles = kColumns * kRows * 2;
constexpr std::uint32_t kRays = 16;

NiTriShapeData* MakePatch() {
    // The corners outnumber the quads by one in each direction: 26 x 11 = 286 vertices.
    const std::uint16_t usVertices = (kColumns + 1) * (kRows + 1);
    auto* pkVertex = new NiVec3[usVertices];
    for (std::uint16_t r = 0; r <= kRows; ++r) {
        for (std::uint16_t c = 0; c <= kColumns; ++c) {
            // Spreads the corners evenly from -1 to 1: column 0 lies at -1 and column 25 at 1. The
            // float factor keeps the division from being done in integers.
            pkVertex[r * (kColumns + 1) + c] = NiVec3(c * 2.0f / kColumns - 1.0f, r * 2.0f / kRows - 1.0f, 0.0f);
        }
    }
    auto* pusList = new std::uint16_t[kTriangles * 3];
    // A separate write position, so pusList still points at the start when it is passed on.
    std::uint16_t* pusOut = pusList;
    for (std::uint16_t r = 0; r < kRows; ++r) {
        for (std::uint16_t c = 0; c < kColumns; ++c) {
            // A row holds 26 vertices, so the corner above is 26 further on. For row 1, column 2
            // the corners are 28, 29, 54 and 55.
            const auto usA = static_cast<std::uint16_t>(r * (kColumns + 1) + c);
            const auto usB = static_cast<std::uint16_t>(usA + 1);
            const auto usC = static_cast<std::uint16_t>(usA + kColumns + 1);
            const auto usD = static_cast<std::uint16_t>(usC + 1);
            // Wound to face a ray travelling along +z.
            for (std::uint16_t usIndex : {usA, usC, usB, usB, usC, usD}) *pusOut++ = usIndex;
        }
    }
    return new NiTriShapeData(usVertices, pkVertex, nullptr, nullptr, nullptr, 0, 0, kTriangles, pusList);
}

struct Scene {
    NiPointer<NiNode> m_spRoot = new NiNode();
    std::vector<std::array<NiVec3, 3>> m_kWorldTriangles;
    std::vector<NiVec3> m_kRayOrigins;

    Scene() {
        // All 1,000 shapes share this one mesh and differ only in where they are placed.
        NiPointer<NiTriShapeData> spData = MakePatch();
        for (std::uint32_t x = 0; x < kSide; ++x) {
            for (std::uint32_t y = 0; y < kSide; ++y) {
                auto* pkColumn = new NiNode(kSide);
                pkColumn->SetTranslate(NiVec3(x * kSpacing, y * kSpacing, 0.0f));
                for (std::uint32_t z = 0; z < kSide; ++z) {
                    auto* pkShape = new NiTriShape(spData);
                    // The offset is relative to the column node, which carries x and y. The ten
                    // patches of a column thus lie at heights 0 to 90.
                    pkShape->SetTranslate(NiVec3(0.0f, 0.0f, z * kSpacing));
                    pkColumn->AddChild(pkShape);
                }
                m_spRoot->AddChild(pkColumn);
            }
        }
        // Has to run after the last translation is set and before the world transforms are read
        // below, which would otherwise not include the placements.
        m_spRoot->RefreshWorld(0.0f, false);

        for (std::uint32_t i = 0; i < m_spRoot->GetArrayCount(); ++i) {
            // The unchecked casts hold because the root's children are all column nodes and a
            // column's children are all triangle shapes.
            const auto* pkColumn = static_cast<const NiNode*>(m_spRoot->GetAt(i));
            for (std::uint32_t j = 0; j < pkColumn->GetArrayCount(); ++j) {
                const auto* pkShape = static_cast<const NiTriShape*>(pkColumn->GetAt(j));
                const NiXform& kWorld = pkShape->GetWorldTransform();
                const NiTriShapeData* pkData = static_cast<const NiTriShapeData*>(pkShape->GetModelData());
                const std::uint16_t* pusList = pkData->GetTriList();
                for (std::uint32_t t = 0; t < kTriangles; ++t) {
                    // Follows the index list, so corners shared by several triangles are stored
                    // once for each of them. In all this makes 500,000 triangles.
                    m_kWorldTriangles.push_back({kWorld.Apply(pkData->GetVertices()[pusList[t * 3]]),
                                                 kWorld.Apply(pkData->GetVertices()[pusList[t * 3 + 1]]),
                                                 kWorld.Apply(pkData->GetVertices()[pusList[t * 3 + 2]])});
                }
            }
        }
        // Rays up different columns, off the patches' vertices.
        for (std::uint32_t r = 0; r < kRays; ++r) {
            // Factors 7 and 3 have no divisor in common with 10, so ten rays in a row take ten
            // different columns, and ray 10 returns to the column of ray 0. Ray 1 takes column 7,
            // 3 and starts at 70.13, 29.69. The small offsets stay within the patch's half width
            // of 1, and -20 is below the lowest patch.
            m_kRayOrigins.emplace_back((r * 7 % kSide) * kSpacing + 0.13f, (r * 3 % kSide) * kSpacing - 0.31f, -20.0f);
        }
    }
};

Scene& SharedScene() {
    // Built by whichever benchmark calls first, before its timed loop, and kept until the program
    // ends.
    static Scene s_kScene;
    return s_kScene;
}

// Of length 1, so the ray parameter of a hit is also its distance: 20 for the lowest patch and 110
// for the highest.
const NiVec3 kUp(0.0f, 0.0f, 1.0f);

void BM_PickSortedAllHits(benchmark::State& kState) {
    Scene& kScene = SharedScene();
    NiRayPicker kPicker;
    kPicker.m_spRoot = kScene.m_spRoot;
    std::uint32_t uiRay = 0;
    for (auto _ : kState) {
        kPicker.PickObjects(kScene.m_kRayOrigins[uiRay], kUp, false);
        benchmark::DoNotOptimize(kPicker.m_kResults.GetAt(0));
        uiRay = (uiRay + 1) % kRays;
    }
    kState.counters["hits"] = kPicker.m_kResults.GetNonEmptyCount();
    kState.SetItemsProcessed(static_cast<std::int64_t>(kState.iterations()));
}
BENCHMARK(BM_PickSortedAllHits);

// Every world triangle, then the hits sorted: the answer the picker gives without the
// bounds or the model-space ray.
void BM_PlainTriangleLoop(benchmark::State& kState) {
    Scene& kScene = SharedScene();
    std::vector<float> kHits;
    std::uint32_t uiRay = 0;
    for (auto _ : kState) {
        // Keeps the vector's capacity, so later passes don't have to allocate.
        kHits.clear();
        const NiVec3& kOrigin = kScene.m_kRayOrigins[uiRay];
        for (const auto& kTriangle : kScene.m_kWorldTriangles) {
            float fT;
            float fU;
            float fV;
            // Goes through every triangle, with no early way out. The outputs have no starting
            // value, and fT is read only after a hit is reported.
            if (NiRayPicker::RayMeetsTriangle(kOrigin, kUp, kTriangle[0], kTriangle[1], kTriangle[2], true, fT,
                                              fU, fV)) {
                kHits.push_back(fT);
            }
        }
        std::sort(kHits.begin(), kHits.end());
        benchmark::DoNotOptimize(kHits.data());
        uiRay = (uiRay + 1) % kRays;
    }
    kState.counters["hits"] = static_cast<double>(kHits.size());
    kState.SetItemsProcessed(static_cast<std::int64_t>(kState.iterations()));
}
BENCHMARK(BM_PlainTriangleLoop);

}  // namespace
