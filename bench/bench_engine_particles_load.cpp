// Loading a NIF of about 20 MB made of particle objects of every particle class (systems
// with their data, emitters, modifiers, controllers and their data, in rounds of one object
// of each), against the time it takes only to read() the same bytes into memory. The file
// lies in a folder of this run's own.

#include "engine/core/library/NiStaticData.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/TempDirectory.h"
#include "tests/support/engine/ParticleSamples.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kTargetBytes = 20u << 20;

// The bytes of a writer's file.
std::vector<unsigned char> Save(NiObjectStream& kWriter) {
    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    kWriter.SaveToBuffer(pucData, uiSize);
    std::vector<unsigned char> kBytes(pucData, pucData + uiSize);
    delete[] pucData;
    return kBytes;
}

// One object of each particle class built so far.
void AddRound(NiObjectStream& kWriter, std::uint32_t& ruiObjects) {
    for (const particle_samples::Sample& kSample : particle_samples::All()) {
        kWriter.AddTopLevelObject(kSample.pfnMake());
        ++ruiObjects;
    }
}

struct BenchFile {
    test_support::TempDirectory kDir;
    std::vector<unsigned char> kBytes;
    std::uint32_t uiObjects = 0;
    std::string kPath;

    BenchFile() {
        NiStaticData::Startup();
        // The size of one round, measured as what a second round adds, sets the number of
        // rounds.
        std::size_t auiProbeBytes[2] = {};
        for (int iRounds = 1; iRounds <= 2; ++iRounds) {
            NiObjectStream kProbe;
            std::uint32_t uiProbeObjects = 0;
            for (int i = 0; i < iRounds; ++i) AddRound(kProbe, uiProbeObjects);
            auiProbeBytes[iRounds - 1] = Save(kProbe).size();
        }
        const std::size_t uiRounds = kTargetBytes / (auiProbeBytes[1] - auiProbeBytes[0]) + 1;

        NiObjectStream kWriter;
        for (std::size_t i = 0; i < uiRounds; ++i) AddRound(kWriter, uiObjects);
        kBytes = Save(kWriter);
        kPath = kDir / "particles.nif";
        std::ofstream(kPath, std::ios::binary).write(reinterpret_cast<const char*>(kBytes.data()),
                                                      static_cast<std::streamsize>(kBytes.size()));
    }
};

const BenchFile& File() {
    static const BenchFile s_kFile;
    return s_kFile;
}

void Report(benchmark::State& state, const BenchFile& kFile) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFile.kBytes.size()));
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFile.uiObjects,
                                                     benchmark::Counter::kIsRate);
}

// The baseline: the file's bytes (from the page cache, after the first pass) read() into
// memory that stays from pass to pass.
void BM_ParticleFileRead(benchmark::State& state) {
    const BenchFile& kFile = File();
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

// Objects made, read, linked and completed from the file through the engine's buffered
// file object; the loaded objects are released outside the timing.
void BM_ParticleFileLoad(benchmark::State& state) {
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

BENCHMARK(BM_ParticleFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleFileLoad)->Unit(benchmark::kMillisecond);

}  // namespace
