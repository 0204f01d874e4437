// Updating the transforms and bounds of a generated scene graph of about 100,000 objects
// (a root, three levels of ten nodes each, and 99 leaves under each of the 1,000 lowest
// nodes), against a plain loop doing the same composes, bound transforms and merges over
// flat arrays in the same tree.

#include "engine/core/library/NiStaticData.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/scene/NiNode.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kFanOut = 10;
constexpr std::uint32_t kLevels = 3;
constexpr std::uint32_t kLeavesPerNode = 99;

// A drawable stand-in: its world bound is its model bound carried by its world transform,
// as geometry's is.
class BenchLeaf : public NiAVObject {
public:
    explicit BenchLeaf(const NiSphereBound& kModelBound) : m_kModelBound(kModelBound) {}
    void ComputeWorldBound() override { m_kWorldBound.Transform(m_kModelBound, m_kWorld); }

private:
    NiSphereBound m_kModelBound;
};

struct Random {
    std::uint32_t m_uiSeed = 12345;
    // In [-1, 1).
    float Next() {
        m_uiSeed = m_uiSeed * 214013u + 2531011u;
        return static_cast<float>((m_uiSeed >> 16) & 0x7FFF) / 16384.0f - 1.0f;
    }
};

NiXform RandomLocal(Random& kRandom, float fSpread) {
    NiXform kLocal;
    kLocal.m_kRotate.FromEulerXYZ(kRandom.Next(), kRandom.Next(), kRandom.Next());
    kLocal.m_kTranslate = NiVec3(kRandom.Next(), kRandom.Next(), kRandom.Next()) * fSpread;
    kLocal.m_fScale = 1.0f + 0.1f * kRandom.Next();
    return kLocal;
}

// The same tree twice: as scene objects, and as flat arrays in pre-order with parent
// indices (the root first, every parent before its children).
struct Scene {
    NiPointer<NiNode> m_spRoot;
    std::vector<std::int32_t> m_kParents;
    std::vector<NiXform> m_kLocals;
    std::vector<NiSphereBound> m_kModelBounds;  // radius 0 for interior nodes
    std::uint32_t m_uiCount = 0;

    Scene() {
        Random kRandom;
        m_spRoot = new NiNode(kFanOut);
        Append(-1, NiXform(), NiSphereBound());
        Build(m_spRoot, 0, 1, kRandom);
        m_uiCount = static_cast<std::uint32_t>(m_kParents.size());
    }

    std::int32_t Append(std::int32_t iParent, const NiXform& kLocal, const NiSphereBound& kModel) {
        m_kParents.push_back(iParent);
        m_kLocals.push_back(kLocal);
        m_kModelBounds.push_back(kModel);
        return static_cast<std::int32_t>(m_kParents.size() - 1);
    }

    void Build(NiNode* pkNode, std::int32_t iIndex, std::uint32_t uiLevel, Random& kRandom) {
        if (uiLevel > kLevels) {
            for (std::uint32_t i = 0; i < kLeavesPerNode; ++i) {
                const NiXform kLocal = RandomLocal(kRandom, 5.0f);
                const NiSphereBound kModel(NiVec3(kRandom.Next(), kRandom.Next(), kRandom.Next()),
                                           1.0f + 0.5f * kRandom.Next());
                auto* pkLeaf = new BenchLeaf(kModel);
                pkLeaf->SetLocalTransform(kLocal);
                pkNode->AddChild(pkLeaf);
                Append(iIndex, kLocal, kModel);
            }
            return;
        }
        for (std::uint32_t i = 0; i < kFanOut; ++i) {
            const NiXform kLocal = RandomLocal(kRandom, 50.0f);
            auto* pkChild = new NiNode(uiLevel == kLevels ? kLeavesPerNode : kFanOut);
            pkChild->SetLocalTransform(kLocal);
            pkNode->AddChild(pkChild);
            Build(pkChild, Append(iIndex, kLocal, NiSphereBound()), uiLevel + 1, kRandom);
        }
    }
};

Scene& Shared() {
    static Scene* s_pkScene = [] {
        NiStaticData::Startup();
        return new Scene();
    }();
    return *s_pkScene;
}

// Objects per second, and the time per object (shown in seconds with a unit prefix).
void ReportPerObject(benchmark::State& kState, std::uint32_t uiCount) {
    kState.SetItemsProcessed(kState.iterations() * uiCount);
    kState.counters["time_per_object"] = benchmark::Counter(
        uiCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The full downward update of every object, then the bound carried to the root.
void BM_SceneRefreshWorld(benchmark::State& kState) {
    Scene& kScene = Shared();
    float fTime = 0.0f;
    for (auto _ : kState) {
        kScene.m_spRoot->RefreshWorld(fTime, true);
        fTime += 0.016f;
        benchmark::DoNotOptimize(kScene.m_spRoot->GetWorldBound());
    }
    ReportPerObject(kState, kScene.m_uiCount);
}
BENCHMARK(BM_SceneRefreshWorld)->Unit(benchmark::kMillisecond);

// The root moves and nothing below moves relative to it: the rigid pass recomputes every
// transform but carries the captured bounds of the nodes instead of merging children.
void BM_SceneRigidUpdate(benchmark::State& kState) {
    Scene& kScene = Shared();
    bool bSelective = false;
    bool bRigid = true;
    kScene.m_spRoot->ComputeUpdateFlags(bSelective, true, bRigid);
    kScene.m_spRoot->RefreshWorld(0.0f, false);
    kScene.m_spRoot->CaptureModelBound();
    float fTime = 0.0f;
    for (auto _ : kState) {
        kScene.m_spRoot->RunSelectiveUpdate(fTime);
        fTime += 0.016f;
        benchmark::DoNotOptimize(kScene.m_spRoot->GetWorldBound());
    }
    ReportPerObject(kState, kScene.m_uiCount);
    kScene.m_spRoot->ComputeUpdateFlags(bSelective, false, bRigid);
}
BENCHMARK(BM_SceneRigidUpdate)->Unit(benchmark::kMillisecond);

// The same work over flat arrays: compose every world transform from the parent's (parents
// come first), then, from the last object back, give each leaf its bound and merge every
// bound into its parent's.
void BM_FlatArraysPlainLoop(benchmark::State& kState) {
    Scene& kScene = Shared();
    const std::uint32_t uiCount = kScene.m_uiCount;
    std::vector<NiXform> kWorlds(uiCount);
    std::vector<NiSphereBound> kBounds(uiCount);
    for (auto _ : kState) {
        kWorlds[0] = kScene.m_kLocals[0];
        for (std::uint32_t i = 1; i < uiCount; ++i) {
            kWorlds[i] = NiXform::Compose(kWorlds[kScene.m_kParents[i]], kScene.m_kLocals[i]);
        }
        for (std::uint32_t i = 0; i < uiCount; ++i) kBounds[i].m_fRadius = 0.0f;
        for (std::uint32_t i = uiCount; i-- > 0;) {
            if (kScene.m_kModelBounds[i].m_fRadius != 0.0f) kBounds[i].Transform(kScene.m_kModelBounds[i], kWorlds[i]);
            const std::int32_t iParent = kScene.m_kParents[i];
            if (iParent < 0 || kBounds[i].m_fRadius == 0.0f) continue;
            NiSphereBound& kParentBound = kBounds[iParent];
            if (kParentBound.m_fRadius == 0.0f) {
                kParentBound = kBounds[i];
            } else {
                kParentBound.Merge(kBounds[i]);
            }
        }
        benchmark::DoNotOptimize(kBounds.data());
        benchmark::ClobberMemory();
    }
    ReportPerObject(kState, uiCount);
}
BENCHMARK(BM_FlatArraysPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
