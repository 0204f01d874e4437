#pragma once
// The renderer's format vocabulary over the graphics layer's format numbers: the framebuffer
// format codes the creation parameters use, the nine depth/stencil formats the adapter
// catalog records slots for, format names and bit counts for diagnostics and mode records,
// and the names of device results.

#include "platform/gfx/GfxCodes.h"

#include <array>
#include <cstdint>

namespace NiDX9Formats {

// NiDX9FramebufferFormat codes 1..17; 0 is "none / choose".
inline constexpr std::uint32_t kFramebufferFormatCount = 17;
// Device format of a framebuffer code, 0 for 0 and for codes above 17.
std::uint32_t FramebufferFormatToD3D(std::uint32_t framebufferFormat);
// The framebuffer code of a device format, 0 for a format without one.
std::uint32_t D3DToFramebufferFormat(std::uint32_t d3dFormat);

// The depth/stencil formats in the order the catalog's slots use.
inline constexpr std::uint32_t kDepthFormatCount = 9;
inline constexpr std::array<std::uint32_t, kDepthFormatCount> kDepthFormats = {
    gfx::kFormatD16Lockable, gfx::kFormatD32,          gfx::kFormatD15S1,        gfx::kFormatD24S8, gfx::kFormatD24X8,
    gfx::kFormatD24X4S4,     gfx::kFormatD32FLockable, gfx::kFormatD24FS8,       gfx::kFormatD16};
// Slot index of a depth format, kDepthFormatCount for a code not in the table.
std::uint32_t D3DDepthFormatIndex(std::uint32_t d3dFormat);
// Depth and stencil bits of the integer depth formats; 0 and 0 for the floating-point ones
// and every other code.
void D3DFormatDepthStencilBits(std::uint32_t d3dFormat, std::uint32_t& depthBits, std::uint32_t& stencilBits);

// "D3DFMT_<name>" of a named format, "UNKNOWN" for any other code (0 included).
const char* D3DFormatName(std::uint32_t d3dFormat);
// Bits per pixel; 0 for UNKNOWN, VERTEXDATA, MULTI2_ARGB8 and the four-character block and
// packed formats; -1 for a code that names no format.
std::int32_t D3DFormatBits(std::uint32_t d3dFormat);

// Bits per pixel of the codes 0..117 as one byte each (0 where the code is no format).
inline constexpr std::uint32_t kFormatBitsTableSize = 118;
using FormatBitsTable = std::array<std::uint8_t, kFormatBitsTableSize>;
void FillFormatBitsTable(FormatBitsTable& table);
// The process-wide table every renderer fills when it is made.
FormatBitsTable& GetFormatBitsTable();

// The name of a device result: "D3DERR_..." style, "UNKNOWN!" for anything else (success too).
const char* GetD3DErrorName(gfx::GfxResult result);

}  // namespace NiDX9Formats
