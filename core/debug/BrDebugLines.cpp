/*
 * Collects coloured lines, quads and text in preallocated vertex arrays and screen polygon
 * batches, and draws them when Flush runs. The 3D lists are written in place at running vertex
 * counts, which Flush turns into active counts for one draw and then resets; the screen batches
 * keep their own polygon counts. Both kinds of text go through one layout routine that hands over
 * glyph by glyph, so a long string can be flushed halfway. Text calls do nothing until SetFont has
 * loaded a font and built the two text lists. The lists share four render properties made in the
 * constructor.
 */
#include "core/debug/BrDebugLines.h"

#include "core/debug/BrDebugScreen.h"
#include "core/memory/BrAlloc.h"
#include "engine/core/geometry/NiDynamicLinesData.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/geometry/NiTriBasedGeomData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeDynamicData.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/screen/NiScreenElements.h"
#include "engine/core/screen/NiScreenElementsData.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "shell/fonts/NiFont.h"

#include <algorithm>

BrDebugLines* g_pkDebugLines = nullptr;

namespace {

constexpr std::uint16_t kZBufferTestAndWrite = 0x0003;
// Blending with source alpha over inverse source alpha, no alpha test.
constexpr std::uint16_t kAlphaBlendFlags = 0x00ED;

// A glyph quad has 4 vertices and 2 triangles, so the triangle count is half the vertex count:
// 9600 / 2 = 4800.
constexpr std::uint16_t kTextTriangles = BrDebugLines::TEXT_VERTICES / 2;

// Starting room and growth steps of the rectangle batch. DrawScreenQuad flushes at 100 polygons,
// the starting room, and 100 rectangles of 4 vertices take 400 of the 600 vertices.
constexpr int kScreenRectanglePolygons = BrDebugLines::SCREEN_RECTANGLES;
constexpr int kScreenRectanglePolygonGrowth = 100;
constexpr int kScreenRectangleVertices = 600;
constexpr int kScreenRectangleVertexGrowth = 600;
constexpr int kScreenRectangleTriangles = 200;
constexpr int kScreenRectangleTriangleGrowth = 200;

// Sized the same way for glyphs: DrawScreenText flushes at 1200 polygons, which take 4800 of the
// 7200 vertices.
constexpr int kScreenTextPolygons = BrDebugLines::SCREEN_TEXT_POLYGONS;
constexpr int kScreenTextPolygonGrowth = 200;
constexpr int kScreenTextVertices = 7200;
constexpr int kScreenTextVertexGrowth = 1200;
constexpr int kScreenTextTriangles = 2400;
constexpr int kScreenTextTriangleGrowth = 2400;

// A quad in the triangle list: two triangles of three vertices each.
constexpr std::uint16_t kQuadVertices = 6;

constexpr char kLineFeed = '\n';
constexpr char kLetterA = 'A';

// The triangle list 0, 1, 2, ... over every vertex.
std::uint16_t* InOrderIndices(std::uint16_t usTriangles) {
    // Each triangle has three vertices of its own, so 200 triangles get the indices 0 to 599.
    // AddQuad can therefore append six vertices without touching the index list.
    auto* pusIndices = new std::uint16_t[usTriangles * 3u];
    for (std::uint32_t i = 0; i < usTriangles * 3u; ++i) pusIndices[i] = static_cast<std::uint16_t>(i);
    return pusIndices;
}

// Two triangles per glyph quad: (0, 1, 2) and (0, 2, 3) of its four corners.
std::uint16_t* QuadIndices(std::uint16_t usQuads) {
    auto* pusIndices = new std::uint16_t[usQuads * 6u];
    for (std::uint32_t i = 0; i < usQuads; ++i) {
        // Quad 1 starts at vertex 4 and gets the indices 4, 5, 6, 4, 6, 7. For 2400 quads the
        // highest index is 9599; beyond 16384 quads the 16-bit indices would wrap.
        const auto usBase = static_cast<std::uint16_t>(i * 4);
        std::uint16_t* pusQuad = pusIndices + i * 6;
        pusQuad[0] = usBase;
        pusQuad[1] = static_cast<std::uint16_t>(usBase + 1);
        pusQuad[2] = static_cast<std::uint16_t>(usBase + 2);
        pusQuad[3] = usBase;
        pusQuad[4] = static_cast<std::uint16_t>(usBase + 2);
        pusQuad[5] = static_cast<std::uint16_t>(usBase + 3);
    }
    return pusIndices;
}

// A texturing property with the font texture as its base map.
NiTexturingProperty* FontTexturing(NiTexture* pkTexture) {
    auto* pkTexturing = new NiTexturingProperty();
    // Texture coordinate set 0 is the one that AddText3D and DrawScreenText fill.
    pkTexturing->SetBaseMap(new NiTexturingProperty::Map(pkTexture, 0, NiTexturingProperty::WRAP_S_WRAP_T,
                                                         NiTexturingProperty::FILTER_BILERP));
    return pkTexturing;
}

// Nothing here attaches the geometry to a scene graph, so its property state, effects and world
// data are refreshed by hand once its properties are on it.
void RefreshStates(NiGeometry* pkGeometry) {
    pkGeometry->RefreshProperties();
    pkGeometry->RefreshEffects();
    pkGeometry->RefreshWorld(0.0f, false);
}

// One glyph of laid-out text: its corner, its size after scaling, and its texture rectangle.
struct PlacedGlyph {
    float m_fX;
    float m_fY;
    float m_fWidth;
    float m_fHeight;
    // Refers to the font's glyph, so it is meant to be used only while kPlace runs.
    const NiFont::Glyph& m_kGlyph;
};

// Lays the text out from the position along +x, a line feed returning to the position's x
// and moving on along +y by the scaled height of 'A'; hands each glyph to kPlace in order.
template <class Place>
void LayOutText(const NiFont& kFont, const NiVec3& kPosition, const char* pcText, float fScaleX, float fScaleY,
                Place&& kPlace) {
    // Lines are evenly spaced whatever glyphs stand on them. With 'A' 10 high and fScaleY 2, text
    // starting at y = 20 has its second line at y = 40.
    float fUnused = 0.0f;
    float fLineHeight = 0.0f;
    kFont.GetCharExtent(kLetterA, fUnused, fLineHeight);
    fLineHeight *= fScaleY;

    float fX = kPosition.x;
    float fY = kPosition.y;
    for (const char* pc = pcText; *pc; ++pc) {
        if (*pc == kLineFeed) {
            fX = kPosition.x;
            fY += fLineHeight;
            continue;
        }
        float fWidth = 0.0f;
        float fHeight = 0.0f;
        kFont.GetCharExtent(*pc, fWidth, fHeight);
        fWidth *= fScaleX;
        fHeight *= fScaleY;
        // kPlace may call Flush: that empties the lists but leaves the font and the running
        // position alone, so the layout simply goes on.
        kPlace(PlacedGlyph{fX, fY, fWidth, fHeight, kFont.GetGlyph(NiFont::NarrowCode(*pc))});
        fX += fWidth;
    }
}

// Draws the first vertices of a 3D list: the data is marked changed, its bound fitted over
// what is in use, and the counts go back to 0 afterwards.
void DrawActive(NiGeometry* pkGeometry, NiRenderer* pkRenderer, std::uint16_t usVertices, std::uint16_t usTriangles) {
    NiGeometryData* pkData = pkGeometry->GetModelData();
    // Limits the draw to the filled front of the arrays; what lies behind it may be left over from
    // earlier draws.
    pkData->SetActiveVertexCount(usVertices);
    // The cast gives null for data that is not triangle-based, so line data gets a vertex count
    // only and the 0 that Flush passes with it is not used.
    if (auto* pkTriangles = NiDynamicCast<NiTriBasedGeomData>(pkData)) pkTriangles->SetActiveTriangleCount(usTriangles);
    // The Add methods write straight through the array pointers, so the change has to be announced
    // before the draw.
    pkData->MarkDirty(NiGeometryData::DIRTY_MASK);
    NiSphereBound kBound;
    kBound.Fit(pkData->GetVertices(), usVertices);
    pkData->SetBound(kBound);
    pkGeometry->RenderImmediate(pkRenderer);
    pkData->SetActiveVertexCount(0);
    if (auto* pkTriangles = NiDynamicCast<NiTriBasedGeomData>(pkData)) pkTriangles->SetActiveTriangleCount(0);
}

}  // namespace

BrDebugLines::BrDebugLines(NiRenderer* pkRenderer) : m_spRenderer(pkRenderer) {
    // Each property is set up through a local of its own type, because the members hold plain
    // NiProperty pointers without these setters.
    auto* pkStencil = new NiStencilProperty();
    pkStencil->SetDrawMode(NiStencilProperty::DRAW_BOTH);
    m_spStencil = pkStencil;
    auto* pkZBuffer = new NiZBufferProperty();
    pkZBuffer->SetFlags(kZBufferTestAndWrite);
    m_spZBuffer = pkZBuffer;
    auto* pkVertexColour = new NiVertexColorProperty();
    pkVertexColour->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    pkVertexColour->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    m_spVertexColour = pkVertexColour;
    auto* pkAlpha = new NiAlphaProperty();
    pkAlpha->SetFlags(kAlphaBlendFlags);
    m_spAlpha = pkAlpha;

    m_spTriangles = new NiTriShape(new NiTriShapeDynamicData(
        TRIANGLE_VERTICES, new NiVec3[TRIANGLE_VERTICES], nullptr, new NiRgba[TRIANGLE_VERTICES], nullptr, 0, 0,
        TRIANGLES, InOrderIndices(TRIANGLES), 0, 0));
    AttachCommonProperties(m_spTriangles);

    // Without connection flags the vertices join in pairs: 0-1, 2-3, ...
    m_spLines = new NiLines(new NiDynamicLinesData(LINE_VERTICES, new NiVec3[LINE_VERTICES],
                                                   new NiRgba[LINE_VERTICES], nullptr, 0, 0, nullptr, 0));
    AttachCommonProperties(m_spLines);

    // Plain rectangles carry no texture coordinate set (0); the text batch in MakeTextLists asks
    // for one.
    m_spScreenRectangles = new NiScreenElements(new NiScreenElementsData(
        false, true, 0, kScreenRectanglePolygons, kScreenRectanglePolygonGrowth, kScreenRectangleVertices,
        kScreenRectangleVertexGrowth, kScreenRectangleTriangles, kScreenRectangleTriangleGrowth));
    AttachCommonProperties(m_spScreenRectangles);
}

// Defaulted here because the header only forward-declares the types its smart pointers release.
BrDebugLines::~BrDebugLines() = default;

// The properties are shared by pointer, so changing one changes the look of every list. The
// refresh at the end means that a list's own properties, such as the font texture, must be
// attached before this call.
void BrDebugLines::AttachCommonProperties(NiGeometry* pkGeometry) const {
    pkGeometry->AttachProperty(m_spStencil);
    pkGeometry->AttachProperty(m_spZBuffer);
    pkGeometry->AttachProperty(m_spVertexColour);
    pkGeometry->AttachProperty(m_spAlpha);
    RefreshStates(pkGeometry);
}

NiFont* BrDebugLines::GetFont() const {
    return m_spFont;
}
NiTriShape* BrDebugLines::GetTriangles() const {
    return m_spTriangles;
}
NiLines* BrDebugLines::GetLines() const {
    return m_spLines;
}
NiTriShape* BrDebugLines::GetText3D() const {
    return m_spText3D;
}
NiScreenElements* BrDebugLines::GetScreenRectangles() const {
    return m_spScreenRectangles;
}
NiScreenElements* BrDebugLines::GetScreenText() const {
    return m_spScreenText;
}

void BrDebugLines::AddLine(const NiVec3& kStart, const NiVec3& kEnd, const NiRgba& kColour) {
    // The count grows in twos and so reaches 400 exactly: at 398 one more line fits, at 400 the
    // lists are flushed first.
    if (m_usLineVertices >= LINE_VERTICES) Flush();
    NiGeometryData* pkData = m_spLines->GetModelData();
    // Taken after the possible flush, which sets the write position back to 0.
    NiVec3* pkVertex = pkData->GetVertices() + m_usLineVertices;
    NiRgba* pkColour = pkData->GetColors() + m_usLineVertices;
    pkVertex[0] = kStart;
    pkVertex[1] = kEnd;
    pkColour[0] = kColour;
    pkColour[1] = kColour;
    m_usLineVertices = static_cast<std::uint16_t>(m_usLineVertices + 2);
}

void BrDebugLines::AddQuad(const NiVec3& kCorner1, const NiVec3& kCorner2, const NiVec3& kCorner3,
                           const NiVec3& kCorner4, const NiRgba& kColour) {
    // Quads take six vertices each: at 594 the last one still fits (594 + 6 = 600), at 600 the
    // lists are flushed and the quad starts at vertex 0.
    if (m_usTriangleVertices > TRIANGLE_FLUSH_VERTICES) Flush();
    NiGeometryData* pkData = m_spTriangles->GetModelData();
    NiVec3* pkVertex = pkData->GetVertices() + m_usTriangleVertices;
    NiRgba* pkColour = pkData->GetColors() + m_usTriangleVertices;
    // Corners 1 and 4 are the ends of the shared diagonal, so the corners are given row by row and
    // not round the outline: (0, 0), (1, 0), (0, 1), (1, 1) covers the unit square, while outline
    // order would not.
    const NiVec3 akTriangles[kQuadVertices] = {kCorner1, kCorner2, kCorner4, kCorner1, kCorner4, kCorner3};
    std::copy_n(akTriangles, kQuadVertices, pkVertex);
    std::fill_n(pkColour, kQuadVertices, kColour);
    m_usTriangleVertices = static_cast<std::uint16_t>(m_usTriangleVertices + kQuadVertices);
}

void BrDebugLines::AddText3D(const NiVec3& kPosition, const NiRgba& kColour, const char* pcText, float fScaleX,
                             float fScaleY) {
    if (!m_spFont || !m_spText3D || !pcText) return;
    // Stays valid across the Flush below, which empties the list without replacing it; only
    // SetFont does that.
    NiGeometryData* pkData = m_spText3D->GetModelData();
    LayOutText(*m_spFont, kPosition, pcText, fScaleX, fScaleY, [&](const PlacedGlyph& kPlaced) {
        // Checked for each glyph, so a string of any length gets through in pieces. 4800 vertices
        // are 1200 glyphs, half the room, so the four written below fit.
        if (m_usTextVertices >= TEXT_FLUSH_VERTICES) Flush();
        const float fLeft = kPlaced.m_fX;
        const float fTop = kPlaced.m_fY;
        const float fRight = kPlaced.m_fX + kPlaced.m_fWidth;
        const float fBottom = kPlaced.m_fY + kPlaced.m_fHeight;
        const NiFont::Glyph& kGlyph = kPlaced.m_kGlyph;

        NiVec3* pkVertex = pkData->GetVertices() + m_usTextVertices;
        NiRgba* pkColour = pkData->GetColors() + m_usTextVertices;
        NiVec2* pkUV = pkData->GetUVSet(0) + m_usTextVertices;
        // The corners go round the quad from top left by way of top right, as the indices (0, 1,
        // 2) and (0, 2, 3) need. The texture coordinates must keep this order, which differs from
        // that of the screen text.
        pkVertex[0] = NiVec3(fLeft, fTop, kPosition.z);
        pkVertex[1] = NiVec3(fRight, fTop, kPosition.z);
        pkVertex[2] = NiVec3(fRight, fBottom, kPosition.z);
        pkVertex[3] = NiVec3(fLeft, fBottom, kPosition.z);
        pkUV[0] = NiVec2(kGlyph.m_fLeft, kGlyph.m_fTop);
        pkUV[1] = NiVec2(kGlyph.m_fRight, kGlyph.m_fTop);
        pkUV[2] = NiVec2(kGlyph.m_fRight, kGlyph.m_fBottom);
        pkUV[3] = NiVec2(kGlyph.m_fLeft, kGlyph.m_fBottom);
        std::fill_n(pkColour, 4, kColour);
        m_usTextVertices = static_cast<std::uint16_t>(m_usTextVertices + 4);
    });
}

// Turns pixels into fractions of the client size: in an 800 x 600 area a left of 200 and a width
// of 400 become 0.25 and 0.5. SetRectangle takes no depth, so that is written to the four vertices
// afterwards. Callers flush a full batch before calling.
int BrDebugLines::AddScreenRectangle(NiScreenElements* pkBatch, float fLeft, float fTop, float fWidth,
                                     float fHeight, float fDepth, const NiRgba& kColour) const {
    auto* pkData = static_cast<NiScreenElementsData*>(pkBatch->GetModelData());
    const int iPolygon = pkData->AddPolygon(4);
    if (iPolygon < 0) return -1;
    const float fScreenWidth = static_cast<float>(BrDebugScreen::GetWidth());
    const float fScreenHeight = static_cast<float>(BrDebugScreen::GetHeight());
    pkData->SetRectangle(iPolygon, fLeft / fScreenWidth, fTop / fScreenHeight, fWidth / fScreenWidth,
                         fHeight / fScreenHeight);
    NiVec3* pkVertex = pkData->GetPolygonVertices(iPolygon);
    for (int i = 0; i < 4; ++i) pkVertex[i].z = fDepth;
    std::fill_n(pkData->GetPolygonColors(iPolygon), 4, kColour);
    return iPolygon;
}

void BrDebugLines::DrawScreenText(const NiVec3& kPosition, const NiRgba& kColour, const char* pcText, float fScaleX,
                                  float fScaleY) {
    if (!m_spFont || !m_spScreenText || !pcText) return;
    auto* pkData = static_cast<NiScreenElementsData*>(m_spScreenText->GetModelData());
    LayOutText(*m_spFont, kPosition, pcText, fScaleX, fScaleY, [&](const PlacedGlyph& kPlaced) {
        // The batch itself counts its glyphs, so no member has to be kept in step. A flush here
        // also draws and empties the other lists.
        if (pkData->GetNumPolygons() >= SCREEN_TEXT_POLYGONS) Flush();
        const int iPolygon = AddScreenRectangle(m_spScreenText, kPlaced.m_fX, kPlaced.m_fY, kPlaced.m_fWidth,
                                                kPlaced.m_fHeight, kPosition.z, kColour);
        // A glyph the batch cannot take is left out, and the layout goes on with the next one.
        if (iPolygon < 0) return;
        // Corners run top-left, bottom-left, bottom-right, top-right.
        const NiFont::Glyph& kGlyph = kPlaced.m_kGlyph;
        pkData->SetRectangleUVs(iPolygon, 0, NiVec2(kGlyph.m_fLeft, kGlyph.m_fTop),
                                NiVec2(kGlyph.m_fLeft, kGlyph.m_fBottom), NiVec2(kGlyph.m_fRight, kGlyph.m_fBottom),
                                NiVec2(kGlyph.m_fRight, kGlyph.m_fTop));
    });
}

// Adds up the same scaled widths that LayOutText advances by, so for one line the result is the
// distance from its start to where a next glyph would go. Widths of 8 and 6 at scale 2 give 28.
float BrDebugLines::MeasureText(const char* pcText, float fScaleX) const {
    if (!m_spFont || !pcText) return 0.0f;
    float fTotal = 0.0f;
    for (const char* pc = pcText; *pc; ++pc) {
        float fWidth = 0.0f;
        float fHeight = 0.0f;
        m_spFont->GetCharExtent(*pc, fWidth, fHeight);
        fTotal += fWidth * fScaleX;
    }
    return fTotal;
}

void BrDebugLines::DrawScreenQuad(const NiVec2& kTopLeft, const NiVec2& kBottomRight, float fDepth,
                                  const NiRgba& kColour) {
    auto* pkData = static_cast<NiScreenElementsData*>(m_spScreenRectangles->GetModelData());
    if (pkData->GetNumPolygons() >= SCREEN_RECTANGLES) Flush();
    // The corners become a position and a size: (10, 20) and (110, 70) give a rectangle 100 wide
    // and 50 high at (10, 20).
    AddScreenRectangle(m_spScreenRectangles, kTopLeft.x, kTopLeft.y, kBottomRight.x - kTopLeft.x,
                       kBottomRight.y - kTopLeft.y, fDepth, kColour);
}

bool BrDebugLines::SetFont(const char* pcFileName) {
    // Text laid out in the old font is drawn with it before its lists go.
    Flush();
    m_spFont = CreateNiFont(m_spRenderer, pcFileName);
    // Both text lists carry the old font's texture, so they go whether or not the new font loaded.
    // After a failed load they stay null, and the text calls return early.
    m_spText3D = nullptr;
    m_spScreenText = nullptr;
    m_usTextVertices = 0;
    if (!m_spFont) return false;
    MakeTextLists();
    return true;
}

// Needs m_spFont, whose texture both lists use. That texture is attached ahead of the common
// properties so that the refresh closing AttachCommonProperties takes it in.
void BrDebugLines::MakeTextLists() {
    NiTexture* pkTexture = m_spFont->GetTexture();

    m_spText3D = new NiTriShape(new NiTriShapeDynamicData(
        TEXT_VERTICES, new NiVec3[TEXT_VERTICES], nullptr, new NiRgba[TEXT_VERTICES], new NiVec2[TEXT_VERTICES], 1, 0,
        kTextTriangles, QuadIndices(TEXT_VERTICES / 4), 0, 0));
    m_spText3D->AttachProperty(FontTexturing(pkTexture));
    AttachCommonProperties(m_spText3D);

    m_spScreenText = new NiScreenElements(new NiScreenElementsData(
        false, true, 1, kScreenTextPolygons, kScreenTextPolygonGrowth, kScreenTextVertices, kScreenTextVertexGrowth,
        kScreenTextTriangles, kScreenTextTriangleGrowth));
    m_spScreenText->AttachProperty(FontTexturing(pkTexture));
    AttachCommonProperties(m_spScreenText);
}

// Null, as the text batch is without a font, and empty batches are skipped. The bound and world
// data are refreshed for the new polygons before the draw, and the polygons are removed only after
// it.
void BrDebugLines::FlushScreenBatch(NiScreenElements* pkBatch) {
    if (!pkBatch) return;
    auto* pkData = static_cast<NiScreenElementsData*>(pkBatch->GetModelData());
    if (pkData->GetNumPolygons() == 0) return;
    pkData->MarkDirty(NiGeometryData::DIRTY_MASK);
    pkData->RefreshBound();
    pkBatch->RefreshWorld(0.0f, false);
    pkBatch->RenderImmediate(m_spRenderer);
    pkData->RemoveAllPolygons();
}

// The draws come in a fixed order whatever order things were added in, with screen text last,
// after the rectangles it may stand on. Each vertex count must return to 0 with its draw, or the
// next addition would land behind vertices already drawn.
void BrDebugLines::Flush() {
    if (m_usTriangleVertices > 0) {
        DrawActive(m_spTriangles, m_spRenderer, m_usTriangleVertices, static_cast<std::uint16_t>(m_usTriangleVertices / 3));
        m_usTriangleVertices = 0;
    }
    if (m_usLineVertices > 0) {
        DrawActive(m_spLines, m_spRenderer, m_usLineVertices, 0);
        m_usLineVertices = 0;
    }
    if (m_usTextVertices > 0 && m_spText3D) {
        // Four vertices make two triangles, so ten glyphs are 40 vertices and 20 triangles.
        DrawActive(m_spText3D, m_spRenderer, m_usTextVertices, static_cast<std::uint16_t>(m_usTextVertices / 2));
        m_usTextVertices = 0;
    }
    FlushScreenBatch(m_spScreenRectangles);
    FlushScreenBatch(m_spScreenText);
}

// Once the drawer exists, further calls return it and ignore their renderer.
BrDebugLines* CreateDebugLines(NiRenderer* pkRenderer) {
    if (g_pkDebugLines == nullptr) {
        g_pkDebugLines = BrNew<BrDebugLines>(1, 3, pkRenderer);
    }
    return g_pkDebugLines;
}

void DestroyDebugLines() {
    // The two numbers must match those CreateDebugLines allocated with.
    BrDeleteTyped(1, 3, g_pkDebugLines);
}
