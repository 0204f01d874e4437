// A 60-bone model whose controller manager blends two 60-item sequences (keyed transform
// sources, one priority, weights 1 and 0.5): each frame runs the root's chain, whose manager
// updates both sequences and whose multi-target controller blends and applies every bone.
// Baseline in the same run: the same 120 sources' ComputeTransform called directly; the
// difference is the sequence and blend bookkeeping. The sequences' share alone: the manager
// advancing both sequences, which write their 120 blend entries.
//
// Also loads a generated KF of about 5 MB holding many sequences; baseline: copying its
// bytes once.

#include "bench/BenchTransformData.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/animation/library/NiAnimationLibrary.h"
#include "engine/animation/sequences/NiControllerManager.h"
#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/animation/sequences/NiStringPalette.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The first three benchmarks peel one model apart: the root's whole controller chain, then the
// manager alone, then the bare interpolators, so the differences between their times show what
// each layer costs. Sequences and bones are tied together by name: MakeSequence writes "bone0",
// "bone1" and so on into a string palette, and Model gives the root's children those same names.
// The last two reuse MakeSequence to build a file in memory before timing, then load it or just
// copy it, and both need the libraries that Engine starts.
constexpr std::uint32_t kBones = 60;
constexpr std::uint32_t kKeys = 100;
constexpr float kKeySpacing = 0.1f;
constexpr float kTimeStep = 1.0f / 60.0f;

// Item i targets bone i and takes its keys from seed uiSeed + i. The walk sequence thus uses seeds
// 0 to 59 and the wave sequence 1000 to 1059, with no overlap.
NiPointer<NiControllerSequence> MakeSequence(const char* pcName, std::uint32_t uiItems, std::uint32_t uiSeed) {
    NiPointer<NiControllerSequence> spSequence = new NiControllerSequence(pcName, uiItems, 0);
    NiStringPalette* pkPalette = spSequence->GetStringPalette();
    // Added once, and the offset is reused by every tag below.
    const std::uint32_t uiController = pkPalette->AddString("NiTransformController");
    for (std::uint32_t i = 0; i < uiItems; ++i) {
        NiSequenceTargetTag kTag;
        kTag.m_spPalette = pkPalette;
        // The tag keeps an offset into the palette and not the text itself, so it means something
        // only together with m_spPalette. The temporary string lives just until this call returns.
        kTag.m_uiTargetNameOffset = pkPalette->AddString(("bone" + std::to_string(i)).c_str());
        kTag.m_uiControllerTypeOffset = uiController;
        spSequence->AddItem(new NiTransformInterpolator(MakeBenchTransformData(uiSeed + i, kKeys, kKeySpacing)), kTag);
    }
    spSequence->SetKeyRange(0.0f, (kKeys - 1) * kKeySpacing);
    spSequence->SetCycleType(NiControllerSequence::LOOP);
    return spSequence;
}

struct Model {
    NiPointer<NiNode> spRoot = new NiNode();
    // Model never deletes the manager and reaches it through this raw pointer, so use it only
    // while the model lives.
    NiControllerManager* pkManager = nullptr;
    NiPointer<NiControllerSequence> spWalk = MakeSequence("walk", kBones, 0);
    NiPointer<NiControllerSequence> spWave = MakeSequence("wave", kBones, 1000);

    Model() {
        spRoot->SetName("root");
        // The bones are named and placed under the root before the manager and its sequences are
        // attached, so the names in the tags have nodes to match.
        for (std::uint32_t i = 0; i < kBones; ++i) {
            NiPointer<NiNode> spBone = new NiNode();
            spBone->SetName(("bone" + std::to_string(i)).c_str());
            spRoot->AddChild(spBone);
        }
        pkManager = new NiControllerManager(spRoot);
        pkManager->AttachSequence(spWalk);
        pkManager->AttachSequence(spWave);
        // Playing starts only after both sequences belong to the manager. Both use priority 0 and
        // start in the same state, so every frame has two active sources for each bone.
        spWalk->StartPlaying(0, true, 1.0f, 0.0f, nullptr);
        spWave->StartPlaying(0, true, 0.5f, 0.0f, nullptr);
    }
};

void BM_SequenceFrame(benchmark::State& state) {
    Model kModel;
    float fTime = 0.0f;
    for (auto _ : state) {
        // Advances every controller in chain order with the same time. The step comes afterwards,
        // so the first frame runs at time 0.
        for (NiTimeController* pkController = kModel.spRoot->GetControllers(); pkController;
             pkController = pkController->GetNextController()) {
            pkController->AdvanceTo(fTime);
        }
        fTime += kTimeStep;
    }
    benchmark::DoNotOptimize(kModel.spRoot->GetAt(0)->GetTranslate());
}
BENCHMARK(BM_SequenceFrame)->Unit(benchmark::kMicrosecond);

void BM_SequenceUpdatesOnly(benchmark::State& state) {
    Model kModel;
    float fTime = 0.0f;
    for (auto _ : state) {
        // Leaves out the rest of the chain, so no time is spent here on blending the entries and
        // applying them to the bones.
        kModel.pkManager->AdvanceTo(fTime);
        fTime += kTimeStep;
    }
}
BENCHMARK(BM_SequenceUpdatesOnly)->Unit(benchmark::kMicrosecond);

// The same sources at the times the sequences give them, called directly.
void BM_SequenceSourcesDirectly(benchmark::State& state) {
    Model kModel;
    std::vector<NiInterpolator*> kSources;
    for (NiControllerSequence* pkSequence : {kModel.spWalk.Get(), kModel.spWave.Get()}) {
        // The capacity equals the number of items added in MakeSequence, so every slot up to it is
        // filled. The list ends up with walk's 60 sources followed by wave's 60.
        for (std::uint32_t i = 0; i < pkSequence->GetItemCapacity(); ++i) {
            kSources.push_back(pkSequence->GetInterpolatorAt(i));
        }
    }
    const float fSpan = (kKeys - 1) * kKeySpacing;
    float fTime = 0.0f;
    NiQuatTransform kValue;
    for (auto _ : state) {
        for (NiInterpolator* pkSource : kSources) {
            pkSource->ComputeTransform(fTime, nullptr, kValue);
            benchmark::DoNotOptimize(kValue);
        }
        fTime += kTimeStep;
        // Subtracting the span keeps the part past the end, as looping does: 9.91 becomes 0.01.
        // One subtraction is enough because a step is far shorter than the span.
        if (fTime > fSpan) fTime -= fSpan;
    }
}
BENCHMARK(BM_SequenceSourcesDirectly)->Unit(benchmark::kMicrosecond);

// A KF of sequences of 30 items each until it passes 5 MB.
std::string MakeKf() {
    // The writer lives across the rounds, so each save covers all sequences added so far: 16 after
    // the first round, 32 after the second.
    NiObjectStream kWriter;
    std::vector<NiPointer<NiControllerSequence>> kSequences;
    std::string kBytes;
    for (std::uint32_t uiRound = 0; kBytes.size() < 5u * 1024u * 1024u; ++uiRound) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::string kName = "sequence" + std::to_string(kSequences.size());
            // The arguments are evaluated before the push, so the name and the seed use the same
            // index. Item i of sequence n has seed n + i, so neighbouring sequences repeat much of
            // each other's key data.
            kSequences.push_back(MakeSequence(kName.c_str(), 30, static_cast<std::uint32_t>(kSequences.size())));
            kWriter.AddTopLevelObject(kSequences.back());
        }
        unsigned char* pucData = nullptr;
        std::uint32_t uiSize = 0;
        // A failed save ends the build, and the caller sees it only as an empty string.
        if (!kWriter.SaveToBuffer(pucData, uiSize)) return std::string();
        // Replaces the bytes of the round before and does not append, because the new buffer
        // already holds those sequences too.
        kBytes.assign(reinterpret_cast<const char*>(pucData), uiSize);
        // The buffer belongs to this function after the save and must be freed in every round.
        delete[] pucData;
    }
    return kBytes;
}

// Ties the libraries' lifetime to a scope and shuts them down in the reverse order of their start.
// It has to be the first local in a benchmark, so that it is destroyed after everything that uses
// the libraries.
struct Engine {
    Engine() {
        NiStaticData::Startup();
        NiAnimationLibrary::Startup();
    }
    ~Engine() {
        NiAnimationLibrary::Shutdown();
        NiStaticData::Shutdown();
    }
};

void BM_LoadKf(benchmark::State& state) {
    Engine kEngine;
    const std::string kBytes = MakeKf();
    for (auto _ : state) {
        // A new reader for every pass, so no pass begins with objects from an earlier one. Its
        // construction and destruction fall inside the timed loop.
        NiObjectStream kReader;
        const bool bLoaded = kReader.LoadFromBuffer(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()));
        benchmark::DoNotOptimize(bLoaded);
        if (!bLoaded) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes.size()));
}
BENCHMARK(BM_LoadKf)->Unit(benchmark::kMillisecond);

void BM_ReadKfBytes(benchmark::State& state) {
    Engine kEngine;
    const std::string kBytes = MakeKf();
    // Allocated before the loop, so only the copy itself is timed.
    std::vector<char> kCopy(kBytes.size());
    for (auto _ : state) {
        std::memcpy(kCopy.data(), kBytes.data(), kBytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes.size()));
}
BENCHMARK(BM_ReadKfBytes)->Unit(benchmark::kMillisecond);

}  // namespace
