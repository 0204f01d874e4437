/*
 * Measures frame times and shows the frame rate as three textured digits on screen. TakeSample,
 * meant to run once per frame, feeds a ring of time stamps, running sums and a histogram;
 * UpdateDigits turns the resulting rate into texture coordinates when it differs from the one
 * shown. Init has to come first for digits to exist, since it builds the geometry and clears the
 * statistics. The glyphs come from a text picture packed into row bits, which CreateDigitPixels
 * expands into a texture with the glyphs stacked from top to bottom.
 */
#include "shell/app/NiFrameRateDisplay.h"

#include "engine/core/math/NiRgb.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/pixels/NiTexelFormat.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/renderer/NiRenderTargetGroup.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/screen/NiScreenElements.h"
#include "engine/core/system/NiSystem.h"
#include "engine/core/texture/NiSourceTexture.h"

#include <cstring>
#include <limits>

namespace {

// The glyphs drawn with '#' for a set pixel, 16 rows of 8 each.
constexpr const char* kGlyphPicture[NiFrameRateDisplay::GLYPH_ROWS] = {
    // 0
    "        ", "        ", "  ####  ", " ##  ## ", " ##  ## ", " ##  ## ", " ##  ## ", " ##  ## ",
    " ##  ## ", " ##  ## ", " ##  ## ", " ##  ## ", " ##  ## ", "  ####  ", "        ", "        ",
    // 1
    "        ", "        ", "   ##   ", "  ###   ", " ####   ", "   ##   ", "   ##   ", "   ##   ",
    "   ##   ", "   ##   ", "   ##   ", "   ##   ", "   ##   ", " ###### ", "        ", "        ",
    // 2
    "        ", "        ", "  ####  ", " ##  ## ", "     ## ", "     ## ", "    ##  ", "   ##   ",
    "  ##    ", " ##     ", " ##     ", " ##     ", " ##     ", " ###### ", "        ", "        ",
    // 3
    "        ", "        ", "  ####  ", " ##  ## ", "     ## ", "     ## ", "     ## ", "  ####  ",
    "     ## ", "     ## ", "     ## ", "     ## ", " ##  ## ", "  ####  ", "        ", "        ",
    // 4
    "        ", "        ", "    ##  ", "   ###  ", "  ####  ", " ## ##  ", "##  ##  ", "##  ##  ",
    "####### ", "    ##  ", "    ##  ", "    ##  ", "    ##  ", "    ##  ", "        ", "        ",
    // 5
    "        ", "        ", " ###### ", " ##     ", " ##     ", " ##     ", " #####  ", "     ## ",
    "     ## ", "     ## ", "     ## ", "     ## ", " ##  ## ", "  ####  ", "        ", "        ",
    // 6
    "        ", "        ", "  ####  ", " ##     ", " ##     ", " ##     ", " #####  ", " ##  ## ",
    " ##  ## ", " ##  ## ", " ##  ## ", " ##  ## ", " ##  ## ", "  ####  ", "        ", "        ",
    // 7
    "        ", "        ", " ###### ", "     ## ", "     ## ", "    ##  ", "    ##  ", "   ##   ",
    "   ##   ", "   ##   ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "        ", "        ",
    // 8
    "        ", "        ", "  ####  ", " ##  ## ", " ##  ## ", " ##  ## ", "  ####  ", " ##  ## ",
    " ##  ## ", " ##  ## ", " ##  ## ", " ##  ## ", " ##  ## ", "  ####  ", "        ", "        ",
    // 9
    "        ", "        ", "  ####  ", " ##  ## ", " ##  ## ", " ##  ## ", " ##  ## ", " ##  ## ",
    "  ##### ", "     ## ", "     ## ", "     ## ", "     ## ", "  ####  ", "        ", "        ",
    // blank
    "        ", "        ", "        ", "        ", "        ", "        ", "        ", "        ",
    "        ", "        ", "        ", "        ", "        ", "        ", "        ", "        ",};

// Packs each picture row into one byte with the leftmost column in the highest bit: "  ####  "
// becomes 0x3C and "   ##   " becomes 0x18. IsGlyphPixelSet relies on the same bit order.
constexpr std::array<std::uint8_t, NiFrameRateDisplay::GLYPH_ROWS> RowBitsOf(const char* const* ppcPicture) {
    std::array<std::uint8_t, NiFrameRateDisplay::GLYPH_ROWS> aucRows{};
    for (std::uint32_t uiRow = 0; uiRow < NiFrameRateDisplay::GLYPH_ROWS; ++uiRow) {
        std::uint32_t uiBits = 0;
        for (std::uint32_t uiColumn = 0; uiColumn < NiFrameRateDisplay::DIGIT_WIDTH; ++uiColumn) {
            if (ppcPicture[uiRow][uiColumn] == '#') uiBits |= 0x80u >> uiColumn;
        }
        aucRows[uiRow] = static_cast<std::uint8_t>(uiBits);
    }
    return aucRows;
}

// The size of colour buffer 0 of the renderer's target: the active group, else the main one.
bool TargetSize(float& rfWidth, float& rfHeight) {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    if (pkRenderer == nullptr) return false;
    NiRenderTargetGroup* pkGroup = pkRenderer->GetActiveTargetGroup();
    if (pkGroup == nullptr) pkGroup = pkRenderer->GetMainTargetGroup();
    if (pkGroup == nullptr || pkGroup->GetTargetWidth(0) == 0 || pkGroup->GetTargetHeight(0) == 0) return false;
    rfWidth = static_cast<float>(pkGroup->GetTargetWidth(0));
    rfHeight = static_cast<float>(pkGroup->GetTargetHeight(0));
    return true;
}

// The cast is unchecked; it holds because BuildGeometry creates the elements with
// NiScreenElementsData.
NiScreenElementsData* DataOf(NiScreenElements* pkElements) {
    return static_cast<NiScreenElementsData*>(pkElements->GetModelData());
}

constexpr std::uint32_t kTexelBytes = 4;
constexpr std::uint8_t kOpaqueWhite = 0xFF;
// Each digit is one rectangle: four corners, two triangles; nothing grows.
constexpr int kDigitCorners = 4;
constexpr int kDigitTriangles = 2;
constexpr int kGrowByOne = 1;
constexpr std::uint16_t kTextureSets = 1;

// The whole frames per second of a frame, held to the last bucket; a frame too short to
// measure counts as the fastest.
std::uint32_t HistogramBucket(float fDelta, std::uint32_t uiLast) {
    if (fDelta <= 0.0f) return uiLast;
    const float fRate = 1.0f / fDelta;
    return fRate < static_cast<float>(uiLast) ? static_cast<std::uint32_t>(fRate) : uiLast;
}

// A span too short for a 32-bit rate (a clock near its start) holds the rate at the largest.
std::int32_t WholeRate(float fRate) {
    // This is 2 to the power 31, one above the largest 32-bit integer and exact as a float.
    // Converting a float of this size or more to std::int32_t would be undefined, so the
    // comparison has to come before the cast.
    constexpr float kBeyondLargest = 2147483648.0f;
    return fRate < kBeyondLargest ? static_cast<std::int32_t>(fRate) : std::numeric_limits<std::int32_t>::max();
}

bool IsGlyphPixelSet(std::uint32_t uiRow, std::uint32_t uiColumn) {
    return (NiFrameRateDisplay::GLYPH_ROW_BITS[uiRow] & (0x80u >> uiColumn)) != 0;
}

// The digits blend their white texels over the picture, lit by the material's emittance only.
void AttachDrawingProperties(NiScreenElements& kElements, NiMaterialProperty* pkMaterial) {
    // The texture is made anew for each geometry, while the material is passed in and shared with
    // the display object.
    NiPointer<NiSourceTexture> spTexture =
        NiSourceTexture::CreateFromPixelData(NiFrameRateDisplay::CreateDigitPixels());
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
    spTexturing->SetBaseTexture(spTexture);
    kElements.AttachProperty(spTexturing);

    NiPointer<NiVertexColorProperty> spVertexColor = new NiVertexColorProperty();
    spVertexColor->SetFlags(0);
    spVertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
    spVertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    kElements.AttachProperty(spVertexColor);

    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
    // With these two factors a glyph texel of alpha 1 replaces the picture behind it, and a clear
    // texel of alpha 0 leaves it as it was.
    spAlpha->SetAlphaBlending(true);
    spAlpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    spAlpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    kElements.AttachProperty(spAlpha);

    kElements.AttachProperty(pkMaterial);
}

}  // namespace

const std::array<std::uint8_t, NiFrameRateDisplay::GLYPH_ROWS> NiFrameRateDisplay::GLYPH_ROW_BITS =
    RowBitsOf(kGlyphPicture);

// The material is created once here and reused by each BuildGeometry, so a colour set through
// GetMaterial survives a later Init.
NiFrameRateDisplay::NiFrameRateDisplay() : m_spMaterial(new NiMaterialProperty()) {
    m_spMaterial->SetEmittance(NiRgb(1.0f, 1.0f, 1.0f));
    m_spMaterial->SetAlpha(1.0f);
    ResetStatistics();
}

NiFrameRateDisplay::~NiFrameRateDisplay() = default;

void NiFrameRateDisplay::Init(bool bCreateGeometry, std::uint32_t uiHistogramBuckets) {
    // Geometry from an earlier Init is released before new geometry is built. The polygon numbers
    // go back to -1 because they index into the data that goes away with it.
    if (m_bOwnsGeometry) {
        m_spScreenElements = nullptr;
        for (std::int32_t& riPolygon : m_aiPolygon) riPolygon = -1;
    }
    if (bCreateGeometry) BuildGeometry();
    // The histogram is emptied here and not in ResetStatistics, so resetting the statistics alone
    // keeps its counts. Zero buckets switch it off, as TakeSample checks for an empty one.
    m_kHistogram.assign(uiHistogramBuckets, 0);
    ResetStatistics();
    m_bOwnsGeometry = bCreateGeometry;
}

void NiFrameRateDisplay::ResetStatistics() {
    m_uiSampleCount = 0;
    m_fSum = 0.0f;
    m_fSumOfSquares = 0.0f;
    m_fMinimum = START_MINIMUM;
    m_fMaximum = START_MAXIMUM;
    m_iFrameRate = 0;
    // No measured rate equals -1, so the next UpdateDigits does not take the digits for current,
    // even at rate 0.
    m_iShownFrameRate = -1;
    m_bFirstSample = true;
    // The old time stamps may stay in the ring: with the count and the index both at zero, every
    // slot is overwritten before TakeSample reads one.
    m_uiRingIndex = 0;
}

NiPointer<NiPixelData> NiFrameRateDisplay::CreateDigitPixels() {
    NiPointer<NiPixelData> spPixels = new NiPixelData(TEXTURE_WIDTH, TEXTURE_HEIGHT, NiTexelFormat::R8G8B8A8, 1, 1);
    std::uint8_t* pucPixels = spPixels->GetPixels();
    // The pixels start zeroed, which is transparent black.
    for (std::uint32_t uiRow = 0; uiRow < GLYPH_ROWS; ++uiRow) {
        for (std::uint32_t uiColumn = 0; uiColumn < TEXTURE_WIDTH; ++uiColumn) {
            if (IsGlyphPixelSet(uiRow, uiColumn)) {
                // Sets all four channels of the texel to 0xFF, giving white with full alpha. The
                // rows written run up to GLYPH_ROWS, so TEXTURE_HEIGHT must not be smaller.
                std::memset(pucPixels + (uiRow * TEXTURE_WIDTH + uiColumn) * kTexelBytes, kOpaqueWhite, kTexelBytes);
            }
        }
    }
    return spPixels;
}

void NiFrameRateDisplay::BuildGeometry() {
    auto* pkData = new NiScreenElementsData(false, false, kTextureSets, DIGIT_COUNT, kGrowByOne,
                                            DIGIT_COUNT * kDigitCorners, kGrowByOne, DIGIT_COUNT * kDigitTriangles,
                                            kGrowByOne);
    m_spScreenElements = new NiScreenElements(pkData);

    // Without a target the digits keep pixel units until one exists.
    float fWidth = 1.0f;
    float fHeight = 1.0f;
    TargetSize(fWidth, fHeight);
    const NiVec2 kZero(0.0f, 0.0f);
    for (std::uint32_t uiDigit = 0; uiDigit < DIGIT_COUNT; ++uiDigit) {
        const std::int32_t iPolygon = pkData->AddPolygon(kDigitCorners);
        m_aiPolygon[uiDigit] = iPolygon;
        pkData->SetRectangle(iPolygon, static_cast<float>(uiDigit) * (DIGIT_SPACING + DIGIT_WIDTH) / fWidth, 0.0f,
                             DIGIT_WIDTH / fWidth, DIGIT_HEIGHT / fHeight);
        // All four corners point at the top left texel, which is clear in the picture, so a new
        // digit draws nothing until UpdateDigits gives it real coordinates. That matches the blank
        // glyph recorded below.
        pkData->SetRectangleUVs(iPolygon, 0, kZero, kZero, kZero, kZero);
        m_auiShownGlyph[uiDigit] = BLANK_GLYPH;
    }
    pkData->RefreshBound();

    AttachDrawingProperties(*m_spScreenElements, m_spMaterial);
    // The refreshes come after the properties are attached, so that they take in the finished set.
    m_spScreenElements->RefreshProperties();
    m_spScreenElements->RefreshEffects();
    m_spScreenElements->RefreshWorld(0.0f, true);
}

// The first call after a reset only notes the time, because a frame's length needs two time
// stamps. It neither counts as a sample nor enters the ring.
void NiFrameRateDisplay::TakeSample() {
    const float fNow = NiSecondsSinceStart();
    if (m_bFirstSample) {
        m_bFirstSample = false;
        m_fStartTime = fNow;
        m_fLastTime = fNow;
        return;
    }

    ++m_uiSampleCount;
    m_afRing[m_uiRingIndex] = fNow;
    // After this step the index names the oldest stamp once the ring is full, which is also the
    // slot the next sample overwrites.
    m_uiRingIndex = (m_uiRingIndex + 1) % RING_SIZE;
    if (m_uiSampleCount >= RING_SIZE) {
        // A ring that spans no time keeps the rate it had.
        const float fSpan = fNow - m_afRing[m_uiRingIndex];
        // RING_SIZE stamps enclose RING_SIZE - 1 frames, hence the numerator. The added half
        // rounds to the nearest whole rate: 59.7 becomes 60.2 and is cut to 60. Until the ring has
        // filled once, the rate stays 0.
        if (fSpan > 0.0f) m_iFrameRate = WholeRate(static_cast<float>(RING_SIZE - 1) / fSpan + 0.5f);
    }

    const float fDelta = fNow - m_fLastTime;
    m_fLastTime = fNow;
    m_fSum += fDelta;
    m_fSumOfSquares += fDelta * fDelta;
    if (fDelta < m_fMinimum) m_fMinimum = fDelta;
    if (fDelta > m_fMaximum) m_fMaximum = fDelta;

    // A clock that stepped backwards is kept out of the histogram. The size test also protects the
    // subtraction below, which would wrap around for an empty one.
    if (!m_kHistogram.empty() && fDelta >= 0.0f) {
        ++m_kHistogram[HistogramBucket(fDelta, static_cast<std::uint32_t>(m_kHistogram.size() - 1))];
    }
}

void NiFrameRateDisplay::UpdateDigits() {
    // Nothing is touched while the rate is unchanged, which spares marking the texture coordinates
    // dirty on such frames.
    if (!m_bOwnsGeometry || !m_spScreenElements || m_iFrameRate == m_iShownFrameRate) return;
    m_iShownFrameRate = m_iFrameRate;

    const std::uint32_t uiRate = static_cast<std::uint32_t>(m_iFrameRate);
    const std::uint32_t auiDigit[DIGIT_COUNT] = {(uiRate / 100) % 10, (uiRate / 10) % 10, uiRate % 10};
    NiScreenElementsData* pkData = DataOf(m_spScreenElements);
    // Stays true until the first digit that is not zero, so leading zeros are blanked and later
    // ones are kept: 75 shows as blank, 7, 5 and 105 as 1, 0, 5. A rate of 0 shows three blanks.
    bool bLeading = true;
    for (std::uint32_t uiDigit = 0; uiDigit < DIGIT_COUNT; ++uiDigit) {
        if (auiDigit[uiDigit] != 0) bLeading = false;
        const std::uint32_t uiGlyph = bLeading ? BLANK_GLYPH : auiDigit[uiDigit];
        m_auiShownGlyph[uiDigit] = uiGlyph;
        // The glyphs are stacked in digit order with the blank one last, so the glyph number times
        // the height of one glyph gives its top edge: glyph 3 starts three heights down.
        const float fTop = static_cast<float>(uiGlyph) * m_fGlyphHeight;
        const float fBottom = fTop + m_fGlyphHeight;
        // The corners run top left, bottom left, bottom right, top right, and each glyph spans the
        // full width of the texture.
        pkData->SetRectangleUVs(m_aiPolygon[uiDigit], 0, NiVec2(0.0f, fTop), NiVec2(0.0f, fBottom),
                                NiVec2(1.0f, fBottom), NiVec2(1.0f, fTop));
    }
    // The new coordinates are written straight into the data, so they have to be flagged as
    // changed.
    pkData->MarkDirty(NiGeometryData::DIRTY_TEXTURES);

    float fWidth = 1.0f;
    float fHeight = 1.0f;
    if (TargetSize(fWidth, fHeight)) {
        // The offset is a pixel distance divided by the target size, like the rectangles in
        // BuildGeometry. Without a target the previous position is kept.
        m_spScreenElements->SetTranslate(NiVec3(SCREEN_LEFT / fWidth, SCREEN_TOP / fHeight, 0.0f));
    }
    m_spScreenElements->RefreshWorld(0.0f, true);
}

// Null until Init has built geometry, and null again after an Init without it that released the
// earlier one.
NiScreenElements* NiFrameRateDisplay::GetScreenElements() const { return m_spScreenElements; }

NiMaterialProperty* NiFrameRateDisplay::GetMaterial() const { return m_spMaterial; }
