// Culling a scene of 100,000 leaves against a camera, against a plain loop that tests the
// same 100,000 world bounds against the six planes with no scene graph around them.
// The scene is 1,000 groups of 100 leaves spread over a square around the camera, so
// that some groups lie wholly inside the view, some wholly outside and some across it.

#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/math/NiPlaneEq.h"
#include "engine/core/scene/NiNode.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kGroups = 1000;
constexpr std::uint32_t kLeavesPerGroup = 100;
constexpr std::uint32_t kLeaves = kGroups * kLeavesPerGroup;

struct Scene {
    NiPointer<NiNode> m_spRoot = new NiNode();
    NiPointer<NiCamera> m_spCamera = new NiCamera();
    // High above the square looking down: every leaf is in view.
    NiPointer<NiCamera> m_spOverview = new NiCamera();
    NiPointer<NiTriShapeData> m_spData;
    std::vector<NiSphereBound> m_kBounds;

    Scene() {
        auto* pkVertex = new NiVec3[3]{NiVec3(-0.5f, 0, 0), NiVec3(0.5f, 0, 0), NiVec3(0, 0.5f, 0)};
        m_spData = new NiTriShapeData(3, pkVertex, nullptr, nullptr, nullptr, 0, 0, 1, new std::uint16_t[3]{0, 1, 2});
        for (std::uint32_t g = 0; g < kGroups; ++g) {
            auto* pkGroup = new NiNode(kLeavesPerGroup);
            pkGroup->SetTranslate(NiVec3(static_cast<float>(g % 32) * 20.0f - 320.0f,
                                         static_cast<float>(g / 32) * 20.0f - 320.0f, 0.0f));
            for (std::uint32_t i = 0; i < kLeavesPerGroup; ++i) {
                auto* pkLeaf = new NiTriShape(m_spData);
                pkLeaf->SetTranslate(NiVec3(static_cast<float>(i % 10) * 2.0f - 9.0f,
                                            static_cast<float>(i / 10) * 2.0f - 9.0f, 0.0f));
                pkGroup->AddChild(pkLeaf);
            }
            m_spRoot->AddChild(pkGroup);
        }
        m_spRoot->RefreshWorld(0.0f, false);
        m_spCamera->SetViewVolume(NiViewVolume(-0.6f, 0.6f, 0.45f, -0.45f, 1.0f, 1000.0f, false));
        m_spCamera->SetTranslate(NiVec3(0, 0, 60));
        m_spCamera->RefreshWorld(0.0f, false);
        m_spCamera->AimAt(NiVec3(50, 40, 0), NiVec3(0, 0, 1));
        m_spOverview->SetViewVolume(NiViewVolume(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 2000.0f, false));
        m_spOverview->SetTranslate(NiVec3(0, 0, 500));
        m_spOverview->RefreshWorld(0.0f, false);
        m_spOverview->AimAt(NiVec3(0, 0, 0), NiVec3(0, 1, 0));
        for (std::uint32_t g = 0; g < kGroups; ++g) {
            const auto* pkGroup = static_cast<const NiNode*>(m_spRoot->GetAt(g));
            for (std::uint32_t i = 0; i < kLeavesPerGroup; ++i) m_kBounds.push_back(pkGroup->GetAt(i)->GetWorldBound());
        }
    }
};

Scene& SharedScene() {
    static Scene s_kScene;
    return s_kScene;
}

void BM_CullScene(benchmark::State& kState) {
    Scene& kScene = SharedScene();
    NiCamera* pkCamera = kState.range(0) ? kScene.m_spOverview : kScene.m_spCamera;
    NiVisibleSet kSet(kLeaves, 1024);
    NiCuller kCuller(&kSet);
    for (auto _ : kState) {
        kSet.RemoveAll();
        kCuller.Cull(pkCamera, kScene.m_spRoot, nullptr);
        benchmark::DoNotOptimize(kSet.GetCount());
    }
    kState.counters["visible"] = static_cast<double>(kSet.GetCount());
    kState.SetItemsProcessed(static_cast<std::int64_t>(kState.iterations()) * kLeaves);
}
// Argument 0: a view across part of the scene; 1: the whole scene in view.
BENCHMARK(BM_CullScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every bound against every plane: what culling costs without a hierarchy to skip work.
void BM_PlainSphereTests(benchmark::State& kState) {
    Scene& kScene = SharedScene();
    NiPlaneEq akPlanes[NiCuller::MAX_PLANES];
    NiCuller::ComputePlanes(kState.range(0) ? *kScene.m_spOverview : *kScene.m_spCamera, akPlanes);
    std::vector<const NiSphereBound*> kVisible(kLeaves);
    for (auto _ : kState) {
        std::uint32_t uiCount = 0;
        for (const NiSphereBound& kBound : kScene.m_kBounds) {
            bool bInside = true;
            for (const NiPlaneEq& kPlane : akPlanes) {
                if (kPlane.Distance(kBound.m_kCenter) <= -kBound.m_fRadius) {
                    bInside = false;
                    break;
                }
            }
            if (bInside) kVisible[uiCount++] = &kBound;
        }
        benchmark::DoNotOptimize(uiCount);
        kState.counters["visible"] = uiCount;
    }
    kState.SetItemsProcessed(static_cast<std::int64_t>(kState.iterations()) * kLeaves);
}
BENCHMARK(BM_PlainSphereTests)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
