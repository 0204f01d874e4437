// A frame of batched drawing: 5,000 visible leaves over 50 render states filed by the
// render batcher during culling and drawn grouped by state, against the same leaves put
// in the ordinary visible set and drawn in culling order. No renderer is installed, so
// both measure the bookkeeping around the draws, not the draws.
//
// Two scenes: every leaf with a mesh of its own (each record holds 100 slots of one
// leaf), and 500 meshes drawn by 10 leaves each (10 slots of 10 leaves per record).

#include "core/debug/BrRenderBatcher.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/texture/NiSourceTexture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kLeaves = 5000;
constexpr std::uint32_t kStates = 50;

struct Scene {
    std::vector<NiPointer<NiTexture>> m_kTextures;
    std::vector<NiPointer<NiActiveProperties>> m_kStates;
    std::vector<NiPointer<NiTriShape>> m_kLeaves;

    explicit Scene(std::uint32_t uiLeavesPerMesh) {
        NiStaticData::Startup();
        for (std::uint32_t s = 0; s < kStates; ++s) {
            m_kTextures.push_back(static_cast<NiTexture*>(NiSourceTexture::CreateForStream()));
            auto* pkState = new NiActiveProperties();
            auto* pkTexturing = new NiTexturingProperty();
            pkTexturing->SetBaseTexture(m_kTextures.back());
            pkState->SetProperty(pkTexturing);
            // One state in five is blended.
            auto* pkAlpha = new NiAlphaProperty();
            pkAlpha->SetAlphaBlending(s % 5 == 4);
            pkState->SetProperty(pkAlpha);
            m_kStates.push_back(pkState);
        }
        BrRenderBatcher::SetEnabled(true);
        std::mt19937 kRandom(11);
        NiPointer<NiTriShapeData> spData;
        for (std::uint32_t i = 0; i < kLeaves; ++i) {
            if (i % uiLeavesPerMesh == 0) {
                spData = new NiTriShapeData(3, new NiVec3[3], nullptr, nullptr, nullptr, 0, 0, 1,
                                            new std::uint16_t[3]{0, 1, 2});
            }
            NiPointer<NiTriShape> spLeaf = new NiTriShape(spData);
            // The leaves of one mesh share its state; meshes take their states in turn.
            spLeaf->PropagateProperties(m_kStates[(i / uiLeavesPerMesh) % kStates]);
            m_kLeaves.push_back(spLeaf);
        }
        // Culling meets the leaves in scene order, not grouped by state or mesh.
        std::shuffle(m_kLeaves.begin(), m_kLeaves.end(), kRandom);
    }
    ~Scene() {
        m_kLeaves.clear();
        m_kStates.clear();
        m_kTextures.clear();
        BrRenderBatcher::SetEnabled(false);
        NiStaticData::Shutdown();
    }
};

void BatchedFrame(benchmark::State& kState) {
    Scene kScene(static_cast<std::uint32_t>(kState.range(0)));
    NiVisibleSet kSet;
    NiCuller kCuller(&kSet);
    for (auto _ : kState) {
        for (NiTriShape* pkLeaf : kScene.m_kLeaves) pkLeaf->AcceptVisible(kCuller);
        BrRenderBatcher::DrawAll();
    }
    if (kSet.GetCount() != 0) kState.SkipWithError("leaves missed the batch");
    kState.SetItemsProcessed(kState.iterations() * kLeaves);
}

void VisibleSetFrame(benchmark::State& kState) {
    Scene kScene(static_cast<std::uint32_t>(kState.range(0)));
    BrRenderBatcher::SetEnabled(false);
    NiVisibleSet kSet;
    NiCuller kCuller(&kSet);
    for (auto _ : kState) {
        kSet.RemoveAll();
        for (NiTriShape* pkLeaf : kScene.m_kLeaves) pkLeaf->AcceptVisible(kCuller);
        for (std::uint32_t i = 0; i < kSet.GetCount(); ++i) kSet.GetAt(i)->RenderImmediate(nullptr);
    }
    kState.SetItemsProcessed(kState.iterations() * kLeaves);
}

}  // namespace

BENCHMARK(BatchedFrame)->Arg(1)->Arg(10);
BENCHMARK(VisibleSetFrame)->Arg(1)->Arg(10);
