#pragma once
// The debug overlay's built-in font: a fixed-pitch set of 8 x 15 pixel glyphs for the codes
// 32 to 127, kept as a one-bit bitmap of 128 x 128 pixels. The glyphs stand in a grid of 14
// columns of 9-pixel cells and 8 rows of 16-pixel cells, in code order from the top left;
// each glyph fills the top left 8 x 15 pixels of its cell and the last row of cells is empty.
//
// The bitmap is 128 rows of four little-endian 32-bit words, top row first; bit 0 of a word
// is the leftmost of its 32 pixels. It is built at compile time from the glyph drawings in
// BrDebugFont.cpp, where a glyph is edited as rows of '#' (set) and '.' (clear).

#include <cstdint>

class BrDebugFont {
public:
    static constexpr std::uint32_t kTextureSize = 128;
    static constexpr std::uint32_t kBitsPerWord = 32;
    static constexpr std::uint32_t kWordsPerRow = kTextureSize / kBitsPerWord;
    static constexpr std::uint32_t kGlyphWidth = 8;
    static constexpr std::uint32_t kGlyphHeight = 15;
    static constexpr std::uint32_t kCellWidth = 9;
    static constexpr std::uint32_t kCellHeight = 16;
    static constexpr std::uint32_t kColumns = 14;
    static constexpr std::uint32_t kFirstCode = 32;
    static constexpr std::uint32_t kLastCode = 127;
    static constexpr std::uint32_t kGlyphCount = kLastCode - kFirstCode + 1;

    // A glyph's source rectangle in font-texture pixels: the corners (left, top) and
    // (right, bottom), right and bottom exclusive.
    struct GlyphRect {
        std::uint32_t m_uiLeft;
        std::uint32_t m_uiTop;
        std::uint32_t m_uiRight;
        std::uint32_t m_uiBottom;
    };

    static bool HasGlyph(std::uint32_t uiCode) { return uiCode >= kFirstCode && uiCode <= kLastCode; }
    // The glyph of a code from 32 to 127; false (the rectangle untouched) for any other code.
    static bool GetGlyphRect(std::uint32_t uiCode, GlyphRect& rkRect);

    // The kTextureSize x kWordsPerRow words of the bitmap.
    static const std::uint32_t* GetBitmap();
    // False outside the bitmap.
    static bool IsPixelSet(std::uint32_t uiX, std::uint32_t uiY);
};
