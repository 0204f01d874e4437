/*
 * Checks the BMP reader on files built in memory: the tests fill a BmpSpec, BmpFile lays it out as
 * bytes, and the result is compared with values worked out by hand. Decoded pixels are expected
 * from the top row down and red first, whatever the row order of the file, with palette indices
 * widened to one byte each. Changed or shortened files must give a null image.
 */
#include "engine/core/image/NiBmpReader.h"

#include "tests/engine/core/image/ImageReaderTestSupport.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>

namespace {

using image_test::Bytes;
using image_test::Decode;
using image_test::Level;
using test_support::BmpFile;
using test_support::BmpSpec;
using Pixels = std::vector<std::uint8_t>;

TEST(NiBmpReaderTest, TrueColourRowsArePaddedStoredBottomUpAndBlueFirst) {
    NiBmpReader kReader;
    BmpSpec kSpec;
    kSpec.width = 2;
    kSpec.height = 2;
    kSpec.bitCount = 24;
    // Six bytes of pixels and two of padding per row; the first row is the bottom one.
    kSpec.pixels = Bytes({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    NiPointer<NiPixelData> spImage = Decode(kReader, BmpFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::R8G8B8));
    // The second stored row is the top one, so it comes out first: 7 8 9 turns round to 9 8 7 and
    // 10 11 12 to 12 11 10. The padding is gone.
    EXPECT_EQ(Level(*spImage), (Pixels{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));

    kSpec.bitCount = 32;
    kSpec.height = 1;
    // Four-byte pixels fill their rows without padding. Only the first three bytes swap, and the
    // fourth stays last as alpha.
    kSpec.pixels = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
    spImage = Decode(kReader, BmpFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::R8G8B8A8));
    EXPECT_EQ(Level(*spImage), (Pixels{3, 2, 1, 4, 7, 6, 5, 8}));
}

// A true-colour file may still give a colour table: the pixels follow it, and the image
// has no palette.
TEST(NiBmpReaderTest, TrueColourImagesPassOverTheColourTableTheyCarry) {
    NiBmpReader kReader;
    for (const std::uint16_t usBits : {24, 32}) {
        BmpSpec kSpec;
        kSpec.width = 1;
        kSpec.height = 1;
        kSpec.bitCount = usBits;
        kSpec.coloursUsed = 2;
        kSpec.colourTable = Bytes({9, 9, 9, 0, 8, 8, 8, 0});
        // The same four bytes fill the row at both depths: at 24 bits the 4 is padding, at 32 it
        // is alpha. Starting at the colour table by mistake would give nines.
        kSpec.pixels = Bytes({1, 2, 3, 4});
        NiPointer<NiPixelData> spImage = Decode(kReader, BmpFile(kSpec));
        ASSERT_NE(spImage, nullptr) << usBits;
        EXPECT_EQ(Level(*spImage), usBits == 24 ? (Pixels{3, 2, 1}) : (Pixels{3, 2, 1, 4}));
        EXPECT_EQ(spImage->GetPalette(), nullptr) << usBits;
    }
}

TEST(NiBmpReaderTest, ANegativeHeightIsReadTopDown) {
    NiBmpReader kReader;
    BmpSpec kSpec;
    kSpec.width = 1;
    kSpec.height = -64;
    kSpec.bitCount = 24;
    // Each row is one pixel and one byte of padding. The row number sits in the third byte, red,
    // which is decoded as byte 0.
    for (int i = 0; i < 64; ++i) kSpec.pixels += Bytes({0, 0, i, 0});
    NiPointer<NiPixelData> spImage = Decode(kReader, BmpFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(spImage->GetHeight(), 64u);
    EXPECT_EQ(spImage->PixelAddress(0, 0)[0], 0);
    EXPECT_EQ(spImage->PixelAddress(0, 63)[0], 63);
    kSpec.height = 64;
    spImage = Decode(kReader, BmpFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    // The same bytes with a positive height are bottom-up, so the last stored row, 63, is now on
    // top.
    EXPECT_EQ(spImage->PixelAddress(0, 0)[0], 63);
}

TEST(NiBmpReaderTest, PalettisedImagesGiveEightBitIndicesAndA256EntryPalette) {
    NiBmpReader kReader;
    BmpSpec kSpec;
    kSpec.width = 3;
    kSpec.height = 1;
    kSpec.bitCount = 8;
    kSpec.coloursUsed = 3;
    kSpec.colourTable = Bytes({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0});
    kSpec.pixels = Bytes({2, 0, 1, 0});
    NiPointer<NiPixelData> spImage = Decode(kReader, BmpFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::Pal8));
    EXPECT_EQ(Level(*spImage), (Pixels{2, 0, 1}));
    NiPalette* pkPalette = spImage->GetPalette();
    ASSERT_NE(pkPalette, nullptr);
    EXPECT_FALSE(pkPalette->GetHasAlpha());
    ASSERT_EQ(pkPalette->GetNumEntries(), 256u);
    // Table entries are blue first as well: 7 8 9 0 becomes red 9, green 8, blue 7. The fourth
    // byte is not taken as alpha, which is 255.
    EXPECT_EQ(pkPalette->GetEntries()[2], (NiPalette::PaletteEntry{9, 8, 7, 255}));
    // Entries past the three the file gives are opaque black.
    EXPECT_EQ(pkPalette->GetEntries()[3], (NiPalette::PaletteEntry{0, 0, 0, 255}));

    // A full table of 256 colours, as most 8-bit files give it.
    BmpSpec kFull;
    kFull.width = 1;
    kFull.height = 1;
    kFull.bitCount = 8;
    kFull.coloursUsed = 256;
    // Entry 255 is stored as 255 255 0 0, so it reads as red 0, green 255, blue 255; a mix-up of
    // red and blue would show.
    for (int i = 0; i < 256; ++i) kFull.colourTable += Bytes({i, i, 255 - i, 0});
    kFull.pixels = Bytes({255, 0, 0, 0});
    spImage = Decode(kReader, BmpFile(kFull));
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(Level(*spImage), (Pixels{255}));
    EXPECT_EQ(spImage->GetPalette()->GetEntries()[255], (NiPalette::PaletteEntry{0, 255, 255, 255}));

    // Four bits: high nibble first, rows padded to 4 bytes, an odd width uses half a byte.
    BmpSpec kNibbles;
    kNibbles.width = 3;
    kNibbles.height = 2;
    kNibbles.bitCount = 4;
    kNibbles.colourTable = std::string(16 * 4, '\x10');
    kNibbles.pixels = Bytes({0x12, 0x3F, 0, 0, 0x45, 0x6F, 0, 0});
    spImage = Decode(kReader, BmpFile(kNibbles));
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::Pal8));
    // The second stored row, 0x45 0x6F, is the top one and gives 4 5 6; its last nibble, F, lies
    // beyond the width and is dropped.
    EXPECT_EQ(Level(*spImage), (Pixels{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(spImage->GetPalette()->GetEntries()[15], (NiPalette::PaletteEntry{16, 16, 16, 255}));
}

TEST(NiBmpReaderTest, PixelDataStartsAtItsOffsetAfterLargerHeaders) {
    NiBmpReader kReader;
    BmpSpec kSpec;
    kSpec.width = 1;
    kSpec.height = 1;
    kSpec.bitCount = 8;
    kSpec.coloursUsed = 2;
    kSpec.infoSize = 124;
    kSpec.colourTable = Bytes({0, 0, 0, 0, 30, 20, 10, 0});
    // The longer header moves the table, and the gap separates the pixels from it. The table must
    // therefore be found from the header size and the pixels from the stored offset.
    kSpec.gap = 16;
    kSpec.pixels = Bytes({1, 0, 0, 0});
    NiPointer<NiPixelData> spImage = Decode(kReader, BmpFile(kSpec));
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(Level(*spImage), (Pixels{1}));
    EXPECT_EQ(spImage->GetPalette()->GetEntries()[1], (NiPalette::PaletteEntry{10, 20, 30, 255}));
}

TEST(NiBmpReaderTest, RefusesFilesOutsideWhatItReads) {
    NiBmpReader kReader;
    BmpSpec kGood;
    kGood.width = 1;
    kGood.height = 1;
    kGood.pixels = Bytes({1, 2, 3, 0});
    // The unchanged file has to decode; only then does a refusal below come from the change made
    // in that row.
    ASSERT_NE(Decode(kReader, BmpFile(kGood)), nullptr);
    struct Row {
        const char* pcCase;
        BmpSpec kSpec;
    };
    std::vector<Row> kRows;
    // Each case edits a fresh copy of kGood, so changes do not add up from row to row.
    const auto Add = [&](const char* pcCase, auto fnChange) {
        BmpSpec kSpec = kGood;
        fnChange(kSpec);
        kRows.push_back({pcCase, kSpec});
    };
    for (std::uint16_t usBits : {1, 2, 16, 48}) {
        Add("bit count", [usBits](BmpSpec& s) { s.bitCount = usBits; });
    }
    Add("run-length 8", [](BmpSpec& s) { s.compression = 1; });
    Add("run-length 4", [](BmpSpec& s) { s.compression = 2; });
    Add("JPEG", [](BmpSpec& s) { s.compression = 4; });
    Add("PNG", [](BmpSpec& s) { s.compression = 5; });
    // Bit fields that put the colours elsewhere than the rows are decoded from.
    Add("bit fields red first", [](BmpSpec& s) {
        s.bitCount = 32;
        s.compression = 3;
        s.colourTable = Bytes({0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0});
    });
    // These masks do match the blue-first order of the rows, so the refusal here is for bit fields
    // at this depth and not for the colour order.
    Add("bit fields of 24 bits", [](BmpSpec& s) {
        s.compression = 3;
        s.colourTable = Bytes({0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0});
    });
    Add("information size 4", [](BmpSpec& s) { s.infoSize = 4; });
    Add("core header", [](BmpSpec& s) { s.infoSize = 12; });
    Add("no width", [](BmpSpec& s) { s.width = 0; });
    Add("negative width", [](BmpSpec& s) { s.width = -1; });
    Add("no height", [](BmpSpec& s) { s.height = 0; });
    // This value has no positive counterpart in 32 bits, so negating it to get the row count would
    // overflow.
    Add("most negative height", [](BmpSpec& s) { s.height = INT32_MIN; });
    Add("more than 256 colours", [](BmpSpec& s) {
        s.bitCount = 8;
        s.coloursUsed = 257;
        // All 257 entries are present, so the refusal comes from the count and not from missing
        // bytes.
        s.colourTable = std::string(257 * 4, '\0');
    });
    // The file header takes 14 bytes and the information header follows it, so offset 20 points
    // into the latter.
    Add("data offset inside the headers", [](BmpSpec& s) { s.dataOffset = 20; });
    Add("data offset past the file", [](BmpSpec& s) { s.dataOffset = 0x7FFFFFFF; });
    // At four bytes an entry this is 2 to the power 32, which a 32-bit product would wrap to zero.
    Add("colour table the file cannot hold", [](BmpSpec& s) { s.coloursUsed = 0x40000000; });
    Add("rows the file cannot hold", [](BmpSpec& s) {
        s.width = 0x7FFFFFFF;
        s.height = 0x7FFFFFFF;
    });
    for (const Row& kRow : kRows) EXPECT_EQ(Decode(kReader, BmpFile(kRow.kSpec)), nullptr) << kRow.pcCase;
    std::string kBadMagic = BmpFile(kGood);
    kBadMagic[1] = 'A';
    EXPECT_EQ(Decode(kReader, kBadMagic), nullptr);
}

TEST(NiBmpReaderTest, HeaderReportsTheAbsoluteHeight) {
    NiBmpReader kReader;
    BmpSpec kSpec;
    kSpec.width = 7;
    kSpec.height = -5;
    kSpec.bitCount = 4;
    // The spec sets no colour table and no pixels, so the header has to be readable without them.
    const image_test::HeaderResult kHeader = image_test::ReadHeader(kReader, BmpFile(kSpec));
    ASSERT_TRUE(kHeader.bRead);
    EXPECT_EQ(kHeader.uiWidth, 7u);
    EXPECT_EQ(kHeader.uiHeight, 5u);
    // The format reported is that of the decoded image, where 4-bit indices take a byte each.
    EXPECT_TRUE(kHeader.kFormat.Equals(NiTexelFormat::Pal8));
    EXPECT_EQ(kHeader.uiFaces, 1u);
    EXPECT_TRUE(kReader.AcceptsExtension(".BMP"));
}

TEST(NiBmpReaderTest, CutShortFilesAreRefused) {
    NiBmpReader kReader;
    BmpSpec kSpec;
    kSpec.width = 3;
    kSpec.height = 2;
    kSpec.bitCount = 4;
    kSpec.colourTable = std::string(64, '\x10');
    kSpec.pixels = Bytes({0x12, 0x3F, 0, 0, 0x45, 0x6F, 0, 0});
    // The file ends in two bytes of row padding, so even a copy that lacks nothing but padding
    // must be refused.
    image_test::ExpectEveryCutShortCopyRefused(kReader, BmpFile(kSpec));
}

}  // namespace
