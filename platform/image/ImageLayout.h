#pragma once
// What the decoders of platform/image produce: the layout of a decoded image and the
// entries of its colour table.

#include <cstdint>

namespace platform {

// 8-bit indices; 4-bit indices packed high nibble first across the whole image; red, green,
// blue bytes; red, green, blue, alpha bytes.
enum class ImageLayout : std::uint8_t { kIndex8, kIndex4, kRgb, kRgba };

struct ImageRgba {
    std::uint8_t m_ucRed;
    std::uint8_t m_ucGreen;
    std::uint8_t m_ucBlue;
    std::uint8_t m_ucAlpha;
};

}  // namespace platform
