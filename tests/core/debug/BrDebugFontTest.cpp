/*
 * Checks the debug font's one-bit texture and the lookup that turns a character code into a pixel
 * rectangle on it. Cells are 9 by 16 pixels, 14 to a row, starting with code 32, and a glyph's
 * rectangle is the first 8 by 15 pixels of its cell, with right and bottom exclusive. Some tests
 * go from a rectangle to its pixels, and one goes back from each set pixel to its cell.
 */
#include "core/debug/BrDebugFont.h"

#include <gtest/gtest.h>

namespace {

std::uint32_t CountSetPixels(const BrDebugFont::GlyphRect& kRect) {
    std::uint32_t uiCount = 0;
    for (std::uint32_t uiY = kRect.m_uiTop; uiY < kRect.m_uiBottom; ++uiY) {
        for (std::uint32_t uiX = kRect.m_uiLeft; uiX < kRect.m_uiRight; ++uiX) {
            uiCount += BrDebugFont::IsPixelSet(uiX, uiY) ? 1u : 0u;
        }
    }
    return uiCount;
}

}  // namespace

TEST(BrDebugFontTest, GlyphsStandInCellsOfNineBySixteenInRowsOfFourteen) {
    struct Case {
        std::uint32_t m_uiCode;
        std::uint32_t m_uiLeft;
        std::uint32_t m_uiTop;
    };
    // Code 45 is index 13, the last of row 0, at x = 13 * 9 = 117, and code 46 starts row 1 at y =
    // 16. Code 65 is index 33 = 2 * 14 + 5, so x = 45 and y = 32.
    const Case akCases[] = {{32, 0, 0}, {45, 117, 0}, {46, 0, 16}, {65, 45, 32}, {126, 90, 96}, {127, 99, 96}};
    for (const Case& kCase : akCases) {
        BrDebugFont::GlyphRect kRect{};
        ASSERT_TRUE(BrDebugFont::GetGlyphRect(kCase.m_uiCode, kRect)) << kCase.m_uiCode;
        EXPECT_EQ(kRect.m_uiLeft, kCase.m_uiLeft) << kCase.m_uiCode;
        EXPECT_EQ(kRect.m_uiTop, kCase.m_uiTop) << kCase.m_uiCode;
        EXPECT_EQ(kRect.m_uiRight, kCase.m_uiLeft + 8) << kCase.m_uiCode;
        EXPECT_EQ(kRect.m_uiBottom, kCase.m_uiTop + 15) << kCase.m_uiCode;
    }
}

TEST(BrDebugFontTest, CodesOutsideThePrintableRangeHaveNoGlyph) {
    BrDebugFont::GlyphRect kRect{1, 2, 3, 4};
    for (std::uint32_t uiCode : {0u, 10u, 31u, 128u, 255u}) {
        EXPECT_FALSE(BrDebugFont::GetGlyphRect(uiCode, kRect)) << uiCode;
    }
    // A refused lookup leaves the caller's rectangle as it was.
    EXPECT_EQ(kRect.m_uiLeft, 1u);
    EXPECT_EQ(kRect.m_uiBottom, 4u);
}

TEST(BrDebugFontTest, EveryPrintableGlyphIsDrawnAndTheSpaceIsBlank) {
    for (std::uint32_t uiCode = 32; uiCode <= 126; ++uiCode) {
        BrDebugFont::GlyphRect kRect{};
        ASSERT_TRUE(BrDebugFont::GetGlyphRect(uiCode, kRect));
        if (uiCode == 32) {
            EXPECT_EQ(CountSetPixels(kRect), 0u);
        } else {
            EXPECT_GE(CountSetPixels(kRect), 4u) << "code " << uiCode;
        }
    }
}

TEST(BrDebugFontTest, NoGlyphReachesOutsideItsEightByFifteenPixels) {
    for (std::uint32_t uiY = 0; uiY < BrDebugFont::kTextureSize; ++uiY) {
        for (std::uint32_t uiX = 0; uiX < BrDebugFont::kTextureSize; ++uiX) {
            if (!BrDebugFont::IsPixelSet(uiX, uiY)) {
                continue;
            }
            const std::uint32_t uiColumn = uiX / 9;
            const std::uint32_t uiRow = uiY / 16;
            EXPECT_LT(uiColumn, 14u) << uiX << "," << uiY;
            EXPECT_LT(uiX % 9, 8u) << uiX << "," << uiY;
            EXPECT_LT(uiY % 16, 15u) << uiX << "," << uiY;
            // Codes 32 to 127 take 96 cells: six full rows and twelve cells of the seventh.
            EXPECT_LT(uiRow * 14 + uiColumn, 96u) << uiX << "," << uiY;
        }
    }
    // Nothing lies past the texture's edges either.
    for (std::uint32_t uiAt = 0; uiAt < BrDebugFont::kTextureSize; ++uiAt) {
        EXPECT_FALSE(BrDebugFont::IsPixelSet(BrDebugFont::kTextureSize, uiAt)) << uiAt;
        EXPECT_FALSE(BrDebugFont::IsPixelSet(uiAt, BrDebugFont::kTextureSize)) << uiAt;
    }
}

TEST(BrDebugFontTest, EachBitmapRowIsFourWordsWithBitZeroLeftmost) {
    // The underscore's bar is its row 13, all eight pixels: code 95 is cell (7, 4), so the
    // bar covers x = 63 to 70 on row 77 and straddles the first two words of that row.
    const std::uint32_t* puiRow = BrDebugFont::GetBitmap() + 77 * 4;
    // Word 1 holds x = 32 to 63, so x = 63 is its bit 31; x = 64 to 70 are bits 0 to 6 of word 2,
    // which gives 0x7F.
    EXPECT_EQ(puiRow[0], 0u);
    EXPECT_EQ(puiRow[1], 0x80000000u);
    EXPECT_EQ(puiRow[2], 0x0000007Fu);
    EXPECT_EQ(puiRow[3], 0u);
    EXPECT_TRUE(BrDebugFont::IsPixelSet(63, 77));
    EXPECT_TRUE(BrDebugFont::IsPixelSet(70, 77));
    EXPECT_FALSE(BrDebugFont::IsPixelSet(71, 77));
    EXPECT_FALSE(BrDebugFont::IsPixelSet(128, 0));
}
