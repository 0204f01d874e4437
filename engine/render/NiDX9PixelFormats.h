#pragma once
// Conversions between the engine's texel formats and the graphics layer's format numbers.
// Every device format the renderer can meet has one texel format here; its renderer hint
// holds the device format, so a format read back from a surface converts back unchanged.

#include "engine/core/pixels/NiTexelFormat.h"

#include <cstdint>
#include <memory>

namespace NiDX9PixelFormats {

// The device format of a texel format: its renderer hint when set, else by format code, bits
// per pixel and channel masks; 0 when there is none.
std::uint32_t PixelFormatToD3DFormat(const NiTexelFormat& kFormat);
// The texel format of a device format, with the hint set to the code and the table index
// (m_iRendererExtra) 0; a code without one gives a FORMAT_UNKNOWN record of no bits.
void D3DFormatToPixelFormat(std::uint32_t d3dFormat, NiTexelFormat& kFormat);
std::unique_ptr<NiTexelFormat> NewPixelFormatFromD3DFormat(std::uint32_t d3dFormat);

// The 22 texture layouts the renderer's format tables hold, by entry index; entries 6 and 7
// have no device format (0).
inline constexpr std::uint32_t kTextureLayoutCount = 22;
std::uint32_t TextureLayoutD3DFormat(std::uint32_t entry);

}  // namespace NiDX9PixelFormats
