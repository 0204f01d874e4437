// Software skinning of a 10,000-vertex mesh with four weights per vertex over 60 bones,
// against a plain vertex-by-vertex blend of four precomputed bone matrices; and the
// partitioner splitting the same mesh for hardware skinning.

#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Measures skinning through NiSkinInstance, a hand-written blend of the same vertices, and the
// building of skin partitions. A single Character, made on first use, supplies all three with a
// flat grid mesh, its bones and its weights. The weights are stored twice, as per-bone lists for
// the engine and as per-vertex arrays for the plain blend, and the two must describe the same
// influences for the comparison to hold. Each benchmark reports its throughput in vertices.
constexpr std::uint32_t kSide = 100;  // a 100 x 100 grid of vertices
constexpr std::uint32_t kVertices = kSide * kSide;
constexpr std::uint32_t kBones = 60;  // 6 x 10 cells over the grid
constexpr std::uint32_t kWeightsPerVertex = 4;

// Members are destroyed in reverse order, so m_kBones and m_spRoot release their references after
// m_spSkin, which was built from raw pointers to those nodes.
struct Character {
    std::vector<NiPointer<NiNode>> m_kBones;
    NiPointer<NiNode> m_spRoot;
    NiPointer<NiSkinData> m_spData;
    NiPointer<NiSkinInstance> m_spSkin;
    NiPointer<NiTriShapeData> m_spMesh;
    std::vector<NiVec3> m_kPositions, m_kNormals;
    // Per vertex: its four bones and weights, for the plain blend.
    std::vector<std::uint32_t> m_kVertexBones;
    std::vector<float> m_kVertexWeights;

    Character() {
        NiStaticData::Startup();
        m_spRoot = new NiNode();
        for (std::uint32_t b = 0; b < kBones; ++b) {
            NiPointer<NiNode> spBone = new NiNode();
            NiMat33 kTurn;
            kTurn.MakeZRotation(0.01f * float(b));
            // The bones are not attached to m_spRoot, so their world transforms are set directly.
            // Bone 13 lands at (1, 2, 1.3) with a turn of 0.13.
            spBone->SetWorldTransform(NiXform(kTurn, NiVec3(float(b % 6), float(b / 6), 0.1f * float(b)), 1.0f));
            m_kBones.push_back(spBone);
        }
        for (std::uint32_t v = 0; v < kVertices; ++v) {
            m_kPositions.emplace_back(float(v % kSide), float(v / kSide), 0.0f);
            m_kNormals.emplace_back(0.0f, 0.0f, 1.0f);
        }
        // Each vertex follows its cell's bone and the three after it.
        std::vector<std::vector<NiSkinData::BoneVertData>> kPerBone(kBones);
        for (std::uint32_t v = 0; v < kVertices; ++v) {
            // Integer division maps the grid to 6 columns and 10 rows of cells. Vertex 4567 has x
            // 67 and y 45, giving column 4, row 4 and cell 28, so it follows bones 28 to 31. The
            // last cell is 59, whose bones wrap to 59, 0, 1 and 2.
            const std::uint32_t uiCell = ((v % kSide) * 6 / kSide) + ((v / kSide) * 10 / kSide) * 6;
            static const float afWeights[kWeightsPerVertex] = {0.4f, 0.3f, 0.2f, 0.1f};
            for (std::uint32_t k = 0; k < kWeightsPerVertex; ++k) {
                const std::uint32_t uiBone = (uiCell + k) % kBones;
                // One influence goes into both layouts here. The flat arrays get exactly four
                // entries per vertex in order, which lets the plain blend find them at v * 4 + k.
                // The weights sum to 1, so neither layout needs rescaling.
                kPerBone[uiBone].push_back({static_cast<std::uint16_t>(v), afWeights[k]});
                m_kVertexBones.push_back(uiBone);
                m_kVertexWeights.push_back(afWeights[k]);
            }
        }
        m_spData = new NiSkinData();
        m_spData->SetBoneCount(kBones);
        for (std::uint32_t b = 0; b < kBones; ++b) {
            // The 16-bit count cannot overflow: all bones together hold 40,000 entries.
            m_spData->SetBoneWeights(b, kPerBone[b].data(), static_cast<std::uint16_t>(kPerBone[b].size()));
        }
        std::vector<NiAVObject*> kBonePointers;
        for (auto& spBone : m_kBones) kBonePointers.push_back(spBone);
        m_spSkin = new NiSkinInstance(m_spData, m_spRoot, kBonePointers.data());

        auto* pkVertex = new NiVec3[kVertices];
        std::copy(m_kPositions.begin(), m_kPositions.end(), pkVertex);
        // 2 x 99 x 99 gives 19,602 triangles, which fits the 16-bit count passed to the mesh
        // below.
        const std::uint32_t uiTriangles = 2 * (kSide - 1) * (kSide - 1);
        auto* pusList = new std::uint16_t[3 * uiTriangles];
        std::uint32_t uiEntry = 0;
        for (std::uint32_t y = 0; y + 1 < kSide; ++y) {
            for (std::uint32_t x = 0; x + 1 < kSide; ++x) {
                // Each grid square becomes two triangles with the same winding: square 0 gives (0,
                // 1, 100) and (1, 101, 100). Stopping one short of the last row and column keeps
                // the highest index at 9999.
                const auto i = static_cast<std::uint16_t>(y * kSide + x);
                const std::uint16_t aus[6] = {i, std::uint16_t(i + 1), std::uint16_t(i + kSide),
                                              std::uint16_t(i + 1), std::uint16_t(i + kSide + 1),
                                              std::uint16_t(i + kSide)};
                for (std::uint16_t us : aus) pusList[uiEntry++] = us;
            }
        }
        m_spMesh = new NiTriShapeData(kVertices, pkVertex, nullptr, nullptr, nullptr, 0, 0,
                                      static_cast<std::uint16_t>(uiTriangles), pusList);
    }
};

Character& TheCharacter() {
    static Character s_kCharacter;
    return s_kCharacter;
}

void BM_SkinVertices(benchmark::State& kState) {
    Character& kCharacter = TheCharacter();
    std::vector<NiVec3> kPositions(kVertices), kNormals(kVertices);
    for (auto _ : kState) {
        kCharacter.m_spSkin->SkinVertices(kCharacter.m_kPositions.data(), kCharacter.m_kNormals.data(), kVertices,
                                          kPositions.data(), kNormals.data(), nullptr, nullptr, sizeof(NiVec3));
        benchmark::DoNotOptimize(kPositions.data());
        benchmark::ClobberMemory();
    }
    kState.SetItemsProcessed(std::int64_t(kState.iterations()) * kVertices);
}
BENCHMARK(BM_SkinVertices);

// Baseline: the bone matrices composed once per frame, then each vertex gathers its four.
void BM_PlainVertexBlend(benchmark::State& kState) {
    Character& kCharacter = TheCharacter();
    std::vector<NiVec3> kPositions(kVertices), kNormals(kVertices);
    std::vector<NiXform> kMatrices(kBones);
    for (auto _ : kState) {
        // Composed inside the measured loop because a frame has to pay for its 60 matrices too.
        for (std::uint32_t b = 0; b < kBones; ++b) {
            kMatrices[b] = NiXform::Compose(kCharacter.m_kBones[b]->GetWorldTransform(),
                                            kCharacter.m_spData->GetBoneData()[b].m_kSkinToBone);
        }
        for (std::uint32_t v = 0; v < kVertices; ++v) {
            NiVec3 kP = NiVec3::ZERO, kN = NiVec3::ZERO;
            for (std::uint32_t k = 0; k < kWeightsPerVertex; ++k) {
                const NiXform& kM = kMatrices[kCharacter.m_kVertexBones[v * kWeightsPerVertex + k]];
                const float fWeight = kCharacter.m_kVertexWeights[v * kWeightsPerVertex + k];
                kP += kM.Apply(kCharacter.m_kPositions[v]) * fWeight;
                // Normals are directions, so they take the rotation alone and no translation.
                kN += kM.m_kRotate.MulVec(kCharacter.m_kNormals[v]) * fWeight;
            }
            kPositions[v] = kP;
            // A weighted sum of unit normals turned by different bones can be shorter than 1, so
            // the length is restored after the blend.
            kN.UnitizeFast();
            kNormals[v] = kN;
        }
        benchmark::DoNotOptimize(kPositions.data());
        benchmark::ClobberMemory();
    }
    kState.SetItemsProcessed(std::int64_t(kState.iterations()) * kVertices);
}
BENCHMARK(BM_PlainVertexBlend);

void BM_BuildPartitions(benchmark::State& kState) {
    Character& kCharacter = TheCharacter();
    // One partition object serves the whole run, so each iteration after the first builds over an
    // earlier result. The counter below shows the last build.
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    for (auto _ : kState) {
        const bool bBuilt = spPartition->BuildPartitions(kCharacter.m_spMesh, kCharacter.m_spData,
                                                         static_cast<std::uint8_t>(kState.range(0)), 4, false);
        benchmark::DoNotOptimize(bBuilt);
    }
    kState.counters["partitions"] = spPartition->GetPartitionCount();
    kState.SetItemsProcessed(std::int64_t(kState.iterations()) * kVertices);
}
BENCHMARK(BM_BuildPartitions)->Arg(20)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
