// The audio layer's per-frame update with every channel busy, and loading a sound whole
// against reading the same file with libsndfile alone, its lower bound.

#include "platform/audio/al/OpenAlAudioSystem.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Used for the files and for the memory output of the update benchmark, so both run at one rate.
// It divides evenly by 60, giving 735 frames per game frame.
constexpr int kRate = 44100;

// Owns a temporary directory of generated WAV files and deletes it with everything inside when
// destroyed.
class SoundFiles {
public:
    SoundFiles() {
        m_root = std::filesystem::temp_directory_path() / "caremont-bench-audio";
        std::filesystem::create_directories(m_root);
        Write(Path("ten_seconds.wav"), 10 * kRate);
        Write(Path("one_second.wav"), kRate);
    }
    ~SoundFiles() { std::filesystem::remove_all(m_root); }
    std::string Path(const std::string& name) const { return (m_root / name).string(); }

private:
    // Writes interleaved 16-bit stereo with the same sample on both sides. A phase step of 0.0627
    // radians per frame at 44,100 frames a second is a tone of about 440 Hz, peaking at 12,000 of
    // 32,767.
    static void Write(const std::string& path, int frames) {
        std::vector<short> samples(static_cast<std::size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            const auto value = static_cast<short>(std::lround(std::sin(i * 0.0627) * 12000.0));
            samples[2 * i] = samples[2 * i + 1] = value;
        }
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        sf_writef_short(file, samples.data(), frames);
        sf_close(file);
    }

    std::filesystem::path m_root;
};

// The files are written on the first call and stay until the program exits, so every benchmark
// reads the same ones.
const SoundFiles& Files() {
    static const SoundFiles files;
    return files;
}

// One frame of a 60 Hz game: the mixer renders its share, then the layer updates. Only
// the update is timed.
void BM_UpdateWith200PlayingChannels4Streams(benchmark::State& state) {
    platform::OpenAlAudioSystem system;
    system.SetOutput(platform::AudioOutput::Memory);
    system.SetMemoryOutputRate(kRate);
    if (system.Init(200, platform::AudioInitFlags::RightHanded3D) != platform::AudioResult::Ok) {
        state.SkipWithError("no memory output");
        return;
    }
    using namespace platform::AudioMode;
    platform::AudioSound effect;
    // One looping sound serves 196 channels. Looping matters because the benchmark may render far
    // more than the one second the file holds.
    system.CreateSound(Files().Path("one_second.wav"), Software | Sound3D | LoopNormal, effect);
    for (int i = 0; i < 196; ++i) {
        platform::AudioChannel channel;
        system.PlaySound(effect, false, channel);
        // Spreads the channels over a grid 20 wide: i = 45 lands at x = 5, z = -2.
        const platform::AudioVector position{static_cast<float>(i % 20), 0.0f, -static_cast<float>(i / 20)};
        system.Set3DAttributes(channel, &position, nullptr);
    }
    // These four bring the total to the 200 channels asked for in Init. Each has a stream created
    // for it alone, unlike the shared effect.
    for (int i = 0; i < 4; ++i) {
        platform::AudioSound stream;
        platform::AudioChannel channel;
        system.CreateSound(Files().Path("ten_seconds.wav"), Software | CreateStream | LoopNormal, stream);
        system.PlaySound(stream, false, channel);
    }
    // 735 stereo frames, so 1,470 floats; the render call below takes the count in frames.
    std::vector<float> mix(kRate / 60 * 2);
    for (auto _ : state) {
        system.RenderMemoryOutput(mix.data(), kRate / 60);
        const auto start = std::chrono::steady_clock::now();
        system.Update();
        // Hands the measured span to the library, which uses it only because the benchmark is
        // registered with UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_UpdateWith200PlayingChannels4Streams)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LoadTenSecondWavWhole(benchmark::State& state) {
    platform::OpenAlAudioSystem system;
    system.SetOutput(platform::AudioOutput::Memory);
    if (system.Init(32, 0) != platform::AudioResult::Ok) {
        state.SkipWithError("no memory output");
        return;
    }
    const std::string path = Files().Path("ten_seconds.wav");
    for (auto _ : state) {
        platform::AudioSound sound;
        if (system.CreateSound(path, platform::AudioMode::Software, sound) != platform::AudioResult::Ok) {
            state.SkipWithError("load failed");
            return;
        }
        // Released in each pass so that loaded sounds don't pile up; the release is part of the
        // measured time.
        system.ReleaseSound(sound);
    }
    // Ten seconds at 44,100 frames of 4 bytes is 1,764,000 bytes a pass. The libsndfile benchmark
    // counts the same, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * std::int64_t{10} * kRate * 4);
}
BENCHMARK(BM_LoadTenSecondWavWhole)->Unit(benchmark::kMicrosecond);

void BM_ReadTenSecondWavWithSndfileAlone(benchmark::State& state) {
    const std::string path = Files().Path("ten_seconds.wav");
    // Kept outside the loop, so only the first pass has to allocate; later resizes to the same
    // length reuse the storage.
    std::vector<short> samples;
    for (auto _ : state) {
        // Zeroed anew for each pass, because sf_open expects a cleared format field when it opens
        // a file for reading.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
        benchmark::DoNotOptimize(sf_readf_short(file, samples.data(), info.frames));
        sf_close(file);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{10} * kRate * 4);
}
BENCHMARK(BM_ReadTenSecondWavWithSndfileAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
