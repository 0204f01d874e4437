#pragma once
// The one table of what the OpenGL device does with each format: which uses it supports and
// the OpenGL formats that hold it. Every format check of the OpenGL system answers from here.

#include <GL/glcorearb.h>

#include <cstdint>
#include <vector>

namespace gfx {

enum GlFormatUse : std::uint32_t {
    kGlUseBackBuffer = 1u << 0,   // back buffer and display mode
    kGlUseTexture = 1u << 1,      // 2D texture and plain surface
    kGlUseCubeTexture = 1u << 2,
    kGlUseVolumeTexture = 1u << 3,
    kGlUseRenderTarget = 1u << 4,
    kGlUseDepthStencil = 1u << 5,
    kGlUseBlocks = 1u << 6,       // DXT blocks: uploaded compressed, or decoded without S3TC
};

// Formats OpenGL holds in another layout, rewritten on upload.
enum GlConversion : std::uint8_t {
    kGlConvertNone,
    kGlConvertL6V5U5,    // 16-bit U5 V5 L6 to four floats (U, V, L, 1)
    kGlConvertX8L8V8U8,  // bytes U, V, L, X to four floats (U, V, L, 1)
};

// How OpenGL's red, green, blue and alpha are read back as the format's channels: X formats
// read alpha 1, luminance spreads over the colour, alpha-only formats read black.
enum GlSwizzle : std::uint8_t {
    kGlSwizzleRgba,
    kGlSwizzleRgb1,
    kGlSwizzle000R,
    kGlSwizzleRrr1,
    kGlSwizzleRrrg,
    kGlSwizzleRg11,
    kGlSwizzleR111,
    kGlSwizzleBgra,
    kGlSwizzleBgr1,
};

struct GlFormat {
    std::uint32_t m_uiFormat;
    std::uint32_t m_uiUses;
    GLenum m_eInternalFormat;
    // Client-side layout matching the format's bytes in memory (0 for compressed formats).
    GLenum m_ePixelFormat;
    GLenum m_ePixelType;
    GlSwizzle m_eSwizzle = kGlSwizzleRgba;
    GlConversion m_eConversion = kGlConvertNone;

    // Bytes of one pixel as handed to OpenGL after conversion (0 for compressed formats).
    std::uint32_t UploadPixelBytes() const;
};

// How a texture that is only sampled (never drawn into) takes its pixels.
struct GlUploadLayout {
    GLenum m_ePixelFormat;
    GLenum m_ePixelType;
    GlSwizzle m_eSwizzle;
};
// 32-bit BGRA formats go up as plain bytes, put in order by the swizzle when sampled: the
// software rasteriser copies that layout straight, where it converts BGRA texel by texel.
// Every other format keeps its own layout.
GlUploadLayout SampledLayout(const GlFormat& format);

// The pixels of `rows` rows of a converted format, `pitch` bytes apart, as four floats each.
std::vector<float> GlConvertPixels(const GlFormat& format, const std::uint8_t* bytes, std::uint32_t pitch,
                                   std::uint32_t width, std::uint32_t rows);

// The four texture swizzle values of `swizzle`.
void GlSwizzleValues(GlSwizzle swizzle, GLint values[4]);

// The entry of a format, or null for a format the OpenGL device never supports.
const GlFormat* FindGlFormat(std::uint32_t format);

}  // namespace gfx
