/*
 * Draws in software into one row-by-row pixel array. Fill cuts its rectangle to the canvas and
 * then overwrites whole spans, Frame is built from four such fills, and Blend mixes single pixels,
 * checking each position before turning it into an index.
 */
#include "platform/dialog/DialogCanvas.h"

#include <algorithm>
#include <cstddef>

namespace platform {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kFullCoverage = 255u;

// One 8-bit channel of `over` mixed onto the same channel of `under`, rounded to nearest.
std::uint32_t MixChannel(std::uint32_t over, std::uint32_t under, std::uint32_t shift, std::uint32_t coverage) {
    const std::uint32_t top = (over >> shift) & 0xFFu;
    const std::uint32_t bottom = (under >> shift) & 0xFFu;
    // Adding half of 255 before the division rounds to nearest: 10 over 0 at coverage 141 gives
    // (1410 + 127) / 255 = 6. The result stays within 0 to 255, so the shift cannot spill into a
    // neighbouring channel.
    return ((top * coverage + bottom * (kFullCoverage - coverage) + kFullCoverage / 2) / kFullCoverage) << shift;
}

}  // namespace

// A negative size becomes an empty canvas. The pixel count comes from the clamped members, so they
// must stay declared before the vector.
DialogCanvas::DialogCanvas(std::int32_t width, std::int32_t height)
    : m_iWidth(std::max(width, 0)), m_iHeight(std::max(height, 0)),
      m_kPixels(static_cast<std::size_t>(m_iWidth) * static_cast<std::size_t>(m_iHeight), 0u) {}

bool DialogCanvas::IsInside(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < m_iWidth && y < m_iHeight;
}

std::size_t DialogCanvas::IndexOf(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_iWidth) + static_cast<std::size_t>(x);
}

std::uint32_t DialogCanvas::GetPixel(std::int32_t x, std::int32_t y) const {
    return IsInside(x, y) ? m_kPixels[IndexOf(x, y)] : 0;
}

void DialogCanvas::Fill(const DialogRect& rect, std::uint32_t colour) {
    const std::int32_t left = std::max(rect.m_iX, 0);
    const std::int32_t top = std::max(rect.m_iY, 0);
    const std::int32_t right = std::min(rect.m_iX + rect.m_iWidth, m_iWidth);
    const std::int32_t bottom = std::min(rect.m_iY + rect.m_iHeight, m_iHeight);
    // Without this, a rectangle wholly beside the canvas would hand std::fill a range that ends
    // before it starts.
    if (left >= right) return;
    for (std::int32_t y = top; y < bottom; ++y) {
        std::fill(m_kPixels.begin() + static_cast<std::ptrdiff_t>(IndexOf(left, y)),
                  m_kPixels.begin() + static_cast<std::ptrdiff_t>(IndexOf(right, y)), colour);
    }
}

void DialogCanvas::Frame(const DialogRect& rect, std::uint32_t colour) {
    // An empty rectangle has no inside to outline; its edge lines would fall outside it.
    if (rect.m_iWidth <= 0 || rect.m_iHeight <= 0) return;
    const std::int32_t lastColumn = rect.m_iX + rect.m_iWidth - 1;
    const std::int32_t lastRow = rect.m_iY + rect.m_iHeight - 1;
    Fill({rect.m_iX, rect.m_iY, rect.m_iWidth, 1}, colour);
    Fill({rect.m_iX, lastRow, rect.m_iWidth, 1}, colour);
    Fill({rect.m_iX, rect.m_iY, 1, rect.m_iHeight}, colour);
    Fill({lastColumn, rect.m_iY, 1, rect.m_iHeight}, colour);
}

void DialogCanvas::Blend(std::int32_t x, std::int32_t y, std::uint32_t colour, std::uint8_t coverage) {
    if (!IsInside(x, y) || coverage == 0) return;
    std::uint32_t& pixel = m_kPixels[IndexOf(x, y)];
    // Starting from full alpha leaves a touched pixel opaque, whatever alpha the colour or the old
    // pixel had.
    std::uint32_t mixed = kOpaque;
    for (const std::uint32_t shift : {0u, 8u, 16u}) mixed |= MixChannel(colour, pixel, shift, coverage);
    pixel = mixed;
}

}  // namespace platform
