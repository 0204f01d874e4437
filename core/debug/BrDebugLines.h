#pragma once
// The general debug drawer: game code hands it coloured 3D lines, triangles and quads, 3D
// text, and screen rectangles and text in a bitmap font. Everything collected goes into
// pre-sized lists that are drawn with one immediate draw each when the application flushes
// them during the frame. An addition to a full list flushes every list first, so what was
// collected keeps its drawing order.
//
// Screen positions are pixels of the application's client area; the application gives the
// drawer that size at start-up and whenever it changes.

#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiFont;
class NiLines;
class NiProperty;
class NiRenderer;
class NiScreenElements;
class NiTriShape;
class NiGeometry;

class BrDebugLines {
public:
    // Room of the 3D lists.
    static constexpr std::uint16_t TRIANGLE_VERTICES = 600;
    static constexpr std::uint16_t TRIANGLES = 200;
    static constexpr std::uint16_t LINE_VERTICES = 400;
    static constexpr std::uint16_t TEXT_VERTICES = 9600;
    // The lists are drawn and emptied before an addition once they hold this much.
    static constexpr std::uint16_t TRIANGLE_FLUSH_VERTICES = 594;   // more than this
    static constexpr std::uint16_t TEXT_FLUSH_VERTICES = 4800;
    static constexpr std::uint16_t SCREEN_TEXT_POLYGONS = 1200;
    static constexpr std::uint16_t SCREEN_RECTANGLES = 100;

    // The drawer for the renderer; screen positions are divided by the client size the debug
    // drawers share (BrDebugScreen). Text needs a font (SetFont).
    explicit BrDebugLines(NiRenderer* pkRenderer);
    ~BrDebugLines();
    BrDebugLines(const BrDebugLines&) = delete;
    BrDebugLines& operator=(const BrDebugLines&) = delete;

    void AddLine(const NiVec3& kStart, const NiVec3& kEnd, const NiRgba& kColour);
    // Two triangles, (1, 2, 4) and (1, 4, 3).
    void AddQuad(const NiVec3& kCorner1, const NiVec3& kCorner2, const NiVec3& kCorner3, const NiVec3& kCorner4,
                 const NiRgba& kColour);
    // Glyph quads in the plane z = position z, running along +x; a line feed returns to the
    // position's x and moves on along +y by the height of 'A'.
    void AddText3D(const NiVec3& kPosition, const NiRgba& kColour, const char* pcText, float fScaleX, float fScaleY);
    // The same layout in client pixels (y grows downwards); the position's z is the depth.
    void DrawScreenText(const NiVec3& kPosition, const NiRgba& kColour, const char* pcText, float fScaleX,
                        float fScaleY);
    // The sum of the glyph widths of every character times the scale, in pixels (meant for
    // one line: a line feed counts as the space it is measured as); 0 without a font.
    float MeasureText(const char* pcText, float fScaleX) const;
    void DrawScreenQuad(const NiVec2& kTopLeft, const NiVec2& kBottomRight, float fDepth, const NiRgba& kColour);

    // Loads the font for the renderer in place of the previous one and remakes the text
    // lists for it; text already collected is drawn first. A font that cannot be loaded
    // leaves the drawer without one, and text calls then draw nothing. False then.
    bool SetFont(const char* pcFileName);
    NiFont* GetFont() const;

    // Draws every list that holds anything and empties it.
    void Flush();

    // The lists, for inspection. The text lists are null without a font.
    NiTriShape* GetTriangles() const;
    NiLines* GetLines() const;
    NiTriShape* GetText3D() const;
    NiScreenElements* GetScreenRectangles() const;
    NiScreenElements* GetScreenText() const;

private:
    void AttachCommonProperties(NiGeometry* pkGeometry) const;
    void MakeTextLists();
    // Appends one screen rectangle of client pixels with its colour; the polygon handle, or
    // -1 when the batch can take no more.
    int AddScreenRectangle(NiScreenElements* pkBatch, float fLeft, float fTop, float fWidth, float fHeight,
                           float fDepth, const NiRgba& kColour) const;
    void FlushScreenBatch(NiScreenElements* pkBatch);

    NiPointer<NiTriShape> m_spTriangles;
    NiPointer<NiLines> m_spLines;
    NiPointer<NiFont> m_spFont;
    NiPointer<NiTriShape> m_spText3D;
    NiPointer<NiScreenElements> m_spScreenRectangles;
    NiPointer<NiScreenElements> m_spScreenText;

    NiPointer<NiRenderer> m_spRenderer;
    // Shared by every list: both faces drawn, depth test and write, vertex colours as the
    // emitted colour, blending without alpha test.
    NiPointer<NiProperty> m_spStencil;
    NiPointer<NiProperty> m_spZBuffer;
    NiPointer<NiProperty> m_spVertexColour;
    NiPointer<NiProperty> m_spAlpha;

    std::uint16_t m_usTriangleVertices = 0;
    std::uint16_t m_usLineVertices = 0;
    std::uint16_t m_usTextVertices = 0;
};

// The drawer the game's code reaches; made from slot (1, 3) by the application's start-up.
extern BrDebugLines* g_pkDebugLines;

BrDebugLines* CreateDebugLines(NiRenderer* pkRenderer);
void DestroyDebugLines();
