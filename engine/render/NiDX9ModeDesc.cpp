#include "engine/render/NiDX9ModeDesc.h"

#include "engine/render/NiDX9Formats.h"

NiDX9ModeDesc::NiDX9ModeDesc(std::uint32_t width, std::uint32_t height, std::uint32_t d3dFormat)
    : m_uiWidth(width), m_uiHeight(height), m_iBitDepth(NiDX9Formats::D3DFormatBits(d3dFormat)),
      m_uiFormat(d3dFormat) {}

std::uint32_t NiDX9ModeDesc::FindClosestRefreshRate(std::uint32_t wanted) const {
    if (wanted == 0 || m_kRefreshRates.empty()) return 0;
    std::uint32_t best = m_kRefreshRates.front();
    std::uint32_t bestDifference = best > wanted ? best - wanted : wanted - best;
    for (const std::uint32_t rate : m_kRefreshRates) {
        const std::uint32_t difference = rate > wanted ? rate - wanted : wanted - rate;
        if (difference < bestDifference) {
            best = rate;
            bestDifference = difference;
        }
    }
    return best;
}
