#pragma once
// A bitmap font read from an NFF file: a table of character codes, one rectangle per
// glyph in a single texture, and that texture. It measures characters and texts in
// pixels and hands out the texture rectangle of a glyph; the debug text and the 2D user
// interface draw with it.
//
// NFF layout (little-endian): "NFF\0", version (0 to 2), a 128-byte block in version 0
// only, height, character height, flags, glyph count N, N codes (16-bit in version 2,
// single bytes widened with their sign before), texture width W and height H, texture
// scale, N rectangles of four floats (left, top, right, bottom, 0 to 1), four further
// values, then a pixel block: three values a, b, c and a x b x c / 8 bytes of 32-bit
// RGBA pixels. A block shorter than W x H x 4 bytes, or a side of 0, is refused; the
// bytes of a longer one past the image are skipped.

#include "engine/core/containers/NiTPointerMap.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/core/object/NiTypeObject.h"

#include <cstdint>
#include <memory>

class NiFileObject;
class NiRenderer;
class NiSourceTexture;

class NiFont : public NiRefObject {
public:
    // Its own root: a font is counted but is no streamable object.
    static const NiTypeObject ms_kTypeObject;

    static constexpr std::uint32_t MAGIC = 0x0046464E;   // "NFF" and a zero byte
    static constexpr std::uint32_t NEWEST_VERSION = 2;
    static constexpr std::uint32_t VERSION0_BLOCK_SIZE = 128;
    // Longest path the font opens, in characters.
    static constexpr std::uint32_t MAX_PATH_LENGTH = 259;
    static constexpr std::uint32_t GLYPH_MAP_BUCKETS = 37;
    // Codes are 16-bit, so no font can name more glyphs than this.
    static constexpr std::int32_t MAX_GLYPH_COUNT = 0x10000;

    // Last error.
    static constexpr std::uint32_t ERROR_NONE = 0;
    static constexpr std::uint32_t ERROR_BAD_FILE = 0x80000001;       // missing or not an NFF file
    static constexpr std::uint32_t ERROR_VERSION_TOO_NEW = 0x80000002;

    static constexpr std::uint16_t SPACE = 32;
    static constexpr std::uint16_t LINE_FEED = 10;

    // One glyph's place in the texture, in texture coordinates.
    struct Glyph {
        float m_fLeft = 0.0f;
        float m_fTop = 0.0f;
        float m_fRight = 0.0f;
        float m_fBottom = 0.0f;
    };

    explicit NiFont(NiRenderer* pkRenderer);
    ~NiFont() override;
    NiFont(const NiFont&) = delete;
    NiFont& operator=(const NiFont&) = delete;

    virtual const NiTypeObject* GetTypeObject() const { return &ms_kTypeObject; }
    // A header line with the class name, then the seven measured values by name.
    virtual void GetDebugFields(NiDescription& kLines) const;

    // Reads the file into this font; false (with the last error set) when it cannot.
    bool Load(const char* pcPath);

    // The rectangle of a code's glyph; a code without a glyph gets the space's, and a font
    // without a space its glyph 0. A font with no glyphs answers an empty rectangle.
    const Glyph& GetGlyph(std::uint16_t usCode) const;
    // Width of the code's glyph and height of glyph 0, in pixels.
    void GetWideCharExtent(std::uint16_t usCode, float& rfWidth, float& rfHeight) const;
    // The same for a narrow character: its byte widened with its sign, as the codes of
    // byte-coded files are, so 0xE9 looks up 0xFFE9.
    void GetCharExtent(char cCharacter, float& rfWidth, float& rfHeight) const;
    // The widest line and the total height of a zero-terminated text; line feeds start
    // new lines, other codes below 32 take no room. A null text measures as empty.
    void GetWideTextExtent(const char16_t* pText, float& rfWidth, float& rfHeight) const;
    // The height of one line: glyph 0's height in pixels.
    float GetLineHeight() const;

    static std::uint16_t NarrowCode(char cCharacter) {
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(cCharacter)));
    }

    NiRenderer* GetRenderer() const { return m_spRenderer; }
    NiSourceTexture* GetTexture() const;
    std::uint32_t GetLastError() const { return m_uiLastError; }

    std::uint32_t GetHeight() const { return m_uiHeight; }
    std::uint32_t GetCharHeight() const { return m_uiCharHeight; }
    std::uint32_t GetFlags() const { return m_uiFlags; }
    std::int32_t GetGlyphCount() const { return m_iGlyphCount; }
    // Null for a font without glyphs.
    const std::uint16_t* GetGlyphCodes() const { return m_pusGlyphCodes.get(); }
    std::uint32_t GetTextureWidth() const { return m_uiTextureWidth; }
    std::uint32_t GetTextureHeight() const { return m_uiTextureHeight; }
    float GetTextureScale() const { return m_fTextureScale; }
    // One of the four values kept after the rectangles; index below 4.
    std::uint32_t GetFurtherValue(std::uint32_t uiIndex) const { return m_auiFurtherValues[uiIndex & 3]; }

private:
    bool ReadHeader(NiFileObject& kFile, std::uint64_t& ruiRemaining);
    bool ReadPixels(NiFileObject& kFile, std::uint64_t uiRemaining);
    bool Fail(std::uint32_t uiError);

    NiPointer<NiRenderer> m_spRenderer;
    std::uint32_t m_uiHeight = 0;
    std::uint32_t m_uiCharHeight = 0;
    std::uint32_t m_uiFlags = 0;
    std::int32_t m_iGlyphCount = 0;
    std::unique_ptr<std::uint16_t[]> m_pusGlyphCodes;
    NiTPointerMap<std::uint16_t, std::uint16_t> m_kGlyphMap{GLYPH_MAP_BUCKETS};
    std::uint32_t m_uiTextureWidth = 0;
    std::uint32_t m_uiTextureHeight = 0;
    float m_fTextureScale = 0.0f;
    std::unique_ptr<Glyph[]> m_pkGlyphs;
    std::uint32_t m_auiFurtherValues[4] = {};
    NiPointer<NiSourceTexture> m_spTexture;
    std::uint32_t m_uiLastError = ERROR_NONE;
};

// A font for the renderer from the file at the path, or null when it cannot be loaded.
NiPointer<NiFont> CreateNiFont(NiRenderer* pkRenderer, const char* pcPath);
