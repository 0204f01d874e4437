/*
 * Opens a system font through FreeType and uses it to measure and paint text. Load prepares the
 * face and derives the line metrics; Measure and Draw then walk the text alike, advancing in whole
 * pixels. Both load glyphs into the face's single glyph slot, so each glyph must be used before
 * the next is loaded, and calls on one font must not overlap.
 */
#include "platform/dialog/DialogFont.h"

#include "platform/PlatformText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <string>
#include <utility>

namespace platform {
namespace {

constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
constexpr std::uint32_t kDotsPerInch = 96;
constexpr std::uint32_t kDefaultPointSize = 8;
// FreeType's sizes and metrics are 26.6 fixed point: 64 units a whole point or pixel.
constexpr std::uint32_t kFixedOne = 64;
constexpr int kFixedShift = 6;

// Rounds up so that a fraction still gets its pixel: 928 units (14.5 pixels) give (928 + 63) >> 6
// = 15, where WholePixels gives 14.
std::int32_t PixelsRoundedUp(FT_Pos units) { return static_cast<std::int32_t>((units + kFixedOne - 1) >> kFixedShift); }
std::int32_t WholePixels(FT_Pos units) { return static_cast<std::int32_t>(units >> kFixedShift); }

// A rendered glyph's grey coverage mixed onto the canvas with its top left at (left, top),
// columns from clipRight on left out.
void BlendGlyph(DialogCanvas& canvas, const FT_Bitmap& bitmap, std::int32_t left, std::int32_t top,
                std::uint32_t colour, std::int32_t clipRight) {
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    for (std::uint32_t row = 0; row < bitmap.rows; ++row) {
        // The pitch is the byte step between rows and can differ from the width, so rows cannot be
        // read as one packed block.
        const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (std::uint32_t column = 0; column < bitmap.width; ++column) {
            const std::int32_t px = left + static_cast<std::int32_t>(column);
            if (px < clipRight) canvas.Blend(px, top + static_cast<std::int32_t>(row), colour, line[column]);
        }
    }
}

}  // namespace

struct DialogFont::Face {
    FT_Library m_pkLibrary = nullptr;
    FT_Face m_pkFace = nullptr;

    // The face goes first because closing the library also frees its faces. The null checks let a
    // half-opened Face be destroyed when Load gives up early.
    ~Face() {
        if (m_pkFace) FT_Done_Face(m_pkFace);
        if (m_pkLibrary) FT_Done_FreeType(m_pkLibrary);
    }

    // The first font file of the list that loads; false when none does.
    bool OpenFirstFontFile() {
        for (const char* file : kFontFiles) {
            if (FT_New_Face(m_pkLibrary, file, 0, &m_pkFace) == 0) return true;
            m_pkFace = nullptr;
        }
        return false;
    }
};

std::unique_ptr<DialogFont> DialogFont::Load(std::uint32_t pointSize) {
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->m_pkLibrary) != 0 || !face->OpenFirstFontFile()) return nullptr;
    // Size 0 falls back to 8 points, which is 512 units and, at 96 dots per inch, about 10.7
    // pixels.
    const FT_F26Dot6 size = static_cast<FT_F26Dot6>((pointSize == 0 ? kDefaultPointSize : pointSize) * kFixedOne);
    if (FT_Set_Char_Size(face->m_pkFace, 0, size, kDotsPerInch, kDotsPerInch) != 0) return nullptr;
    std::unique_ptr<DialogFont> font(new DialogFont(std::move(face)));
    const FT_Size_Metrics& metrics = font->m_spFace->m_pkFace->size->metrics;
    font->m_iAscent = PixelsRoundedUp(metrics.ascender);
    font->m_iLineHeight = PixelsRoundedUp(metrics.height);
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::int32_t letters = static_cast<std::int32_t>(kLetters.size());
    // Adding half the letter count rounds to nearest: a measured width of 290 gives (290 + 26) /
    // 52 = 6.
    font->m_iAverageWidth = (font->Measure(kLetters) + letters / 2) / letters;
    if (font->m_iLineHeight <= 0 || font->m_iAverageWidth <= 0) return nullptr;
    return font;
}

DialogFont::DialogFont(std::unique_ptr<Face> face) : m_spFace(std::move(face)) {}

// Defined here because destroying the unique_ptr needs the complete Face type, which the header
// only declares.
DialogFont::~DialogFont() = default;

std::int32_t DialogFont::Measure(std::string_view text) const {
    std::int32_t width = 0;
    for (const char16_t unit : NarrowToWide(text)) {
        // A character that fails to load adds no width, matching Draw, which skips it without
        // moving the pen.
        if (FT_Load_Char(m_spFace->m_pkFace, unit, FT_LOAD_DEFAULT) != 0) continue;
        width += WholePixels(m_spFace->m_pkFace->glyph->advance.x);
    }
    return width;
}

void DialogFont::Draw(DialogCanvas& canvas, std::int32_t x, std::int32_t y, std::string_view text,
                      std::uint32_t colour, std::int32_t clipRight) const {
    FT_Face face = m_spFace->m_pkFace;
    std::int32_t penX = x;
    for (const char16_t unit : NarrowToWide(text)) {
        if (penX >= clipRight) break;
        if (FT_Load_Char(face, unit, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        // bitmap_top counts upwards from the baseline, which lies m_iAscent below y: with y 20,
        // ascent 12 and bitmap_top 9 the glyph's first row is 23.
        BlendGlyph(canvas, glyph->bitmap, penX + glyph->bitmap_left, y + m_iAscent - glyph->bitmap_top, colour,
                   clipRight);
        penX += WholePixels(glyph->advance.x);
    }
}

}  // namespace platform
