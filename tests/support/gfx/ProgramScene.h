#pragma once
// One small scene that shader programs and the fixed-function stages draw alike: a quad turned
// a little under a perspective camera (w varies across it), with a colour per corner and a 2x2
// texture sampled at the nearest texel, modulated. The programs that draw it are given here as
// assembly text: a transform-and-colour vertex program (the combined matrix as four columns in
// c0..c3) and a texture-modulate pixel program.

#include "platform/gfx/GfxRefCounted.h"
#include "platform/gfx/GfxTexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace gfx {
class GfxDevice;
}

namespace test_support {

inline constexpr const char* kTransformAndColourText = R"(vs_1_1
// clip position from the combined matrix in c0..c3
dcl_position v0
dcl_color v1
dcl_texcoord0 v2
m4x4 oPos, v0, c0
mov oD0, v1
mov oT0.xy, v2
)";

inline constexpr const char* kTextureModulateText = R"(ps_1_1
tex t0              ; stage 0's texture
mul r0, t0, v0
)";

class ProgramScene {
public:
    // Side of the square back buffer the scene is drawn for.
    static constexpr int kSide = 16;
    static constexpr std::uint32_t kBlack = 0xFF000000;

    // The texture, the fixed-function stages, the transforms and the program constants set on
    // `device` (a test failure is recorded for any refused call).
    void Prepare(gfx::GfxDevice& device);
    // Unbinds the texture and any programs.
    void Unbind(gfx::GfxDevice& device);
    // Clears, draws the quad with whatever the device has bound, and reads the back buffer
    // back (rows top first, 0xAARRGGBB).
    std::vector<std::uint32_t> Draw(gfx::GfxDevice& device);

private:
    gfx::GfxPtr<gfx::GfxTexture> m_spTexture;
};

// Success when every channel of every pixel is within `tolerance` of the expected one.
::testing::AssertionResult PixelsNear(const std::vector<std::uint32_t>& actual,
                                      const std::vector<std::uint32_t>& expected, int tolerance = 2);

}  // namespace test_support
