// Loading a 50 MB NIF file of many small objects through the object stream, against the
// time it takes only to read the same bytes from disk into memory.

#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/engine/StreamTestObjects.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using stream_test::StreamLeaf;
using stream_test::StreamNode;

constexpr std::uint32_t kTargetBytes = 50u << 20;
constexpr int kLeavesPerGroup = 8;

struct BenchFile {
    std::vector<unsigned char> kBytes;
    std::uint32_t uiObjects = 0;
    std::string kPath;

    BenchFile() {
        NiObjectStream::CreateRegistry();
        stream_test::RegisterCreators();

        // Each group (a node of leaves) costs 2 + 4 + 4 x 8 + 4 bytes, each leaf 2 + 15,
        // and the group's top-level entry 4.
        constexpr std::uint32_t uiGroupBytes = 2 + 4 + 4 * kLeavesPerGroup + 4 + kLeavesPerGroup * 17 + 4;
        NiObjectStream kWriter;
        for (std::uint32_t uiGroup = 0; uiGroup < kTargetBytes / uiGroupBytes; ++uiGroup) {
            auto* pkGroup = new StreamNode();
            for (int i = 0; i < kLeavesPerGroup; ++i) {
                pkGroup->m_kChildren.emplace_back(new StreamLeaf(static_cast<std::int32_t>(uiGroup),
                                                                 static_cast<float>(i), false, 0, nullptr));
            }
            pkGroup->m_spTarget = pkGroup->m_kChildren.front();
            kWriter.AddTopLevelObject(pkGroup);
            uiObjects += 1 + kLeavesPerGroup;
        }
        unsigned char* pucData = nullptr;
        std::uint32_t uiSize = 0;
        kWriter.SaveToBuffer(pucData, uiSize);
        kBytes.assign(pucData, pucData + uiSize);
        delete[] pucData;

        kPath = (std::filesystem::temp_directory_path() / "caremont-bench-stream.nif").string();
        std::ofstream(kPath, std::ios::binary).write(reinterpret_cast<const char*>(kBytes.data()),
                                                      static_cast<std::streamsize>(kBytes.size()));
    }
    ~BenchFile() { std::filesystem::remove(kPath); }
};

const BenchFile& File() {
    static const BenchFile kFile;
    return kFile;
}

void Report(benchmark::State& state, const BenchFile& kFile) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFile.kBytes.size()));
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFile.uiObjects,
                                                     benchmark::Counter::kIsRate);
}

// The floor: the file's bytes from disk (the page cache, after the first run) into memory.
void BM_ReadBytesFromDisk(benchmark::State& state) {
    const BenchFile& kFile = File();
    std::vector<unsigned char> kBuffer(kFile.kBytes.size());
    for (auto _ : state) {
        std::FILE* pkHandle = std::fopen(kFile.kPath.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(kBuffer.data(), 1, kBuffer.size(), pkHandle));
        std::fclose(pkHandle);
        benchmark::ClobberMemory();
    }
    Report(state, kFile);
}
BENCHMARK(BM_ReadBytesFromDisk)->Unit(benchmark::kMillisecond);

// Objects made, read, linked and completed from bytes already in memory; the loaded
// graph is released outside the timing.
void BM_LoadFromBuffer(benchmark::State& state) {
    const BenchFile& kFile = File();
    for (auto _ : state) {
        auto pkStream = std::make_unique<NiObjectStream>();
        if (!pkStream->LoadFromBuffer(kFile.kBytes.data(), static_cast<std::uint32_t>(kFile.kBytes.size()))) {
            state.SkipWithError(pkStream->GetErrorText());
            break;
        }
        state.PauseTiming();
        pkStream.reset();
        state.ResumeTiming();
    }
    Report(state, kFile);
}
BENCHMARK(BM_LoadFromBuffer)->Unit(benchmark::kMillisecond);

// The same through the engine's buffered file object.
void BM_LoadFromPath(benchmark::State& state) {
    const BenchFile& kFile = File();
    for (auto _ : state) {
        auto pkStream = std::make_unique<NiObjectStream>();
        if (!pkStream->LoadFromPath(kFile.kPath.c_str())) {
            state.SkipWithError(pkStream->GetErrorText());
            break;
        }
        state.PauseTiming();
        pkStream.reset();
        state.ResumeTiming();
    }
    Report(state, kFile);
}
BENCHMARK(BM_LoadFromPath)->Unit(benchmark::kMillisecond);

}  // namespace
