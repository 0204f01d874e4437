// Decoding 2048 x 2048 DXT1 and DXT5 images and reading 2048 x 2048 TGA files, in
// megapixels per second, against the floors of copying the decoded bytes in memory and
// reading the file's bytes from disk.

#include "engine/core/image/NiDxtDecoder.h"
#include "engine/core/image/NiTgaReader.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/system/NiFileObject.h"

#include "tests/support/ImageFiles.h"
#include "tests/support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kSide = 2048;
constexpr double kMegapixels = kSide * kSide / 1.0e6;

void ReportPixels(benchmark::State& state) {
    state.counters["Mpixels"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kMegapixels, benchmark::Counter::kIsRate);
}

// Random blocks: every endpoint order, index and alpha mode occurs.
NiPointer<NiPixelData> RandomBlocks(const NiTexelFormat& kFormat) {
    NiPointer<NiPixelData> spImage = new NiPixelData(kSide, kSide, kFormat);
    std::mt19937 kRandom(2048);
    std::uint8_t* pucBytes = spImage->GetPixels();
    for (std::uint32_t i = 0; i < spImage->GetSizeInBytes(); ++i) pucBytes[i] = static_cast<std::uint8_t>(kRandom());
    return spImage;
}

// The floor for decoding: writing the decoded image's bytes once.
void BM_CopyDecodedBytes(benchmark::State& state) {
    std::vector<std::uint8_t> kSource(kSide * kSide * 4, 1);
    std::vector<std::uint8_t> kTarget(kSource.size());
    for (auto _ : state) {
        std::memcpy(kTarget.data(), kSource.data(), kSource.size());
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}
BENCHMARK(BM_CopyDecodedBytes)->Unit(benchmark::kMillisecond);

void DecodeBlocks(benchmark::State& state, const NiTexelFormat& kFormat) {
    NiPointer<NiPixelData> spSource = RandomBlocks(kFormat);
    NiDxtDecoder kDecoder;
    for (auto _ : state) {
        NiPointer<NiPixelData> spImage = kDecoder.Decode(*spSource);
        benchmark::DoNotOptimize(spImage.Get());
    }
    ReportPixels(state);
}

void BM_DecodeDxt1(benchmark::State& state) { DecodeBlocks(state, NiTexelFormat::Dxt1); }
BENCHMARK(BM_DecodeDxt1)->Unit(benchmark::kMillisecond);

void BM_DecodeDxt5(benchmark::State& state) { DecodeBlocks(state, NiTexelFormat::Dxt5); }
BENCHMARK(BM_DecodeDxt5)->Unit(benchmark::kMillisecond);

// A 2048 x 2048 TGA on disk: 32-bit verbatim, 24-bit verbatim or 32-bit run-length.
// This run's own folder for the files; it goes with everything in it when the run ends.
const test_support::TempDirectory& ScratchFolder() {
    static const test_support::TempDirectory s_kFolder;
    return s_kFolder;
}

struct TgaOnDisk {
    std::string kPath;

    TgaOnDisk(std::uint8_t ucType, std::uint8_t ucDepth, const char* pcName) {
        test_support::TgaSpec kSpec;
        kSpec.imageType = ucType;
        kSpec.depth = ucDepth;
        kSpec.width = kSide;
        kSpec.height = kSide;
        const std::size_t uiUnit = ucDepth / 8;
        std::string kPixels(kSide * kSide * uiUnit, '\0');
        // Short runs of equal pixels among varied ones, as painted textures have.
        std::mt19937 kRandom(7);
        for (std::size_t i = 0; i < kPixels.size(); i += uiUnit) {
            const std::uint32_t uiValue = (i / uiUnit) % 16 < 6 ? 0x80808080u : static_cast<std::uint32_t>(kRandom());
            std::memcpy(&kPixels[i], &uiValue, uiUnit);
        }
        kSpec.pixels = ucType >= 9 ? test_support::TgaRunLength(kPixels, static_cast<unsigned>(uiUnit)) : kPixels;
        kPath = ScratchFolder() / pcName;
        std::ofstream(kPath, std::ios::binary) << test_support::TgaFile(kSpec);
    }
};

const TgaOnDisk& Tga32() {
    static const TgaOnDisk s_kFile(2, 32, "caremont-bench-32.tga");
    return s_kFile;
}
const TgaOnDisk& Tga24() {
    static const TgaOnDisk s_kFile(2, 24, "caremont-bench-24.tga");
    return s_kFile;
}
const TgaOnDisk& Tga32RunLength() {
    static const TgaOnDisk s_kFile(10, 32, "caremont-bench-32-rle.tga");
    return s_kFile;
}

// The floor for reading: the file's bytes from disk (the page cache) into memory.
void BM_ReadTgaBytesFromDisk(benchmark::State& state) {
    const TgaOnDisk& kFile = Tga32();
    std::vector<char> kBuffer(std::filesystem::file_size(kFile.kPath));
    for (auto _ : state) {
        std::FILE* pkHandle = std::fopen(kFile.kPath.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(kBuffer.data(), 1, kBuffer.size(), pkHandle));
        std::fclose(pkHandle);
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}
BENCHMARK(BM_ReadTgaBytesFromDisk)->Unit(benchmark::kMillisecond);

// Through the engine's file object with the converter's 32 KiB buffer.
void ReadTga(benchmark::State& state, const TgaOnDisk& kFile) {
    NiTgaReader kReader;
    for (auto _ : state) {
        NiFileObject kStream(kFile.kPath.c_str(), NI_FILE_READ, 0x8000);
        NiPointer<NiPixelData> spImage = kReader.DecodeFile(kStream, nullptr);
        if (!spImage) {
            state.SkipWithError("the TGA reader refused the file");
            break;
        }
        benchmark::DoNotOptimize(spImage.Get());
    }
    ReportPixels(state);
}

void BM_ReadTga32(benchmark::State& state) { ReadTga(state, Tga32()); }
BENCHMARK(BM_ReadTga32)->Unit(benchmark::kMillisecond);

void BM_ReadTga24(benchmark::State& state) { ReadTga(state, Tga24()); }
BENCHMARK(BM_ReadTga24)->Unit(benchmark::kMillisecond);

void BM_ReadTga32RunLength(benchmark::State& state) { ReadTga(state, Tga32RunLength()); }
BENCHMARK(BM_ReadTga32RunLength)->Unit(benchmark::kMillisecond);

}  // namespace
