#include "platform/dialog/DialogCanvas.h"

#include <algorithm>
#include <cstddef>

namespace platform {

DialogCanvas::DialogCanvas(std::int32_t width, std::int32_t height)
    : m_iWidth(std::max(width, 0)), m_iHeight(std::max(height, 0)),
      m_kPixels(static_cast<std::size_t>(m_iWidth) * static_cast<std::size_t>(m_iHeight), 0u) {}

std::uint32_t DialogCanvas::GetPixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) return 0;
    return m_kPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_iWidth) + static_cast<std::size_t>(x)];
}

void DialogCanvas::Fill(const DialogRect& rect, std::uint32_t colour) {
    const std::int32_t left = std::max(rect.m_iX, 0);
    const std::int32_t top = std::max(rect.m_iY, 0);
    const std::int32_t right = std::min(rect.m_iX + rect.m_iWidth, m_iWidth);
    const std::int32_t bottom = std::min(rect.m_iY + rect.m_iHeight, m_iHeight);
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint32_t* row = m_kPixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_iWidth);
        std::fill(row + left, row + std::max(left, right), colour);
    }
}

void DialogCanvas::Frame(const DialogRect& rect, std::uint32_t colour) {
    Fill({rect.m_iX, rect.m_iY, rect.m_iWidth, 1}, colour);
    Fill({rect.m_iX, rect.m_iY + rect.m_iHeight - 1, rect.m_iWidth, 1}, colour);
    Fill({rect.m_iX, rect.m_iY, 1, rect.m_iHeight}, colour);
    Fill({rect.m_iX + rect.m_iWidth - 1, rect.m_iY, 1, rect.m_iHeight}, colour);
}

void DialogCanvas::Blend(std::int32_t x, std::int32_t y, std::uint32_t colour, std::uint8_t coverage) {
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight || coverage == 0) return;
    std::uint32_t& pixel =
        m_kPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_iWidth) + static_cast<std::size_t>(x)];
    std::uint32_t mixed = 0xFF000000u;
    for (const std::uint32_t shift : {0u, 8u, 16u}) {
        const std::uint32_t over = (colour >> shift) & 0xFFu;
        const std::uint32_t under = (pixel >> shift) & 0xFFu;
        mixed |= ((over * coverage + under * (255u - coverage) + 127u) / 255u) << shift;
    }
    pixel = mixed;
}

}  // namespace platform
