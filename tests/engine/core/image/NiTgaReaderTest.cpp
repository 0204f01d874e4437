/*
 * Checks that NiTgaReader turns TGA bytes into the right pixels, format and palette, and gives no
 * image for input it does not take. A test fills a TgaSpec, TgaFile turns it into file bytes,
 * Decode runs the reader over them, and Level gives the resulting bytes to compare. MappedSpec
 * supplies specs that carry a colour map with predictable entries, and the last test goes through
 * a file on disk instead of memory. Each test has its own reader but often feeds it several files
 * in turn, so nothing may carry over from one file to the next, not even from a refused one.
 */
#include "engine/core/image/NiTgaReader.h"

#include "engine/core/system/NiFileObject.h"

#include "tests/engine/core/image/ImageReaderTestSupport.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

namespace {

using image_test::Bytes;
using image_test::Decode;
using image_test::Level;
using test_support::TgaFile;
using test_support::TgaRunLength;
using test_support::TgaSpec;
using Pixels = std::vector<std::uint8_t>;

// A 2 x 2 image stored bottom-up: the first stored row is the image's last.
struct TrueColourRow {
    const char* pcCase;
    std::uint8_t ucType;
    std::uint8_t ucDepth;
    // Pixel bytes in file order, before any run-length packing; the test packs them itself for
    // types from 9 up, so one string serves both forms.
    std::string kStored;
    // Points at one of NiTexelFormat's shared formats; the row does not own it.
    const NiTexelFormat* pkFormat;
    Pixels kImage;   // top row first
};

std::vector<TrueColourRow> TrueColourRows() {
    // The bottom row is stored first as (1,2,3) (4,5,6), then the top row as (7,8,9) (10,11,12).
    // Swapping the rows and reversing blue, green, red makes the image begin 9, 8, 7.
    const std::string kBgr = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // The fourth byte of a pixel is alpha and keeps its place while the other three are reversed:
    // the stored 9, 10, 11, 12 comes out as 11, 10, 9, 12.
    const std::string kBgra = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const std::string kGrey = Bytes({10, 20, 30, 40});
    // 5-5-5: red 31 / green 0 / blue 1 with the top bit set, then pure green 16, ...
    const std::string k555 = Bytes({0x01, 0xFC, 0x00, 0x02, 0x1F, 0x00, 0x00, 0x00});
    const Pixels kBgrImage = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
    const Pixels kBgraImage = {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8};
    const Pixels kGreyImage = {30, 30, 30, 40, 40, 40, 10, 10, 10, 20, 20, 20};
    // A five-bit channel is widened by multiplying it by 8, with the low bits left clear, so 31
    // gives 248 rather than 255, 1 gives 8 and 16 gives 128. The stored word 0xFC01 therefore
    // reads 248, 0, 8, and its top bit leaves no trace.
    const Pixels k555Image = {0, 0, 248, 0, 0, 0, 248, 0, 8, 0, 128, 0};
    return {
        {"24-bit", 2, 24, kBgr, &NiTexelFormat::R8G8B8, kBgrImage},
        {"32-bit", 2, 32, kBgra, &NiTexelFormat::R8G8B8A8, kBgraImage},
        {"grey", 3, 8, kGrey, &NiTexelFormat::R8G8B8, kGreyImage},
        {"16-bit", 2, 16, k555, &NiTexelFormat::R8G8B8, k555Image},
        {"15-bit", 2, 15, k555, &NiTexelFormat::R8G8B8, k555Image},
        {"run-length 24-bit", 10, 24, kBgr, &NiTexelFormat::R8G8B8, kBgrImage},
        {"run-length 32-bit", 10, 32, kBgra, &NiTexelFormat::R8G8B8A8, kBgraImage},
        {"run-length grey", 11, 8, kGrey, &NiTexelFormat::R8G8B8, kGreyImage},
    };
}

// The rows leave the descriptor at its default, which means bottom-up storage. A null image ends
// the whole test, since the checks after it dereference the pointer; a mere mismatch lets the
// remaining rows run.
TEST(NiTgaReaderTest, TrueColourAndGreyImagesBecomeRgbOrRgbaRowsTopFirst) {
    NiTgaReader kReader;
    for (const TrueColourRow& kRow : TrueColourRows()) {
        TgaSpec kSpec;
        kSpec.imageType = kRow.ucType;
        kSpec.depth = kRow.ucDepth;
        kSpec.width = 2;
        kSpec.height = 2;
        // Bytes per stored pixel, rounded up so that 15-bit pixels count as two bytes: (15 + 7) /
        // 8 = 2. The run-length packer has to repeat whole pixels, not single bytes.
        const unsigned uiUnit = (kRow.ucDepth + 7u) / 8u;
        kSpec.pixels = kRow.ucType >= 9 ? TgaRunLength(kRow.kStored, uiUnit) : kRow.kStored;
        NiPointer<NiPixelData> spImage = Decode(kReader, TgaFile(kSpec));
        ASSERT_NE(spImage, nullptr) << kRow.pcCase;
        EXPECT_TRUE(spImage->GetPixelFormat().Equals(*kRow.pkFormat)) << kRow.pcCase;
        EXPECT_EQ(spImage->GetNumMipmapLevels(), 1u);
        EXPECT_EQ(Level(*spImage), kRow.kImage) << kRow.pcCase;
        EXPECT_EQ(spImage->GetPalette(), nullptr);
    }
}

// With one pixel to a row, the order of the output is the order of the rows. The same three bytes
// are decoded twice and only the descriptor changes, so the reversal can come from nothing else.
TEST(NiTgaReaderTest, DescriptorBit0x20ReadsRowsTopDown) {
    NiTgaReader kReader;
    TgaSpec kSpec;
    kSpec.imageType = 3;
    kSpec.depth = 8;
    kSpec.width = 1;
    kSpec.height = 3;
    kSpec.pixels = Bytes({1, 2, 3});
    kSpec.descriptor = 0x20;
    EXPECT_EQ(Level(*Decode(kReader, TgaFile(kSpec))), (Pixels{1, 1, 1, 2, 2, 2, 3, 3, 3}));
    kSpec.descriptor = 0;
    EXPECT_EQ(Level(*Decode(kReader, TgaFile(kSpec))), (Pixels{3, 3, 3, 2, 2, 2, 1, 1, 1}));
}

TEST(NiTgaReaderTest, RunLengthPacketsContinueAcrossRowEnds) {
    NiTgaReader kReader;
    TgaSpec kSpec;
    kSpec.imageType = 11;
    kSpec.depth = 8;
    kSpec.width = 3;
    kSpec.height = 2;
    kSpec.descriptor = 0x20;
    // A run of four 7s covers row 0 and the first pixel of row 1; a raw packet of two
    // values finishes row 1.
    kSpec.pixels = Bytes({128 + 3, 7, 1, 8, 9});
    NiPointer<NiPixelData> spImage = Decode(kReader, TgaFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(Level(*spImage), (Pixels{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 9, 9, 9}));
    // Data that ends inside the last row is refused.
    kSpec.pixels = Bytes({128 + 3, 7, 0, 8});
    EXPECT_EQ(Decode(kReader, TgaFile(kSpec)), nullptr);
}

// Builds an 8-bit colour-mapped spec whose map can be worked out by hand: byte b of entry i is i +
// 50 * b, cut to eight bits. The caller still has to set the size and the pixels, and may override
// the depth or the image type.
TgaSpec MappedSpec(std::uint16_t usEntries, std::uint8_t ucEntryBits) {
    TgaSpec kSpec;
    kSpec.imageType = 1;
    kSpec.depth = 8;
    kSpec.colourMapType = 1;
    kSpec.mapEntryBits = ucEntryBits;
    // An entry takes whole bytes in the file, so the width in bits is rounded up: 24 bits give 3
    // bytes and 8 bits give 1.
    const unsigned uiBytes = (ucEntryBits + 7u) / 8u;
    for (unsigned i = 0; i < usEntries; ++i) {
        // The cast wraps large values: byte 2 of entry 255 is 355, which is stored as 99.
        for (unsigned b = 0; b < uiBytes; ++b) kSpec.colourMap.push_back(static_cast<char>(i + b * 50));
    }
    // Top-down storage, so the indices a test writes come out in the same order and the expected
    // bytes need no row swap.
    kSpec.descriptor = 0x20;
    return kSpec;
}

TEST(NiTgaReaderTest, ColourMappedImagesKeepIndicesAndTheirMap) {
    NiTgaReader kReader;
    TgaSpec kSpec = MappedSpec(256, 24);
    kSpec.width = 3;
    kSpec.height = 1;
    kSpec.pixels = Bytes({0, 5, 255});
    NiPointer<NiPixelData> spImage = Decode(kReader, TgaFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::Pal8));
    EXPECT_EQ(Level(*spImage), (Pixels{0, 5, 255}));
    NiPalette* pkPalette = spImage->GetPalette();
    ASSERT_NE(pkPalette, nullptr);
    EXPECT_FALSE(pkPalette->GetHasAlpha());
    ASSERT_EQ(pkPalette->GetNumEntries(), 256u);
    // Stored blue, green, red: entry 5 is 5, 55, 105.
    EXPECT_EQ(pkPalette->GetEntries()[5], (NiPalette::PaletteEntry{105, 55, 5, 255}));

    // Entries of 32 bits select the palette format with alpha. Entry 2 is stored as 2, 52, 102,
    // 152; the first three bytes are reversed into red, green, blue and the 152 becomes its alpha.
    TgaSpec kAlpha = MappedSpec(256, 32);
    kAlpha.width = 1;
    kAlpha.height = 1;
    kAlpha.pixels = Bytes({2});
    spImage = Decode(kReader, TgaFile(kAlpha));
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::Pal8Alpha));
    EXPECT_TRUE(spImage->GetPalette()->GetHasAlpha());
    EXPECT_EQ(spImage->GetPalette()->GetEntries()[2], (NiPalette::PaletteEntry{102, 52, 2, 152}));
}

// A true-colour image may carry a colour map: it is passed over, and the image has no palette.
TEST(NiTgaReaderTest, ATrueColourImageSkipsTheColourMapItCarries) {
    NiTgaReader kReader;
    // The map's first entry is 0, 50, 100. A reader that took the pixel from there instead of
    // stepping over the twelve map bytes would give 100, 50, 0 rather than 3, 2, 1.
    TgaSpec kSpec = MappedSpec(4, 24);
    kSpec.imageType = 2;
    kSpec.depth = 24;
    kSpec.width = 1;
    kSpec.height = 1;
    kSpec.pixels = Bytes({1, 2, 3});
    NiPointer<NiPixelData> spImage = Decode(kReader, TgaFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::R8G8B8));
    EXPECT_EQ(Level(*spImage), (Pixels{3, 2, 1}));
    EXPECT_EQ(spImage->GetPalette(), nullptr);
}

TEST(NiTgaReaderTest, ColourMapEntriesOfEveryWidthBecomeRgba) {
    NiTgaReader kReader;
    struct Row {
        std::uint8_t ucBits;
        // A single entry as the file holds it; the two-byte forms have their low byte first.
        std::string kEntry;
        NiPalette::PaletteEntry kExpected;
    };
    // The 15-bit entry is the word 0x7C1F, so red and blue are 31 and become 248. The 16-bit one
    // is 0x83E0, green 31 with the top bit set; that bit is not used as alpha, which stays 255 for
    // all widths but 32.
    const Row kRows[] = {
        {8, Bytes({77}), {77, 77, 77, 255}},
        {15, Bytes({0x1F, 0x7C}), {248, 0, 248, 255}},
        {16, Bytes({0xE0, 0x83}), {0, 248, 0, 255}},
        {24, Bytes({1, 2, 3}), {3, 2, 1, 255}},
        {32, Bytes({1, 2, 3, 4}), {3, 2, 1, 4}},
    };
    for (const Row& kRow : kRows) {
        TgaSpec kSpec;
        kSpec.imageType = 1;
        kSpec.depth = 8;
        kSpec.width = 1;
        kSpec.height = 1;
        kSpec.colourMapType = 1;
        kSpec.mapEntryBits = kRow.ucBits;
        kSpec.colourMap = kRow.kEntry;
        // The map has a single entry, so 0 is the one index that can name a colour.
        kSpec.pixels = Bytes({0});
        NiPointer<NiPixelData> spImage = Decode(kReader, TgaFile(kSpec));
        ASSERT_NE(spImage, nullptr) << int(kRow.ucBits);
        ASSERT_EQ(spImage->GetPalette()->GetNumEntries(), 1u);
        EXPECT_EQ(spImage->GetPalette()->GetEntries()[0], kRow.kExpected) << int(kRow.ucBits);
    }
}

TEST(NiTgaReaderTest, SixteenEntryMapsGiveFourBitImages) {
    NiTgaReader kReader;
    // 8-bit indices packed two to a byte, high nibble first, across row ends.
    TgaSpec kBytes = MappedSpec(16, 24);
    kBytes.width = 3;
    kBytes.height = 2;
    // No row is padded to a whole byte: 0x34 holds the last pixel of row 0 and the first pixel of
    // row 1.
    kBytes.pixels = Bytes({1, 2, 3, 4, 5, 15});
    NiPointer<NiPixelData> spImage = Decode(kReader, TgaFile(kBytes));
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::Pal4));
    EXPECT_EQ(Level(*spImage), (Pixels{0x12, 0x34, 0x5F}));
    // A four-bit image of an odd pixel count rounds its bytes up: the last pixel keeps
    // its nibble (it used to have no room and read as entry 0).
    struct OddCase {
        std::uint16_t usWidth;
        std::uint16_t usHeight;
    };
    // All three sizes have an odd pixel count: 3, 153 and 1. The 17 x 9 case also has rows of odd
    // width, so pairs straddle row ends many times.
    for (const OddCase& kCase : {OddCase{3, 1}, OddCase{17, 9}, OddCase{1, 1}}) {
        SCOPED_TRACE(std::to_string(kCase.usWidth) + " x " + std::to_string(kCase.usHeight));
        const std::size_t uiPixels = std::size_t{kCase.usWidth} * kCase.usHeight;
        std::string kIndices;
        // One byte for two pixels, rounded up: 153 pixels take 77 bytes. Starting from zero leaves
        // the unused low nibble of the last byte clear, which the decoded image must match.
        Pixels kPacked((uiPixels + 1) / 2, 0);
        for (std::size_t i = 0; i < uiPixels; ++i) {
            // Runs from 15 down to 1 and starts again, so it never yields 0. A lost last pixel
            // would read as 0 and could not pass for the real index.
            const std::uint8_t ucIndex = static_cast<std::uint8_t>(15 - i % 15);
            kIndices += static_cast<char>(ucIndex);
            // Even pixels fill the high nibble and odd ones the low. For 3 x 1 the indices 15, 14,
            // 13 pack to 0xFE, 0xD0.
            kPacked[i / 2] |= static_cast<std::uint8_t>((i & 1) ? ucIndex : ucIndex << 4);
        }
        kBytes.width = kCase.usWidth;
        kBytes.height = kCase.usHeight;
        kBytes.pixels = kIndices;
        spImage = Decode(kReader, TgaFile(kBytes));
        ASSERT_NE(spImage, nullptr);
        EXPECT_EQ(Level(*spImage), kPacked);
        EXPECT_NE(kPacked.back(), 0);
    }

    // 4-bit pixels are stored as they come, a byte per pair.
    TgaSpec kNibbles = MappedSpec(16, 32);
    // Overrides the 8-bit depth from MappedSpec. Here the file already holds two indices to a
    // byte, so 0xAB passes through unchanged, and the 32-bit entries ask for the alpha form of the
    // format.
    kNibbles.depth = 4;
    kNibbles.width = 4;
    kNibbles.height = 1;
    kNibbles.pixels = Bytes({0xAB, 0x01});
    spImage = Decode(kReader, TgaFile(kNibbles));
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::Pal4Alpha));
    EXPECT_EQ(Level(*spImage), (Pixels{0xAB, 0x01}));
}

TEST(NiTgaReaderTest, IndicesCountFromTheMapsFirstEntry) {
    NiTgaReader kReader;
    TgaSpec kSpec = MappedSpec(4, 24);
    // Four entries from 10 cover the indices 10 to 13, which the image holds as 0 to 3. The
    // refused values 9 and 14 lie just outside that range on either side.
    kSpec.mapFirst = 10;
    kSpec.width = 2;
    kSpec.height = 1;
    kSpec.pixels = Bytes({10, 13});
    NiPointer<NiPixelData> spImage = Decode(kReader, TgaFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(Level(*spImage), (Pixels{0, 3}));
    // An index below the first entry or past the map names no colour.
    for (int iIndex : {9, 14}) {
        kSpec.pixels = Bytes({10, iIndex});
        EXPECT_EQ(Decode(kReader, TgaFile(kSpec)), nullptr) << iIndex;
    }
}

TEST(NiTgaReaderTest, FourBitIndicesCountEachNibbleFromTheMapsFirstEntry) {
    // Each nibble is an index of its own: the first entry is taken off both, and a nibble
    // below it names no colour (the high nibble used to keep its value and the low one
    // borrowed from it).
    struct Row {
        std::uint16_t usFirst;
        int iPacked;
        bool bDecodes;
        std::uint8_t ucExpected;
    };
    // With a first entry of 5, 0xF5 becomes 0xA0: 15 - 5 = 10 and 5 - 5 = 0. In 0x46 the high
    // nibble is too small and in 0x64 the low one is, so both positions are tested for refusal.
    const Row kRows[] = {
        {0, 0xAB, true, 0xAB},
        {1, 0x12, true, 0x01},
        {5, 0xF5, true, 0xA0},
        {5, 0x46, false, 0},
        {5, 0x64, false, 0},
    };
    NiTgaReader kReader;
    for (const Row& kRow : kRows) {
        SCOPED_TRACE(std::to_string(kRow.usFirst) + " / " + std::to_string(kRow.iPacked));
        // Sixteen entries from 5 reach up to 20, beyond what a nibble can hold, so only the lower
        // bound can refuse a pixel here.
        TgaSpec kSpec = MappedSpec(16, 24);
        kSpec.mapFirst = kRow.usFirst;
        kSpec.depth = 4;
        kSpec.width = 2;
        kSpec.height = 1;
        kSpec.pixels = Bytes({kRow.iPacked});
        NiPointer<NiPixelData> spImage = Decode(kReader, TgaFile(kSpec));
        if (!kRow.bDecodes) {
            EXPECT_EQ(spImage, nullptr);
            continue;
        }
        ASSERT_NE(spImage, nullptr);
        EXPECT_EQ(Level(*spImage), (Pixels{kRow.ucExpected}));
    }
}

TEST(NiTgaReaderTest, RefusesFilesOutsideWhatItReads) {
    NiTgaReader kReader;
    TgaSpec kGood;
    kGood.width = 1;
    kGood.height = 1;
    kGood.pixels = Bytes({1, 2, 3});
    // The base file must decode, or the rows derived from it would be refused for a reason they do
    // not mean to test.
    ASSERT_NE(Decode(kReader, TgaFile(kGood)), nullptr);

    struct Row {
        const char* pcCase;
        TgaSpec kSpec;
    };
    std::vector<Row> kRows;
    for (std::uint8_t ucType : {0, 4, 8, 32, 33}) {
        TgaSpec kSpec = kGood;
        kSpec.imageType = ucType;
        kRows.push_back({"image type", kSpec});
    }
    TgaSpec kNoWidth = kGood;
    kNoWidth.width = 0;
    kRows.push_back({"no width", kNoWidth});
    TgaSpec kNoHeight = kGood;
    kNoHeight.height = 0;
    kRows.push_back({"no height", kNoHeight});
    for (std::uint8_t ucDepth : {4, 1, 12, 48}) {
        TgaSpec kSpec = kGood;
        kSpec.depth = ucDepth;
        // Eight bytes are enough for one pixel even at 48 bits, so these rows fail on the depth
        // and not on missing data.
        kSpec.pixels = std::string(8, '\1');
        kRows.push_back({"true-colour depth", kSpec});
    }
    TgaSpec kUnmapped = MappedSpec(4, 24);
    kUnmapped.colourMapType = 0;
    kUnmapped.colourMap.clear();
    kUnmapped.width = kUnmapped.height = 1;
    kUnmapped.pixels = Bytes({0});
    kRows.push_back({"colour-mapped without a map", kUnmapped});
    TgaSpec kLongMap = MappedSpec(4, 24);
    // First entry plus count is 0x3FFB + 4 = 0x3FFF, one more than is accepted. Index 0 also lies
    // below the first entry; the full-map row further down keeps its index valid and so tests the
    // bound alone.
    kLongMap.mapFirst = 0x3FFB;
    kLongMap.width = kLongMap.height = 1;
    kLongMap.pixels = Bytes({0});
    kRows.push_back({"map past 0x3FFF", kLongMap});
    // The bound holds even where every index names an entry: 0x3FFE entries are the most.
    TgaSpec kLargestMap = MappedSpec(0x3FFE, 8);
    kLargestMap.width = kLargestMap.height = 1;
    kLargestMap.pixels = Bytes({0});
    ASSERT_NE(Decode(kReader, TgaFile(kLargestMap)), nullptr);
    TgaSpec kFullMap = MappedSpec(0x3FFF, 8);
    kFullMap.width = kFullMap.height = 1;
    kFullMap.pixels = Bytes({0});
    kRows.push_back({"map of 0x3FFF entries", kFullMap});
    for (std::uint8_t ucDepth : {15, 16, 24, 32}) {
        TgaSpec kSpec = MappedSpec(4, 24);
        kSpec.depth = ucDepth;
        kSpec.width = kSpec.height = 1;
        // Four bytes hold one pixel at the largest depth tried, so the data is never too short.
        kSpec.pixels = std::string(4, '\0');
        kRows.push_back({"colour-mapped true-colour depth", kSpec});
    }
    TgaSpec kOddNibbles = MappedSpec(16, 24);
    kOddNibbles.depth = 4;
    kOddNibbles.width = 3;
    kOddNibbles.height = 1;
    // Three nibbles rounded up take two bytes, and both are present. The width itself is refused,
    // whereas 8-bit indices with a 16-entry map may have odd rows because the reader packs those
    // itself.
    kOddNibbles.pixels = Bytes({0, 0});
    kRows.push_back({"4-bit odd width", kOddNibbles});
    TgaSpec kNibbles256 = MappedSpec(256, 24);
    kNibbles256.depth = 4;
    kNibbles256.width = 2;
    kNibbles256.height = 1;
    kNibbles256.pixels = Bytes({0});
    kRows.push_back({"4-bit with a 256-entry map", kNibbles256});
    TgaSpec kOddEntry = MappedSpec(4, 24);
    // Changes only the declared width; 12 is none of the entry widths that decode in the tests
    // above.
    kOddEntry.mapEntryBits = 12;
    kOddEntry.width = kOddEntry.height = 1;
    kOddEntry.pixels = Bytes({0});
    kRows.push_back({"12-bit map entries", kOddEntry});
    TgaSpec kHuge = kGood;
    // 65535 x 65535 pixels of three bytes come to 12,884,508,675 bytes, which does not fit in 32
    // bits. The size has to be worked out in a wider type before it is compared with the file's
    // length.
    kHuge.width = kHuge.height = 0xFFFF;
    kRows.push_back({"pixels the file cannot hold", kHuge});
    TgaSpec kHugeRuns = kGood;
    kHugeRuns.imageType = 10;
    kHugeRuns.width = kHugeRuns.height = 0xFFFF;
    // Header 255 is a run of 128, the longest a packet can give, so these four bytes cover 128 of
    // more than four thousand million pixels.
    kHugeRuns.pixels = Bytes({255, 1, 2, 3});
    kRows.push_back({"runs the file cannot hold", kHugeRuns});

    for (const Row& kRow : kRows) EXPECT_EQ(Decode(kReader, TgaFile(kRow.kSpec)), nullptr) << kRow.pcCase;
}

TEST(NiTgaReaderTest, HeaderReportsSizeFormatOneLevelAndOneFace) {
    NiTgaReader kReader;
    TgaSpec kSpec;
    kSpec.depth = 32;
    kSpec.width = 640;
    // At four bytes a pixel this size would need 7680 bytes of image data. The test supplies none,
    // as reading the header must not depend on the pixels.
    kSpec.height = 3;
    const image_test::HeaderResult kHeader = image_test::ReadHeader(kReader, TgaFile(kSpec));
    ASSERT_TRUE(kHeader.bRead);
    EXPECT_EQ(kHeader.uiWidth, 640u);
    EXPECT_EQ(kHeader.uiHeight, 3u);
    EXPECT_TRUE(kHeader.kFormat.Equals(NiTexelFormat::R8G8B8A8));
    EXPECT_FALSE(kHeader.bMipmaps);
    EXPECT_EQ(kHeader.uiFaces, 1u);
    // A TGA header is 18 bytes long, so 17 bytes leave it one short.
    EXPECT_FALSE(image_test::ReadHeader(kReader, TgaFile(kSpec).substr(0, 17)).bRead);
}

TEST(NiTgaReaderTest, ReusesPixelDataOfTheSameSizeAndFormatOnly) {
    NiTgaReader kReader;
    TgaSpec kSpec;
    kSpec.width = 1;
    kSpec.height = 1;
    kSpec.pixels = Bytes({1, 2, 3});
    NiPointer<NiPixelData> spReuse = new NiPixelData(1, 1, NiTexelFormat::R8G8B8);
    // New pixels in the same object raise its revision, so copies made from it are renewed.
    const std::uint32_t uiRevision = spReuse->GetRevisionID();
    NiPointer<NiPixelData> spImage = Decode(kReader, TgaFile(kSpec), spReuse);
    EXPECT_EQ(spImage, spReuse);
    EXPECT_EQ(Level(*spReuse), (Pixels{3, 2, 1}));
    EXPECT_NE(spReuse->GetRevisionID(), uiRevision);
    // Same size but another format, so the reader has to return a new object instead of writing
    // three-byte pixels into this one.
    NiPointer<NiPixelData> spOther = new NiPixelData(1, 1, NiTexelFormat::R8G8B8A8);
    spImage = Decode(kReader, TgaFile(kSpec), spOther);
    EXPECT_NE(spImage, spOther);
    EXPECT_EQ(Level(*spImage), (Pixels{3, 2, 1}));

    // A reused four-bit image of an odd pixel count comes out as a new one would: the
    // nibble after its last pixel is not left as the old image had it.
    TgaSpec kOdd = MappedSpec(16, 24);
    kOdd.width = 3;
    kOdd.height = 1;
    kOdd.pixels = Bytes({1, 2, 3});
    NiPointer<NiPixelData> spFresh = Decode(kReader, TgaFile(kOdd));
    ASSERT_NE(spFresh, nullptr);
    NiPointer<NiPixelData> spOldPal4 = new NiPixelData(3, 1, NiTexelFormat::Pal4);
    // Fills the old image with set bits, so a nibble the reader fails to clear would show: the
    // last byte would be 0x3F instead of 0x30.
    std::fill_n(spOldPal4->GetPixels(), spOldPal4->GetSizeInBytes(0), std::uint8_t{0xFF});
    ASSERT_EQ(Decode(kReader, TgaFile(kOdd), spOldPal4), spOldPal4);
    EXPECT_EQ(Level(*spOldPal4), (Pixels{0x12, 0x30}));
    EXPECT_TRUE(spOldPal4->EqualsObject(spFresh));
}

TEST(NiTgaReaderTest, CutShortFilesAreRefused) {
    NiTgaReader kReader;
    // This file has all the parts that can be cut: header, id, a 64-byte map and run-length
    // packets. The whole file is decoded first, so a refusal of a shorter copy is due to the cut.
    TgaSpec kMapped = MappedSpec(16, 32);
    kMapped.imageType = 9;
    kMapped.width = 5;
    kMapped.height = 3;
    kMapped.id = "id";
    kMapped.pixels = TgaRunLength(Bytes({1, 1, 1, 2, 3, 4, 5, 5, 5, 5, 6, 7, 8, 9, 0}), 1);
    ASSERT_NE(Decode(kReader, TgaFile(kMapped)), nullptr);
    image_test::ExpectEveryCutShortCopyRefused(kReader, TgaFile(kMapped));
    TgaSpec kPlain;
    kPlain.depth = 32;
    kPlain.width = 3;
    kPlain.height = 2;
    kPlain.pixels = std::string(24, '\7');
    image_test::ExpectEveryCutShortCopyRefused(kReader, TgaFile(kPlain));
}

TEST(NiTgaReaderTest, ReadsFilesOnDiskAndTakesBothExtensions) {
    NiTgaReader kReader;
    EXPECT_TRUE(kReader.AcceptsExtension(".tga"));
    EXPECT_TRUE(kReader.AcceptsExtension(".TARGA"));
    EXPECT_FALSE(kReader.AcceptsExtension("tga"));
    EXPECT_FALSE(kReader.AcceptsExtension(".bmp"));

    // Declared before kFile, so it is destroyed after it: the file object is gone before the
    // folder object is. Keep this order.
    test_support::TempDirectory kFolder;
    TgaSpec kSpec;
    kSpec.depth = 32;
    kSpec.width = 2;
    kSpec.height = 1;
    kSpec.pixels = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
    kFolder.WriteFile("image.tga", TgaFile(kSpec));
    NiFileObject kFile((kFolder / "image.tga").c_str(), NI_FILE_READ, NiFileObject::kStreamBufferSize);
    ASSERT_TRUE(kFile.IsGood());
    NiPointer<NiPixelData> spImage = kReader.DecodeFile(kFile, nullptr);
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(Level(*spImage), (Pixels{3, 2, 1, 4, 7, 6, 5, 8}));
}

}  // namespace
