#pragma once
// One display mode size of one format, with every refresh rate the adapter lists for it in
// the order they were enumerated.

#include <cstdint>
#include <vector>

class NiDX9ModeDesc {
public:
    NiDX9ModeDesc(std::uint32_t width, std::uint32_t height, std::uint32_t d3dFormat);

    std::uint32_t GetWidth() const { return m_uiWidth; }
    std::uint32_t GetHeight() const { return m_uiHeight; }
    std::uint32_t GetFormat() const { return m_uiFormat; }
    // D3DFormatBits of the format.
    std::int32_t GetBitDepth() const { return m_iBitDepth; }
    const std::vector<std::uint32_t>& GetRefreshRates() const { return m_kRefreshRates; }
    void AddRefreshRate(std::uint32_t hertz) { m_kRefreshRates.push_back(hertz); }

    // 0 for a wish of 0; else the listed rate nearest to it, the first listed on a tie.
    std::uint32_t FindClosestRefreshRate(std::uint32_t wanted) const;

private:
    std::uint32_t m_uiWidth;
    std::uint32_t m_uiHeight;
    std::int32_t m_iBitDepth;
    std::uint32_t m_uiFormat;
    std::vector<std::uint32_t> m_kRefreshRates;
};
