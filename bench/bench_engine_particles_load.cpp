// Loading a NIF of about 20 MB made of particle objects of every particle class (systems
// with their data, emitters, modifiers, controllers and their data, in rounds of one object
// of each), against the time it takes only to read() the same bytes into memory. The file
// lies in a folder of this run's own.

#include "bench/BenchNifFile.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/TempDirectory.h"
#include "tests/support/engine/ParticleSamples.h"

#include <benchmark/benchmark.h>

namespace {

using bench_nif::BenchFile;
using bench_nif::LoadFromPath;
using bench_nif::ReadBytes;

constexpr std::uint32_t kTargetBytes = 20u << 20;

// One object of each particle class built so far.
void AddRound(NiObjectStream& kWriter, std::uint32_t& ruiObjects) {
    for (const particle_samples::Sample& kSample : particle_samples::All()) {
        kWriter.AddTopLevelObject(kSample.pfnMake());
        ++ruiObjects;
    }
}

struct ParticleFile : BenchFile {
    test_support::TempDirectory kDir;

    ParticleFile() {
        NiStaticData::Startup();
        // The size of one round, measured as what a second round adds, sets the number of
        // rounds.
        std::size_t auiProbeBytes[2] = {};
        for (int iRounds = 1; iRounds <= 2; ++iRounds) {
            NiObjectStream kProbe;
            std::uint32_t uiProbeObjects = 0;
            for (int i = 0; i < iRounds; ++i) AddRound(kProbe, uiProbeObjects);
            auiProbeBytes[iRounds - 1] = bench_nif::SavedBytes(kProbe).size();
        }
        const std::size_t uiRounds = kTargetBytes / (auiProbeBytes[1] - auiProbeBytes[0]) + 1;

        NiObjectStream kWriter;
        for (std::size_t i = 0; i < uiRounds; ++i) AddRound(kWriter, uiObjects);
        Save(kWriter, kDir, "particles.nif");
    }
};

const BenchFile& File() {
    static const ParticleFile s_kFile;
    return s_kFile;
}

// The baseline: the file's bytes (from the page cache, after the first pass) read() into
// memory that stays from pass to pass.
void BM_ParticleFileRead(benchmark::State& state) { ReadBytes(state, File()); }

// Objects made, read, linked and completed from the file through the engine's buffered
// file object; the loaded objects are released outside the timing.
void BM_ParticleFileLoad(benchmark::State& state) { LoadFromPath(state, File()); }

BENCHMARK(BM_ParticleFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleFileLoad)->Unit(benchmark::kMillisecond);

}  // namespace
