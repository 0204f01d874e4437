#pragma once
// The picture of a dialog: 32-bit 0xAARRGGBB pixels, rows top first, drawn in software so
// that painting needs no display and a test can read the pixels back.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct DialogRect {
    std::int32_t m_iX = 0;
    std::int32_t m_iY = 0;
    std::int32_t m_iWidth = 0;
    std::int32_t m_iHeight = 0;

    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= m_iX && y >= m_iY && x < m_iX + m_iWidth && y < m_iY + m_iHeight;
    }
};

class DialogCanvas {
public:
    DialogCanvas(std::int32_t width, std::int32_t height);

    std::int32_t GetWidth() const { return m_iWidth; }
    std::int32_t GetHeight() const { return m_iHeight; }
    const std::uint32_t* GetPixels() const { return m_kPixels.data(); }
    // 0 outside the canvas.
    std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const;

    // Every drawing call is cut at the canvas's edges.
    void Fill(const DialogRect& rect, std::uint32_t colour);
    // A one-pixel outline inside the rectangle.
    void Frame(const DialogRect& rect, std::uint32_t colour);
    // Mixes the colour over the pixel with a coverage of 0 (nothing) to 255 (all).
    void Blend(std::int32_t x, std::int32_t y, std::uint32_t colour, std::uint8_t coverage);

private:
    bool IsInside(std::int32_t x, std::int32_t y) const;
    std::size_t IndexOf(std::int32_t x, std::int32_t y) const;

    std::int32_t m_iWidth;
    std::int32_t m_iHeight;
    std::vector<std::uint32_t> m_kPixels;
};

}  // namespace platform
