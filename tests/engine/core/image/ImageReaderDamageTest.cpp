// Mutated, cut and crafted image files: every reader answers an image or its failure,
// never a crash, a read past the file or a huge allocation.

#include "engine/core/image/NiBmpReader.h"
#include "engine/core/image/NiDdsReader.h"
#include "engine/core/image/NiNifImageReader.h"
#include "engine/core/image/NiSgiReader.h"
#include "engine/core/image/NiTgaReader.h"
#include "engine/core/pixels/NiPalette.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/image/ImageReaderTestSupport.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace {

using namespace test_support;

class ImageReaderDamageTest : public test_support::ImageStreamTest {
protected:
    // Runs both operations of the reader; an image it answers must be whole: every
    // byte of every face readable and its tables consistent with its format.
    static void Exercise(NiImageDecoder& kReader, const std::string& kBytes) {
        std::uint32_t uiWidth = 0, uiHeight = 0, uiFaces = 0;
        NiTexelFormat kFormat;
        bool bMipmaps = false;
        NiMemoryStream kHeaderStream(kBytes.data(), static_cast<unsigned int>(kBytes.size()));
        // The header answer is dropped on purpose, since a damaged file may pass or fail here; the
        // call only has to return. Decode below builds a second stream, so it starts at the first
        // byte wherever this call stopped.
        kReader.DecodeHeader(kHeaderStream, uiWidth, uiHeight, kFormat, bMipmaps, uiFaces);
        NiPointer<NiPixelData> spImage = image_test::Decode(kReader, kBytes);
        if (!spImage) return;
        // Every byte is read, so the sanitizer sees any buffer shorter than its tables.
        volatile unsigned int uiSum = 0;
        const std::uint8_t* pucPixels = spImage->GetPixels();
        // The volatile sum depends on each byte, which keeps the compiler from removing reads
        // whose result nobody uses.
        for (std::uint32_t i = 0; i < spImage->GetTotalSizeInBytes(); ++i) uiSum = uiSum + pucPixels[i];
        for (std::uint32_t i = 0; i < spImage->GetNumMipmapLevels(); ++i) {
            // A level may hold more bytes than its size and format need, but not fewer. A failed
            // assertion leaves only this function, so a caller that must stop has to ask
            // HasFatalFailure itself.
            ASSERT_GE(spImage->GetSizeInBytes(i),
                      NiPixelData::LevelSize(spImage->GetWidth(i), spImage->GetHeight(i), spImage->GetPixelFormat()));
        }
    }
};

// An undamaged file with the reader that must decode it. The reader is borrowed and has to outlive
// the seed; the bytes are the seed's own.
struct Seed {
    const char* pcName;
    NiImageDecoder* pkReader;
    std::string kBytes;
};

// Gives a repeatable pattern in which neighbouring bytes differ: 3, 10, 17 and so on, wrapping at
// 256, so byte 37 is 262 stored as 6. As 7 is odd, no value recurs within 256 bytes.
std::string Counting(std::size_t uiBytes) {
    std::string kOut(uiBytes, '\0');
    for (std::size_t i = 0; i < uiBytes; ++i) kOut[i] = static_cast<char>(i * 7 + 3);
    return kOut;
}

std::vector<std::string> TgaSeeds() {
    TgaSpec kRle;
    kRle.imageType = 10;
    kRle.depth = 32;
    kRle.width = 6;
    kRle.height = 3;
    // 40 and 32 bytes make the 72 that 6 x 3 pixels of four bytes need: ten equal pixels, then
    // eight that differ, so the encoder meets both repeats and changes.
    kRle.pixels = TgaRunLength(std::string(40, '\1') + Counting(32), 4);
    TgaSpec kMapped;
    kMapped.imageType = 9;
    kMapped.depth = 8;
    kMapped.colourMapType = 1;
    kMapped.mapEntryBits = 16;
    // 32 bytes at 16 bits an entry are 16 colours, so the indices below, which run up to 15, all
    // stay inside the map.
    kMapped.colourMap = Counting(32);
    kMapped.width = 5;
    kMapped.height = 4;
    kMapped.descriptor = 0x20;
    std::string kIndices;
    for (int i = 0; i < 20; ++i) kIndices.push_back(static_cast<char>(i < 10 ? 3 : i % 16));
    kMapped.pixels = TgaRunLength(kIndices, 1);
    TgaSpec kGrey;
    kGrey.imageType = 3;
    kGrey.depth = 8;
    kGrey.width = 4;
    kGrey.height = 4;
    kGrey.pixels = Counting(16);
    return {TgaFile(kRle), TgaFile(kMapped), TgaFile(kGrey)};
}

std::vector<std::string> SgiSeeds() {
    std::vector<std::string> kSeeds;
    for (std::uint8_t ucStorage : {0, 1}) {
        SgiSpec kSpec;
        kSpec.storage = ucStorage;
        kSpec.bytesPerChannel = ucStorage == 1 ? 2 : 1;
        kSpec.width = 5;
        kSpec.height = 3;
        kSpec.channels = 4;
        // Three rows for each of four channels give 12, each filled with its own number. Row 3 is
        // then replaced by changing bytes, so a row without repeats is covered too.
        for (int r = 0; r < 12; ++r) kSpec.rows.push_back(std::string(5 * kSpec.bytesPerChannel, static_cast<char>(r)) + "");
        kSpec.rows[3] = Counting(5 * kSpec.bytesPerChannel);
        kSeeds.push_back(SgiFile(kSpec));
    }
    return kSeeds;
}

std::vector<std::string> DdsSeeds() {
    DdsSpec kChain;
    kChain.width = 8;
    kChain.height = 4;
    kChain.fourCC = FourCC("DXT1");
    kChain.mipCount = 4;
    kChain.caps1 = 0x401008;
    // DXT1 stores 8 bytes per 4 x 4 block: 8 x 4 takes two blocks, and 4 x 2, 2 x 1 and 1 x 1
    // still take one each.
    kChain.data = Counting(16 + 8 + 8 + 8);
    DdsSpec kCube;
    kCube.width = 2;
    kCube.height = 2;
    kCube.formatFlags = 0x41;
    kCube.bitCount = 16;
    kCube.masks[0] = 0x0F00;
    kCube.masks[1] = 0x00F0;
    kCube.masks[2] = 0x000F;
    kCube.masks[3] = 0xF000;
    kCube.caps1 = 0x401008;
    kCube.caps2 = 0xFE00;
    kCube.mipCount = 2;
    // Each of the six faces holds 2 x 2 and 1 x 1 pixels of two bytes, 8 + 2 = 10 bytes.
    kCube.data = Counting(6 * 10);
    // The copy keeps the size and the two mipmap levels of the cube. With one face and four bytes
    // a pixel, its data is 16 + 4 = 20 bytes.
    DdsSpec kWide = kCube;
    kWide.caps2 = 0;
    kWide.bitCount = 32;
    kWide.masks[0] = 0xFF0000;
    kWide.masks[1] = 0xFF00;
    kWide.masks[2] = 0xFF;
    kWide.masks[3] = 0xFF000000;
    kWide.data = Counting(20);
    return {DdsFile(kChain), DdsFile(kCube), DdsFile(kWide)};
}

std::vector<std::string> BmpSeeds() {
    BmpSpec kNibbles;
    kNibbles.width = 5;
    kNibbles.height = -3;
    kNibbles.bitCount = 4;
    kNibbles.coloursUsed = 5;
    kNibbles.colourTable = Counting(20);
    // Five 4-bit pixels take 3 bytes, padded to 4, for three rows. The fourth pixel is index 10,
    // past the five colours given, and the file must still decode.
    kNibbles.pixels = Counting(12);
    BmpSpec kTrue;
    kTrue.width = 3;
    kTrue.height = 2;
    kTrue.bitCount = 24;
    kTrue.gap = 6;
    // Three pixels take 9 bytes, padded to 12, for two rows.
    kTrue.pixels = Counting(24);
    return {BmpFile(kNibbles), BmpFile(kTrue)};
}

// The object stream writes this seed itself, so its layout follows the engine's own saving code
// and not bytes laid out by hand.
std::string NifSeed() {
    NiPointer<NiPixelData> spImage = new NiPixelData(4, 2, NiTexelFormat::Pal8Alpha, 0);
    spImage->SetPalette(new NiPalette(true, 16, nullptr));
    return test_support::SaveToBytes(spImage);
}

// Applies one to four random changes in place, each working on the result of the one before. A
// change can empty the string, and the loop then ends, because the remainders below cannot be
// taken by zero.
void Mutate(std::string& rkBytes, std::mt19937& rkRandom) {
    static const std::uint32_t kInteresting[] = {0,      1,          2,          3,          4,         0x7F,
                                                 0x80,   0xFF,       0x100,      0x3FFF,     0xFFFF,    0x10000,
                                                 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x200,    0xFC00};
    const int iMutations = 1 + static_cast<int>(rkRandom() % 4);
    for (int i = 0; i < iMutations && !rkBytes.empty(); ++i) {
        // Headers hold the fields worth damaging: most mutations land in the first bytes.
        const std::size_t uiRange = rkRandom() % 4 == 0 ? rkBytes.size() : std::min<std::size_t>(rkBytes.size(), 140);
        // uiAt is always below the current size, so the cut in case 4 removes at least one byte
        // and may remove them all.
        const std::size_t uiAt = rkRandom() % uiRange;
        switch (rkRandom() % 7) {
            case 0: rkBytes[uiAt] = static_cast<char>(rkBytes[uiAt] ^ (1 << (rkRandom() % 8))); break;
            case 1: rkBytes[uiAt] = static_cast<char>(rkRandom()); break;
            case 2:
            // Two of the seven draws come here, to plant boundary values over counts, sizes and
            // offsets. 0x3FFF in two bytes is 3F FF in big order and FF 3F in little; a two-byte
            // write of 0x7FFFFFFF keeps only its low half, FF FF.
            case 3: {
                const std::uint32_t uiValue = kInteresting[rkRandom() % std::size(kInteresting)];
                const bool bBig = rkRandom() % 2 == 0;
                const std::size_t uiWidth = rkRandom() % 2 == 0 ? 2 : 4;
                // A value planted near the end is cut off there, so this case leaves the length
                // unchanged.
                for (std::size_t b = 0; b < uiWidth && uiAt + b < rkBytes.size(); ++b) {
                    const std::size_t uiShift = bBig ? (uiWidth - 1 - b) : b;
                    rkBytes[uiAt + b] = static_cast<char>(uiValue >> (8 * uiShift));
                }
                break;
            }
            case 4: rkBytes.resize(uiAt); break;
            // Erasing, like the insertion below, moves all later bytes, so offsets stored in the
            // header no longer point at their data. A count running past the end stops at the end.
            case 5: rkBytes.erase(uiAt, 1 + rkRandom() % 8); break;
            default: rkBytes.insert(uiAt, rkBytes.substr(rkRandom() % rkBytes.size(), 1 + rkRandom() % 8)); break;
        }
    }
}

TEST_F(ImageReaderDamageTest, MutatedFilesDecodeOrFailWithoutHarm) {
    NiTgaReader kTga;
    NiSgiReader kSgi;
    NiDdsReader kDds;
    NiBmpReader kBmp;
    NiNifImageReader kNif;
    std::vector<Seed> kSeeds;
    for (std::string& kBytes : TgaSeeds()) kSeeds.push_back({"tga", &kTga, std::move(kBytes)});
    for (std::string& kBytes : SgiSeeds()) kSeeds.push_back({"sgi", &kSgi, std::move(kBytes)});
    for (std::string& kBytes : DdsSeeds()) kSeeds.push_back({"dds", &kDds, std::move(kBytes)});
    for (std::string& kBytes : BmpSeeds()) kSeeds.push_back({"bmp", &kBmp, std::move(kBytes)});
    kSeeds.push_back({"nif", &kNif, NifSeed()});
    // A seed that is refused undamaged would leave its mutations testing little beyond that
    // refusal, so each must decode first.
    for (const Seed& kSeed : kSeeds) {
        ASSERT_NE(image_test::Decode(*kSeed.pkReader, kSeed.kBytes), nullptr) << kSeed.pcName << " seed";
    }

    // A longer hunt: CAREMONT_IMAGE_FUZZ_RUNS and CAREMONT_IMAGE_FUZZ_SEED in the environment.
    const char* pcRuns = std::getenv("CAREMONT_IMAGE_FUZZ_RUNS");
    const char* pcSeed = std::getenv("CAREMONT_IMAGE_FUZZ_SEED");
    // Text without a number gives zero runs. The default shares 24000 runs among 11 seeds, about
    // 2180 each.
    const long lRuns = pcRuns ? std::strtol(pcRuns, nullptr, 10) : 24000;
    std::mt19937 kRandom(pcSeed ? static_cast<std::uint32_t>(std::strtoul(pcSeed, nullptr, 10)) : 20261215u);
    // Counted after the seed check has released its images, so a higher count at the end means
    // that some run left an object behind.
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    for (long iRun = 0; iRun < lRuns; ++iRun) {
        // Seeds take turns: run 13 uses seed 13 % 11 = 2, the grey TGA.
        const Seed& kSeed = kSeeds[static_cast<std::size_t>(iRun) % kSeeds.size()];
        // Damage goes into a copy, so it does not build up from run to run.
        std::string kBytes = kSeed.kBytes;
        Mutate(kBytes, kRandom);
        // The generator carries on between runs, so repeating a reported run needs the same random
        // seed and all the runs before it.
        SCOPED_TRACE(std::string(kSeed.pcName) + " run " + std::to_string(iRun));
        Exercise(*kSeed.pkReader, kBytes);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
}

TEST_F(ImageReaderDamageTest, RegressionCorpusDecodesOrFailsWithoutHarm) {
    NiTgaReader kTga;
    NiSgiReader kSgi;
    NiDdsReader kDds;
    NiBmpReader kBmp;
    NiNifImageReader kNif;
    NiImageDecoder* apkReaders[] = {&kTga, &kSgi, &kDds, &kBmp, &kNif};
    const std::filesystem::path kCorpus = std::filesystem::path(CAREMONT_ENGINE_CORE_TEST_DATA) / "image" / "corpus";
    std::size_t uiFiles = 0;
    for (const auto& kEntry : std::filesystem::directory_iterator(kCorpus)) {
        const std::string kName = kEntry.path().filename().string();
        SCOPED_TRACE(kName);
        std::ifstream kFile(kEntry.path(), std::ios::binary);
        // The stream buffer iterators take every byte as it is, whitespace included.
        const std::string kBytes{std::istreambuf_iterator<char>(kFile), std::istreambuf_iterator<char>()};
        NiImageDecoder* pkReader = nullptr;
        for (NiImageDecoder* pkCandidate : apkReaders) {
            // The extension alone picks the reader. A file that no reader accepts fails the test,
            // so nothing else can be kept in this folder.
            if (pkCandidate->AcceptsExtension(kEntry.path().extension().string().c_str())) pkReader = pkCandidate;
        }
        ASSERT_NE(pkReader, nullptr);
        Exercise(*pkReader, kBytes);
        // Files named "valid-..." are sound images; every other one is refused.
        EXPECT_EQ(image_test::Decode(*pkReader, kBytes) != nullptr, kName.rfind("valid-", 0) == 0);
        ++uiFiles;
    }
    // An empty folder would otherwise pass without having tested anything.
    EXPECT_GT(uiFiles, 0u);
}

}  // namespace
