#pragma once
// The frame rate as three digits in the top left corner of the screen, drawn as screen
// elements with a small built-in digit texture, and simple frame-time statistics.
//
// The rate is taken over a ring of the last 20 sample times: 19 frames over the time the
// ring spans, rounded to whole frames per second. The first sample only starts the clock.
//
// Digit texture: 8 x 256 pixels, 32-bit RGBA, one level. Rows 0 to 175 hold 11 glyphs of
// 16 rows (the digits 0 to 9, then a blank), one bit per pixel, bit 7 leftmost: a set bit is
// opaque white, a clear bit transparent black; rows 176 to 255 are transparent black.

#include "engine/core/object/NiPointer.h"

#include <array>
#include <cstdint>
#include <vector>

class NiMaterialProperty;
class NiPixelData;
class NiScreenElements;

class NiFrameRateDisplay {
public:
    static constexpr std::uint32_t RING_SIZE = 20;
    static constexpr std::uint32_t DIGIT_COUNT = 3;
    static constexpr std::uint32_t DIGIT_WIDTH = 8;
    static constexpr std::uint32_t DIGIT_HEIGHT = 16;
    static constexpr std::uint32_t GLYPH_COUNT = 11;
    static constexpr std::uint32_t BLANK_GLYPH = 10;
    static constexpr std::uint32_t TEXTURE_WIDTH = 8;
    static constexpr std::uint32_t TEXTURE_HEIGHT = 256;
    static constexpr std::uint32_t GLYPH_ROWS = GLYPH_COUNT * DIGIT_HEIGHT;
    static constexpr float DIGIT_SPACING = 3.0f;
    static constexpr float SCREEN_LEFT = 8.0f;
    static constexpr float SCREEN_TOP = 8.0f;
    static constexpr float START_MINIMUM = 100000.0f;
    static constexpr float START_MAXIMUM = -100000.0f;

    // One row of pixels per byte, bit 7 leftmost.
    static const std::array<std::uint8_t, GLYPH_ROWS> GLYPH_ROW_BITS;

    // No geometry yet; statistics as Init leaves them.
    NiFrameRateDisplay();
    ~NiFrameRateDisplay();
    NiFrameRateDisplay(const NiFrameRateDisplay&) = delete;
    NiFrameRateDisplay& operator=(const NiFrameRateDisplay&) = delete;

    // Drops the geometry it owns, builds new geometry when asked (placed on the renderer's
    // target), makes a zeroed histogram of that many buckets (none for 0) and resets the
    // statistics.
    void Init(bool bCreateGeometry, std::uint32_t uiHistogramBuckets = 0);
    // One frame, at NiSecondsSinceStart.
    void TakeSample();
    // Shows the current rate when it changed since it was last shown.
    void UpdateDigits();

    NiScreenElements* GetScreenElements() const;
    NiMaterialProperty* GetMaterial() const;
    bool OwnsGeometry() const { return m_bOwnsGeometry; }
    // The glyph shown by digit 0 (hundreds) to 2 (ones).
    std::uint32_t GetShownGlyph(std::uint32_t uiDigit) const {
        return uiDigit < DIGIT_COUNT ? m_auiShownGlyph[uiDigit] : BLANK_GLYPH;
    }
    // The polygon of each digit in the screen elements.
    std::int32_t GetDigitPolygon(std::uint32_t uiDigit) const {
        return uiDigit < DIGIT_COUNT ? m_aiPolygon[uiDigit] : -1;
    }

    std::int32_t GetFrameRate() const { return m_iFrameRate; }
    std::int32_t GetShownFrameRate() const { return m_iShownFrameRate; }
    std::uint32_t GetSampleCount() const { return m_uiSampleCount; }
    float GetSum() const { return m_fSum; }
    float GetSumOfSquares() const { return m_fSumOfSquares; }
    float GetMinimum() const { return m_fMinimum; }
    float GetMaximum() const { return m_fMaximum; }
    float GetStartTime() const { return m_fStartTime; }
    std::uint32_t GetBucketCount() const { return static_cast<std::uint32_t>(m_kHistogram.size()); }
    std::uint32_t GetBucket(std::uint32_t uiBucket) const {
        return uiBucket < m_kHistogram.size() ? m_kHistogram[uiBucket] : 0;
    }

    // The digit texture's pixels as described above.
    static NiPointer<NiPixelData> CreateDigitPixels();

private:
    void BuildGeometry();
    void ResetStatistics();

    NiPointer<NiScreenElements> m_spScreenElements;
    std::int32_t m_aiPolygon[DIGIT_COUNT] = {-1, -1, -1};
    std::uint32_t m_auiShownGlyph[DIGIT_COUNT] = {BLANK_GLYPH, BLANK_GLYPH, BLANK_GLYPH};
    bool m_bOwnsGeometry = false;
    std::int32_t m_iFrameRate = 0;
    std::int32_t m_iShownFrameRate = -1;
    std::uint32_t m_uiSampleCount = 0;
    float m_fSum = 0.0f;
    float m_fSumOfSquares = 0.0f;
    float m_fMinimum = START_MINIMUM;
    float m_fMaximum = START_MAXIMUM;
    bool m_bFirstSample = true;
    float m_fStartTime = 0.0f;
    float m_fLastTime = 0.0f;
    float m_afRing[RING_SIZE] = {};
    std::uint32_t m_uiRingIndex = 0;
    std::vector<std::uint32_t> m_kHistogram;
    // One digit's height in texture coordinates.
    float m_fGlyphHeight = static_cast<float>(DIGIT_HEIGHT) / static_cast<float>(TEXTURE_HEIGHT);
    NiPointer<NiMaterialProperty> m_spMaterial;
};
