#pragma once
// The dialog's typeface, drawn with FreeType from a font file of the system: a sans-serif
// face (Liberation Sans, which has Arial's metrics, or DejaVu Sans) at the template's point
// size on a 96-dots-per-inch screen. Text is narrow (Windows-1252).

#include "platform/dialog/DialogCanvas.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

class DialogFont {
public:
    // Null when no font file of the list loads.
    static std::unique_ptr<DialogFont> Load(std::uint32_t pointSize);
    ~DialogFont();
    DialogFont(const DialogFont&) = delete;
    DialogFont& operator=(const DialogFont&) = delete;

    std::int32_t GetLineHeight() const { return m_iLineHeight; }
    // Average width of the letters: a dialog unit across is a quarter of it.
    std::int32_t GetAverageWidth() const { return m_iAverageWidth; }
    std::int32_t Measure(std::string_view text) const;
    // Text with its line's top at y, cut at clipRight.
    void Draw(DialogCanvas& canvas, std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t colour,
              std::int32_t clipRight) const;

private:
    struct Face;
    explicit DialogFont(std::unique_ptr<Face> face);

    std::unique_ptr<Face> m_spFace;
    std::int32_t m_iLineHeight = 0;
    std::int32_t m_iAscent = 0;
    std::int32_t m_iAverageWidth = 0;
};

}  // namespace platform
