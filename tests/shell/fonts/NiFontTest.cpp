/*
 * Checks the loading of .nff font files and the measuring of text with them. NffFile turns an
 * NffSpec into bytes, the fixture writes those to a temporary directory, and NiFont reads them
 * back. Tests of valid fonts go through CreateNiFont, which yields null on failure, while
 * LoadError keeps the font object so that the error value can be read. One test compares the
 * writer with a hand-written byte array, which the other tests rely on. Much of the rest feeds in
 * short, oversized or contradictory files that must be refused.
 */
#include "shell/fonts/NiFont.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/texture/NiSourceTexture.h"

#include "tests/support/NffFileWriter.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/engine/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using test_support::NffFile;
using test_support::NffGlyphRect;
using test_support::NffSpec;

// Written out as numbers, so a changed error value in NiFont fails the tests. A file that cannot
// be opened also gives kBadFile.
constexpr std::uint32_t kBadFile = 0x80000001;
constexpr std::uint32_t kVersionTooNew = 0x80000002;

// A 256 x 64 texture: every glyph is 16 pixels high (a quarter of the height) and its
// width in pixels is its rectangle's width times 256, exact in binary.
NffGlyphRect Rect(float fLeftPixels, float fWidthPixels) {
    // Rect(32, 12) gives left 0.125 and right 44 / 256 = 0.171875. Measuring multiplies the
    // difference by 256 and gets exactly 12, so tests can compare floats for equality.
    return {fLeftPixels / 256.0f, 0.0f, (fLeftPixels + fWidthPixels) / 256.0f, 0.25f};
}

// Glyph 0 is 'A' (10 px), then space (8), 'B' (12), 'i' (4) and the accented 0xE9 (14).
NffSpec TestFont(std::uint32_t uiVersion) {
    NffSpec spec;
    spec.version = uiVersion;
    spec.height = 13;
    spec.charHeight = 11;
    spec.flags = 5;
    // Versions 0 and 1 store one byte per code, and 0xE9 becomes 0xFFE9 when it is widened with
    // its sign. Version 2 stores 16 bits and keeps 0x00E9.
    spec.codes = {'A', ' ', 'B', 'i', uiVersion == 2 ? std::uint16_t{0x00E9} : std::uint16_t{0xFFE9}};
    spec.rects = {Rect(0, 10), Rect(16, 8), Rect(32, 12), Rect(48, 4), Rect(64, 14)};
    spec.textureWidth = 256;
    spec.textureHeight = 64;
    spec.textureScale = 1.5f;
    spec.further = {7, 8, 9, 10};
    return spec;
}

// Makes the recording renderer the global one, which textures are built for.
class NiFontTest : public ::testing::Test {
protected:
    NiPointer<NiFont> LoadFont(const NffSpec& spec) { return LoadBytes(NffFile(spec)); }

    // Overwrites the same font.nff on each call, so a test can load many variants in a loop.
    NiPointer<NiFont> LoadBytes(const std::string& kBytes) {
        m_kDir.WriteFile("font.nff", kBytes);
        return CreateNiFont(m_spRenderer, (m_kDir / "font.nff").c_str());
    }

    // The error a failed load leaves; NiFont::ERROR_NONE when it loads.
    std::uint32_t LoadError(const std::string& kBytes) {
        m_kDir.WriteFile("font.nff", kBytes);
        NiPointer<NiFont> spFont = new NiFont(m_spRenderer);
        const bool bLoaded = spFont->Load((m_kDir / "font.nff").c_str());
        // Every load through this helper also checks that the return value and the stored error
        // agree.
        EXPECT_EQ(bLoaded, spFont->GetLastError() == NiFont::ERROR_NONE);
        return spFont->GetLastError();
    }

    // Starts from -1 so that a call which never sets the width cannot pass for a width of 0.
    static float Width(const NiFont& kFont, const char16_t* pText) {
        float fWidth = -1.0f;
        float fHeight = -1.0f;
        kFont.GetWideTextExtent(pText, fWidth, fHeight);
        return fWidth;
    }

    // Made anew for each test, so a flag changed on it does not carry over to the next one.
    NiPointer<test_support::RecordingRenderer> m_spRenderer = new test_support::RecordingRenderer();
    test_support::TempDirectory m_kDir;
};

// Runs for all three versions, because only the way codes are stored differs between them here.
TEST_F(NiFontTest, KeepsEveryValueOfTheFileAsRead) {
    for (std::uint32_t uiVersion : {0u, 1u, 2u}) {
        SCOPED_TRACE(uiVersion);
        NiPointer<NiFont> spFont = LoadFont(TestFont(uiVersion));
        ASSERT_NE(spFont, nullptr);
        EXPECT_EQ(spFont->GetLastError(), NiFont::ERROR_NONE);
        EXPECT_EQ(spFont->GetRenderer(), m_spRenderer.Get());
        EXPECT_EQ(spFont->GetHeight(), 13u);
        EXPECT_EQ(spFont->GetCharHeight(), 11u);
        EXPECT_EQ(spFont->GetFlags(), 5u);
        ASSERT_EQ(spFont->GetGlyphCount(), 5);
        const std::uint16_t ausCodes[] = {'A', ' ', 'B', 'i', uiVersion == 2 ? std::uint16_t{0x00E9} : std::uint16_t{0xFFE9}};
        // Compares the codes in file order: the font must not sort them, since glyph 0 has a role
        // of its own in measuring.
        EXPECT_EQ(std::memcmp(spFont->GetGlyphCodes(), ausCodes, sizeof(ausCodes)), 0);
        EXPECT_EQ(spFont->GetTextureWidth(), 256u);
        EXPECT_EQ(spFont->GetTextureHeight(), 64u);
        EXPECT_EQ(spFont->GetTextureScale(), 1.5f);
        for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(spFont->GetFurtherValue(i), 7 + i);
        const NiFont::Glyph& kB = spFont->GetGlyph('B');
        // B's rectangle starts at pixel 32 and is 12 wide, so its right edge is at 44.
        EXPECT_EQ(kB.m_fLeft, 32.0f / 256.0f);
        EXPECT_EQ(kB.m_fTop, 0.0f);
        EXPECT_EQ(kB.m_fRight, 44.0f / 256.0f);
        EXPECT_EQ(kB.m_fBottom, 0.25f);
    }
}

TEST_F(NiFontTest, ReadsTheDocumentedLayoutByteForByte) {
    // Version 1, two glyphs: the byte codes 'A' and 0xE9, a 1 x 1 texture.
    const unsigned char aucFile[] = {
        'N', 'F', 'F', 0,          1, 0, 0, 0,                // magic, version
        20, 0, 0, 0,               18, 0, 0, 0,               // height, character height
        3, 0, 0, 0,                2, 0, 0, 0,                // flags, glyph count
        'A', 0xE9,                                            // codes
        1, 0, 0, 0,                1, 0, 0, 0,                // texture width, height
        0x00, 0x00, 0x00, 0x40,                               // scale 2.0
        0, 0, 0, 0,                0, 0, 0, 0,                // 'A': left 0, top 0,
        0, 0, 0x80, 0x3F,          0, 0, 0, 0x3F,             //      right 1, bottom 0.5
        0, 0, 0, 0,                0, 0, 0, 0,                // 0xE9: left 0, top 0,
        0, 0, 0, 0x3F,             0, 0, 0x80, 0x3F,          //      right 0.5, bottom 1
        1, 0, 0, 0,  2, 0, 0, 0,   3, 0, 0, 0,  4, 0, 0, 0,   // the four further values
        1, 0, 0, 0,  1, 0, 0, 0,   32, 0, 0, 0,               // pixel block header
        0x11, 0x22, 0x33, 0x44,                               // one pixel
    };
    NiPointer<NiFont> spFont = LoadBytes(std::string(reinterpret_cast<const char*>(aucFile), sizeof(aucFile)));
    ASSERT_NE(spFont, nullptr);
    EXPECT_EQ(spFont->GetHeight(), 20u);
    EXPECT_EQ(spFont->GetCharHeight(), 18u);
    EXPECT_EQ(spFont->GetFlags(), 3u);
    ASSERT_EQ(spFont->GetGlyphCount(), 2);
    EXPECT_EQ(spFont->GetGlyphCodes()[0], 'A');
    // As a signed byte 0xE9 is -23, which is 0xFFE9 in 16 bits.
    EXPECT_EQ(spFont->GetGlyphCodes()[1], 0xFFE9);
    EXPECT_EQ(spFont->GetTextureScale(), 2.0f);
    EXPECT_EQ(spFont->GetFurtherValue(3), 4u);
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    // The narrow character is widened in the same way and so finds the code 0xFFE9. The width is
    // 0.5 of a texture one pixel wide. The height is 0.5 as well, taken from glyph 0, although
    // this glyph's own rectangle is 1 high.
    spFont->GetCharExtent('\xE9', fWidth, fHeight);
    EXPECT_EQ(fWidth, 0.5f);
    EXPECT_EQ(fHeight, 0.5f);
    ASSERT_NE(spFont->GetTexture(), nullptr);
    const std::uint8_t* pucPixel = spFont->GetTexture()->GetPixelData()->GetPixels();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pucPixel), 4), "\x11\x22\x33\x44");

    // The writer puts down the same bytes for the same font.
    NffSpec spec;
    spec.version = 1;
    spec.height = 20;
    spec.charHeight = 18;
    spec.flags = 3;
    // Only the low byte is written in version 1, so 0xE9 here and 0xFFE9 in TestFont end up as the
    // same byte.
    spec.codes = {'A', 0xE9};
    spec.textureWidth = 1;
    spec.textureHeight = 1;
    spec.textureScale = 2.0f;
    spec.rects = {{0.0f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.5f, 1.0f}};
    spec.further = {1, 2, 3, 4};
    spec.pixels = "\x11\x22\x33\x44";
    // Ties the writer to the array above. A mistake made alike in writer and reader would
    // otherwise go unnoticed in the tests that use NffFile.
    EXPECT_EQ(NffFile(spec), std::string(reinterpret_cast<const char*>(aucFile), sizeof(aucFile)));
}

TEST_F(NiFontTest, TextureHoldsTheFilePixelsAsA32BitRgbaImage) {
    NffSpec spec = TestFont(2);
    // A small texture keeps the comparison short: 4 x 2 pixels of 4 bytes are 32 bytes.
    spec.textureWidth = 4;
    spec.textureHeight = 2;
    NiPointer<NiFont> spFont = LoadFont(spec);
    ASSERT_NE(spFont, nullptr);
    NiSourceTexture* pkTexture = spFont->GetTexture();
    ASSERT_NE(pkTexture, nullptr);
    NiPixelData* pkImage = pkTexture->GetPixelData();
    ASSERT_NE(pkImage, nullptr);
    // The font gave up its own reference: the texture holds the only one.
    EXPECT_EQ(pkImage->GetReferenceCount(), 1u);
    EXPECT_EQ(pkImage->GetPixelFormat(), NiTexelFormat::R8G8B8A8);
    EXPECT_EQ(pkImage->GetWidth(), 4u);
    EXPECT_EQ(pkImage->GetHeight(), 2u);
    EXPECT_EQ(pkImage->GetNumMipmapLevels(), 1u);
    EXPECT_EQ(pkImage->GetNumFaces(), 1u);
    const std::string kExpected = test_support::NffCountingPixels(32);
    ASSERT_EQ(pkImage->GetSizeInBytes(), 32u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pkImage->GetPixels()), 32), kExpected);
}

TEST_F(NiFontTest, MeasuresTextsByLinesWithTheSpaceForUnknownCodes) {
    NiPointer<NiFont> spFont = LoadFont(TestFont(2));
    ASSERT_NE(spFont, nullptr);
    struct Case {
        const char16_t* pText;
        float fWidth;
        float fHeight;
    };
    // The width is that of the widest line and the height is 16 for each line. "AB\nA" has lines
    // of 10 + 12 = 22 and 10, so it measures 22 x 32. "AZ" is 10 + 8 = 18, and in the last case
    // the space and the unknown code add 8 each to 10.
    const Case akCases[] = {
        {u"", 0.0f, 16.0f},
        {u"AB\nA", 22.0f, 32.0f},        // the first line is the wider
        {u"i\nAB", 22.0f, 32.0f},        // the second line is the wider
        {u"A\n\n", 10.0f, 48.0f},        // each line feed adds a line, even at the end
        {u"A\tB", 22.0f, 16.0f},         // a tab takes no room
        {u"\x01\x1F\r", 0.0f, 16.0f},    // nor does any other code below 32
        {u"AZ", 18.0f, 16.0f},           // 'Z' has no glyph: it is as wide as a space
        {u"A \x4E2D", 26.0f, 16.0f},     // nor has a code beyond the byte range
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(kCase.pText)));
        float fWidth = -1.0f;
        float fHeight = -1.0f;
        spFont->GetWideTextExtent(kCase.pText, fWidth, fHeight);
        EXPECT_EQ(fWidth, kCase.fWidth);
        EXPECT_EQ(fHeight, kCase.fHeight);
    }
    float fWidth = -1.0f;
    float fHeight = -1.0f;
    // A null text measures like an empty one: no width, but still the height of one line.
    spFont->GetWideTextExtent(nullptr, fWidth, fHeight);
    EXPECT_EQ(fWidth, 0.0f);
    EXPECT_EQ(fHeight, 16.0f);
}

TEST_F(NiFontTest, CharacterHeightIsThatOfGlyphZero) {
    NffSpec spec = TestFont(2);
    // Half of 64 pixels is 32, yet the height reported for 'B' below stays at the 16 of glyph 0.
    spec.rects[2].bottom = 0.5f;   // 'B' is twice as tall as 'A', glyph 0
    NiPointer<NiFont> spFont = LoadFont(spec);
    ASSERT_NE(spFont, nullptr);
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    spFont->GetWideCharExtent('B', fWidth, fHeight);
    EXPECT_EQ(fWidth, 12.0f);
    EXPECT_EQ(fHeight, 16.0f);
    spFont->GetCharExtent('i', fWidth, fHeight);
    EXPECT_EQ(fWidth, 4.0f);
    EXPECT_EQ(fHeight, 16.0f);
}

TEST_F(NiFontTest, WithoutASpaceUnknownCodesTakeGlyphZero) {
    NffSpec spec = TestFont(2);
    // 'B' comes first and is therefore glyph 0. With no space in the font, both 'Z' and the space
    // itself fall back to its 12 pixels, while 'A' still finds its own 10.
    spec.codes = {'B', 'A'};
    spec.rects = {Rect(32, 12), Rect(0, 10)};
    NiPointer<NiFont> spFont = LoadFont(spec);
    ASSERT_NE(spFont, nullptr);
    EXPECT_EQ(Width(*spFont, u"Z"), 12.0f);
    EXPECT_EQ(Width(*spFont, u" "), 12.0f);
    EXPECT_EQ(Width(*spFont, u"A"), 10.0f);
}

TEST_F(NiFontTest, AFontOfOneGlyphMeasuresEveryCodeWithIt) {
    NffSpec spec = TestFont(2);
    spec.codes = {'B'};
    spec.rects = {Rect(32, 12)};
    NiPointer<NiFont> spFont = LoadFont(spec);
    ASSERT_NE(spFont, nullptr);
    EXPECT_EQ(spFont->GetLineHeight(), 16.0f);
    float fWidth = -1.0f;
    float fHeight = -1.0f;
    // 'Z' borrows the only glyph, so the first line is 12 + 12 = 24 wide, and two lines of 16 make
    // 32.
    spFont->GetWideTextExtent(u"BZ\nB", fWidth, fHeight);
    EXPECT_EQ(fWidth, 24.0f);
    EXPECT_EQ(fHeight, 32.0f);
}

TEST_F(NiFontTest, ACodeListedTwiceTakesItsLaterGlyph) {
    NffSpec spec = TestFont(2);
    // 'B' stands at index 1 with 12 pixels and at index 3 with 14. The later entry replaces the
    // earlier one in the lookup.
    spec.codes = {'A', 'B', ' ', 'B'};
    spec.rects = {Rect(0, 10), Rect(32, 12), Rect(16, 8), Rect(64, 14)};
    NiPointer<NiFont> spFont = LoadFont(spec);
    ASSERT_NE(spFont, nullptr);
    EXPECT_EQ(Width(*spFont, u"B"), 14.0f);
}

TEST_F(NiFontTest, ByteCodedFilesWidenCodesWithTheirSignAndWideFilesDoNot) {
    struct Lookup {
        std::uint32_t uiVersion;
        float fNarrowE9;
        float fWideFFE9;
        float fWide00E9;
    };
    // 14 px is the accented glyph, 8 px the space it falls back to.
    const Lookup akCases[] = {
        {0, 14.0f, 14.0f, 8.0f},
        {1, 14.0f, 14.0f, 8.0f},
        {2, 8.0f, 8.0f, 14.0f},
    };
    for (const Lookup& kCase : akCases) {
        SCOPED_TRACE(kCase.uiVersion);
        NiPointer<NiFont> spFont = LoadFont(TestFont(kCase.uiVersion));
        ASSERT_NE(spFont, nullptr);
        float fWidth = 0.0f;
        float fHeight = 0.0f;
        spFont->GetCharExtent('\xE9', fWidth, fHeight);
        EXPECT_EQ(fWidth, kCase.fNarrowE9);
        spFont->GetWideCharExtent(0xFFE9, fWidth, fHeight);
        EXPECT_EQ(fWidth, kCase.fWideFFE9);
        spFont->GetWideCharExtent(0x00E9, fWidth, fHeight);
        EXPECT_EQ(fWidth, kCase.fWide00E9);
        EXPECT_EQ(fHeight, 16.0f);
    }
}

TEST_F(NiFontTest, RefusesNewerVersionsAndFilesThatAreNoFonts) {
    // The magic is right and only the version is unknown, which earns an error of its own instead
    // of kBadFile.
    NffSpec kVersion3 = TestFont(2);
    kVersion3.version = 3;
    EXPECT_EQ(LoadError(NffFile(kVersion3)), kVersionTooNew);
    NffSpec kWrongMagic = TestFont(2);
    // The number is "NFF" and a zero byte in little-endian order, so adding 1 turns the first byte
    // from 'N' into 'O'.
    kWrongMagic.magic = 0x0046464E + 1;
    EXPECT_EQ(LoadError(NffFile(kWrongMagic)), kBadFile);
    EXPECT_EQ(LoadError("<?xml version=\"1.0\"?><Font/>"), kBadFile);
    // Even the magic cannot be read from an empty file, and that counts as a bad file too.
    EXPECT_EQ(LoadError(""), kBadFile);

    // CreateNiFont reports failure by null alone. The reason can only be read from a font object
    // that was loaded directly, as LoadError does.
    EXPECT_EQ(LoadBytes(NffFile(kVersion3)), nullptr);
    EXPECT_EQ(CreateNiFont(m_spRenderer, (m_kDir / "missing.nff").c_str()), nullptr);
    NiPointer<NiFont> spFont = new NiFont(m_spRenderer);
    EXPECT_FALSE(spFont->Load((m_kDir / "missing.nff").c_str()));
    EXPECT_EQ(spFont->GetLastError(), kBadFile);
    // A null path must be refused by the return value, not crash.
    EXPECT_FALSE(spFont->Load(nullptr));
}

TEST_F(NiFontTest, ALoadAfterAFailedOneClearsTheError) {
    // Three bytes are too few for the four-byte magic.
    m_kDir.WriteFile("bad.nff", "NFF");
    m_kDir.WriteFile("font.nff", NffFile(TestFont(2)));
    NiPointer<NiFont> spFont = new NiFont(m_spRenderer);
    EXPECT_FALSE(spFont->Load((m_kDir / "bad.nff").c_str()));
    EXPECT_EQ(spFont->GetLastError(), kBadFile);
    // The same object is used again, so Load has to reset the error left by the first attempt.
    EXPECT_TRUE(spFont->Load((m_kDir / "font.nff").c_str()));
    EXPECT_EQ(spFont->GetLastError(), NiFont::ERROR_NONE);
}

TEST_F(NiFontTest, APathLongerThan259CharactersIsNotOpened) {
    // A long name would open a different file if it were cut to fit.
    const std::string kDirName = m_kDir / "";
    // Pads the name so that directory and name together are exactly 259 characters, the longest
    // path accepted. With the terminating zero that fills 260.
    const std::string kName(259 - kDirName.size(), 'f');
    m_kDir.WriteFile(kName, NffFile(TestFont(2)));
    EXPECT_NE(CreateNiFont(m_spRenderer, (m_kDir / kName).c_str()), nullptr);
    // This file exists and is valid, so only its length can explain the null. The 259-character
    // file is still there too, so a path cut by one character would open it and fail the test.
    m_kDir.WriteFile(kName + "x", NffFile(TestFont(2)));
    EXPECT_EQ(CreateNiFont(m_spRenderer, (m_kDir / (kName + "x")).c_str()), nullptr);
}

TEST_F(NiFontTest, EveryTruncationOfAFontIsRefusedAndLeavesNoObjectBehind) {
    for (std::uint32_t uiVersion : {0u, 1u, 2u}) {
        NffSpec spec = TestFont(uiVersion);
        // The loop below loads the font once per byte of the file, so the pixel block is kept at
        // 32 bytes.
        spec.textureWidth = 4;
        spec.textureHeight = 2;
        const std::string kBytes = NffFile(spec);
        // Shows that the whole file loads, so each refusal below comes from the missing bytes.
        ASSERT_EQ(LoadError(kBytes), NiFont::ERROR_NONE);
        for (std::size_t uiLength = 0; uiLength < kBytes.size(); ++uiLength) {
            SCOPED_TRACE(::testing::Message() << "version " << uiVersion << ", " << uiLength << " bytes");
            // Taken before each load, so an object leaked on any of the early exits is pinned to
            // the length that caused it.
            const std::uint32_t uiLiveBefore = NiRefObject::LiveObjectCount();
            EXPECT_EQ(LoadBytes(kBytes.substr(0, uiLength)), nullptr);
            EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLiveBefore);
        }
        // The last byte belongs to the pixels, so even a file complete up to there is refused.
        EXPECT_EQ(LoadError(kBytes.substr(0, kBytes.size() - 1)), kBadFile);
    }
}

TEST_F(NiFontTest, GlyphCountsTheFileCannotHoldAreRefused) {
    struct Case {
        const char* pcName;
        std::int32_t iCount;
    };
    const Case akCases[] = {
        {"negative", -1},
        {"most negative", INT32_MIN},
        {"huge", INT32_MAX},
        {"more than the file holds", 100},
        {"more glyphs than 16-bit codes can name", 0x10001},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NffSpec spec = TestFont(2);
        spec.textureWidth = 4;
        spec.textureHeight = 2;
        // Changes only the count in the header, while the file keeps its five glyphs. The whole
        // file is 186 bytes, so for a count of 100 the codes alone, at 2 bytes each, would not
        // fit.
        spec.glyphCount = kCase.iCount;
        EXPECT_EQ(LoadError(NffFile(spec)), kBadFile);
    }

    // A file that does hold 0x10001 glyphs is refused all the same, while 0x10000 load.
    for (std::int32_t iCount : {0x10000, 0x10001}) {
        NffSpec spec = TestFont(2);
        spec.codes.resize(static_cast<std::size_t>(iCount));
        spec.rects.resize(static_cast<std::size_t>(iCount), Rect(0, 10));
        // For index 0x10000 the cast wraps to 0 and repeats a code. Repeated codes are accepted
        // elsewhere, so the refusal comes from the count.
        for (std::int32_t i = 0; i < iCount; ++i) spec.codes[i] = static_cast<std::uint16_t>(i);
        EXPECT_EQ(LoadError(NffFile(spec)), iCount == 0x10000 ? NiFont::ERROR_NONE : kBadFile);
    }
}

TEST_F(NiFontTest, AFontWithoutGlyphsMeasuresNothing) {
    NffSpec spec = TestFont(2);
    // A font without glyphs loads, so measuring has to cope with there being no glyph 0. The line
    // height is then 0, and two lines still add up to 0.
    spec.codes.clear();
    spec.rects.clear();
    NiPointer<NiFont> spFont = LoadFont(spec);
    ASSERT_NE(spFont, nullptr);
    float fWidth = -1.0f;
    float fHeight = -1.0f;
    spFont->GetWideTextExtent(u"AB\nA", fWidth, fHeight);
    EXPECT_EQ(fWidth, 0.0f);
    EXPECT_EQ(fHeight, 0.0f);
    spFont->GetCharExtent('A', fWidth, fHeight);
    EXPECT_EQ(fWidth, 0.0f);
}

TEST_F(NiFontTest, TextureSizesBeyondA32BitImageAreRefused) {
    struct Case {
        std::uint32_t uiWidth;
        std::uint32_t uiHeight;
    };
    // W x H wraps to 0 in 32 bits; W x H x 4 is 4 GiB; W x H x 4 wraps.
    const Case akCases[] = {{0x10000, 0x10000}, {0x8000, 0x8000}, {0xFFFFFFFF, 2}};
    for (const Case& kCase : akCases) {
        NffSpec spec = TestFont(2);
        spec.textureWidth = kCase.uiWidth;
        spec.textureHeight = kCase.uiHeight;
        // The pixel block is valid in itself, one pixel of 32 bits with its 4 bytes, so the
        // refusal has to come from the size of the texture.
        spec.blockHeader = std::array<std::uint32_t, 3>{1, 1, 32};
        spec.pixels = std::string(4, '\0');
        EXPECT_EQ(LoadError(NffFile(spec)), kBadFile);
    }
}

TEST_F(NiFontTest, APixelBlockOfAnotherSizeFillsOnlyTheImage) {
    const std::string kCounting = test_support::NffCountingPixels(64);
    struct Case {
        const char* pcName;
        std::array<std::uint32_t, 3> kHeader;
        std::size_t uiStored;
        std::string kImage;
    };
    // The block holds width x height x bits / 8 bytes, rounded down. The first case has 4 x 2 x 64
    // / 8 = 64 bytes, of which the image takes the first 32. The second has 263 / 8 = 32.875, so
    // 32 bytes, just enough for the image.
    const Case akCases[] = {
        {"twice the image", {4, 2, 64}, 64, kCounting.substr(0, 32)},
        {"a bit count not a multiple of 8", {1, 1, 263}, 32, kCounting.substr(0, 32)},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NffSpec spec = TestFont(2);
        spec.textureWidth = 4;
        spec.textureHeight = 2;
        spec.blockHeader = kCase.kHeader;
        spec.pixels = kCounting.substr(0, kCase.uiStored);
        NiPointer<NiFont> spFont = LoadFont(spec);
        ASSERT_NE(spFont, nullptr);
        ASSERT_NE(spFont->GetTexture(), nullptr);
        const NiPixelData* pkImage = spFont->GetTexture()->GetPixelData();
        ASSERT_EQ(pkImage->GetSizeInBytes(), 32u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pkImage->GetPixels()), 32), kCase.kImage);
    }
}

TEST_F(NiFontTest, ATextureLargerThanThePixelsTheFileCarriesIsRefused) {
    struct Case {
        const char* pcName;
        std::uint32_t uiWidth;
        std::uint32_t uiHeight;
        std::array<std::uint32_t, 3> kHeader;
        std::size_t uiStored;
    };
    // Each header agrees with the bytes stored, so the block itself reads well and only the
    // comparison with the image fails. A 4 x 2 image needs 32 bytes, while the first case brings 4
    // x 2 x 16 / 8 = 16 and the third 31. In the last case 16384 x 16384 x 4 bytes are asked for
    // and none are there.
    const Case akCases[] = {
        {"half the image", 4, 2, {4, 2, 16}, 16},
        {"no bits", 4, 2, {4, 2, 0}, 0},
        {"one byte short", 4, 2, {1, 1, 31 * 8}, 31},
        {"a side of 0", 4, 0, {0, 0, 0}, 0},
        {"a 1 GiB image from no bits", 16384, 16384, {0, 0, 0}, 0},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NffSpec spec = TestFont(2);
        spec.textureWidth = kCase.uiWidth;
        spec.textureHeight = kCase.uiHeight;
        spec.blockHeader = kCase.kHeader;
        spec.pixels = test_support::NffCountingPixels(64).substr(0, kCase.uiStored);
        EXPECT_EQ(LoadError(NffFile(spec)), kBadFile);
    }
}

TEST_F(NiFontTest, A64ByteFileNaming620MillionBy0PixelsIsRefusedWithoutAllocating) {
    // Found by fuzzing: the zero side counted as 1, so 2.48 GB were allocated and cleared.
    const unsigned char aucFile[] = {
        'N', 'F', 'F', 0,          2, 0, 0, 0,                // magic, version
        0, 0, 0, 0,                0, 0, 0, 0,                // height, character height
        0, 0, 0, 0,                0, 0, 0, 0,                // flags, no glyphs
        0, 0, 0, 0x25,             0, 0, 0, 0,                // 620,756,992 x 0
        0, 0, 0x80, 0x3F,                                     // scale 1.0
        0, 0, 0, 0,  0, 0, 0, 0,   0, 0, 0, 0,  0, 0, 0, 0,   // the four further values
        0, 0, 0, 0,  0, 0, 0, 0,   0, 0, 0, 0,                // an empty pixel block
    };
    // The fixed fields of a font without glyphs: 24 bytes up to the glyph count, 12 for texture
    // size and scale, 16 for the further values and 12 for the block header.
    static_assert(sizeof(aucFile) == 64);
    EXPECT_EQ(LoadError(std::string(reinterpret_cast<const char*>(aucFile), sizeof(aucFile))), kBadFile);
    EXPECT_EQ(LoadBytes(std::string(reinterpret_cast<const char*>(aucFile), sizeof(aucFile))), nullptr);
}

TEST_F(NiFontTest, APixelBlockLargerThanTheFileIsRefused) {
    // The file carries 32 bytes of pixels. The first header asks for 4 x 2 x 33 / 8 = 33. In the
    // last one the byte count would still fit 64 bits, but the count in bits, eight times as
    // large, would not, so the size must be checked without relying on a plain product.
    const std::array<std::uint32_t, 3> akHeaders[] = {
        {4, 2, 33},                               // one byte more than stored
        {0x10000, 0x10000, 32},                   // wraps to 0 in 32 bits
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},     // beyond 64 bits
        {0xFFFFFFFF, 0xFFFFFFFF, 8},
    };
    for (const auto& kHeader : akHeaders) {
        NffSpec spec = TestFont(2);
        spec.textureWidth = 4;
        spec.textureHeight = 2;
        spec.blockHeader = kHeader;
        EXPECT_EQ(LoadError(NffFile(spec)), kBadFile);
    }
}

TEST_F(NiFontTest, AFontWhoseTextureTheRendererRefusesStillMeasures) {
    // With this flag off no texture is built. Loading still succeeds, so users of GetTexture must
    // expect null.
    m_spRenderer->m_bBuildTextures = false;
    NiPointer<NiFont> spFont = LoadFont(TestFont(2));
    ASSERT_NE(spFont, nullptr);
    EXPECT_EQ(spFont->GetTexture(), nullptr);
    // Widths come from the rectangles and the texture size read from the file, so 10 + 12 needs no
    // texture.
    EXPECT_EQ(Width(*spFont, u"AB"), 22.0f);
}

TEST_F(NiFontTest, DebugFieldsNameTheClassAndTheSevenMeasuredValues) {
    NiPointer<NiFont> spFont = LoadFont(TestFont(2));
    ASSERT_NE(spFont, nullptr);
    EXPECT_STREQ(spFont->GetTypeObject()->GetName(), "NiFont");
    // NiFont has no base in the type chain, so the fields below start directly with its own
    // heading.
    EXPECT_EQ(spFont->GetTypeObject()->GetBase(), nullptr);
    NiDescription kLines;
    spFont->GetDebugFields(kLines);
    std::vector<std::string> kTexts;
    // Copies each line into a std::string, because the description's own strings are released by
    // the next call.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    // The order is part of the check. The further values and the error are not listed.
    const std::vector<std::string> kExpected = {
        "--- NiFont ---",          "m_uiHeight = 13",        "m_uiCharHeight = 11",
        "m_uiFlags = 5",           "m_iGlyphCount = 5",      "m_uiTextureWidth = 256",
        "m_uiTextureHeight = 64",  "m_fTextureScale = 1.5",
    };
    EXPECT_EQ(kTexts, kExpected);
}

}  // namespace
