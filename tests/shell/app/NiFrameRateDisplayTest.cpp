/*
 * Runs a frame rate display on a clock the tests set by hand and checks what it measures, which
 * glyphs it picks and what it draws them with. Time enters through g_fClock: Samples moves it, and
 * TakeSample turns the distance to the sample before into one frame. UpdateDigits then carries the
 * rate over to the digits, so a test that reads chosen glyphs calls it after sampling. The digits
 * exist after Init(true), while Init(false) measures without geometry.
 */
#include "shell/app/NiFrameRateDisplay.h"

#include "engine/core/math/NiRgb.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/pixels/NiTexelFormat.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/screen/NiScreenElements.h"
#include "engine/core/system/NiSystem.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "tests/support/engine/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>

namespace {

float g_fClock = 0.0f;
float Clock() { return g_fClock; }

// A glyph takes 16 of the texture's 256 rows. Multiples of 0.0625 are exact in a float, so texture
// coordinates can be compared with EXPECT_EQ.
constexpr float kGlyphHeight = 16.0f / 256.0f;

class FrameRateDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        g_fClock = 0.0f;
        NiSetTimeSource(&Clock);
    }
    void TearDown() override { NiSetTimeSource(nullptr); }

    // The first sample, then the given number of samples each uiStep apart.
    void Samples(NiFrameRateDisplay& kDisplay, std::uint32_t uiCount, float fStep) {
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            g_fClock += fStep;
            kDisplay.TakeSample();
        }
    }
    // A display whose ring is full of frames at the rate.
    void RunAt(NiFrameRateDisplay& kDisplay, double dRate) {
        // The very first sample of a display only sets the start time. On a display that has
        // sampled before it is one more frame of no length, which the samples after it push out of
        // the ring.
        kDisplay.TakeSample();
        Samples(kDisplay, NiFrameRateDisplay::RING_SIZE, static_cast<float>(1.0 / dRate));
    }

    NiScreenElementsData* Data(NiFrameRateDisplay& kDisplay) {
        return static_cast<NiScreenElementsData*>(kDisplay.GetScreenElements()->GetModelData());
    }

    test_support::RecordingRenderer m_kRenderer{640, 480};
};

TEST_F(FrameRateDisplay, TheRateStaysZeroUntilTwentySamplesFollowTheFirst) {
    NiFrameRateDisplay kDisplay;
    kDisplay.Init(false);
    kDisplay.TakeSample();
    // Twenty sample times have only 19 gaps between them, and the first sample is not one of the
    // twenty. With 19 after it the rate is still 0; the next one fills the ring and gives 19 / (19
    // x 0.0625) = 16. A step of 1/16 s is exact in binary, so no rounding error builds up.
    Samples(kDisplay, 19, 0.0625f);
    EXPECT_EQ(kDisplay.GetFrameRate(), 0);
    Samples(kDisplay, 1, 0.0625f);
    EXPECT_EQ(kDisplay.GetFrameRate(), 16) << "19 frames over 19 x 0.0625 s";
    EXPECT_EQ(kDisplay.GetSampleCount(), 20u);
}

TEST_F(FrameRateDisplay, StatisticsStartFromTheirMarkersAndFollowTheFrames) {
    NiFrameRateDisplay kDisplay;
    // The first frame replaces both limits, since it lies below the one and above the other. The
    // shown rate of -1 differs from a measured 0, so the first UpdateDigits has something to draw.
    EXPECT_EQ(kDisplay.GetMinimum(), 100000.0f);
    EXPECT_EQ(kDisplay.GetMaximum(), -100000.0f);
    EXPECT_EQ(kDisplay.GetShownFrameRate(), -1);
    g_fClock = 3.0f;
    kDisplay.TakeSample();
    EXPECT_EQ(kDisplay.GetStartTime(), 3.0f);
    for (const float fStep : {0.25f, 0.5f, 0.125f}) Samples(kDisplay, 1, fStep);
    EXPECT_EQ(kDisplay.GetSampleCount(), 3u);
    EXPECT_FLOAT_EQ(kDisplay.GetSum(), 0.875f);
    EXPECT_FLOAT_EQ(kDisplay.GetSumOfSquares(), 0.0625f + 0.25f + 0.015625f);
    EXPECT_FLOAT_EQ(kDisplay.GetMinimum(), 0.125f);
    EXPECT_FLOAT_EQ(kDisplay.GetMaximum(), 0.5f);
}

TEST_F(FrameRateDisplay, ARingSpanningNoTimeKeepsTheLastRate) {
    NiFrameRateDisplay kDisplay;
    kDisplay.Init(false);
    kDisplay.TakeSample();
    Samples(kDisplay, 25, 0.0f);
    EXPECT_EQ(kDisplay.GetFrameRate(), 0) << "a still clock from the start";

    RunAt(kDisplay, 16.0);
    ASSERT_EQ(kDisplay.GetFrameRate(), 16);
    // Each sample of no length pushes out one older time. After 18 of them the ring holds one time
    // 0.0625 s back and 19 equal ones, which gives 19 / 0.0625 = 304. The next leaves only equal
    // times, a span of 0 that cannot be divided by, so 304 is kept from there on.
    Samples(kDisplay, 19, 0.0f);
    ASSERT_EQ(kDisplay.GetFrameRate(), 304) << "19 frames within the last 0.0625 s";
    Samples(kDisplay, 3, 0.0f);
    EXPECT_EQ(kDisplay.GetFrameRate(), 304);
}

TEST_F(FrameRateDisplay, ARingTooShortForA32BitRateHoldsTheLargestRate) {
    // 20 samples from the start of the clock, each this far apart.
    for (const float fStep : {1.0e-12f, 1.0e-30f, 1.0e-45f}) {
        SCOPED_TRACE(fStep);
        // Starting at 0 keeps such steps alive: added to a clock of 1.0, even 1.0e-12 would be
        // lost to float rounding and the ring would span no time.
        g_fClock = 0.0f;
        NiFrameRateDisplay kDisplay;
        kDisplay.Init(true);
        kDisplay.TakeSample();
        Samples(kDisplay, NiFrameRateDisplay::RING_SIZE, fStep);
        // A step of 1.0e-12 s means a rate of 1.0e12, far past the 2147483647 a 32-bit integer
        // holds, and with the smallest step the rate does not even fit a float. Converting such a
        // value to an integer is undefined in C++, so it has to be limited first. The digits then
        // show the last three of that number, 647.
        EXPECT_EQ(kDisplay.GetFrameRate(), std::numeric_limits<std::int32_t>::max());
        kDisplay.UpdateDigits();
        EXPECT_EQ(kDisplay.GetShownGlyph(0), 6u);
        EXPECT_EQ(kDisplay.GetShownGlyph(1), 4u);
        EXPECT_EQ(kDisplay.GetShownGlyph(2), 7u);
    }
}

TEST_F(FrameRateDisplay, TheHistogramCountsWholeRatesWithFastFramesInTheLastBucket) {
    NiFrameRateDisplay kDisplay;
    kDisplay.Init(false, 60);
    ASSERT_EQ(kDisplay.GetBucketCount(), 60u);
    kDisplay.TakeSample();
    Samples(kDisplay, 1, 0.001f);  // 1000 per second
    EXPECT_EQ(kDisplay.GetBucket(59), 1u);
    Samples(kDisplay, 1, 0.0625f);  // 16 per second
    EXPECT_EQ(kDisplay.GetBucket(16), 1u);
    Samples(kDisplay, 1, 0.0f);  // too short to measure
    EXPECT_EQ(kDisplay.GetBucket(59), 2u);
    Samples(kDisplay, 1, -0.5f);  // a clock going back is not a frame rate
    std::uint32_t uiTotal = 0;
    for (std::uint32_t i = 0; i < 60; ++i) uiTotal += kDisplay.GetBucket(i);
    // Four frames were sampled, but the one of -0.5 s is in no bucket: two in bucket 59 and one in
    // bucket 16 make 3.
    EXPECT_EQ(uiTotal, 3u);

    kDisplay.Init(false, 0);
    EXPECT_EQ(kDisplay.GetBucketCount(), 0u);
}

TEST_F(FrameRateDisplay, LeadingZerosShowBlankAndOnlyTheLastThreeDigitsShow) {
    struct DigitCase {
        double m_dRate;
        std::int32_t m_iRate;
        std::uint32_t m_auiGlyphs[3];
    };
    // The cases cover two leading zeros (7), a zero between digits that must stay (105), a
    // thousands digit that is dropped (1234) and a last zero that is a digit and not a blank (60).
    // Glyph 10 is the blank.
    for (const DigitCase& kCase : {DigitCase{7.0, 7, {10, 10, 7}}, DigitCase{105.0, 105, {1, 0, 5}},
                                   DigitCase{1234.0, 1234, {2, 3, 4}}, DigitCase{60.0, 60, {10, 6, 0}}}) {
        g_fClock = 0.0f;
        NiFrameRateDisplay kDisplay;
        kDisplay.Init(true);
        RunAt(kDisplay, kCase.m_dRate);
        ASSERT_EQ(kDisplay.GetFrameRate(), kCase.m_iRate);
        kDisplay.UpdateDigits();
        EXPECT_EQ(kDisplay.GetShownFrameRate(), kCase.m_iRate);
        for (std::uint32_t uiDigit = 0; uiDigit < 3; ++uiDigit) {
            const std::uint32_t uiGlyph = kCase.m_auiGlyphs[uiDigit];
            EXPECT_EQ(kDisplay.GetShownGlyph(uiDigit), uiGlyph) << "rate " << kCase.m_iRate << ", digit " << uiDigit;
            const NiVec2* pkUV = Data(kDisplay)->GetPolygonUVs(kDisplay.GetDigitPolygon(uiDigit), 0);
            ASSERT_NE(pkUV, nullptr);
            // The glyph picks a strip across the full width of the texture: glyph 7 runs from 7 x
            // 0.0625 = 0.4375 to 0.5. The corners go top left, bottom left, bottom right, top
            // right.
            const float fTop = static_cast<float>(uiGlyph) * kGlyphHeight;
            EXPECT_EQ(pkUV[0], NiVec2(0.0f, fTop));
            EXPECT_EQ(pkUV[1], NiVec2(0.0f, fTop + kGlyphHeight));
            EXPECT_EQ(pkUV[2], NiVec2(1.0f, fTop + kGlyphHeight));
            EXPECT_EQ(pkUV[3], NiVec2(1.0f, fTop));
        }
    }
}

TEST_F(FrameRateDisplay, ARateOfZeroShowsThreeBlanksAndAnUnchangedRateIsNotRedrawn) {
    NiFrameRateDisplay kDisplay;
    kDisplay.Init(true);
    kDisplay.UpdateDigits();
    // At a rate of 0 even the last place is blank, unlike the 0 that ends 60.
    for (std::uint32_t uiDigit = 0; uiDigit < 3; ++uiDigit) EXPECT_EQ(kDisplay.GetShownGlyph(uiDigit), 10u);
    EXPECT_EQ(kDisplay.GetShownFrameRate(), 0);

    // The same rate again leaves the coordinates as they are, even ones changed meanwhile.
    NiScreenElementsData* pkData = Data(kDisplay);
    // A glyph's corners have a first coordinate of 0 or 1, so 0.5 can survive only if UpdateDigits
    // leaves them alone.
    pkData->SetPolygonUV(kDisplay.GetDigitPolygon(0), 0, 0, NiVec2(0.5f, 0.5f));
    kDisplay.UpdateDigits();
    EXPECT_EQ(pkData->GetPolygonUVs(kDisplay.GetDigitPolygon(0), 0)[0], NiVec2(0.5f, 0.5f));

    NiFrameRateDisplay kNoGeometry;
    kNoGeometry.Init(false);
    kNoGeometry.UpdateDigits();
    EXPECT_EQ(kNoGeometry.GetShownFrameRate(), -1) << "nothing to show without its own geometry";
}

TEST_F(FrameRateDisplay, TheDigitsAreThreeRectanglesInTheTopLeftCorner) {
    NiFrameRateDisplay kDisplay;
    kDisplay.Init(true);
    ASSERT_TRUE(kDisplay.OwnsGeometry());
    NiScreenElementsData* pkData = Data(kDisplay);
    ASSERT_EQ(pkData->GetNumPolygons(), 3);
    EXPECT_EQ(pkData->GetMaxPQuantity(), 3);
    EXPECT_EQ(pkData->GetMaxVQuantity(), 12);
    for (std::uint32_t uiDigit = 0; uiDigit < 3; ++uiDigit) {
        const NiVec3* pkCorner = pkData->GetPolygonVertices(kDisplay.GetDigitPolygon(uiDigit));
        ASSERT_NE(pkCorner, nullptr);
        const float fLeft = static_cast<float>(uiDigit) * 11.0f / 640.0f;
        EXPECT_FLOAT_EQ(pkCorner[0].x, fLeft) << "digits 8 pixels wide, 3 apart";
        EXPECT_FLOAT_EQ(pkCorner[0].y, 0.0f);
        EXPECT_FLOAT_EQ(pkCorner[2].x, fLeft + 8.0f / 640.0f);
        EXPECT_FLOAT_EQ(pkCorner[2].y, 16.0f / 480.0f);
        // This corner gets a first coordinate of 1 once a glyph is chosen. Finding (0, 0) shows
        // that Init makes the rectangles and leaves the glyphs to the first UpdateDigits.
        EXPECT_EQ(pkData->GetPolygonUVs(kDisplay.GetDigitPolygon(uiDigit), 0)[2], NiVec2(0.0f, 0.0f));
    }
    kDisplay.UpdateDigits();
    EXPECT_FLOAT_EQ(kDisplay.GetScreenElements()->GetTranslate().x, 8.0f / 640.0f);
    EXPECT_FLOAT_EQ(kDisplay.GetScreenElements()->GetTranslate().y, 8.0f / 480.0f);
    EXPECT_FLOAT_EQ(kDisplay.GetScreenElements()->GetWorldTranslate().x, 8.0f / 640.0f);
}

TEST_F(FrameRateDisplay, TheDigitsAreBlendedWhiteTexels) {
    NiFrameRateDisplay kDisplay;
    kDisplay.Init(true);
    NiScreenElements* pkElements = kDisplay.GetScreenElements();

    auto* pkAlpha = static_cast<NiAlphaProperty*>(pkElements->FindProperty(NiProperty::ALPHA));
    ASSERT_NE(pkAlpha, nullptr);
    EXPECT_EQ(pkAlpha->GetFlags(), 0xED);
    auto* pkVertexColor = static_cast<NiVertexColorProperty*>(pkElements->FindProperty(NiProperty::VERTEX_COLOR));
    ASSERT_NE(pkVertexColor, nullptr);
    EXPECT_EQ(pkVertexColor->GetFlags(), 0);
    EXPECT_EQ(pkVertexColor->GetSourceMode(), 0u);
    EXPECT_EQ(pkVertexColor->GetLightingMode(), 0u);
    auto* pkMaterial = static_cast<NiMaterialProperty*>(pkElements->FindProperty(NiProperty::MATERIAL));
    ASSERT_EQ(pkMaterial, kDisplay.GetMaterial());
    EXPECT_EQ(pkMaterial->GetEmittance(), NiRgb(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(pkMaterial->GetAlpha(), 1.0f);
    auto* pkTexturing = static_cast<NiTexturingProperty*>(pkElements->FindProperty(NiProperty::TEXTURING));
    ASSERT_NE(pkTexturing, nullptr);
    auto* pkTexture = static_cast<NiSourceTexture*>(pkTexturing->GetBaseTexture());
    ASSERT_NE(pkTexture, nullptr);
    EXPECT_EQ(pkTexture->GetWidth(), 8u);
    EXPECT_EQ(pkTexture->GetHeight(), 256u);
}

TEST_F(FrameRateDisplay, TheTextureHoldsElevenGlyphsOverTransparentBlack) {
    const NiPointer<NiPixelData> spPixels = NiFrameRateDisplay::CreateDigitPixels();
    ASSERT_EQ(spPixels->GetWidth(), 8u);
    ASSERT_EQ(spPixels->GetHeight(), 256u);
    EXPECT_EQ(spPixels->GetPixelStride(), 4u);
    EXPECT_EQ(spPixels->GetPixelFormat(), NiTexelFormat::R8G8B8A8);
    const std::uint8_t* pucPixels = spPixels->GetPixels();
    std::set<std::vector<std::uint8_t>> kDistinct;
    for (std::uint32_t uiGlyph = 0; uiGlyph < 11; ++uiGlyph) {
        std::vector<std::uint8_t> kRows;
        std::uint32_t uiSet = 0;
        for (std::uint32_t uiRow = uiGlyph * 16; uiRow < uiGlyph * 16 + 16; ++uiRow) {
            const std::uint8_t ucBits = NiFrameRateDisplay::GLYPH_ROW_BITS[uiRow];
            kRows.push_back(ucBits);
            for (std::uint32_t uiColumn = 0; uiColumn < 8; ++uiColumn) {
                // Each row has one byte of bits, with 0x80 for the leftmost texel. A texel takes 4
                // bytes and a row 8 texels: glyph 1 starts at row 16, so its column 2 lies at byte
                // (16 x 8 + 2) x 4 = 520 and is tested with 0x80 >> 2 = 0x20.
                const std::uint8_t* pucTexel = pucPixels + (uiRow * 8 + uiColumn) * 4;
                const std::uint8_t ucExpected = (ucBits & (0x80u >> uiColumn)) != 0 ? 255 : 0;
                uiSet += ucExpected != 0;
                for (int iChannel = 0; iChannel < 4; ++iChannel) ASSERT_EQ(pucTexel[iChannel], ucExpected);
            }
        }
        kDistinct.insert(kRows);
        if (uiGlyph == 10) {
            EXPECT_EQ(uiSet, 0u) << "glyph 10 is blank";
        } else {
            EXPECT_GT(uiSet, 20u) << "digit " << uiGlyph << " is drawn";
        }
    }
    EXPECT_EQ(kDistinct.size(), 11u);
    // Eleven glyphs of 16 rows fill 176 rows; the other 80, bytes 5632 to 8191, must be zero.
    for (std::uint32_t uiByte = 176 * 8 * 4; uiByte < 256 * 8 * 4; ++uiByte) ASSERT_EQ(pucPixels[uiByte], 0);
}

}  // namespace
