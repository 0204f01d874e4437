/*
 * Checks the debug overlay from outside: primitives go in through the BrDebugOverlay singleton and
 * are read back as polygons. A polygon is first seen waiting in its batch, through ReadQuads,
 * ReadGlyphs, BatchData or PolygonCount, and later as a batch handed to the renderer, through
 * Drawn. It passes from one to the other when the batch is full, on FlushBatches or on the overlay
 * event, so a test must look on the right side of that step. The tests here that expect something
 * in Drawn call OpenFrame before they draw.
 */
#include "core/debug/BrDebugOverlay.h"

#include "core/debug/BrDebugPage.h"
#include "core/debug/BrDebugScreen.h"
#include "core/events/BrClock.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "tests/core/debug/DebugOverlayFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace debug_test;

namespace {

// The empty subclass gives these tests a suite name of their own while they share the fixture.
class BrDebugOverlayTest : public DebugOverlayFixture {};

// The loops over batches go through this list, so a batch missing from it is not checked by them.
constexpr BrDebugOverlay::Batch kAllBatches[] = {BrDebugOverlay::GLYPH_BATCH, BrDebugOverlay::RECT_BATCH,
                                                 BrDebugOverlay::LINE_BATCH, BrDebugOverlay::SPARE_BATCH};

TEST_F(BrDebugOverlayTest, EveryBatchIsPreSizedWithColoursAndOneUVSetAndDrawsOverTheScene) {
    for (BrDebugOverlay::Batch eBatch : kAllBatches) {
        SCOPED_TRACE(eBatch);
        NiScreenElements* pkBatch = BrDebugOverlay::Get()->GetBatch(eBatch);
        ASSERT_NE(pkBatch, nullptr);
        NiScreenElementsData* pkData = BatchData(eBatch);
        // Room for 100 polygons at six vertices and six indices each, 100 * 6 = 600, and each
        // array grows by its starting size.
        EXPECT_EQ(pkData->GetMaxPQuantity(), 100);
        EXPECT_EQ(pkData->GetPGrowBy(), 100);
        EXPECT_EQ(pkData->GetMaxVQuantity(), 600);
        EXPECT_EQ(pkData->GetVGrowBy(), 600);
        EXPECT_EQ(pkData->GetMaxIQuantity(), 600);
        EXPECT_EQ(pkData->GetIGrowBy(), 600);
        EXPECT_EQ(pkData->GetNormals(), nullptr);
        EXPECT_NE(pkData->GetColors(), nullptr);
        EXPECT_EQ(pkData->GetTextureSets(), 1);

        // The lookup is by property type, which is what makes the static_cast valid. The assertion
        // after it stops the test before a missing property is dereferenced.
        auto* pkZBuffer = static_cast<NiZBufferProperty*>(pkBatch->FindProperty(NiProperty::ZBUFFER));
        ASSERT_NE(pkZBuffer, nullptr);
        EXPECT_EQ(pkZBuffer->GetFlags(), 2);
        EXPECT_EQ(pkZBuffer->GetTestFunction(), 3u);
        auto* pkVertexColour = static_cast<NiVertexColorProperty*>(pkBatch->FindProperty(NiProperty::VERTEX_COLOR));
        ASSERT_NE(pkVertexColour, nullptr);
        // Vertex colours feed the emissive term and lighting uses that term alone, so the colours
        // appear as given without scene lights, and the missing normals do no harm.
        EXPECT_EQ(pkVertexColour->GetSourceMode(), NiVertexColorProperty::SOURCE_EMISSIVE);
        EXPECT_EQ(pkVertexColour->GetLightingMode(), NiVertexColorProperty::LIGHTING_E);
        auto* pkAlpha = static_cast<NiAlphaProperty*>(pkBatch->FindProperty(NiProperty::ALPHA));
        ASSERT_NE(pkAlpha, nullptr);
        EXPECT_EQ(pkAlpha->GetFlags(), 0x22ED);
        auto* pkStencil = static_cast<NiStencilProperty*>(pkBatch->FindProperty(NiProperty::STENCIL));
        ASSERT_NE(pkStencil, nullptr);
        // With both faces drawn, a polygon shows whichever way its corners wind.
        EXPECT_EQ(pkStencil->GetDrawMode(), NiStencilProperty::DRAW_BOTH);
        // The properties reached the state the batch is drawn with.
        ASSERT_NE(pkBatch->GetActiveProperties(), nullptr);
    }
}

TEST_F(BrDebugOverlayTest, OnlyTheGlyphBatchIsTexturedAndItsTextureIsTheFont) {
    auto* pkGlyphTexturing = static_cast<NiTexturingProperty*>(
        BrDebugOverlay::Get()->GetBatch(BrDebugOverlay::GLYPH_BATCH)->FindProperty(NiProperty::TEXTURING));
    ASSERT_NE(pkGlyphTexturing, nullptr);
    NiTexturingProperty::Map* pkBase = pkGlyphTexturing->GetBaseMap();
    ASSERT_NE(pkBase, nullptr);
    // Compares pointers: the batch must use the overlay's own font texture object, not an equal
    // copy.
    EXPECT_EQ(pkBase->GetTexture(), BrDebugOverlay::Get()->GetFontTexture());
    EXPECT_EQ(pkBase->GetTextureIndex(), 0u);
    EXPECT_EQ(pkBase->GetClampMode(), 3u);
    EXPECT_EQ(pkBase->GetFilterMode(), 1u);
    // Without a transform, the UVs stored for each glyph address the font texture directly.
    EXPECT_EQ(pkBase->GetTextureTransform(), nullptr);

    // Two ways of being untextured are told apart: the spare batch has a texturing property
    // without a base map, while the rectangle and line batches have no such property.
    auto* pkSpareTexturing = static_cast<NiTexturingProperty*>(
        BrDebugOverlay::Get()->GetBatch(BrDebugOverlay::SPARE_BATCH)->FindProperty(NiProperty::TEXTURING));
    ASSERT_NE(pkSpareTexturing, nullptr);
    EXPECT_EQ(pkSpareTexturing->GetBaseMap(), nullptr);
    EXPECT_EQ(BrDebugOverlay::Get()->GetBatch(BrDebugOverlay::RECT_BATCH)->FindProperty(NiProperty::TEXTURING),
              nullptr);
    EXPECT_EQ(BrDebugOverlay::Get()->GetBatch(BrDebugOverlay::LINE_BATCH)->FindProperty(NiProperty::TEXTURING),
              nullptr);
}

TEST_F(BrDebugOverlayTest, TheFontTextureIsOpaqueWhiteWhereTheBitmapIsSetAndClearElsewhere) {
    NiSourceTexture* pkTexture = BrDebugOverlay::Get()->GetFontTexture();
    ASSERT_NE(pkTexture, nullptr);
    EXPECT_EQ(pkTexture->GetPrefs().m_iPixelLayout, 2);
    EXPECT_EQ(pkTexture->GetPrefs().m_iAlphaFormat, 1);
    EXPECT_EQ(pkTexture->GetPrefs().m_iMipMapped, 2);
    NiPixelData* pkPixels = pkTexture->GetPixelData();
    ASSERT_NE(pkPixels, nullptr);
    EXPECT_EQ(pkPixels->GetWidth(), 128u);
    EXPECT_EQ(pkPixels->GetHeight(), 128u);
    EXPECT_EQ(pkPixels->GetNumMipmapLevels(), 1u);
    EXPECT_EQ(pkPixels->GetNumFaces(), 1u);
    EXPECT_EQ(pkPixels->GetPixelFormat(), NiTexelFormat::B8G8R8A8);
    EXPECT_GT(pkPixels->GetRevisionID(), 1u);
    // Counting mismatches gives one number on failure instead of up to 128 * 128 = 16384 messages.
    std::uint32_t uiMismatches = 0;
    for (std::uint32_t uiY = 0; uiY < 128; ++uiY) {
        for (std::uint32_t uiX = 0; uiX < 128; ++uiX) {
            std::uint32_t uiPixel = 0;
            // The four bytes are compared as one value. Both expected values, all ones and zero,
            // read the same in any byte order, so the check does not depend on the order of the
            // channels.
            std::memcpy(&uiPixel, pkPixels->PixelAddress(uiX, uiY), 4);
            // The comparison binds tighter than the outer conditional, so this adds 1 for a
            // differing pixel and 0 for a matching one.
            uiMismatches += uiPixel != (BrDebugFont::IsPixelSet(uiX, uiY) ? 0xFFFFFFFFu : 0u) ? 1u : 0u;
        }
    }
    EXPECT_EQ(uiMismatches, 0u);
}

TEST_F(BrDebugOverlayTest, TextDrawsEachPrintableByteFromItsGlyphCellEightPixelsApart) {
    // The literal is split before B because a hex escape takes every hex digit that follows, and
    // "\xC8B" would be read as one character.
    BrDebugOverlay::Get()->DrawText(100, 50, "A~\x01\xC8" "B", 0x80FF0000);
    const std::vector<Quad> kQuads = ReadQuads(BrDebugOverlay::GLYPH_BATCH);
    ASSERT_EQ(kQuads.size(), 3u);
    // 'A' is glyph 33: cell (5, 2), source (45, 32) to (53, 47).
    const Quad& kA = kQuads[0];
    // The code of 'A' is 65, and 65 - 32 = 33 = 2 * 14 + 5, hence column 5 of row 2. The source
    // corner follows as 5 * 9 = 45 and 2 * 16 = 32.
    EXPECT_FLOAT_EQ(kA.Left(), 100.0f);
    EXPECT_FLOAT_EQ(kA.Top(), 50.0f);
    EXPECT_FLOAT_EQ(kA.Width(), 8.0f);
    EXPECT_FLOAT_EQ(kA.Height(), 15.0f);
    // Corner 0 is the top left and corner 2 the bottom right, so these two pin down the whole
    // source rectangle.
    EXPECT_FLOAT_EQ(kA.m_akUVs[0].x, 45.0f / 128.0f);
    EXPECT_FLOAT_EQ(kA.m_akUVs[0].y, 32.0f / 128.0f);
    EXPECT_FLOAT_EQ(kA.m_akUVs[2].x, 53.0f / 128.0f);
    EXPECT_FLOAT_EQ(kA.m_akUVs[2].y, 47.0f / 128.0f);
    // The packed colour is ARGB: 0xFF in the red byte gives 1.0 and 0x80 in the alpha byte gives
    // 128 / 255.
    EXPECT_FLOAT_EQ(kA.m_kColour.r, 1.0f);
    EXPECT_FLOAT_EQ(kA.m_kColour.g, 0.0f);
    EXPECT_FLOAT_EQ(kA.m_kColour.a, 128.0f / 255.0f);
    // The control byte and the byte above 127 neither draw nor advance.
    const std::vector<Glyph> kGlyphs = ReadGlyphs();
    EXPECT_EQ(GlyphText(kGlyphs), "A~B");
    // 100 + 8 and 100 + 2 * 8: 'B' follows '~' directly, with no gap for the two skipped bytes.
    EXPECT_EQ(kGlyphs[1].m_iX, 108);
    EXPECT_EQ(kGlyphs[2].m_iX, 116);
}

TEST_F(BrDebugOverlayTest, FilledRectanglesCoverBothEdgePixelsAtDepthOne) {
    BrDebugOverlay::Get()->FillRect(10, 20, 29, 24, 0xFF00FF00);
    // The right edge lies one short of the left, 9 - 10 + 1 = 0 pixels wide, so no polygon is
    // added.
    BrDebugOverlay::Get()->FillRect(10, 20, 9, 24, 0xFF00FF00);
    const std::vector<Quad> kQuads = ReadQuads(BrDebugOverlay::RECT_BATCH);
    ASSERT_EQ(kQuads.size(), 1u);
    EXPECT_FLOAT_EQ(kQuads[0].Left(), 10.0f);
    EXPECT_FLOAT_EQ(kQuads[0].Top(), 20.0f);
    // Both edges count: 29 - 10 + 1 = 20 wide and 24 - 20 + 1 = 5 high.
    EXPECT_FLOAT_EQ(kQuads[0].Width(), 20.0f);
    EXPECT_FLOAT_EQ(kQuads[0].Height(), 5.0f);
    for (const NiVec3& kCorner : kQuads[0].m_akCorners) {
        EXPECT_FLOAT_EQ(kCorner.z, 1.0f);
    }
    EXPECT_EQ(ToArgb(kQuads[0].m_kColour), 0xFF00FF00u);
}

TEST_F(BrDebugOverlayTest, LineCornersLieHalfTheWidthAsideAlongTheDocumentedAngle) {
    // b = a - 1.5728 and c = a + 1.5728, not a right angle: a horizontal line's corners lean
    // 0.002 pixels back.
    struct Case {
        // Start x, start y, end x, end y, in the order DrawLine takes them.
        std::uint32_t m_auiEnds[4];
        std::uint32_t m_uiWidth;
        // Four x, y pairs in polygon order: corners 0 and 3 lie at the line's end, 1 and 2 at its
        // start.
        float m_afCorners[8];
    };
    // The first line starts at (10, 20), moved to the pixel centre (10.5, 20.5). Half its width is
    // 1, giving y = 21.5 and 19.5, and the angle pulls x back to 10.498. The second has half width
    // 2, so its lean doubles to 0.004: 25.5 becomes 25.496.
    const Case akCases[] = {
        {{10, 20, 30, 20}, 2, {30.497996f, 21.499998f, 10.497996f, 21.499998f, 10.497996f, 19.500002f, 30.497996f, 19.500002f}},
        {{5, 5, 5, 25}, 4, {3.500004f, 25.495993f, 3.500004f, 5.495993f, 7.499996f, 5.495993f, 7.499996f, 25.495993f}},
    };
    for (const Case& kCase : akCases) {
        BrDebugOverlay::Get()->DrawLine(kCase.m_auiEnds[0], kCase.m_auiEnds[1], kCase.m_auiEnds[2],
                                        kCase.m_auiEnds[3], 0xFF20A040, kCase.m_uiWidth);
    }
    const std::vector<Quad> kQuads = ReadQuads(BrDebugOverlay::LINE_BATCH);
    ASSERT_EQ(kQuads.size(), 2u);
    for (std::size_t i = 0; i < kQuads.size(); ++i) {
        // One colour on every corner.
        const NiRgba* pkColours = BatchData(BrDebugOverlay::LINE_BATCH)->GetPolygonColors(static_cast<int>(i));
        ASSERT_NE(pkColours, nullptr);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(ToArgb(pkColours[j]), 0xFF20A040u) << i << " corner " << j;
        }
        for (int j = 0; j < 4; ++j) {
            // The tolerance is a tenth of the 0.002 lean, so corners placed at a true right angle
            // would fail here.
            EXPECT_NEAR(kQuads[i].m_akCorners[j].x, akCases[i].m_afCorners[2 * j], 2e-4) << i << " corner " << j;
            EXPECT_NEAR(kQuads[i].m_akCorners[j].y, akCases[i].m_afCorners[2 * j + 1], 2e-4) << i << " corner " << j;
            EXPECT_FLOAT_EQ(kQuads[i].m_akCorners[j].z, 1.0f);
        }
    }
}

TEST_F(BrDebugOverlayTest, PositionsBecomeFractionsOfTheClientSize) {
    ASSERT_TRUE(BrDebugScreen::SetSize(800, 600));
    BrDebugOverlay::Get()->FillRect(400, 300, 479, 359, 0xFFFFFFFF);
    // Reads the stored vertices, because ReadQuads reports positions in pixels.
    const NiVec3* pkCorners = BatchData(BrDebugOverlay::RECT_BATCH)->GetPolygonVertices(0);
    EXPECT_FLOAT_EQ(pkCorners[0].x, 0.5f);
    EXPECT_FLOAT_EQ(pkCorners[0].y, 0.5f);
    // The inclusive right and bottom edges add a pixel before the division: 480 / 800 and 360 /
    // 600 are both 0.6.
    EXPECT_FLOAT_EQ(pkCorners[2].x, 0.6f);
    EXPECT_FLOAT_EQ(pkCorners[2].y, 0.6f);
    // Positions are divided by the client size, so a zero width is refused.
    EXPECT_FALSE(BrDebugScreen::SetSize(0, 600));
}

TEST_F(BrDebugOverlayTest, AFullBatchIsDrawnBeforeItsNinetySeventhPolygon) {
    OpenFrame();
    struct Case {
        BrDebugOverlay::Batch m_eBatch;
        // Adds exactly one polygon to m_eBatch per call, which the counts below rely on.
        std::function<void()> m_kDraw;
    };
    const Case akCases[] = {
        {BrDebugOverlay::GLYPH_BATCH, [] { BrDebugOverlay::Get()->DrawGlyph(0, 0, 8, 15, 1, 1, 0xFFFFFFFF); }},
        {BrDebugOverlay::RECT_BATCH, [] { BrDebugOverlay::Get()->FillRect(1, 1, 4, 4, 0xFFFFFFFF); }},
        {BrDebugOverlay::LINE_BATCH, [] { BrDebugOverlay::Get()->DrawLine(1, 1, 9, 9, 0xFFFFFFFF, 1); }},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_eBatch);
        // Forgets the draw made by the previous case, so that Drawn starts empty.
        m_pkRenderer->m_kDrawn.clear();
        for (int i = 0; i < 96; ++i) {
            kCase.m_kDraw();
        }
        EXPECT_TRUE(Drawn().empty());
        // The limit is 96 polygons, below the 100 the batch has room for.
        EXPECT_EQ(PolygonCount(kCase.m_eBatch), 96u);
        // The 97th call first sends out the 96 waiting polygons and then adds its own, leaving a
        // count of 1. Batches holding a leftover polygon from earlier cases are not drawn along
        // with it.
        kCase.m_kDraw();
        ASSERT_EQ(Drawn().size(), 1u);
        EXPECT_EQ(Drawn()[0], BatchObject(kCase.m_eBatch));
        EXPECT_EQ(PolygonCount(kCase.m_eBatch), 1u);
    }
}

TEST_F(BrDebugOverlayTest, FlushingDrawsEachBatchThatHoldsPolygonsAndEmptiesIt) {
    OpenFrame();
    BrDebugOverlay::Get()->DrawLine(1, 1, 9, 9, 0xFFFFFFFF, 1);
    BrDebugOverlay::Get()->DrawText(0, 0, "x", 0xFFFFFFFF);
    BrDebugOverlay::Get()->FlushBatches();
    // The line was added first, yet the glyph batch is drawn first: the order follows the batches,
    // not the calls.
    EXPECT_EQ(Drawn(), (std::vector<const void*>{BatchObject(BrDebugOverlay::GLYPH_BATCH),
                                                 BatchObject(BrDebugOverlay::LINE_BATCH)}));
    for (BrDebugOverlay::Batch eBatch : kAllBatches) {
        EXPECT_EQ(PolygonCount(eBatch), 0u);
    }
    BrDebugOverlay::Get()->FlushBatches();
    // Still the two draws from before: batches that are empty add nothing.
    EXPECT_EQ(Drawn().size(), 2u);
}

// A page that logs what the overlay asks of it.
class LoggingPage : public BrDebugPage {
public:
    LoggingPage(const char* pcTitle, std::string& rkLog) : BrDebugPage(pcTitle), m_rkLog(rkLog) {}
    void OnOpen() override { m_rkLog += "open;"; }
    void OnClose() override { m_rkLog += "close;"; }
    void OnFrame() override {
        m_rkLog += "frame;";
        // Puts a polygon in the glyph batch, as an empty batch would leave no trace in Drawn. Draw
        // does the same, so each step can be seen being flushed.
        BrDebugOverlay::Get()->DrawText(0, 0, "f", 0xFFFFFFFF);
    }
    void Draw() override {
        m_rkLog += "draw;";
        BrDebugOverlay::Get()->DrawText(0, 0, "d", 0xFFFFFFFF);
    }

private:
    // Held by reference, so the string must outlive the page.
    std::string& m_rkLog;
};

TEST_F(BrDebugOverlayTest, TheOverlayEventDrawsTheShownPageThenRunsItsFrameStepEachFlushedAtOnce) {
    OpenFrame();
    std::string kLog;
    LoggingPage kPage("Shown", kLog);
    // The page already belongs to the overlay but is not shown, so the event must not reach it.
    g_pkOverlaySource->Notify();
    EXPECT_EQ(kLog, "");
    EXPECT_TRUE(Drawn().empty());

    ASSERT_TRUE(BrDebugOverlay::Get()->ShowPage("shown"));
    g_pkOverlaySource->Notify();
    EXPECT_EQ(kLog, "open;draw;frame;");
    // Two entries mean one flush after each step. A single flush at the end would put both letters
    // in one draw.
    EXPECT_EQ(Drawn(), (std::vector<const void*>{BatchObject(BrDebugOverlay::GLYPH_BATCH),
                                                 BatchObject(BrDebugOverlay::GLYPH_BATCH)}));
    // The frame clock does not draw.
    g_pkClock->Advance(0.1f);
    EXPECT_EQ(kLog, "open;draw;frame;");
}

TEST_F(BrDebugOverlayTest, TheOverlayListensToTheClockAndTheOverlaySourceUntilItIsDestroyed) {
    EXPECT_TRUE(g_pkClock->HasListener(BrDebugOverlay::Get()));
    EXPECT_TRUE(g_pkOverlaySource->HasListener(BrDebugOverlay::Get()));
    // With an overlay in place, Create answers the existing one instead of making a second.
    EXPECT_EQ(BrDebugOverlay::Create(), BrDebugOverlay::Get());
    BrDebugOverlay::Destroy();
    EXPECT_EQ(BrDebugOverlay::Get(), nullptr);
    // Zero listeners also shows the overlay was the last one registered; had it stayed, the
    // sources would keep a pointer to a destroyed object.
    EXPECT_EQ(g_pkClock->GetListenerCount(), 0u);
    EXPECT_EQ(g_pkOverlaySource->GetListenerCount(), 0u);
}

}  // namespace
