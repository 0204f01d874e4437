#pragma once
// The one table of what the OpenGL device does with each format: which uses it supports and
// the OpenGL formats that hold it. Every format check of the OpenGL system answers from here.

#include <GL/glcorearb.h>

#include <cstdint>

namespace gfx {

enum GlFormatUse : std::uint32_t {
    kGlUseBackBuffer = 1u << 0,   // back buffer and display mode
    kGlUseTexture = 1u << 1,      // 2D texture and plain surface
    kGlUseCubeTexture = 1u << 2,
    kGlUseVolumeTexture = 1u << 3,
    kGlUseRenderTarget = 1u << 4,
    kGlUseDepthStencil = 1u << 5,
    kGlUseNeedsS3tc = 1u << 6,    // only with the S3TC compression extension
};

struct GlFormat {
    std::uint32_t m_uiFormat;
    std::uint32_t m_uiUses;
    GLenum m_eInternalFormat;
    // Client-side layout matching the format's bytes in memory (0 for compressed formats).
    GLenum m_ePixelFormat;
    GLenum m_ePixelType;
};

// The entry of a format, or null for a format the OpenGL device never supports.
const GlFormat* FindGlFormat(std::uint32_t format);

}  // namespace gfx
