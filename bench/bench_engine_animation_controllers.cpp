// AdvanceTo over a tree of 1,000 nodes with one unmanaged transform controller each
// (linear translation, rotation and scale keys), at advancing times, one call each per
// frame. Baseline in the same run: the same interpolators' ComputeTransform at the same
// controller times, the result written to the nodes directly.

#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/animation/interpolators/NiRotationKey.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/scene/NiNode.h"

#include "bench/BenchTransformData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Two benchmarks measure the same frame of work on trees built alike, each on its own AnimatedTree
// made before its timed loop starts. The tree's two vectors run in parallel, so index i gives a
// node and the controller attached to it. One benchmark hands the unwrapped time to the
// controllers; the other wraps it, asks each controller's interpolator for the transform and
// stores the result in the node. Both count nodes as items, so their rates compare directly.
constexpr std::uint32_t kNodeCount = 1000;
constexpr std::uint32_t kChildrenPerNode = 4;
constexpr std::uint32_t kKeys = 100;
constexpr float kKeySpacing = 0.1f;
constexpr float kTimeStep = 0.037f;
// A hundred keys 0.1 apart leave 99 gaps, so the range ends at 9.9 rather than 10.
constexpr float kEndTime = (kKeys - 1) * kKeySpacing;

NiTransformData* MakeData(std::uint32_t uiSeed) {
    return MakeBenchTransformData(uiSeed, kKeys, kKeySpacing);
}

// A tree filled breadth first, each node animated by its own looping controller.
struct AnimatedTree {
    NiPointer<NiNode> spRoot;
    // Raw pointers that own nothing here. The smart pointers in the constructor end with each
    // pass, so the vectors can be used only while the tree under spRoot lives.
    std::vector<NiNode*> kNodes;
    std::vector<NiTransformController*> kControllers;

    AnimatedTree() {
        for (std::uint32_t i = 0; i < kNodeCount; ++i) {
            NiPointer<NiNode> spNode = new NiNode();
            if (i == 0) {
                spRoot = spNode;
            } else {
                // The parent's index is smaller than i, so the parent is already in the vector:
                // nodes 1 to 4 go under node 0, nodes 5 to 8 under node 1.
                kNodes[(i - 1) / kChildrenPerNode]->AddChild(spNode);
            }
            kNodes.push_back(spNode);
            NiPointer<NiTransformController> spController = new NiTransformController();
            spController->SetCycleType(NiTimeController::LOOP);
            spController->SetKeyRange(0.0f, kEndTime);
            spController->SetInterpolator(new NiTransformInterpolator(MakeData(i)));
            spController->AttachTo(spNode);
            kControllers.push_back(spController);
        }
    }
};

void CountNodes(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kNodeCount);
}

void BM_ControllerAdvanceTo(benchmark::State& state) {
    AnimatedTree kTree;
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime += kTimeStep;
        for (NiTransformController* pkController : kTree.kControllers) pkController->AdvanceTo(fTime);
        benchmark::DoNotOptimize(kTree.kNodes.back()->GetTranslate());
    }
    CountNodes(state);
}
BENCHMARK(BM_ControllerAdvanceTo);

void BM_ComputeAndWriteDirectly(benchmark::State& state) {
    AnimatedTree kTree;
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime += kTimeStep;
        // Does by hand what the LOOP cycle does for the controllers; a plain remainder is enough
        // because the range starts at 0. A time of 10.0 becomes 0.1.
        const float fScaled = std::fmod(fTime, kEndTime);
        for (std::uint32_t i = 0; i < kNodeCount; ++i) {
            // Fresh for each node, so nothing computed for one node can carry over to the next.
            NiQuatTransform kTransform;
            NiNode* pkNode = kTree.kNodes[i];
            if (kTree.kControllers[i]->GetInterpolator()->ComputeTransform(fScaled, pkNode, kTransform)) {
                pkNode->SetTranslate(kTransform.GetTranslate());
                // The interpolator gives a quaternion and the node takes a matrix, so this
                // conversion is part of the baseline's cost.
                pkNode->SetRotate(NiQuatTransform::RotationMatrix(kTransform.GetRotate()));
                pkNode->SetScale(kTransform.GetScale());
            }
        }
        benchmark::DoNotOptimize(kTree.kNodes.back()->GetTranslate());
    }
    CountNodes(state);
}
BENCHMARK(BM_ComputeAndWriteDirectly);

}  // namespace
