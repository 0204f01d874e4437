/*
 * Drives BrDebugLines with a renderer that records each draw, and checks its five lists:
 * triangles, lines, text in the scene, screen rectangles and screen text. Adding a shape only
 * gathers vertices; a list is drawn when a further shape finds it full, or by Flush, and is empty
 * afterwards. Most tests therefore add shapes, flush, and read the recorded vertices, colours,
 * texture coordinates and indices. Screen positions also depend on the size kept in BrDebugScreen,
 * which the fixture sets and puts back.
 */
#include "core/debug/BrDebugLines.h"

#include "core/debug/BrDebugScreen.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/geometry/NiTriBasedGeomData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/screen/NiScreenElements.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "shell/fonts/NiFont.h"

#include "tests/support/NffFileWriter.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/engine/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one immediate draw handed the renderer: the vertices in use and the triangle list.
struct DrawRecord {
    const void* pvGeometry = nullptr;
    std::vector<NiVec3> kVertices;
    std::vector<NiRgba> kColours;
    std::vector<NiVec2> kUVs;
    std::vector<std::uint16_t> kIndices;
};

// Copies each draw's data at the moment of the draw, since BrDebugLines empties its lists
// afterwards. The constructor opens a frame and a render target group, because BrDebugLines sends
// no draws outside them.
class CapturingRenderer : public test_support::RecordingRenderer {
public:
    CapturingRenderer() {
        StartFrame();
        BeginUsingRenderTargetGroup(GetMainGroup(), CLEAR_ALL);
    }

    void DrawTriShape(NiTriShape* pkShape) override {
        RecordingRenderer::DrawTriShape(pkShape);
        DrawRecord kRecord = Capture(pkShape);
        const auto* pkData = static_cast<const NiTriBasedGeomData*>(pkShape->GetModelData());
        std::uint16_t usPrimitives = 0;
        const std::uint16_t* pusLengths = nullptr;
        const std::uint16_t* pusIndices = nullptr;
        std::uint32_t uiIndexCount = 0;
        pkData->GetTriangleList(usPrimitives, pusLengths, pusIndices, uiIndexCount);
        kRecord.kIndices.assign(pusIndices, pusIndices + uiIndexCount);
        m_kDraws.push_back(std::move(kRecord));
    }
    void DrawLines(NiLines* pkLines) override {
        RecordingRenderer::DrawLines(pkLines);
        // Lines have no index list: vertices are taken in pairs, so kIndices stays empty.
        m_kDraws.push_back(Capture(pkLines));
    }

    std::vector<DrawRecord> m_kDraws;

private:
    static DrawRecord Capture(NiGeometry* pkGeometry) {
        const NiGeometryData* pkData = pkGeometry->GetModelData();
        // The active count has to be read at each draw, since it changes from batch to batch (400,
        // then 2) while the list object stays the same.
        const std::uint16_t usCount = pkData->GetActiveVertexCount();
        DrawRecord kRecord;
        kRecord.pvGeometry = pkGeometry;
        kRecord.kVertices.assign(pkData->GetVertices(), pkData->GetVertices() + usCount);
        // Colours and texture coordinates are optional and stay empty when the list has none.
        if (pkData->GetColors()) kRecord.kColours.assign(pkData->GetColors(), pkData->GetColors() + usCount);
        if (pkData->GetUVSet(0)) kRecord.kUVs.assign(pkData->GetUVSet(0), pkData->GetUVSet(0) + usCount);
        return kRecord;
    }
};

// Floats are compared exactly, so an expected value has to be written in steps that round as the
// code's do, such as 60 / 600 + 16 / 600.
void ExpectVec3(const NiVec3& kActual, float fX, float fY, float fZ) {
    EXPECT_EQ(kActual.x, fX);
    EXPECT_EQ(kActual.y, fY);
    EXPECT_EQ(kActual.z, fZ);
}

void ExpectUV(const NiVec2& kActual, float fU, float fV) {
    EXPECT_EQ(kActual.x, fU);
    EXPECT_EQ(kActual.y, fV);
}

void ExpectColour(const NiRgba& kActual, const NiRgba& kExpected) {
    EXPECT_EQ(kActual.r, kExpected.r);
    EXPECT_EQ(kActual.g, kExpected.g);
    EXPECT_EQ(kActual.b, kExpected.b);
    EXPECT_EQ(kActual.a, kExpected.a);
}

// A 256 x 64 font texture: 'A' is 10 by 16 pixels, the space 8, 'B' 12; 'Z' is missing.
constexpr float kU = 1.0f / 256.0f;
// Each rectangle is left, top, right, bottom in texture fractions: 'B' runs from 32 to 44 of 256
// pixels, 12 wide, and 0.25 of 64 is 16 high. 'Z' has no entry, so text with it shows what stands
// in for a missing code.
test_support::NffSpec TestFont() {
    test_support::NffSpec spec;
    spec.codes = {'A', ' ', 'B'};
    spec.rects = {{0.0f, 0.0f, 10 * kU, 0.25f}, {16 * kU, 0.0f, 24 * kU, 0.25f}, {32 * kU, 0.25f, 44 * kU, 0.5f}};
    spec.textureWidth = 256;
    spec.textureHeight = 64;
    return spec;
}

// Alpha is not 1, so a list that dropped it would be noticed.
const NiRgba kRed(1.0f, 0.0f, 0.0f, 0.5f);

// The fixture writes the font file to a temporary directory and sets the shared screen size to 800
// x 600. It puts the default back, since the size would otherwise carry over into later tests.
// m_kLines is built from m_spRenderer, so the renderer has to be declared first.
class BrDebugLinesTest : public ::testing::Test {
protected:
    BrDebugLinesTest() {
        m_kDir.WriteFile("Arial10.NFF", test_support::NffFile(TestFont()));
        BrDebugScreen::SetSize(800, 600);
    }
    ~BrDebugLinesTest() override { BrDebugScreen::SetSize(BrDebugScreen::kDefaultWidth, BrDebugScreen::kDefaultHeight); }

    // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on.
    void UseFont() { ASSERT_TRUE(m_kLines.SetFont((m_kDir / "Arial10.NFF").c_str())); }
    const std::vector<DrawRecord>& Draws() const { return m_spRenderer->m_kDraws; }

    test_support::TempDirectory m_kDir;
    NiPointer<CapturingRenderer> m_spRenderer = new CapturingRenderer();
    BrDebugLines m_kLines{m_spRenderer};
};

TEST_F(BrDebugLinesTest, LinesAreDrawnInPairsOnceFourHundredVerticesWait) {
    // 200 lines of two vertices fill the list to 400 without drawing it.
    for (int i = 0; i < 200; ++i) {
        m_kLines.AddLine(NiVec3(float(i), 1.0f, 2.0f), NiVec3(float(i), 3.0f, 4.0f), kRed);
    }
    EXPECT_TRUE(Draws().empty());
    // This line finds the list full, so the 400 are drawn first and it begins the next batch
    // alone.
    m_kLines.AddLine(NiVec3(7.0f, 7.0f, 7.0f), NiVec3(8.0f, 8.0f, 8.0f), kRed);
    ASSERT_EQ(Draws().size(), 1u);
    const DrawRecord& kFull = Draws()[0];
    EXPECT_EQ(kFull.pvGeometry, m_kLines.GetLines());
    ASSERT_EQ(kFull.kVertices.size(), 400u);
    ExpectVec3(kFull.kVertices[0], 0.0f, 1.0f, 2.0f);
    ExpectVec3(kFull.kVertices[1], 0.0f, 3.0f, 4.0f);
    ExpectVec3(kFull.kVertices[399], 199.0f, 3.0f, 4.0f);
    ExpectColour(kFull.kColours[0], kRed);
    ExpectColour(kFull.kColours[399], kRed);

    m_kLines.Flush();
    ASSERT_EQ(Draws().size(), 2u);
    ASSERT_EQ(Draws()[1].kVertices.size(), 2u);
    ExpectVec3(Draws()[1].kVertices[1], 8.0f, 8.0f, 8.0f);
    // A drawn list is left with no active vertices, or the same lines would be drawn again by the
    // next Flush.
    EXPECT_EQ(m_kLines.GetLines()->GetModelData()->GetActiveVertexCount(), 0u);
}

TEST_F(BrDebugLinesTest, QuadsBecomeTrianglesOneTwoFourAndOneFourThree) {
    // Each corner carries its number as x, so the order of the triangles can be read back: 1, 2, 4
    // and then 1, 4, 3.
    const NiVec3 k1(1, 0, 0), k2(2, 0, 0), k3(3, 0, 0), k4(4, 0, 0);
    m_kLines.AddQuad(k1, k2, k3, k4, kRed);
    m_kLines.Flush();
    ASSERT_EQ(Draws().size(), 1u);
    const DrawRecord& kDraw = Draws()[0];
    EXPECT_EQ(kDraw.pvGeometry, m_kLines.GetTriangles());
    ASSERT_EQ(kDraw.kVertices.size(), 6u);
    const float afExpectedX[] = {1, 2, 4, 1, 4, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(kDraw.kVertices[i].x, afExpectedX[i]);
        ExpectColour(kDraw.kColours[i], kRed);
    }
    EXPECT_EQ(kDraw.kIndices, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(BrDebugLinesTest, QuadsFlushOnlyOnceMoreThan594VerticesWait) {
    const NiVec3 k0(0, 0, 0);
    // A quad takes six vertices. After 99 quads 594 wait, which is not more than 594, so the 100th
    // is still added; the 101st finds 600 and draws them first.
    for (int i = 0; i < 100; ++i) m_kLines.AddQuad(k0, k0, k0, k0, kRed);   // 600 vertices
    EXPECT_TRUE(Draws().empty());
    m_kLines.AddQuad(k0, k0, k0, k0, kRed);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].kVertices.size(), 600u);
    EXPECT_EQ(Draws()[0].kIndices.size(), 600u);   // 200 triangles
    m_kLines.Flush();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[1].kVertices.size(), 6u);
    EXPECT_EQ(Draws()[1].kIndices.size(), 6u);
}

TEST_F(BrDebugLinesTest, Text3DLaysGlyphsAlongXAndLineFeedsByTheHeightOfA) {
    UseFont();
    m_kLines.AddText3D(NiVec3(100, 200, 5), kRed, "AB\nZ", 2.0f, 3.0f);
    m_kLines.Flush();
    ASSERT_EQ(Draws().size(), 1u);
    const DrawRecord& kDraw = Draws()[0];
    EXPECT_EQ(kDraw.pvGeometry, m_kLines.GetText3D());
    ASSERT_EQ(kDraw.kVertices.size(), 12u);
    // 'A': 20 x 48 at (100, 200).
    ExpectVec3(kDraw.kVertices[0], 100, 200, 5);
    // 'A' is 10 x 16 pixels, scaled by 2 across and 3 down to 20 x 48.
    ExpectVec3(kDraw.kVertices[1], 120, 200, 5);
    ExpectVec3(kDraw.kVertices[2], 120, 248, 5);
    ExpectVec3(kDraw.kVertices[3], 100, 248, 5);
    // 'B' follows it: 24 wide.
    ExpectVec3(kDraw.kVertices[4], 120, 200, 5);
    ExpectVec3(kDraw.kVertices[6], 144, 248, 5);
    ExpectUV(kDraw.kUVs[4], 32 * kU, 0.25f);
    ExpectUV(kDraw.kUVs[5], 44 * kU, 0.25f);
    ExpectUV(kDraw.kUVs[6], 44 * kU, 0.5f);
    ExpectUV(kDraw.kUVs[7], 32 * kU, 0.5f);
    // The missing 'Z' is a space, one line (16 x 3) further on.
    ExpectVec3(kDraw.kVertices[8], 100, 248, 5);
    // The space is 8 * 2 = 16 wide, giving x = 116, and its lower edge is 248 + 48 = 296.
    ExpectVec3(kDraw.kVertices[10], 116, 296, 5);
    ExpectUV(kDraw.kUVs[8], 16 * kU, 0.0f);
    for (const NiRgba& kColour : kDraw.kColours) ExpectColour(kColour, kRed);
    // The four corners are shared by two triangles, and each glyph's indices start four higher
    // than the last one's.
    EXPECT_EQ(kDraw.kIndices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
}

TEST_F(BrDebugLinesTest, Text3DFlushesOnce4800VerticesWait) {
    UseFont();
    // 1200 glyphs of four vertices make exactly 4800, which still wait; the one after them causes
    // the draw.
    const std::string kGlyphs(1200, 'A');
    m_kLines.AddText3D(NiVec3(0, 0, 0), kRed, kGlyphs.c_str(), 1.0f, 1.0f);
    EXPECT_TRUE(Draws().empty());
    m_kLines.AddText3D(NiVec3(0, 0, 0), kRed, "B", 1.0f, 1.0f);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].kVertices.size(), 4800u);
    EXPECT_EQ(Draws()[0].kIndices.size(), 2400u * 3);
}

TEST_F(BrDebugLinesTest, ScreenTextBecomesRectanglesInScreenFractions) {
    UseFont();
    // The position is in pixels, and z is passed on unchanged as the depth.
    m_kLines.DrawScreenText(NiVec3(80, 60, 0.5f), kRed, "A\nB", 1.0f, 1.0f);
    m_kLines.Flush();
    ASSERT_EQ(Draws().size(), 1u);
    const DrawRecord& kDraw = Draws()[0];
    EXPECT_EQ(kDraw.pvGeometry, m_kLines.GetScreenText());
    ASSERT_EQ(kDraw.kVertices.size(), 8u);
    // 'A' at (80, 60), 10 x 16 pixels of an 800 x 600 area: top-left, bottom-left,
    // bottom-right, top-right.
    ExpectVec3(kDraw.kVertices[0], 80.0f / 800.0f, 60.0f / 600.0f, 0.5f);
    ExpectVec3(kDraw.kVertices[1], 80.0f / 800.0f, 60.0f / 600.0f + 16.0f / 600.0f, 0.5f);
    ExpectVec3(kDraw.kVertices[2], 80.0f / 800.0f + 10.0f / 800.0f, 60.0f / 600.0f + 16.0f / 600.0f, 0.5f);
    ExpectUV(kDraw.kUVs[0], 0.0f, 0.0f);
    ExpectUV(kDraw.kUVs[2], 10 * kU, 0.25f);
    // A line feed moves down by the height of 'A' and back to the start.
    ExpectVec3(kDraw.kVertices[4], 80.0f / 800.0f, 76.0f / 600.0f, 0.5f);
    ExpectUV(kDraw.kUVs[4], 32 * kU, 0.25f);
    for (const NiRgba& kColour : kDraw.kColours) ExpectColour(kColour, kRed);
}

TEST_F(BrDebugLinesTest, ScreenBatchesFlushAtTheirPolygonLimits) {
    UseFont();
    const std::string kGlyphs(1200, 'A');
    m_kLines.DrawScreenText(NiVec3(0, 0, 0), kRed, kGlyphs.c_str(), 1.0f, 1.0f);
    EXPECT_TRUE(Draws().empty());
    // The 1201st glyph draws the full list and stays behind as the only one waiting.
    m_kLines.DrawScreenText(NiVec3(0, 0, 0), kRed, "A", 1.0f, 1.0f);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].kVertices.size(), 4800u);

    // 100 rectangles of four vertices are taken without a draw, so the next one finds the list
    // full.
    for (int i = 0; i < 100; ++i) m_kLines.DrawScreenQuad(NiVec2(0, 0), NiVec2(8, 8), 0.0f, kRed);
    ASSERT_EQ(Draws().size(), 1u);
    m_kLines.DrawScreenQuad(NiVec2(0, 0), NiVec2(8, 8), 0.0f, kRed);
    // The full rectangle batch goes, with the one pending glyph.
    ASSERT_EQ(Draws().size(), 3u);
    // A full rectangle list draws the waiting screen text too, after the rectangles, in the same
    // order as Flush.
    EXPECT_EQ(Draws()[1].pvGeometry, m_kLines.GetScreenRectangles());
    EXPECT_EQ(Draws()[1].kVertices.size(), 400u);
    EXPECT_EQ(Draws()[2].kVertices.size(), 4u);
}

TEST_F(BrDebugLinesTest, ScreenQuadCoversItsCornersAtItsDepth) {
    m_kLines.DrawScreenQuad(NiVec2(40, 30), NiVec2(200, 150), 0.25f, kRed);
    m_kLines.Flush();
    ASSERT_EQ(Draws().size(), 1u);
    const DrawRecord& kDraw = Draws()[0];
    ASSERT_EQ(kDraw.kVertices.size(), 4u);
    ExpectVec3(kDraw.kVertices[0], 0.05f, 0.05f, 0.25f);
    // The far corner is the near one plus the size: 200 - 40 = 160 and 150 - 30 = 120 pixels.
    ExpectVec3(kDraw.kVertices[2], 0.05f + 160.0f / 800.0f, 0.05f + 120.0f / 600.0f, 0.25f);
    for (const NiRgba& kColour : kDraw.kColours) ExpectColour(kColour, kRed);
    EXPECT_EQ(kDraw.kIndices.size(), 6u);
}

TEST_F(BrDebugLinesTest, MeasuresTheSumOfGlyphWidthsTimesTheScale) {
    EXPECT_EQ(m_kLines.MeasureText("AB", 2.0f), 0.0f);   // no font yet
    UseFont();
    // (10 + 12) * 2 = 44; below, 'Z' counts as the 8-wide space, so 10 + 8 = 18.
    EXPECT_EQ(m_kLines.MeasureText("AB", 2.0f), 44.0f);
    EXPECT_EQ(m_kLines.MeasureText("AZ", 1.0f), 18.0f);   // 'Z' is measured as a space
    EXPECT_EQ(m_kLines.MeasureText("", 1.0f), 0.0f);
}

TEST_F(BrDebugLinesTest, FlushEmptiesEveryListSoTheNextFlushDrawsNothing) {
    UseFont();
    m_kLines.AddLine(NiVec3(), NiVec3(1, 1, 1), kRed);
    m_kLines.AddQuad(NiVec3(), NiVec3(), NiVec3(), NiVec3(), kRed);
    m_kLines.AddText3D(NiVec3(), kRed, "A", 1.0f, 1.0f);
    m_kLines.DrawScreenText(NiVec3(), kRed, "A", 1.0f, 1.0f);
    m_kLines.DrawScreenQuad(NiVec2(), NiVec2(1, 1), 0.0f, kRed);
    m_kLines.Flush();
    ASSERT_EQ(Draws().size(), 5u);
    // One draw for each list, in a fixed order: the three lists in the scene come before the two
    // on the screen.
    EXPECT_EQ(Draws()[0].pvGeometry, m_kLines.GetTriangles());
    EXPECT_EQ(Draws()[1].pvGeometry, m_kLines.GetLines());
    EXPECT_EQ(Draws()[2].pvGeometry, m_kLines.GetText3D());
    EXPECT_EQ(Draws()[3].pvGeometry, m_kLines.GetScreenRectangles());
    EXPECT_EQ(Draws()[4].pvGeometry, m_kLines.GetScreenText());
    m_kLines.Flush();
    EXPECT_EQ(Draws().size(), 5u);

    // Outside a frame nothing reaches the renderer, and the lists are emptied all the same.
    m_spRenderer->StopUsingRenderTargetGroup();
    m_kLines.AddLine(NiVec3(), NiVec3(1, 1, 1), kRed);
    m_kLines.Flush();
    EXPECT_EQ(Draws().size(), 5u);
    // Opening the group again and flushing shows that the line was dropped, not kept for later.
    m_spRenderer->BeginUsingRenderTargetGroup(m_spRenderer->GetMainGroup(), NiRenderer::CLEAR_ALL);
    m_kLines.Flush();
    EXPECT_EQ(Draws().size(), 5u);
}

TEST_F(BrDebugLinesTest, WithoutAFontTextDrawsNothing) {
    EXPECT_FALSE(m_kLines.SetFont((m_kDir / "Missing.NFF").c_str()));
    EXPECT_EQ(m_kLines.GetFont(), nullptr);
    m_kLines.AddText3D(NiVec3(), kRed, "AB", 1.0f, 1.0f);
    m_kLines.DrawScreenText(NiVec3(), kRed, "AB", 1.0f, 1.0f);
    m_kLines.Flush();
    EXPECT_TRUE(Draws().empty());

    // A font that fails to load replaces the one before; text already waiting is drawn first.
    UseFont();
    // This glyph is waiting when the font is replaced, so SetFont draws it; the count of 1 below
    // comes from that.
    m_kLines.DrawScreenText(NiVec3(), kRed, "A", 1.0f, 1.0f);
    m_kDir.WriteFile("Broken.NFF", "NFF");
    EXPECT_FALSE(m_kLines.SetFont((m_kDir / "Broken.NFF").c_str()));
    EXPECT_EQ(Draws().size(), 1u);
    m_kLines.DrawScreenText(NiVec3(), kRed, "A", 1.0f, 1.0f);
    m_kLines.Flush();
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(m_kLines.MeasureText("A", 1.0f), 0.0f);
}

TEST_F(BrDebugLinesTest, ListsCarryTheDrawingStates) {
    UseFont();
    // UseFont comes first because the text lists take their texture from the font.
    NiGeometry* apkAll[] = {m_kLines.GetTriangles(), m_kLines.GetLines(), m_kLines.GetText3D(),
                            m_kLines.GetScreenRectangles(), m_kLines.GetScreenText()};
    for (NiGeometry* pkGeometry : apkAll) {
        ASSERT_NE(pkGeometry, nullptr);
        const auto* pkStencil = static_cast<NiStencilProperty*>(pkGeometry->FindProperty(NiProperty::STENCIL));
        ASSERT_NE(pkStencil, nullptr);
        // Both faces are drawn, so a quad shows from either side whatever the order of its
        // corners.
        EXPECT_EQ(pkStencil->GetDrawMode(), NiStencilProperty::DRAW_BOTH);
        const auto* pkZBuffer = static_cast<NiZBufferProperty*>(pkGeometry->FindProperty(NiProperty::ZBUFFER));
        ASSERT_NE(pkZBuffer, nullptr);
        EXPECT_EQ(pkZBuffer->GetFlags(), 3u);
        const auto* pkVertexColour =
            static_cast<NiVertexColorProperty*>(pkGeometry->FindProperty(NiProperty::VERTEX_COLOR));
        ASSERT_NE(pkVertexColour, nullptr);
        // The vertex colour serves as the emissive colour and lighting uses that part alone, so
        // shapes show their given colour without any light.
        EXPECT_EQ(pkVertexColour->GetSourceMode(), NiVertexColorProperty::SOURCE_EMISSIVE);
        EXPECT_EQ(pkVertexColour->GetLightingMode(), NiVertexColorProperty::LIGHTING_E);
        const auto* pkAlpha = static_cast<NiAlphaProperty*>(pkGeometry->FindProperty(NiProperty::ALPHA));
        ASSERT_NE(pkAlpha, nullptr);
        EXPECT_EQ(pkAlpha->GetFlags(), 0x00EDu);
        EXPECT_NE(pkGeometry->GetActiveProperties(), nullptr);
    }
    for (NiGeometry* pkText : {static_cast<NiGeometry*>(m_kLines.GetText3D()),
                               static_cast<NiGeometry*>(m_kLines.GetScreenText())}) {
        const auto* pkTexturing = static_cast<NiTexturingProperty*>(pkText->FindProperty(NiProperty::TEXTURING));
        ASSERT_NE(pkTexturing, nullptr);
        const NiTexturingProperty::Map* pkBase = pkTexturing->GetBaseMap();
        ASSERT_NE(pkBase, nullptr);
        EXPECT_EQ(pkBase->GetTexture(), m_kLines.GetFont()->GetTexture());
        EXPECT_EQ(pkBase->GetTextureIndex(), 0u);
        EXPECT_EQ(pkBase->GetClampMode(), 3u);
        EXPECT_EQ(pkBase->GetFilterMode(), 1u);
    }
    // Plain shapes carry no texture, so their look comes from the vertex colours.
    EXPECT_EQ(m_kLines.GetTriangles()->FindProperty(NiProperty::TEXTURING), nullptr);
}

TEST_F(BrDebugLinesTest, ScreenPositionsFollowTheSharedClientSize) {
    // The size changes after m_kLines was built, so it has to be read while drawing: 40 / 400 =
    // 0.1, where 800 would give 0.05.
    ASSERT_TRUE(BrDebugScreen::SetSize(400, 300));
    m_kLines.DrawScreenQuad(NiVec2(40, 30), NiVec2(80, 60), 0.0f, kRed);
    m_kLines.Flush();
    ASSERT_EQ(Draws().size(), 1u);
    ExpectVec3(Draws()[0].kVertices[0], 0.1f, 0.1f, 0.0f);
}

TEST(BrDebugLinesGlobalTest, TheCreatorMakesOneDrawerAndTheDestroyerForgetsIt) {
    NiPointer<test_support::RecordingRenderer> spRenderer = new test_support::RecordingRenderer();
    BrDebugLines* pkLines = CreateDebugLines(spRenderer);
    ASSERT_NE(pkLines, nullptr);
    EXPECT_EQ(g_pkDebugLines, pkLines);
    // A second call returns the existing drawer, so callers share one through g_pkDebugLines.
    EXPECT_EQ(CreateDebugLines(spRenderer), pkLines);
    DestroyDebugLines();
    EXPECT_EQ(g_pkDebugLines, nullptr);
}

}  // namespace
