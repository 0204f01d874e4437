/*
 * Translates between device format numbers and the renderer's framebuffer codes, depth slots,
 * names and bit counts. Framebuffer and depth lookups use small constant tables, while names and
 * bits per pixel come from the graphics layer's format list. FillFormatBitsTable flattens
 * D3DFormatBits into bytes; the shared table reads as zeros until it is filled.
 */
#include "engine/render/NiDX9Formats.h"

#include "platform/gfx/GfxCodeTables.h"

#include <span>
#include <string>
#include <vector>

namespace NiDX9Formats {

namespace {

// The position is the framebuffer code, so the order must not change: code 4 is R5G6B5. The extra
// entry is code 0.
constexpr std::array<std::uint32_t, kFramebufferFormatCount + 1> kFramebufferFormats = {
    gfx::kFormatUnknown,  gfx::kFormatR8G8B8,   gfx::kFormatA8R8G8B8,     gfx::kFormatX8R8G8B8,
    gfx::kFormatR5G6B5,   gfx::kFormatX1R5G5B5, gfx::kFormatA1R5G5B5,     gfx::kFormatA4R4G4B4,
    gfx::kFormatR3G3B2,   gfx::kFormatA8,       gfx::kFormatA8R3G3B2,     gfx::kFormatX4R4G4B4,
    gfx::kFormatR16F,     gfx::kFormatG16R16F,  gfx::kFormatA16B16G16R16F, gfx::kFormatR32F,
    gfx::kFormatG32R32F,  gfx::kFormatA32B32G32R32F};

// Bit counts of one depth format, kept in the order of kDepthFormats: index 3 is D24S8 there and
// {24, 8} here. A change to one table needs the same change in the other.
struct DepthBits {
    std::uint8_t m_ucDepth;
    std::uint8_t m_ucStencil;
};
// The floating-point formats count as 0 and 0: their bits are not comparable with the others.
constexpr std::array<DepthBits, kDepthFormatCount> kDepthBits = {
    {{16, 0}, {32, 0}, {15, 1}, {24, 8}, {24, 0}, {24, 4}, {0, 0}, {0, 0}, {16, 0}}};

// Every format the layer knows has a name, the premultiplied DXT2 and DXT4 included.
bool IsNamedFormat(const gfx::GfxFormatInfo& info) { return info.m_uiFormat != gfx::kFormatUnknown; }

}  // namespace

std::uint32_t FramebufferFormatToD3D(std::uint32_t framebufferFormat) {
    return framebufferFormat <= kFramebufferFormatCount ? kFramebufferFormats[framebufferFormat] : 0u;
}

std::uint32_t D3DToFramebufferFormat(std::uint32_t d3dFormat) {
    if (d3dFormat == gfx::kFormatUnknown) return 0;
    for (std::uint32_t code = 1; code <= kFramebufferFormatCount; ++code) {
        if (kFramebufferFormats[code] == d3dFormat) return code;
    }
    return 0;
}

std::uint32_t D3DDepthFormatIndex(std::uint32_t d3dFormat) {
    for (std::uint32_t index = 0; index < kDepthFormatCount; ++index) {
        if (kDepthFormats[index] == d3dFormat) return index;
    }
    return kDepthFormatCount;
}

void D3DFormatDepthStencilBits(std::uint32_t d3dFormat, std::uint32_t& depthBits, std::uint32_t& stencilBits) {
    const std::uint32_t index = D3DDepthFormatIndex(d3dFormat);
    // An unlisted format gives index 9, one past the end of kDepthBits, so the index is checked
    // before each read.
    depthBits = index < kDepthFormatCount ? kDepthBits[index].m_ucDepth : 0u;
    stencilBits = index < kDepthFormatCount ? kDepthBits[index].m_ucStencil : 0u;
}

const char* D3DFormatName(std::uint32_t d3dFormat) {
    // Built once: the names outlive every caller.
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        // Unnamed entries get a string too, which keeps kNames in step with AllFormats so that one
        // index fits both.
        for (const gfx::GfxFormatInfo& info : gfx::AllFormats()) {
            names.push_back(std::string("D3DFMT_") + info.m_pcName);
        }
        return names;
    }();
    const std::span<const gfx::GfxFormatInfo> formats = gfx::AllFormats();
    for (std::size_t index = 0; index < formats.size(); ++index) {
        if (formats[index].m_uiFormat == d3dFormat && IsNamedFormat(formats[index])) return kNames[index].c_str();
    }
    return "UNKNOWN";
}

std::int32_t D3DFormatBits(std::uint32_t d3dFormat) {
    // This has to come before the named check, which would turn the unknown format's 0 into -1.
    if (d3dFormat == gfx::kFormatUnknown) return 0;
    const gfx::GfxFormatInfo* info = gfx::FindFormatInfo(d3dFormat);
    if (!info || !IsNamedFormat(*info)) return -1;
    return static_cast<std::int32_t>(info->BitsPerPixel());
}

void FillFormatBitsTable(FormatBitsTable& table) {
    for (std::uint32_t code = 0; code < kFormatBitsTableSize; ++code) {
        const std::int32_t bits = D3DFormatBits(code);
        // Codes without a format answer -1, which a bare cast would store as 255.
        table[code] = bits > 0 ? static_cast<std::uint8_t>(bits) : std::uint8_t{0};
    }
}

FormatBitsTable& GetFormatBitsTable() {
    static FormatBitsTable s_kTable = {};
    return s_kTable;
}

const char* GetD3DErrorName(gfx::GfxResult result) { return gfx::GetResultName(result); }

}  // namespace NiDX9Formats
