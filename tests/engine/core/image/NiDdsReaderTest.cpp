/*
 * Builds DDS files in memory from a DdsSpec, decodes them and compares format, levels, faces and
 * exact bytes with what the spec describes. Dxt5Chain and RgbSurface make the base specs, Counting
 * fills them with recognisable bytes, and Swapped and WithoutAlphaFlag derive variants. DdsFile
 * turns a spec into file bytes, which go through Decode for a full read or ReadHeader for the
 * header alone. Compressed and float data is expected back unchanged, RGB surfaces as 8-bit
 * channels. Refusals are tested by altering a spec known to decode and expecting null.
 */
#include "engine/core/image/NiDdsReader.h"

#include "tests/engine/core/image/ImageReaderTestSupport.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>

namespace {

using image_test::Bytes;
using image_test::Decode;
using image_test::Level;
using test_support::DdsFile;
using test_support::DdsSpec;
using test_support::FourCC;
using Pixels = std::vector<std::uint8_t>;

// The DDS caps bits 0x400000 (mipmap), 0x1000 (texture) and 0x8 (complex) together. The mipmap
// test leaves out the complex or the mipmap bit to see the chain ignored.
constexpr std::uint32_t kCaps1Mipmapped = 0x401008;

// Level bytes counting up from `ucFirst`.
std::string Counting(std::size_t uiBytes, std::uint8_t ucFirst = 0) {
    // The cast keeps the low byte, so the sequence wraps after 255: with a start of 0, offsets 0
    // and 256 both hold 0, and an offset below 256 can be read back as the value found there.
    std::string kOut(uiBytes, '\0');
    for (std::size_t i = 0; i < uiBytes; ++i) kOut[i] = static_cast<char>(ucFirst + i);
    return kOut;
}

// The level count follows from the longer side: 256 halves eight times to reach 1, which makes
// nine levels, while the shorter side stays at 1 once it gets there. The data sizes add up to 5648
// bytes and have to agree with mipCount.
DdsSpec Dxt5Chain() {
    DdsSpec kSpec;
    kSpec.width = 256;
    kSpec.height = 16;
    kSpec.fourCC = FourCC("DXT5");
    kSpec.mipCount = 9;
    kSpec.caps1 = kCaps1Mipmapped;
    // 256x16, 128x8, 64x4, 32x2, 16x1, 8x1, 4x1, 2x1, 1x1 in 16-byte blocks.
    kSpec.data = Counting(4096 + 1024 + 256 + 128 + 64 + 32 + 16 + 16 + 16);
    return kSpec;
}

// Describes a one-row uncompressed surface. The masks are bit positions in the pixel word, stored
// in the order red, green, blue, alpha. Flag 0x40 marks RGB data, and 0x1, which makes the alpha
// mask count, is set when that mask is non-zero. A complete surface needs uiWidth * uiBits / 8
// bytes of data, for example 4 bytes for two 16-bit pixels.
DdsSpec RgbSurface(std::uint32_t uiBits, std::uint32_t uiR, std::uint32_t uiG, std::uint32_t uiB, std::uint32_t uiA,
                   std::string kData, std::uint32_t uiWidth = 2) {
    DdsSpec kSpec;
    kSpec.width = uiWidth;
    kSpec.height = 1;
    kSpec.formatFlags = 0x40 | (uiA ? 0x1 : 0);
    kSpec.bitCount = uiBits;
    kSpec.masks[0] = uiR;
    kSpec.masks[1] = uiG;
    kSpec.masks[2] = uiB;
    kSpec.masks[3] = uiA;
    kSpec.data = std::move(kData);
    return kSpec;
}

TEST(NiDdsReaderTest, ADxt5ChainOfNineLevelsIsReadAsItIs) {
    NiDdsReader kReader;
    const DdsSpec kSpec = Dxt5Chain();
    NiPointer<NiPixelData> spImage = Decode(kReader, DdsFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::Dxt5));
    ASSERT_EQ(spImage->GetNumMipmapLevels(), 9u);
    EXPECT_EQ(spImage->GetNumFaces(), 1u);
    // Equal sizes mean that the nine levels lie back to back without padding, which lets the next
    // line compare the whole chain from the first pixel pointer.
    EXPECT_EQ(spImage->GetTotalSizeInBytes(), kSpec.data.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spImage->GetPixels()), kSpec.data.size()), kSpec.data);

    const image_test::HeaderResult kHeader = image_test::ReadHeader(kReader, DdsFile(kSpec));
    ASSERT_TRUE(kHeader.bRead);
    EXPECT_TRUE(kHeader.bMipmaps);
    EXPECT_EQ(kHeader.uiWidth, 256u);
    EXPECT_EQ(kHeader.uiHeight, 16u);
}

TEST(NiDdsReaderTest, MipmapsNeedTheComplexAndMipmapCapsAndACountOtherThanOne) {
    NiDdsReader kReader;
    struct Row {
        std::uint32_t uiCaps1;
        std::uint32_t uiMipCount;
        bool bMipmaps;
        std::uint32_t uiLevels;
    };
    // A 4x4 image halves to 2x2 and 1x1, hence three levels for a count of 0. The fourth row lacks
    // the complex bit 0x8 and the fifth the mipmap bit 0x400000; either gap makes the count of 3
    // irrelevant.
    const Row kRows[] = {
        {kCaps1Mipmapped, 3, true, 3},
        {kCaps1Mipmapped, 1, false, 1},
        {kCaps1Mipmapped, 0, true, 3},   // no count: the full chain
        {0x400000 | 0x1000, 3, false, 1},
        {0x1008, 3, false, 1},
    };
    for (const Row& kRow : kRows) {
        DdsSpec kSpec;
        kSpec.width = 4;
        kSpec.height = 4;
        kSpec.fourCC = FourCC("DXT1");
        kSpec.caps1 = kRow.uiCaps1;
        kSpec.mipCount = kRow.uiMipCount;
        // Three DXT1 levels of one 8-byte block each. The rows that expect one level have 16 bytes
        // left over, so extra data does not cause a refusal.
        kSpec.data = Counting(24);
        NiPointer<NiPixelData> spImage = Decode(kReader, DdsFile(kSpec));
        ASSERT_NE(spImage, nullptr) << std::hex << kRow.uiCaps1 << " " << kRow.uiMipCount;
        EXPECT_EQ(spImage->GetNumMipmapLevels(), kRow.uiLevels);
        EXPECT_EQ(image_test::ReadHeader(kReader, DdsFile(kSpec)).bMipmaps, kRow.bMipmaps);
    }
}

TEST(NiDdsReaderTest, CubeMapsNeedAllSixFaces) {
    NiDdsReader kReader;
    DdsSpec kSpec;
    kSpec.width = 4;
    kSpec.height = 4;
    kSpec.fourCC = FourCC("DXT1");
    kSpec.caps1 = 0x1008;
    // 0x200 marks a cube map, and 0xFC00 is the six face bits from 0x400 to 0x8000.
    kSpec.caps2 = 0x200 | 0xFC00;
    kSpec.data = Counting(6 * 8);
    NiPointer<NiPixelData> spCube = Decode(kReader, DdsFile(kSpec));
    ASSERT_NE(spCube, nullptr);
    EXPECT_EQ(spCube->GetNumFaces(), 6u);
    // Faces follow one another at 8 bytes per DXT1 block, so face 5 starts at byte 5 * 8 = 40,
    // where Counting put the value 40.
    EXPECT_EQ(spCube->GetPixels(0, 5)[0], 40);
    EXPECT_EQ(image_test::ReadHeader(kReader, DdsFile(kSpec)).uiFaces, 6u);
    // Leaves out face bit 0x8000, so five faces are declared; the full decode and the header read
    // both have to refuse that.
    kSpec.caps2 = 0x200 | 0x7C00;
    EXPECT_EQ(Decode(kReader, DdsFile(kSpec)), nullptr);
    EXPECT_FALSE(image_test::ReadHeader(kReader, DdsFile(kSpec)).bRead);
    kSpec.caps2 = 0x200000;
    EXPECT_EQ(Decode(kReader, DdsFile(kSpec)), nullptr);
}

TEST(NiDdsReaderTest, FloatFourCCsAreReadAsTheyAre) {
    NiDdsReader kReader;
    struct Row {
        std::uint32_t uiFourCC;
        const NiTexelFormat* pkFormat;
        std::size_t uiBytesPerPixel;
    };
    // The numbers 111 to 116 are the Direct3D format values that float surfaces carry in the
    // FourCC field in place of four letters. The 8 in the DXT3 row is not a real pixel size: times
    // two pixels it gives 16, the one block that a 2x1 image occupies.
    const Row kRows[] = {
        {111, &NiTexelFormat::R16Half, 2},          {112, &NiTexelFormat::R16G16Half, 4},
        {113, &NiTexelFormat::R16G16B16A16Half, 8}, {114, &NiTexelFormat::R32Float, 4},
        {115, &NiTexelFormat::R32G32Float, 8},      {116, &NiTexelFormat::R32G32B32A32Float, 16},
        {FourCC("DXT3"), &NiTexelFormat::Dxt3, 8},
    };
    for (const Row& kRow : kRows) {
        DdsSpec kSpec;
        kSpec.width = 2;
        kSpec.height = 1;
        kSpec.fourCC = kRow.uiFourCC;
        kSpec.data = Counting(2 * kRow.uiBytesPerPixel, 3);
        NiPointer<NiPixelData> spImage = Decode(kReader, DdsFile(kSpec));
        ASSERT_NE(spImage, nullptr) << kRow.uiFourCC;
        EXPECT_TRUE(spImage->GetPixelFormat().Equals(*kRow.pkFormat)) << kRow.uiFourCC;
        const Pixels kLevel = Level(*spImage);
        EXPECT_EQ(std::string(kLevel.begin(), kLevel.end()), kSpec.data) << kRow.uiFourCC;
    }
}

// The same surface written with every header field and pixel word byte-reversed.
DdsSpec Swapped(DdsSpec kSpec) {
    // The usual magic word 0x20534444 with its bytes reversed, from which a reader can tell that
    // the other words need swapping too.
    kSpec.magic = 0x44445320;
    kSpec.swapped = true;
    return kSpec;
}

// The same surface with its alpha mask kept but the flag that makes it count cleared.
DdsSpec WithoutAlphaFlag(DdsSpec kSpec) {
    kSpec.formatFlags &= ~0x1u;
    return kSpec;
}

TEST(NiDdsReaderTest, RgbSurfacesUnpackToEightBitChannels) {
    NiDdsReader kReader;
    struct Row {
        const char* pcCase;
        DdsSpec kSpec;
        const NiTexelFormat* pkFormat;
        Pixels kImage;
    };
    // 16-bit and 24-bit surfaces without alpha give R8G8B8, while 32-bit ones give R8G8B8A8 even
    // without alpha, filled with 255. Narrow channels widen by repeating bits: in 4-4-4-4 the word
    // 0xF321 has red 3, green 2, blue 1 and alpha 15, giving 0x33, 0x22, 0x11 and 0xFF. In the
    // byte-swapped row the bytes 1, 2, 3, 4 form 0x01020304, so red, in the low byte, is 4.
    const Row kRows[] = {
        // 5-bit 31 widens to 255; 1, 2, 1 widen by repeating their bits to 8, 8, 8.
        {"5-6-5", RgbSurface(16, 0xF800, 0x07E0, 0x001F, 0, Bytes({0x00, 0xF8, 0x41, 0x08})), &NiTexelFormat::R8G8B8,
         {255, 0, 0, 8, 8, 8}},
        {"4-4-4-4", RgbSurface(16, 0x0F00, 0x00F0, 0x000F, 0xF000, Bytes({0x21, 0xF3, 0x00, 0x80})),
         &NiTexelFormat::R8G8B8A8, {0x33, 0x22, 0x11, 0xFF, 0, 0, 0, 0x88}},
        {"1-5-5-5", RgbSurface(16, 0x7C00, 0x03E0, 0x001F, 0x8000, Bytes({0x1F, 0x80, 0xE0, 0x03})),
         &NiTexelFormat::R8G8B8A8, {0, 0, 255, 255, 0, 255, 0, 0}},
        {"24-bit blue first", RgbSurface(24, 0xFF0000, 0xFF00, 0xFF, 0, Bytes({1, 2, 3, 4, 5, 6})),
         &NiTexelFormat::R8G8B8, {3, 2, 1, 6, 5, 4}},
        {"24-bit red first", RgbSurface(24, 0xFF, 0xFF00, 0xFF0000, 0, Bytes({1, 2, 3, 4, 5, 6})),
         &NiTexelFormat::R8G8B8, {1, 2, 3, 4, 5, 6}},
        {"24-bit green last", RgbSurface(24, 0xFF, 0xFF0000, 0xFF00, 0, Bytes({1, 2, 3, 4, 5, 6})),
         &NiTexelFormat::R8G8B8, {1, 3, 2, 4, 6, 5}},
        {"24-bit red last, green first", RgbSurface(24, 0xFF0000, 0xFF, 0xFF00, 0, Bytes({1, 2, 3, 4, 5, 6})),
         &NiTexelFormat::R8G8B8, {3, 1, 2, 6, 4, 5}},
        {"32-bit BGRA", RgbSurface(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, Bytes({1, 2, 3, 4, 5, 6, 7, 8})),
         &NiTexelFormat::R8G8B8A8, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"32-bit BGRX", RgbSurface(32, 0xFF0000, 0xFF00, 0xFF, 0, Bytes({1, 2, 3, 4, 5, 6, 7, 8})),
         &NiTexelFormat::R8G8B8A8, {3, 2, 1, 255, 7, 6, 5, 255}},
        {"32-bit RGBA", RgbSurface(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, Bytes({1, 2, 3, 4, 5, 6, 7, 8})),
         &NiTexelFormat::R8G8B8A8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"32-bit alpha mask without the alpha flag",
         WithoutAlphaFlag(RgbSurface(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, Bytes({1, 2, 3, 4, 5, 6, 7, 8}))),
         &NiTexelFormat::R8G8B8A8, {3, 2, 1, 255, 7, 6, 5, 255}},
        // Red, green and blue in ascending bytes, but alpha below or between them.
        {"32-bit alpha in the low byte", RgbSurface(32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, Bytes({1, 2, 3, 4, 5, 6, 7, 8})),
         &NiTexelFormat::R8G8B8A8, {2, 3, 4, 1, 6, 7, 8, 5}},
        {"32-bit alpha below blue", RgbSurface(32, 0xFF, 0xFF00, 0xFF000000, 0xFF0000, Bytes({1, 2, 3, 4, 5, 6, 7, 8})),
         &NiTexelFormat::R8G8B8A8, {1, 2, 4, 3, 5, 6, 8, 7}},
        {"32-bit RGBA byte-swapped",
         Swapped(RgbSurface(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, Bytes({1, 2, 3, 4, 5, 6, 7, 8}))),
         &NiTexelFormat::R8G8B8A8, {4, 3, 2, 1, 8, 7, 6, 5}},
        // A channel the masks leave out reads as 0 (and must not stall the reader).
        {"no red bits", RgbSurface(16, 0, 0x07E0, 0x001F, 0, Bytes({0xFF, 0xFF, 0x00, 0x00})), &NiTexelFormat::R8G8B8,
         {0, 255, 255, 0, 0, 0}},
        {"10-10-10-2", RgbSurface(32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, Bytes({0xFF, 0x03, 0x00, 0xC0, 0, 0, 0xF0, 0x3F})),
         &NiTexelFormat::R8G8B8A8, {0, 0, 255, 255, 255, 0, 0, 0}},
    };
    for (const Row& kRow : kRows) {
        NiPointer<NiPixelData> spImage = Decode(kReader, DdsFile(kRow.kSpec));
        ASSERT_NE(spImage, nullptr) << kRow.pcCase;
        EXPECT_TRUE(spImage->GetPixelFormat().Equals(*kRow.pkFormat)) << kRow.pcCase;
        EXPECT_EQ(Level(*spImage), kRow.kImage) << kRow.pcCase;
    }
}

TEST(NiDdsReaderTest, SixteenBitLevelsLongerThanOneReadPieceUnpackWhole) {
    NiDdsReader kReader;
    std::string kData;
    for (int i = 0; i < 300; ++i) kData += Bytes({0x1F, 0x00});   // pure blue
    NiPointer<NiPixelData> spImage = Decode(kReader, DdsFile(RgbSurface(16, 0xF800, 0x07E0, 0x001F, 0, kData, 300)));
    ASSERT_NE(spImage, nullptr);
    const Pixels kLevel = Level(*spImage);
    // 300 pixels of three bytes. Checking blue in each of them exposes a gap or a shift where one
    // piece of the row ends and the next begins.
    ASSERT_EQ(kLevel.size(), 900u);
    for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(kLevel[i * 3 + 2], 255) << i;
}

TEST(NiDdsReaderTest, ByteSwappedFilesAreRead) {
    NiDdsReader kReader;
    // Pixel words are high byte first here: 0xF8, 0x00 is 0xF800, red 31, and 0x08, 0x41 is
    // 0x0841, whose fields 1, 2 and 1 widen to 8.
    DdsSpec kSpec = RgbSurface(16, 0xF800, 0x07E0, 0x001F, 0, Bytes({0xF8, 0x00, 0x08, 0x41}));
    kSpec.magic = 0x44445320;
    kSpec.swapped = true;
    NiPointer<NiPixelData> spImage = Decode(kReader, DdsFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(Level(*spImage), (Pixels{255, 0, 0, 8, 8, 8}));
}

TEST(NiDdsReaderTest, RefusesHeadersOutsideWhatItReads) {
    NiDdsReader kReader;
    DdsSpec kGood;
    kGood.width = 4;
    kGood.height = 4;
    kGood.fourCC = FourCC("DXT1");
    kGood.data = Counting(8);
    // The unchanged spec has to decode, otherwise the refusals below could come from something
    // other than the altered field.
    ASSERT_NE(Decode(kReader, DdsFile(kGood)), nullptr);

    struct Row {
        const char* pcCase;
        DdsSpec kSpec;
    };
    std::vector<Row> kRows;
    // Each call starts from a fresh copy of kGood, so changes do not add up. The rows keep the
    // order of the calls, and the header check at the end relies on the wrong magic being row 0.
    const auto Add = [&](const char* pcCase, auto fnChange) {
        DdsSpec kSpec = kGood;
        fnChange(kSpec);
        kRows.push_back({pcCase, kSpec});
    };
    Add("magic", [](DdsSpec& s) { s.magic = 0x20534443; });
    Add("header size", [](DdsSpec& s) { s.headerSize = 123; });
    Add("flags without the pixel format", [](DdsSpec& s) { s.flags = 0x0007; });
    Add("volume depth", [](DdsSpec& s) {
        s.flags |= 0x800000;
        s.depth = 2;
    });
    // A depth of 1 describes a flat image, yet the flag alone is enough for refusal.
    Add("depth flag with a depth of 1", [](DdsSpec& s) {
        s.flags |= 0x800000;
        s.depth = 1;
    });
    Add("unknown FourCC", [](DdsSpec& s) { s.fourCC = FourCC("DXT2"); });
    Add("neither FourCC nor RGB", [](DdsSpec& s) { s.formatFlags = 0x200; });
    // Replaces the whole spec with a 2x1 surface whose two bytes are both present, so it is the
    // 8-bit pixel size that gets refused.
    Add("8-bit RGB", [](DdsSpec& s) { s = RgbSurface(8, 0xE0, 0x1C, 0x03, 0, Bytes({0, 0})); });
    Add("no caps", [](DdsSpec& s) { s.caps1 = 0; });
    Add("volume caps", [](DdsSpec& s) { s.caps2 = 0x200000; });
    // A 4x4 image has three levels at most. The 40 bytes would cover four blocks of 8, so the
    // refusal comes from the count and not from missing data.
    Add("more levels than the chain", [](DdsSpec& s) {
        s.caps1 = kCaps1Mipmapped;
        s.mipCount = 4;
        s.data = Counting(40);
    });
    Add("no width", [](DdsSpec& s) { s.width = 0; });
    Add("levels the file cannot hold", [](DdsSpec& s) {
        // In DXT1 this is 16384 * 16384 blocks of 8 bytes, 2 GiB, against 8 bytes of data.
        s.width = 0x10000;
        s.height = 0x10000;
    });
    Add("faces the file cannot hold", [](DdsSpec& s) { s.caps2 = 0x200 | 0xFC00; });
    // Sides whose byte count passes 64 bits, where a wrapped product would look small.
    Add("blocks past 64 bits", [](DdsSpec& s) {
        // Each side rounds up to 2^30 blocks, so the size is 2^60 * 16 = 2^64 bytes, which wraps
        // to 0 in 64 bits and would seem to fit.
        s.width = s.height = 0xFFFFFFFF;
        s.fourCC = FourCC("DXT5");
        s.data = Counting(16);
    });
    Add("pixels past 64 bits", [](DdsSpec& s) {
        s = RgbSurface(32, 0xFF0000, 0xFF00, 0xFF, 0, Bytes({1, 2, 3, 4}));
        // Has to follow the assignment above, which replaces the sides too. 2^31 * 2^31 * 4 is
        // again 2^64 and wraps to 0.
        s.width = s.height = 0x80000000;
    });
    for (const Row& kRow : kRows) {
        EXPECT_EQ(Decode(kReader, DdsFile(kRow.kSpec)), nullptr) << kRow.pcCase;
    }
    EXPECT_FALSE(image_test::ReadHeader(kReader, DdsFile(kRows[0].kSpec)).bRead);
}

TEST(NiDdsReaderTest, ReusesOnlyPixelDataOfTheSameShape) {
    NiDdsReader kReader;
    const DdsSpec kSpec = Dxt5Chain();
    // Size, format, level count and face count all equal the file's, so the same object comes back
    // filled. The next object differs in its level count alone, and that is enough for a new one
    // to be made.
    NiPointer<NiPixelData> spSame = new NiPixelData(256, 16, NiTexelFormat::Dxt5, 9);
    EXPECT_EQ(Decode(kReader, DdsFile(kSpec), spSame), spSame);
    NiPointer<NiPixelData> spFewerLevels = new NiPixelData(256, 16, NiTexelFormat::Dxt5, 1);
    NiPointer<NiPixelData> spImage = Decode(kReader, DdsFile(kSpec), spFewerLevels);
    EXPECT_NE(spImage, spFewerLevels);
    EXPECT_EQ(spImage->GetNumMipmapLevels(), 9u);
}

TEST(NiDdsReaderTest, CutShortFilesAreRefused) {
    NiDdsReader kReader;
    DdsSpec kSpec = RgbSurface(16, 0xF800, 0x07E0, 0x001F, 0, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 2);
    kSpec.height = 2;
    image_test::ExpectEveryCutShortCopyRefused(kReader, DdsFile(kSpec));
    // 400 bytes are the 128 bytes of magic and header plus 272 of the 4096 bytes of level 0, so
    // these copies end inside the header or the first level.
    image_test::ExpectEveryCutShortCopyRefused(kReader, DdsFile(Dxt5Chain()).substr(0, 400));
}

}  // namespace
