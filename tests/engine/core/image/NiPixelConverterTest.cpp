/*
 * Tests pixel conversion at three depths: single row converters against exact bytes, whole-image
 * conversion with palettes, mipmaps, DXT sources, bump maps and reuse objects, and loading from
 * files through the list of readers. Image and Blank make the inputs, TestPalette supplies known
 * colours, and Level reads the result back. ConvertImageInto fills an existing destination, while
 * ConvertImage chooses or creates one and may take several steps. The last tests cover the basic
 * converter, which copies between equal formats, and the global converter, a process-wide object
 * that each test touching it has to put back.
 */
#include "engine/core/image/NiPixelConverter.h"

#include "engine/core/image/NiDxtDecoder.h"
#include "engine/core/image/NiRowConverter.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/pixels/NiPalette.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/system/NiSystem.h"
#include "engine/core/texture/NiTexture.h"

#include "tests/engine/core/image/ImageReaderTestSupport.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using F = NiTexelFormat;
using image_test::Bytes;
using image_test::Level;
using Pixels = std::vector<std::uint8_t>;

// A palette whose entry i is (i, 2i, 3i, 255 - i); entry 1 of the test rows is (200, 100, 8, 77).
NiPalette* TestPalette(bool bAlpha, std::uint32_t uiEntries) {
    // uiEntries must be at least 2, because entry 1 is overwritten below. The casts keep the low
    // byte, so 3 * i wraps from entry 86 on: 258 becomes 2.
    std::vector<NiPalette::PaletteEntry> kEntries(uiEntries);
    for (std::uint32_t i = 0; i < uiEntries; ++i) {
        kEntries[i] = {std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i), std::uint8_t(255 - i)};
    }
    kEntries[1] = {200, 100, 8, 77};
    return new NiPalette(bAlpha, uiEntries, kEntries.data());
}

NiPointer<NiPixelData> Image(const F& kFormat, const Pixels& kBytes, std::uint32_t uiWidth = 2,
                             std::uint32_t uiHeight = 1) {
    NiPointer<NiPixelData> spImage = new NiPixelData(uiWidth, uiHeight, kFormat);
    // More bytes than the image holds would run into its level tables, not just its pixels.
    EXPECT_LE(kBytes.size(), spImage->GetTotalSizeInBytes()) << "format " << kFormat.m_iFormat;
    // EXPECT_LE records a failure and carries on, so the copy is clamped as well. Fewer bytes than
    // the image holds are allowed; the remainder stays as the constructor left it.
    std::copy_n(kBytes.begin(), std::min<std::size_t>(kBytes.size(), spImage->GetTotalSizeInBytes()),
                spImage->GetPixels());
    // 4-bit indices reach 16 entries and 8-bit ones 256. The palette's alpha flag follows the
    // format, so a Pal8 image gets a palette without alpha although its entries carry alpha bytes.
    if (kFormat.IsPalettised()) spImage->SetPalette(TestPalette(kFormat.m_iFormat == F::FORMAT_PALALPHA,
                                                                 kFormat.m_ucBitsPerPixel == 4 ? 16 : 256));
    return spImage;
}

// An image no one else holds, released when the statement ends.
NiPointer<NiPixelData> Blank(std::uint32_t uiWidth, std::uint32_t uiHeight, const F& kFormat, std::uint32_t uiLevels = 1,
                             std::uint32_t uiFaces = 1) {
    // The raw pointer becomes a counted one on return, so an image passed as a temporary argument
    // lives until the call it is passed to is over.
    return new NiPixelData(uiWidth, uiHeight, kFormat, uiLevels, uiFaces);
}

// kIn fills the source through Image, and kOut is the complete destination in memory order, low
// byte first for 16-bit pixels. A 4-bit source needs a single byte for its two pixels.
struct RowCase {
    const char* pcName;
    const F* pkSource;
    const F* pkDest;
    Pixels kIn;    // two pixels
    Pixels kOut;
};

// One row per row converter: a known pixel in, the exact pixel out. Entry 1 of the palette
// is (200, 100, 8) with alpha 77; entry 2 is (2, 4, 6) with alpha 253.
const std::vector<RowCase>& RowCases() {
    // In 4-bit sources the high nibble is the left pixel: 0x12 gives entry 1, then entry 2. For
    // Pal8Alpha to B4G4R4A4, entry 1 (200, 100, 8, 77) shifts down to 12, 6, 0 and 4, which pack
    // to 0x4C60 and are stored as 0x60, 0x4C. Destinations with alpha get full alpha from a source
    // without it, so 255, 0, 8 becomes 0xFC01 in B5G5R5A1, top bit set.
    static const std::vector<RowCase> s_kCases = {
        {"Pal4 to 24 bits, red first", &F::Pal4, &F::R8G8B8, {0x12}, {200, 100, 8, 2, 4, 6}},
        {"Pal4Alpha to 24 bits, blue first", &F::Pal4Alpha, &F::B8G8R8, {0x12}, {8, 100, 200, 6, 4, 2}},
        {"Pal4 to 32 bits, opaque", &F::Pal4, &F::B8G8R8A8, {0x21}, {6, 4, 2, 255, 8, 100, 200, 255}},
        {"Pal4Alpha to 32 bits", &F::Pal4Alpha, &F::R8G8B8A8, {0x12}, {200, 100, 8, 77, 2, 4, 6, 253}},
        // 5-6-5 keeps the top bits: 200 >> 3 = 25, 100 >> 2 = 25, 8 >> 3 = 1.
        {"Pal8 to 16 bits, opaque", &F::Pal8, &F::B5G6R5, {1, 0}, {0x21, 0xCB, 0x00, 0x00}},
        {"Pal8Alpha to 16 bits", &F::Pal8Alpha, &F::B4G4R4A4, {1, 2}, {0x60, 0x4C, 0x00, 0xF0}},
        {"Pal8 to 24 bits", &F::Pal8, &F::B8G8R8, {1, 2}, {8, 100, 200, 6, 4, 2}},
        {"Pal8Alpha to 24 bits", &F::Pal8Alpha, &F::R8G8B8, {2, 1}, {2, 4, 6, 200, 100, 8}},
        {"Pal8 to 32 bits, opaque", &F::Pal8, &F::R8G8B8A8, {1, 2}, {200, 100, 8, 255, 2, 4, 6, 255}},
        {"Pal8Alpha to 32 bits", &F::Pal8Alpha, &F::B8G8R8A8, {1, 2}, {8, 100, 200, 77, 6, 4, 2, 253}},
        {"R8G8B8 to 16 bits", &F::R8G8B8, &F::B5G5R5A1, {255, 0, 8, 0, 255, 0}, {0x01, 0xFC, 0xE0, 0x83}},
        {"R8G8B8 to 32 bits", &F::R8G8B8, &F::B8G8R8A8, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 255, 6, 5, 4, 255}},
        {"R8G8B8 to 24 bits, blue first", &F::R8G8B8, &F::B8G8R8, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"R8G8B8A8 to 16 bits", &F::R8G8B8A8, &F::B4G4R4A4, {0x10, 0x20, 0x30, 0x40, 255, 255, 255, 0},
         {0x23, 0x41, 0xFF, 0x0F}},
        {"R8G8B8A8 to 32 bits", &F::R8G8B8A8, &F::B8G8R8A8, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"R8G8B8A8 to 24 bits", &F::R8G8B8A8, &F::R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}},
        {"R8G8B8A8 to 24 bits, blue first", &F::R8G8B8A8, &F::B8G8R8, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 7, 6, 5}},
        {"U8V8 to U8V8L8X8", &F::U8V8, &F::U8V8L8X8, {5, 250, 1, 2}, {5, 250, 255, 0, 1, 2, 255, 0}},
        {"U8V8L8X8 to U8V8", &F::U8V8L8X8, &F::U8V8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 5, 6}},
        {"R5G5B5A1 to B5G5R5A1", &F::R5G5B5A1, &F::B5G5R5A1, {0x3F, 0x80, 0x00, 0x7C}, {0x20, 0xFC, 0x1F, 0x00}},
        {"B5G5R5A1 to R5G5B5A1", &F::B5G5R5A1, &F::R5G5B5A1, {0x20, 0xFC, 0x1F, 0x00}, {0x3F, 0x80, 0x00, 0x7C}},
        // Unpacking shifts alone: 5 bits of 31 become 248, 6 bits of 63 become 252.
        {"other 16 bits to R8G8B8A8", &F::B5G6R5, &F::R8G8B8A8, {0xFF, 0xFF, 0x1F, 0x00},
         {248, 252, 248, 255, 0, 0, 248, 255}},
        {"other 16 bits with alpha to R8G8B8A8", &F::B4G4R4A4, &F::R8G8B8A8, {0x21, 0x43, 0x00, 0xF0},
         {0x30, 0x20, 0x10, 0x40, 0, 0, 0, 0xF0}},
        {"other 24 bits to R8G8B8A8", &F::B8G8R8, &F::R8G8B8A8, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 255, 6, 5, 4, 255}},
        {"other 32 bits to R8G8B8A8", &F::B8G8R8A8, &F::R8G8B8A8, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"other 32 bits without alpha to R8G8B8A8", &F::B8G8R8X8, &F::R8G8B8A8, {1, 2, 3, 4, 5, 6, 7, 8},
         {3, 2, 1, 255, 7, 6, 5, 255}},
        {"other 16 bits to R8G8B8", &F::B5G5R5A1, &F::R8G8B8, {0x1F, 0x80, 0x00, 0x7C}, {0, 0, 248, 248, 0, 0}},
        {"other 32 bits to R8G8B8", &F::B8G8R8A8, &F::R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 7, 6, 5}},
        {"other 24 bits to R8G8B8", &F::B8G8R8, &F::R8G8B8, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
    };
    return s_kCases;
}

TEST(NiPixelConverterTest, EveryRowConverterTurnsAKnownPixelIntoTheExactPixel) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    for (const RowCase& kCase : RowCases()) {
        NiPointer<NiPixelData> spSource = Image(*kCase.pkSource, kCase.kIn);
        NiPointer<NiPixelData> spDest = new NiPixelData(2, 1, *kCase.pkDest);
        // -1 asks for all levels, here just the one. Destination size and format are fixed
        // beforehand, so the pair of formats alone decides which row converter runs.
        ASSERT_TRUE(spConverter->ConvertImageInto(spDest, spSource, -1)) << kCase.pcName;
        EXPECT_EQ(Level(*spDest), kCase.kOut) << kCase.pcName;
    }
}

// Rows long enough for the converters that pack several pixels at once, plus a tail.
TEST(NiPixelConverterTest, WideRgbaRowsPackEveryPixelAsTheChannelDescriptorDoes) {
    // 13 is no multiple of 2, 4 or 8, so a converter that works in such groups has to finish some
    // pixels separately.
    constexpr std::uint32_t kWidth = 13;
    Pixels kIn(kWidth * 4);
    // Since 37 is odd, the 52 bytes all differ modulo 256, which helps swapped channels or pixels
    // to show up in the result.
    for (std::size_t i = 0; i < kIn.size(); ++i) kIn[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (const F* pkDest : {&F::B8G8R8A8, &F::B8G8R8X8, &F::R8G8B8A8, &F::B4G4R4A4, &F::B5G6R5, &F::B5G5R5A1}) {
        const NiRowConverterFunction pfnConvert = NiFindRowConverter(F::R8G8B8A8, *pkDest);
        ASSERT_NE(pfnConvert, nullptr);
        const std::uint32_t uiBytes = pkDest->m_ucBitsPerPixel / 8u;
        // The prefill makes a destination byte that the converter does not write stand out from
        // the packed value.
        Pixels kOut(kWidth * uiBytes, 0xCD);
        // The row converter is called directly here, so the job has to be described by hand: one
        // row, buffer sizes in bytes, and formats given as pointers that must stay valid during
        // the call.
        NiRowJob kJob;
        kJob.m_uiWidth = kWidth;
        kJob.m_uiHeight = 1;
        kJob.m_pucDest = kOut.data();
        kJob.m_uiDestSize = static_cast<std::uint32_t>(kOut.size());
        kJob.m_pucSource = kIn.data();
        kJob.m_uiSourceSize = static_cast<std::uint32_t>(kIn.size());
        kJob.m_pkSourceFormat = &F::R8G8B8A8;
        kJob.m_pkDestFormat = pkDest;
        pfnConvert(kJob);
        const NiChannelDescriptor kDescriptor(*pkDest);
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint8_t* pucPixel = &kIn[x * 4];
            // Packing one pixel through the descriptor is the reference that the converters have
            // to match bit for bit.
            const std::uint32_t uiWant = kDescriptor.Pack(pucPixel[0], pucPixel[1], pucPixel[2], pucPixel[3]);
            std::uint32_t uiGot = 0;
            // Rebuilds the pixel low byte first, so that 16-bit and 32-bit destinations can be
            // compared as plain words.
            for (std::uint32_t b = 0; b < uiBytes; ++b) uiGot |= static_cast<std::uint32_t>(kOut[x * uiBytes + b]) << (8 * b);
            EXPECT_EQ(uiGot, uiWant) << "pixel " << x << " into " << pkDest->m_ucBitsPerPixel << " bits";
        }
    }
}

TEST(NiPixelConverterTest, PairsWithoutARowConverterAreRefused) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    // ConvertImageInto takes a single step through a row converter. DXT sources do convert through
    // ConvertImage, which decompresses them first, but Dxt5 to R8G8B8A8 fails here.
    const std::pair<const F*, const F*> kPairs[] = {
        {&F::Pal4, &F::B5G6R5},        {&F::R8G8B8, &F::Dxt1},    {&F::R8G8B8, &F::Pal8},
        {&F::U8V8, &F::R8G8B8A8},      {&F::B5G6R5, &F::B4G4R4A4}, {&F::R32Float, &F::R8G8B8A8},
        {&F::Dxt5, &F::R8G8B8A8},      {&F::Pal8, &F::Pal4},      {&F::R5G5B5A1, &F::B5G6R5},
    };
    for (const auto& [pkFrom, pkTo] : kPairs) {
        NiPointer<NiPixelData> spSource = Image(*pkFrom, {});
        // Gives the source defined content. Read as palette indices, a byte of 1 stays within even
        // a 16-entry palette, where its nibbles are 0 and 1.
        std::fill_n(spSource->GetPixels(), spSource->GetTotalSizeInBytes(), 1);
        NiPointer<NiPixelData> spDest = new NiPixelData(2, 1, *pkTo);
        EXPECT_FALSE(spConverter->ConvertImageInto(spDest, spSource, -1)) << pkFrom->m_iFormat << " " << pkTo->m_iFormat;
    }
    // A 24-bit destination needs green in the middle byte and red at either end.
    F kOdd = F::FromMasks(24, 0xFF00, 0xFF0000, 0xFF, 0);
    // kOdd has red in the middle byte (0xFF00) and green in the top one (0xFF0000). The conversion
    // and the query below have to agree on refusing it.
    NiPointer<NiPixelData> spOdd = new NiPixelData(2, 1, kOdd);
    EXPECT_FALSE(spConverter->ConvertImageInto(spOdd, Image(F::R8G8B8A8, Pixels(8, 1)), -1));
    EXPECT_FALSE(spConverter->CanConvertImage(F::R8G8B8A8, kOdd));
    // A palettised source without its palette has no colours to give.
    NiPointer<NiPixelData> spNoPalette = new NiPixelData(2, 1, F::Pal8);
    // spNoPalette is built without Image, which would have attached a palette. The missing palette
    // has to lead to a refusal before any index is looked up.
    EXPECT_FALSE(spConverter->ConvertImageInto(Blank(2, 1, F::R8G8B8), spNoPalette, -1));
}

// The row converters read and write pixels as little-endian words: a record whose pixels
// are stored the other way round has none, whichever side it is on, rather than being
// filled with bytes in the wrong order (or, for one whose channels reach past its bits,
// shifted by counts past the word).
TEST(NiPixelConverterTest, BigEndianRecordsHaveNoRowConverter) {
    // Clearing the flags marks the record as stored high byte first. The parameter is a copy, so
    // the shared static formats stay as they are.
    const auto BigEndian = [](F kFormat) {
        kFormat.m_ucFlags = 0;
        return kFormat;
    };
    F kWideRed(F::FORMAT_RGB, F::COMP_RED, F::REP_NORM_INT, 24);
    // Shrinking the pixel to 16 bits after construction leaves the red channel wider than the
    // pixel that holds it, the case where shift counts could go past the word.
    kWideRed.m_ucBitsPerPixel = 16;
    const F kBigB5G6R5 = BigEndian(F::B5G6R5);
    const F kBigB8G8R8A8 = BigEndian(F::B8G8R8A8);
    const F kBigWideRed = BigEndian(kWideRed);
    const struct {
        const char* pcName;
        const F* pkFrom;
        const F* pkTo;
        std::size_t uiSourceBytes;   // two pixels
    } kCases[] = {
        {"into 16 bits", &F::R8G8B8A8, &kBigB5G6R5, 8},
        {"from 32 bits", &kBigB8G8R8A8, &F::R8G8B8A8, 8},
        {"palette into channels past the bits", &F::Pal8, &kBigWideRed, 2},
    };
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    for (const auto& kCase : kCases) {
        // The lookup and the conversion are checked separately, so a conversion that filled the
        // image by some route around the lookup would be noticed.
        EXPECT_EQ(NiFindRowConverter(*kCase.pkFrom, *kCase.pkTo), nullptr) << kCase.pcName;
        NiPointer<NiPixelData> spSource = Image(*kCase.pkFrom, Pixels(kCase.uiSourceBytes, 1));
        NiPointer<NiPixelData> spDest = new NiPixelData(2, 1, *kCase.pkTo);
        EXPECT_FALSE(spConverter->ConvertImageInto(spDest, spSource, -1)) << kCase.pcName;
    }
}

TEST(NiPixelConverterTest, PaletteOnlyChangesCopyIndicesAndAdjustThePalette) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    // Without alpha, a palette's alpha bytes mean nothing: the alpha palette made from it is
    // opaque in every entry.
    NiPointer<NiPixelData> spOpaque = Image(F::Pal8, {1, 2});
    // The index width is unchanged, so the level bytes stay {1, 2} and the palette is the part
    // that gets replaced.
    NiPointer<NiPixelData> spWithAlpha = spConverter->ConvertImage(spOpaque, F::Pal8Alpha, nullptr, false);
    ASSERT_NE(spWithAlpha, nullptr);
    EXPECT_EQ(Level(*spWithAlpha), (Pixels{1, 2}));
    ASSERT_NE(spWithAlpha->GetPalette(), nullptr);
    EXPECT_NE(spWithAlpha->GetPalette(), spOpaque->GetPalette());
    EXPECT_TRUE(spWithAlpha->GetPalette()->GetHasAlpha());
    // Alpha in the source palette runs as 255 - i, with 77 at entry 1, so a plain copy would fail
    // here for all entries but 0.
    for (std::uint32_t i = 0; i < 256; ++i) EXPECT_EQ(spWithAlpha->GetPalette()->GetEntries()[i].m_ucAlpha, 255) << i;
    EXPECT_EQ(spWithAlpha->GetPalette()->GetEntries()[1].m_ucRed, 200);

    NiPointer<NiPixelData> spAlpha4 = Image(F::Pal4Alpha, {0x12});
    // In this direction the alpha flag goes but the bytes stay: entry 1 still carries 77, which no
    // longer means anything.
    NiPointer<NiPixelData> spPlain4 = spConverter->ConvertImage(spAlpha4, F::Pal4, nullptr, false);
    ASSERT_NE(spPlain4, nullptr);
    EXPECT_EQ(Level(*spPlain4), (Pixels{0x12}));
    EXPECT_FALSE(spPlain4->GetPalette()->GetHasAlpha());
    EXPECT_EQ(spPlain4->GetPalette()->GetNumEntries(), 16u);
    EXPECT_EQ(spPlain4->GetPalette()->GetEntries()[1], (NiPalette::PaletteEntry{200, 100, 8, 77}));

    EXPECT_TRUE(spConverter->CanConvertImage(F::Pal8, F::Pal8Alpha));
    EXPECT_FALSE(spConverter->CanConvertImage(F::Pal8, F::Pal4));
    // Changing the index width is not a palette-only change, and both the query and the conversion
    // refuse it.
    EXPECT_EQ(spConverter->ConvertImage(spOpaque, F::Pal4, nullptr, false), nullptr);
}

TEST(NiPixelConverterTest, GivingAlphaToAPaletteTheSourceSharesLeavesTheSourcesPaletteAlone) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    NiPointer<NiPixelData> spOpaque = Image(F::Pal8, {1, 2});
    // A borrowed pointer; spOpaque keeps the palette alive. The entry is copied by value on the
    // next line, so that it can be compared after the conversion.
    NiPalette* pkShared = spOpaque->GetPalette();
    const NiPalette::PaletteEntry kEntry = pkShared->GetEntries()[1];
    NiPointer<NiPixelData> spDest = Blank(2, 1, F::Pal8Alpha);
    // Source and destination now hold the same palette, which has no alpha while the destination
    // format wants it. Making it opaque in place would change the source as well, so the
    // conversion has to give spDest a palette of its own.
    spDest->SetPalette(pkShared);
    ASSERT_TRUE(spConverter->ConvertImageInto(spDest, spOpaque, -1));
    EXPECT_EQ(spOpaque->GetPalette(), pkShared);
    EXPECT_FALSE(pkShared->GetHasAlpha());
    EXPECT_EQ(pkShared->GetEntries()[1], kEntry);
    ASSERT_NE(spDest->GetPalette(), pkShared);
    EXPECT_TRUE(spDest->GetPalette()->GetHasAlpha());
    EXPECT_EQ(spDest->GetPalette()->GetEntries()[1], (NiPalette::PaletteEntry{kEntry.m_ucRed, kEntry.m_ucGreen,
                                                                                kEntry.m_ucBlue, 255}));
}

TEST(NiPixelConverterTest, CanConvertImageFollowsItsTable) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    F kBigEndian = F::B8G8R8A8;
    kBigEndian.m_ucFlags = 0;
    struct Row {
        const F* pkFrom;
        const F* pkTo;
        bool bCan;
    };
    // This table is not the set of row converters. R8G8B8 to U8V8 is allowed because it goes
    // through a bump map, and DXT to B8G8R8A8 because it goes through decompression. B5G6R5 to
    // R8G8B8A8 is denied although a row converter handles that pair, so a false answer here does
    // not mean that ConvertImageInto would fail.
    const Row kRows[] = {
        {&F::B5G6R5, &F::B5G6R5, true},        {&F::Pal4, &F::R8G8B8, true},       {&F::Pal4, &F::B8G8R8A8, true},
        {&F::Pal4, &F::B5G6R5, false},         {&F::Pal4Alpha, &F::Pal4, true},    {&F::Pal4, &F::Pal8, false},
        {&F::Pal8, &F::B5G6R5, true},          {&F::Pal8Alpha, &F::Pal8, true},    {&F::Pal8, &F::U8V8, false},
        {&F::R8G8B8, &F::U8V8, true},          {&F::R8G8B8A8, &F::U8V8L8X8, true}, {&F::R8G8B8, &F::B2G3R3X2, false},
        {&F::Dxt1, &F::B8G8R8A8, true},        {&F::Dxt5, &F::B4G4R4A4, true},     {&F::R8G8B8, &F::Dxt1, false},
        {&F::Dxt1, &F::Dxt5, false},           {&F::U8V8, &F::U8V8L8X8, true},     {&F::U8V8, &F::R8G8B8A8, false},
        {&F::R5G5B5A1, &F::B5G5R5A1, true},    {&F::B5G5R5A1, &F::R5G5B5A1, true}, {&F::R5G5B5A1, &F::B5G6R5, false},
        {&F::B5G6R5, &F::R8G8B8A8, false},     {&F::R8G8B8, &kBigEndian, false},   {&F::R32Float, &F::R8G8B8A8, false},
    };
    for (const Row& kRow : kRows) {
        EXPECT_EQ(spConverter->CanConvertImage(*kRow.pkFrom, *kRow.pkTo), kRow.bCan)
            << kRow.pkFrom->m_iFormat << "/" << int(kRow.pkFrom->m_ucBitsPerPixel) << " to " << kRow.pkTo->m_iFormat
            << "/" << int(kRow.pkTo->m_ucBitsPerPixel);
    }
}

TEST(NiPixelConverterTest, MipmapsAreGeneratedOnlyForPowerOfTwoSides) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    NiPointer<NiPixelData> spSquare = new NiPixelData(256, 256, F::R8G8B8);
    // Halving 256 down to 1 gives the nine levels expected below, and they come in the target
    // format, not the source's.
    NiPointer<NiPixelData> spChain = spConverter->ConvertImage(spSquare, F::B5G6R5, nullptr, true);
    ASSERT_NE(spChain, nullptr);
    EXPECT_TRUE(spChain->GetPixelFormat().Equals(F::B5G6R5));
    EXPECT_EQ(spChain->GetNumMipmapLevels(), 9u);

    NiPointer<NiPixelData> spWide = new NiPixelData(100, 64, F::R8G8B8);
    // 100 is not a power of two, so the request for mipmaps is dropped while the conversion itself
    // still succeeds with one level.
    NiPointer<NiPixelData> spFlat = spConverter->ConvertImage(spWide, F::B5G6R5, nullptr, true);
    ASSERT_NE(spFlat, nullptr);
    EXPECT_EQ(spFlat->GetNumMipmapLevels(), 1u);

    // Without mipmaps asked for, none are made.
    EXPECT_EQ(spConverter->ConvertImage(spSquare, F::B5G6R5, nullptr, false)->GetNumMipmapLevels(), 1u);
}

TEST(NiPixelConverterTest, TheBoxFilterAveragesBlocksAndPairsRoundingDown) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    // 2 x 2: one level down is the average of all four.
    NiPointer<NiPixelData> spSquare = Image(F::R8G8B8A8, {0, 10, 255, 1, 1, 11, 255, 1, 2, 12, 255, 1, 4, 14, 254, 0}, 2, 2);
    NiPointer<NiPixelData> spChain = spConverter->BuildMipmapChain(spSquare, nullptr);
    ASSERT_NE(spChain, nullptr);
    ASSERT_EQ(spChain->GetNumMipmapLevels(), 2u);
    // By channel: (0 + 1 + 2 + 4) / 4 = 1, (10 + 11 + 12 + 14) / 4 = 11, (3 * 255 + 254) / 4 = 254
    // and (1 + 1 + 1 + 0) / 4 = 0, with the fractions dropped.
    EXPECT_EQ(Level(*spChain, 1), (Pixels{1, 11, 254, 0}));
    EXPECT_EQ(Level(*spChain, 0), Level(*spSquare, 0));

    // 4 x 1: pairs along the row, then the last pair.
    NiPointer<NiPixelData> spRow = Image(F::R8G8B8, {0, 0, 0, 3, 3, 3, 10, 10, 10, 21, 21, 21}, 4, 1);
    spChain = spConverter->BuildMipmapChain(spRow, nullptr);
    ASSERT_NE(spChain, nullptr);
    ASSERT_EQ(spChain->GetNumMipmapLevels(), 3u);
    // (0 + 3) / 2 = 1 and (10 + 21) / 2 = 15; the next level averages these two to 8.
    EXPECT_EQ(Level(*spChain, 1), (Pixels{1, 1, 1, 15, 15, 15}));
    EXPECT_EQ(Level(*spChain, 2), (Pixels{8, 8, 8}));

    // A palettised source works in R8G8B8A8 or R8G8B8 after its level 0 is converted.
    NiPointer<NiPixelData> spIndexed = Image(F::Pal8Alpha, {1, 1, 1, 1}, 2, 2);
    // Indices have to be turned into colours before filtering, because the average of two indices
    // names an unrelated entry. Four equal pixels average to themselves, here palette entry 1 with
    // its alpha of 77.
    spChain = spConverter->BuildMipmapChain(spIndexed, nullptr);
    ASSERT_NE(spChain, nullptr);
    EXPECT_TRUE(spChain->GetPixelFormat().Equals(F::R8G8B8A8));
    EXPECT_EQ(Level(*spChain, 1), (Pixels{200, 100, 8, 77}));

    // A 16-bit source is refused, not converted first the way a palettised one is, so a caller has
    // to bring it to 24 or 32 bits beforehand.
    EXPECT_EQ(spConverter->BuildMipmapChain(Image(F::B5G6R5, Pixels(4, 0)), nullptr), nullptr);
    EXPECT_TRUE(spConverter->CanBuildMipmapChain(F::Pal4));
    EXPECT_FALSE(spConverter->CanBuildMipmapChain(F::Dxt1));
}

TEST(NiPixelConverterTest, AChainIsMadeAfreshWhenTheReuseObjectHasAnotherSize) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    const struct {
        std::uint32_t uiWidth, uiHeight, uiReuseWidth, uiReuseHeight;
    } aCases[] = {{8, 8, 4, 4}, {8, 1, 4, 1}, {2, 8, 8, 8}};
    // The three sources have four levels each. The first two reuse objects are smaller and have
    // three. The last one, 8x8 for a 2x8 source, has four as well, so comparing level counts alone
    // would not reveal that the widths differ.
    for (const auto& kCase : aCases) {
        NiPointer<NiPixelData> spSource = new NiPixelData(kCase.uiWidth, kCase.uiHeight, F::R8G8B8A8);
        for (std::uint32_t b = 0; b < spSource->GetSizeInBytes(0); ++b) spSource->GetPixels()[b] = std::uint8_t(b);
        const std::uint32_t uiLevels = NiMipLevelCount(kCase.uiWidth, kCase.uiHeight);
        NiPointer<NiPixelData> spReuse = new NiPixelData(kCase.uiReuseWidth, kCase.uiReuseHeight, F::R8G8B8A8, 0);

        NiPointer<NiPixelData> spChain = spConverter->BuildMipmapChain(spSource, spReuse);
        ASSERT_NE(spChain, nullptr) << kCase.uiWidth << "x" << kCase.uiHeight;
        EXPECT_EQ(spChain->GetNumMipmapLevels(), uiLevels);
        EXPECT_EQ(spChain->GetWidth(0), kCase.uiWidth);
        EXPECT_EQ(spChain->GetHeight(0), kCase.uiHeight);
        EXPECT_EQ(Level(*spChain, 0), Level(*spSource, 0));

        // Mipmaps asked of the conversion come out whatever the reuse object's size.
        NiPointer<NiPixelData> spConverted = spConverter->ConvertImage(spSource, F::R8G8B8A8, spReuse, true);
        ASSERT_NE(spConverted, nullptr);
        EXPECT_EQ(spConverted->GetNumMipmapLevels(), uiLevels) << kCase.uiWidth << "x" << kCase.uiHeight;
    }
}

TEST(NiPixelConverterTest, ConvertingIntoOneLevelNeedsItInBothImages) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    NiPointer<NiPixelData> spTwo = new NiPixelData(8, 8, F::R8G8B8A8, 2);
    NiPointer<NiPixelData> spFour = new NiPixelData(8, 8, F::B8G8R8A8, 4);
    // spFour has levels 0 to 3 and spTwo has 0 and 1, so level 3 is refused whether the image
    // without it is source or destination. Level 1 exists in both.
    EXPECT_FALSE(spConverter->ConvertImageInto(spFour, spTwo, 3));
    EXPECT_FALSE(spConverter->ConvertImageInto(spTwo, spFour, 3));
    EXPECT_TRUE(spConverter->ConvertImageInto(spFour, spTwo, 1));
    // All levels need the source to have at least the destination's.
    EXPECT_FALSE(spConverter->ConvertImageInto(spFour, spTwo, -1));
    // A source with more levels than the destination is fine; its two extra levels go unused.
    EXPECT_TRUE(spConverter->ConvertImageInto(spTwo, spFour, -1));
    // Sides and face counts have to match too: first the height is 4 against 8, then there are six
    // faces against one.
    EXPECT_FALSE(spConverter->ConvertImageInto(Blank(8, 4, F::R8G8B8A8), spTwo, -1));
    EXPECT_FALSE(spConverter->ConvertImageInto(Blank(8, 8, F::R8G8B8A8, 1, 6), spTwo, -1));
}

TEST(NiPixelConverterTest, DxtSourcesAreDecompressedUnlessTheTargetIsTheirOwnFormat) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    NiPointer<NiPixelData> spBlocks = new NiPixelData(4, 4, F::Dxt1);
    // A solid red block: endpoints red and black, every index 0.
    const Pixels kBlock = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    std::copy(kBlock.begin(), kBlock.end(), spBlocks->GetPixels());

    NiPointer<NiPixelData> spColour = spConverter->ConvertImage(spBlocks, F::B8G8R8A8, nullptr, false);
    ASSERT_NE(spColour, nullptr);
    EXPECT_TRUE(spColour->GetPixelFormat().Equals(F::B8G8R8A8));
    // The last pixel of the block: red 31 becomes 31 << 3 = 248, and in B8G8R8A8 order red is the
    // third byte.
    EXPECT_EQ(Pixels(spColour->PixelAddress(3, 3), spColour->PixelAddress(3, 3) + 4), (Pixels{0, 0, 248, 255}));

    // For the source's own format the blocks are copied as they are, yet into a new image, so a
    // change to the result leaves the source alone.
    NiPointer<NiPixelData> spCopy = spConverter->ConvertImage(spBlocks, F::Dxt1, nullptr, false);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_NE(spCopy, spBlocks);
    EXPECT_EQ(Level(*spCopy), kBlock);
}

TEST(NiPixelConverterTest, ReuseObjectsOfTheTargetFormatAreFilledAndAnswered) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    NiPointer<NiPixelData> spSource = Image(F::R8G8B8, {1, 2, 3, 4, 5, 6});
    NiPointer<NiPixelData> spReuse = new NiPixelData(2, 1, F::B8G8R8A8);
    // With matching format and size, the answer is the reuse object itself and not an equal copy,
    // so a caller's other pointers to it see the new pixels.
    EXPECT_EQ(spConverter->ConvertImage(spSource, F::B8G8R8A8, spReuse, false), spReuse);
    EXPECT_EQ(Level(*spReuse), (Pixels{3, 2, 1, 255, 6, 5, 4, 255}));
    NiPointer<NiPixelData> spOther = new NiPixelData(2, 1, F::B5G6R5);
    // A reuse object of another format is passed over, and a new image with the same bytes as the
    // first conversion comes back.
    NiPointer<NiPixelData> spNew = spConverter->ConvertImage(spSource, F::B8G8R8A8, spOther, false);
    EXPECT_NE(spNew, spOther);
    EXPECT_EQ(Level(*spNew), Level(*spReuse));
}

TEST(NiPixelConverterTest, BumpMapsComeFromTheFirstByteOfTheHeightMap) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    // A 4 x 1 height map: U looks forward, the last column back; V is 0 on a single row.
    NiPointer<NiPixelData> spRow = Image(F::R8G8B8A8, {10, 0, 0, 50, 30, 0, 0, 60, 5, 0, 0, 70, 6, 0, 0, 80}, 4, 1);
    // This source has alpha to carry as luminance, so the result is U8V8L8X8 although U8V8 was
    // asked for. The R8G8B8 source further down does get U8V8.
    NiPointer<NiPixelData> spBump = spConverter->MakeBumpMap(spRow, F::U8V8);
    ASSERT_NE(spBump, nullptr);
    EXPECT_TRUE(spBump->GetPixelFormat().Equals(F::U8V8L8X8));
    // 30 - 10 = 20, 5 - 30 wraps to 231 (-25), 6 - 5 = 1, last column again 6 - 5 = 1;
    // luminance from alpha, the fourth byte the height.
    EXPECT_EQ(Level(*spBump), (Pixels{20, 0, 50, 10, 231, 0, 60, 30, 1, 0, 70, 5, 1, 0, 80, 6}));

    // 1 x 2 of R8G8B8: U is 0 on a single column, V looks forward then back.
    NiPointer<NiPixelData> spColumn = Image(F::R8G8B8, {100, 0, 0, 40, 0, 0}, 1, 2);
    spBump = spConverter->MakeBumpMap(spColumn, F::U8V8);
    ASSERT_NE(spBump, nullptr);
    EXPECT_TRUE(spBump->GetPixelFormat().Equals(F::U8V8));
    // 40 - 100 = -60, stored as 196 in one byte. The second row has none after it and takes the
    // difference to the row before, so both pixels get the same V.
    EXPECT_EQ(Level(*spBump), (Pixels{0, 196, 0, 196}));
    spBump = spConverter->MakeBumpMap(spColumn, F::U8V8L8X8);
    ASSERT_NE(spBump, nullptr);
    // Without alpha in the source, luminance is 255. The fourth byte is the height itself, 100 and
    // then 40.
    EXPECT_EQ(Level(*spBump), (Pixels{0, 196, 255, 100, 0, 196, 255, 40}));

    // Six faces give one; other formats give nothing.
    NiPointer<NiPixelData> spCube = new NiPixelData(4, 4, F::R8G8B8, 0, 6);
    // The levels of the 4x4 chain, with sides 4, 2 and 1, are kept while the faces shrink from six
    // to one.
    spBump = spConverter->MakeBumpMap(spCube, F::U8V8);
    ASSERT_NE(spBump, nullptr);
    EXPECT_EQ(spBump->GetNumFaces(), 1u);
    EXPECT_EQ(spBump->GetNumMipmapLevels(), 3u);
    EXPECT_EQ(spConverter->MakeBumpMap(Blank(4, 4, F::B5G6R5), F::U8V8), nullptr);

    // ConvertImage to a bump format goes through the height map.
    NiPointer<NiPixelData> spConverted = spConverter->ConvertImage(spRow, F::U8V8L8X8, nullptr, false);
    ASSERT_NE(spConverted, nullptr);
    // Byte 4 is U of the second pixel, the wrapped 5 - 30 from above, which shows that the heights
    // were differenced and not copied.
    EXPECT_EQ(Level(*spConverted)[4], 231);
}

// Sets the pixel layout and leaves the other preferences at their defaults.
NiTexturePrefs Prefs(std::int32_t iLayout) {
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = iLayout;
    return kPrefs;
}

TEST(NiPixelConverterTest, FormatsChosenFromPreferences) {
    struct Row {
        std::int32_t iLayout;
        const F* pkAlphaReference;
        const F* pkSource;
        const F* pkChosen;
    };
    // The second column decides on alpha: layout 1 with the same R8G8B8 source gives B4G4R4A4 for
    // a reference with alpha and B5G6R5 for one without. A Dxt1 reference counts as having alpha,
    // so layout 3 then picks Dxt5. Layouts 3 and 6 can also keep the source's format, as they do
    // for Dxt3 and the float formats.
    const Row kRows[] = {
        {0, &F::R8G8B8, &F::R8G8B8, &F::Dxt1},       {5, &F::Pal8Alpha, &F::R8G8B8, &F::Dxt5},
        {1, &F::R8G8B8A8, &F::R8G8B8, &F::B4G4R4A4}, {1, &F::R8G8B8, &F::R8G8B8, &F::B5G6R5},
        {2, &F::R8G8B8, &F::B5G6R5, &F::B8G8R8A8},   {3, &F::R8G8B8, &F::Dxt3, &F::Dxt3},
        {3, &F::R8G8B8, &F::R8G8B8, &F::Dxt1},       {3, &F::Dxt1, &F::R8G8B8, &F::Dxt5},
        {4, &F::R8G8B8, &F::R8G8B8, &F::U8V8L8X8},   {6, &F::R8G8B8, &F::Pal8, &F::Dxt1},
        {6, &F::R8G8B8, &F::Dxt5, &F::Dxt5},         {6, &F::R8G8B8A8, &F::B4G4R4A4, &F::B4G4R4A4},
        {6, &F::R8G8B8, &F::R16G16B16A16Half, &F::R16G16B16A16Half},
        {6, &F::R8G8B8, &F::R32G32B32A32Float, &F::R32G32B32A32Float},
        {6, &F::R8G8B8, &F::R8G8B8, &F::B8G8R8A8},   {12, &F::R8G8B8, &F::R8G8B8, &F::R16G16B16A16Half},
        {13, &F::R8G8B8, &F::R8G8B8, &F::R32G32B32A32Float}, {7, &F::R8G8B8, &F::R8G8B8, &F::B8G8R8A8},
    };
    for (const Row& kRow : kRows) {
        EXPECT_TRUE(NiPixelConverter::ChooseFormatFromPrefs(Prefs(kRow.iLayout), *kRow.pkAlphaReference, *kRow.pkSource)
                        .Equals(*kRow.pkChosen))
            << "layout " << kRow.iLayout;
    }
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    // In the table, layout 4 gives U8V8L8X8 for an R8G8B8 source. For these palettised and 16-bit
    // sources the target is R8G8B8A8 instead.
    EXPECT_TRUE(spConverter->ChooseTargetFormat(0, Prefs(4), F::Pal8, F::Pal8).Equals(F::R8G8B8A8));
    EXPECT_TRUE(spConverter->ChooseTargetFormat(0, Prefs(4), F::B5G6R5, F::B5G6R5).Equals(F::R8G8B8A8));
    EXPECT_TRUE(spConverter->ChooseTargetFormat(0, Prefs(2), F::Pal8, F::Pal8).Equals(F::Pal8));
    // The first argument changes the outcome for equal preferences: with 4, R8G8B8 becomes B5G6R5,
    // and with 2 it stays as it is.
    EXPECT_TRUE(spConverter->ChooseTargetFormat(4, Prefs(1), F::R8G8B8, F::R8G8B8).Equals(F::B5G6R5));
    EXPECT_TRUE(spConverter->ChooseTargetFormat(2, Prefs(1), F::R8G8B8, F::R8G8B8).Equals(F::R8G8B8));

    NiPointer<NiPixelData> spSource = Image(F::R8G8B8, {1, 2, 3, 4, 5, 6});
    // The chosen format equals the source's, so the source itself comes back and not a copy. A
    // caller that writes to the result would be writing to the source.
    EXPECT_EQ(spConverter->ConvertForTarget(2, Prefs(1), spSource, F::R8G8B8), spSource);
    NiPointer<NiPixelData> spTarget = spConverter->ConvertForTarget(4, Prefs(2), spSource, F::R8G8B8);
    ASSERT_NE(spTarget, nullptr);
    EXPECT_EQ(Level(*spTarget), (Pixels{3, 2, 1, 255, 6, 5, 4, 255}));
    // Layout 3 picks Dxt1 for such a source, as the table above shows, and nothing converts R8G8B8
    // into DXT, so the answer is null.
    EXPECT_EQ(spConverter->ConvertForTarget(4, Prefs(3), spSource, F::R8G8B8), nullptr);
}

// --- Files ---------------------------------------------------------------------------------------

// Counts the files the converter opens.
class OpenCounter {
public:
    // The count and the factory are process-wide, so one counter at a time can be in use.
    // Resetting the count lets a test start from zero whatever ran before it.
    OpenCounter() {
        ms_uiOpens = 0;
        NiSetFileObjectFactory(&Count);
    }
    // Takes the counting factory out again, so that later tests do not open their files through
    // it.
    ~OpenCounter() { NiSetFileObjectFactory(nullptr); }
    static std::uint32_t Opens() { return ms_uiOpens; }

private:
    // Has no object to work on because the factory is a plain function, which is why the count is
    // static too. The arguments are passed on unchanged, so files open as they would through a
    // direct Create call.
    static NiByteStream* Count(const char* pcPath, NiFileMode eMode, unsigned int uiBufferSize) {
        ++ms_uiOpens;
        return NiFileObject::Create(pcPath, eMode, uiBufferSize);
    }
    static inline std::uint32_t ms_uiOpens = 0;
};

// An uncompressed greyscale TGA (type 3, 8 bits per pixel) filled with one value. Its reader
// expands grey to R8G8B8, so tests expect three bytes of ucValue per pixel: 12 for a 2x2 file.
std::string TgaOf(std::uint16_t usWidth, std::uint16_t usHeight, std::uint8_t ucValue) {
    test_support::TgaSpec kSpec;
    kSpec.imageType = 3;
    kSpec.depth = 8;
    kSpec.width = usWidth;
    kSpec.height = usHeight;
    kSpec.pixels = std::string(static_cast<std::size_t>(usWidth) * usHeight, static_cast<char>(ucValue));
    return test_support::TgaFile(kSpec);
}

TEST(NiPixelConverterTest, FilesAreReadByTheReaderOfTheirExtensionInAnyLetterCase) {
    test_support::TempDirectory kFolder;
    kFolder.WriteFile("grey.TGA", TgaOf(2, 2, 9));
    // The same valid TGA bytes under an extension without a reader, so the refusal below comes
    // from the name and not from the content.
    kFolder.WriteFile("grey.xyz", TgaOf(2, 2, 9));
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    OpenCounter kCounter;

    NiPointer<NiPixelData> spImage = spConverter->LoadImageFile((kFolder / "grey.TGA").c_str(), nullptr);
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(Level(*spImage), Pixels(12, 9));
    EXPECT_EQ(OpenCounter::Opens(), 1u);

    EXPECT_EQ(spConverter->LoadImageFile((kFolder / "grey.xyz").c_str(), nullptr), nullptr);
    // Still one open: without a reader for the extension, the file is not touched.
    EXPECT_EQ(OpenCounter::Opens(), 1u);
    EXPECT_FALSE(spConverter->CanLoadImageFile((kFolder / "grey.xyz").c_str()));
    // The file was written as grey.TGA, so the path has to be found with its letters in another
    // case as well as matched to its reader.
    EXPECT_TRUE(spConverter->CanLoadImageFile((kFolder / "grey.tga").c_str()));
    EXPECT_FALSE(spConverter->CanLoadImageFile((kFolder / "missing.tga").c_str()));
    EXPECT_EQ(spConverter->LoadImageFile((kFolder / "missing.tga").c_str(), nullptr), nullptr);
    EXPECT_EQ(spConverter->LoadImageFile(nullptr, nullptr), nullptr);

    NiTexelFormat kFormat;
    // Starts as true, so the false expected below must have been written by the call.
    bool bMipmaps = true;
    std::uint32_t uiWidth = 0, uiHeight = 0, uiFaces = 0;
    ASSERT_TRUE(spConverter->ReadImageHeader((kFolder / "grey.tga").c_str(), kFormat, bMipmaps, uiWidth, uiHeight,
                                             uiFaces));
    EXPECT_TRUE(kFormat.Equals(F::R8G8B8));
    EXPECT_FALSE(bMipmaps);
    EXPECT_EQ(uiWidth, 2u);
    EXPECT_EQ(uiFaces, 1u);
}

TEST(NiPixelConverterTest, ANewerReaderOfAnExtensionIsTriedFirst) {
    // Claims .tga files but declines to decode them, and counts how often it is asked. It leaves
    // the stream unread.
    class Refuser : public NiImageDecoder {
    public:
        bool AcceptsExtension(const char* pcExtension) const override { return NiStricmp(pcExtension, ".tga") == 0; }
        NiPointer<NiPixelData> DecodeFile(NiByteStream&, NiPixelData*) override {
            ++m_iCalls;
            return nullptr;
        }
        bool DecodeHeader(NiByteStream&, std::uint32_t&, std::uint32_t&, NiTexelFormat&, bool&, std::uint32_t&) override {
            return false;
        }
        int m_iCalls = 0;
    };
    test_support::TempDirectory kFolder;
    kFolder.WriteFile("grey.tga", TgaOf(1, 1, 3));
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    auto* pkRefuser = new Refuser();
    spConverter->AddDecoder(pkRefuser);
    // The converter starts with five readers, so this makes six. pkRefuser is only borrowed from
    // here on; it can still be read below because the converter is alive.
    ASSERT_EQ(spConverter->GetDecoderList().size(), 6u);
    // The refusing reader is asked first; the TGA reader after it still answers.
    EXPECT_NE(spConverter->LoadImageFile((kFolder / "grey.tga").c_str(), nullptr), nullptr);
    // The count would be 0 if the TGA reader had been asked first, because its answer ends the
    // search.
    EXPECT_EQ(pkRefuser->m_iCalls, 1);
}

TEST(NiPixelConverterTest, AReaderTheListAlreadyHoldsMovesToTheHeadAndIsHeldOnce) {
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    // A reference, so later checks see the list as it changes. kBefore and kAfter are snapshots of
    // plain pointers, taken to compare the order.
    const auto& kList = spConverter->GetDecoderList();
    ASSERT_EQ(kList.size(), 5u);
    std::vector<NiImageDecoder*> kBefore;
    for (const auto& pkDecoder : kList) kBefore.push_back(pkDecoder.get());
    // The last (BMP), a middle one, and the head itself.
    for (const std::size_t uiAt : {std::size_t{4}, std::size_t{2}, std::size_t{0}}) {
        // The list already owns this reader. Adding it again must neither free it during the move
        // nor leave it in the list twice.
        NiImageDecoder* pkAgain = kList[uiAt].get();
        spConverter->AddDecoder(pkAgain);
        ASSERT_EQ(kList.size(), 5u);
        EXPECT_EQ(kList[0].get(), pkAgain);
    }
    std::vector<NiImageDecoder*> kAfter;
    for (const auto& pkDecoder : kList) kAfter.push_back(pkDecoder.get());
    // With the starting order called 0, 1, 2, 3, 4: moving index 4 gives 4, 0, 1, 2, 3. Index 2 of
    // that is 1, which gives 1, 4, 0, 2, 3. Moving the head changes nothing.
    EXPECT_EQ(kAfter, (std::vector<NiImageDecoder*>{kBefore[1], kBefore[4], kBefore[0], kBefore[2], kBefore[3]}));
    // Destroying the converter frees each reader once.
    spConverter = nullptr;
}

TEST(NiPixelConverterTest, MipmapFilesFillOneLevelEach) {
    test_support::TempDirectory kFolder;
    // Each file holds its own value, 1, 2 or 3, so the bytes of a level tell which file filled it.
    kFolder.WriteFile("l0.tga", TgaOf(4, 4, 1));
    kFolder.WriteFile("l1.tga", TgaOf(2, 2, 2));
    kFolder.WriteFile("l2.tga", TgaOf(1, 1, 3));
    kFolder.WriteFile("wrong.tga", TgaOf(3, 2, 2));
    // The strings have to stay alive as locals, because the name arrays below hold their c_str
    // pointers.
    const std::string k0 = kFolder / "l0.tga", k1 = kFolder / "l1.tga", k2 = kFolder / "l2.tga";
    const std::string kWrong = kFolder / "wrong.tga";
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();

    const char* apcNames[] = {k0.c_str(), k1.c_str(), k2.c_str()};
    NiPointer<NiPixelData> spChain = spConverter->LoadMipmapFiles(apcNames, 3, nullptr);
    ASSERT_NE(spChain, nullptr);
    ASSERT_EQ(spChain->GetNumMipmapLevels(), 3u);
    EXPECT_EQ(Level(*spChain, 1), Pixels(12, 2));
    EXPECT_EQ(Level(*spChain, 2), Pixels(3, 3));

    // The first image given in memory stands in for file 0.
    NiPointer<NiPixelData> spFirst = Image(F::R8G8B8, Pixels(48, 7), 4, 4);
    // l0.tga is filled with 1, so the 7s expected in level 0 can come from spFirst alone.
    spChain = spConverter->LoadMipmapFiles(apcNames, 3, spFirst);
    ASSERT_NE(spChain, nullptr);
    EXPECT_EQ(Level(*spChain, 0), Pixels(48, 7));

    // Level 1 of a 4x4 chain is 2x2, so a 3x2 file does not fit. That, like the null name below,
    // gives null for the whole chain and not a partly filled one.
    const char* apcWrong[] = {k0.c_str(), kWrong.c_str()};
    EXPECT_EQ(spConverter->LoadMipmapFiles(apcWrong, 2, nullptr), nullptr);
    const char* apcMissing[] = {k0.c_str(), nullptr};
    EXPECT_EQ(spConverter->LoadMipmapFiles(apcMissing, 2, nullptr), nullptr);
}

TEST(NiPixelConverterTest, MipmapFilesOfAnotherShapeAreRefusedEvenWhenTheirBytesWouldFit) {
    test_support::TempDirectory kFolder;
    kFolder.WriteFile("l0.tga", TgaOf(4, 4, 1));
    const std::string k0 = kFolder / "l0.tga";
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    struct Case {
        std::uint16_t usWidth, usHeight;
        bool bTaken;
    };
    // Level 1 of a 4 x 4 chain is 2 x 2: as many bytes as 4 x 1 or 1 x 4.
    const Case kCases[] = {{2, 2, true}, {4, 1, false}, {1, 4, false}};
    for (const Case& kCase : kCases) {
        // Rewritten for each case. All three shapes hold four pixels, 12 bytes once expanded, so a
        // check of the byte count alone would let them through.
        kFolder.WriteFile("l1.tga", TgaOf(kCase.usWidth, kCase.usHeight, 2));
        const std::string k1 = kFolder / "l1.tga";
        const char* apcNames[] = {k0.c_str(), k1.c_str()};
        EXPECT_EQ(spConverter->LoadMipmapFiles(apcNames, 2, nullptr) != nullptr, kCase.bTaken)
            << kCase.usWidth << " x " << kCase.usHeight;
    }
}

// --- The basic converter ---------------------------------------------------------------------

TEST(NiBasicImageConverterTest, CopiesOnlyAndReadsOnlyNifPixelData) {
    // This converter copies between equal formats and does nothing else: even Pal8 to R8G8B8,
    // which NiPixelConverter handles, is answered with null.
    NiPointer<NiBasicImageConverter> spConverter = new NiBasicImageConverter();
    NiPointer<NiPixelData> spSource = Image(F::Pal8, {1, 2});
    EXPECT_TRUE(spConverter->CanConvertImage(F::Pal8, F::Pal8));
    EXPECT_FALSE(spConverter->CanConvertImage(F::Pal8, F::R8G8B8));
    EXPECT_EQ(spConverter->ConvertImage(spSource, F::R8G8B8, nullptr, false), nullptr);
    // Source and reuse object are the same image here, and it comes back as it is.
    EXPECT_EQ(spConverter->ConvertImage(spSource, F::Pal8, spSource, false), spSource);

    NiPointer<NiPixelData> spCopy = spConverter->ConvertImage(spSource, F::Pal8, nullptr, false);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_NE(spCopy, spSource);
    EXPECT_TRUE(spCopy->EqualsObject(spSource));

    NiPointer<NiPixelData> spReuse = new NiPixelData(2, 1, F::Pal8);
    // spReuse starts without a palette, so filling it has to bring the palette along with the
    // indices.
    EXPECT_EQ(spConverter->ConvertImage(spSource, F::Pal8, spReuse, false), spReuse);
    EXPECT_EQ(Level(*spReuse), (Pixels{1, 2}));
    ASSERT_NE(spReuse->GetPalette(), nullptr);
    EXPECT_TRUE(spReuse->GetPalette()->EqualsObject(spSource->GetPalette()));

    test_support::TempDirectory kFolder;
    kFolder.WriteFile("grey.tga", TgaOf(1, 1, 3));
    // NiPixelConverter loads this kind of TGA file; here the extension has no reader.
    EXPECT_EQ(spConverter->LoadImageFile((kFolder / "grey.tga").c_str(), nullptr), nullptr);

    // Objects are created by class name during loading, so their creators have to be registered
    // first. The palette's is needed too, because the image refers to one.
    NiObjectStream::CreateRegistry();
    NiObjectStream::RegisterCreator("NiPixelData", &NiPixelData::CreateObject);
    NiObjectStream::RegisterCreator("NiPalette", &NiPalette::CreateObject);
    NiObjectStream kWriter;
    kWriter.AddTopLevelObject(spSource);
    ASSERT_TRUE(kWriter.SaveToPath((kFolder / "image.nif").c_str()));
    NiPointer<NiPixelData> spLoaded = spConverter->LoadImageFile((kFolder / "image.nif").c_str(), nullptr);
    // Taken down before the checks below, because a failed ASSERT leaves the function at once.
    NiObjectStream::DestroyRegistry();
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(spLoaded->EqualsObject(spSource));
}

TEST(NiBasicImageConverterTest, TheGlobalConverterIsHeldCounted) {
    // A counted hold on the converter installed so far. Without it, replacing the global could
    // free that object before it is put back.
    NiPointer<NiBasicImageConverter> spPrevious = NiBasicImageConverter::GetGlobal();
    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    NiPixelConverter::SetGlobal(spConverter);
    EXPECT_EQ(NiPixelConverter::GetGlobal(), spConverter.Get());
    // One reference belongs to spConverter and one to the global. Once the previous converter is
    // back in place, the count has to fall to 1.
    EXPECT_EQ(spConverter->GetReferenceCount(), 2u);
    NiPixelConverter::SetGlobal(spPrevious);
    EXPECT_EQ(spConverter->GetReferenceCount(), 1u);
}

}  // namespace

namespace {

TEST(NiBasicImageConverterTest, TheCoreLibraryInstallsABasicConverterAndReleasesIt) {
    // The library may already be running in this process. Shutting it down first makes the Startup
    // below install a converter afresh, and the last line brings the running state back for other
    // tests.
    const bool bWasStarted = NiCoreLibrary::IsStarted();
    if (bWasStarted) NiCoreLibrary::Shutdown();
    NiCoreLibrary::Startup();
    NiBasicImageConverter* pkGlobal = NiBasicImageConverter::GetGlobal();
    ASSERT_NE(pkGlobal, nullptr);
    // A null cast shows that the basic converter itself was installed and not the derived
    // NiPixelConverter, so format conversion needs the latter to be set as the global.
    EXPECT_EQ(dynamic_cast<NiPixelConverter*>(pkGlobal), nullptr);
    NiCoreLibrary::Shutdown();
    // Shutdown has to reset the global as well as release the converter, or GetGlobal would hand
    // out a stale pointer. For the same reason pkGlobal must not be used from here on.
    EXPECT_EQ(NiBasicImageConverter::GetGlobal(), nullptr);
    if (bWasStarted) NiCoreLibrary::Startup();
}

}  // namespace
