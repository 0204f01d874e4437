#pragma once
// What the NIF loading benchmarks share: a file a writer saved, kept both in memory and on
// disk, the figures every pass reports, the floor every load is a ratio against (the file's
// bytes read() into memory), and the load from the file's path.

#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace bench_nif {

// The bytes of a writer's file.
inline std::vector<unsigned char> SavedBytes(NiObjectStream& kWriter) {
    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    kWriter.SaveToBuffer(pucData, uiSize);
    std::vector<unsigned char> kBytes(pucData, pucData + uiSize);
    delete[] pucData;
    return kBytes;
}

struct BenchFile {
    std::vector<unsigned char> kBytes;
    std::uint32_t uiObjects = 0;
    std::string kPath;

    void Save(NiObjectStream& kWriter, const test_support::TempDirectory& kDir, const char* pcName) {
        kBytes = SavedBytes(kWriter);
        kPath = kDir / pcName;
        std::ofstream(kPath, std::ios::binary).write(reinterpret_cast<const char*>(kBytes.data()),
                                                      static_cast<std::streamsize>(kBytes.size()));
    }
};

inline void Report(benchmark::State& state, const BenchFile& kFile) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFile.kBytes.size()));
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFile.uiObjects,
                                                     benchmark::Counter::kIsRate);
}

// The floor: the file's bytes (from the page cache, after the first pass) read() into memory
// that stays from pass to pass.
inline void ReadBytes(benchmark::State& state, const BenchFile& kFile) {
    std::vector<unsigned char> kBuffer(kFile.kBytes.size());
    for (auto _ : state) {
        const int iHandle = ::open(kFile.kPath.c_str(), O_RDONLY);
        std::size_t uiDone = 0;
        while (iHandle >= 0 && uiDone < kBuffer.size()) {
            const ssize_t iRead = ::read(iHandle, kBuffer.data() + uiDone, kBuffer.size() - uiDone);
            if (iRead <= 0) break;
            uiDone += static_cast<std::size_t>(iRead);
        }
        if (iHandle >= 0) ::close(iHandle);
        if (uiDone != kBuffer.size()) {
            state.SkipWithError("the file did not read whole");
            break;
        }
        benchmark::ClobberMemory();
    }
    Report(state, kFile);
}

// Objects made, read, linked and completed by `load` (given a new stream, true when it
// loaded) at every pass; the loaded objects are released outside the timing.
template <class Load>
void TimeLoads(benchmark::State& state, const BenchFile& kFile, const Load& load) {
    for (auto _ : state) {
        auto pkStream = std::make_unique<NiObjectStream>();
        if (!load(*pkStream)) {
            state.SkipWithError(pkStream->GetErrorText());
            break;
        }
        state.PauseTiming();
        pkStream.reset();
        state.ResumeTiming();
    }
    Report(state, kFile);
}

// The file loaded through the engine's buffered file object.
inline void LoadFromPath(benchmark::State& state, const BenchFile& kFile) {
    TimeLoads(state, kFile, [&](NiObjectStream& kStream) { return kStream.LoadFromPath(kFile.kPath.c_str()); });
}

}  // namespace bench_nif
