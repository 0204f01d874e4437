#pragma once
// Lookups over the numbers of GfxCodes.h. Every lookup answers "unknown" for a number it
// does not list instead of indexing with it, so callers can check a number they were given.

#include "platform/gfx/GfxCodes.h"

#include <cstdint>
#include <span>

namespace gfx {

struct GfxFormatInfo {
    std::uint32_t m_uiFormat = kFormatUnknown;
    const char* m_pcName = "";
    // Bytes of one block of m_ucBlockWidth x m_ucBlockHeight pixels (1x1 for plain formats).
    std::uint8_t m_ucBlockBytes = 0;
    std::uint8_t m_ucBlockWidth = 1;
    std::uint8_t m_ucBlockHeight = 1;
    std::uint8_t m_ucDepthBits = 0;
    std::uint8_t m_ucStencilBits = 0;
    bool m_bDepthStencil = false;

    // Bits per pixel of plain formats; 0 for block-compressed and packed formats.
    std::uint32_t BitsPerPixel() const {
        return m_ucBlockWidth == 1 && m_ucBlockHeight == 1 ? m_ucBlockBytes * 8u : 0u;
    }
    bool IsBlockFormat() const { return m_ucBlockWidth != 1 || m_ucBlockHeight != 1; }
    // Bytes of one row of blocks covering `width` pixels.
    std::uint32_t RowBytes(std::uint32_t width) const {
        return (width + m_ucBlockWidth - 1) / m_ucBlockWidth * m_ucBlockBytes;
    }
    std::uint32_t BlockRows(std::uint32_t height) const { return (height + m_ucBlockHeight - 1) / m_ucBlockHeight; }
};

// The description of a format, or null when the number names no format. Formats that have
// no memory layout of their own (unknown, vertex data, MULTI2_ARGB8) report block bytes 0.
const GfxFormatInfo* FindFormatInfo(std::uint32_t format);
// Every format the layer knows, in ascending order of number.
std::span<const GfxFormatInfo> AllFormats();

// The text of a result for diagnostics: "D3DERR_INVALIDCALL" style names, "UNKNOWN!" otherwise.
const char* GetResultName(GfxResult result);

bool IsKnownRenderState(std::uint32_t state);
bool IsKnownTextureStageState(std::uint32_t state);
bool IsKnownSamplerState(std::uint32_t state);
// View, projection, the eight texture transforms and the 256 world matrices.
bool IsKnownTransform(std::uint32_t transform);
bool IsKnownPrimitiveType(std::uint32_t type);
bool IsKnownPool(std::uint32_t pool);
// Every render state the layer knows, ascending.
std::span<const std::uint32_t> AllRenderStates();

struct GfxRect;
// Is `rect` a non-empty rectangle inside a width x height surface of that format, on block
// boundaries for block formats (a block may be cut by the surface's right or bottom edge)?
bool IsRectInsideSurface(const GfxRect& rect, std::uint32_t width, std::uint32_t height, const GfxFormatInfo& format);

// Vertices used by `count` primitives of `type`; 0 for an unknown type. Wide enough that
// no count wraps, so a draw check against a buffer's size cannot be passed by a huge count.
std::uint64_t VertexCountOfPrimitives(std::uint32_t type, std::uint32_t count);
// Bytes of one element of declaration type `type`; 0 for unused or unknown.
std::uint32_t DeclTypeSize(std::uint32_t type);
// Bytes of one vertex in the flexible vertex format `fvf`; 0 for a format with no position.
std::uint32_t FvfVertexSize(std::uint32_t fvf);

}  // namespace gfx
