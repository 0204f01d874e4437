/*
 * Records a display mode size and format and picks, from the refresh rates added to it, the one
 * nearest to a wanted rate.
 */
#include "engine/render/NiDX9ModeDesc.h"

#include "engine/render/NiDX9Formats.h"

#include <algorithm>

NiDX9ModeDesc::NiDX9ModeDesc(std::uint32_t width, std::uint32_t height, std::uint32_t d3dFormat)
    : m_uiWidth(width), m_uiHeight(height), m_iBitDepth(NiDX9Formats::D3DFormatBits(d3dFormat)),
      m_uiFormat(d3dFormat) {}

std::uint32_t NiDX9ModeDesc::FindClosestRefreshRate(std::uint32_t wanted) const {
    if (wanted == 0 || m_kRefreshRates.empty()) return 0;
    // Subtracts the smaller from the larger, since an unsigned difference would wrap.
    const auto distance = [wanted](std::uint32_t rate) { return rate > wanted ? rate - wanted : wanted - rate; };
    // The first of equally close rates wins.
    return *std::ranges::min_element(m_kRefreshRates, {}, distance);
}
