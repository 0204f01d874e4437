/*
 * Sets up a device for one textured, coloured quad in perspective, draws it and compares the
 * resulting pictures. Prepare fills in the texture, the fixed-function stages, the transforms and
 * the vertex constants, so the same state serves both the fixed-function path and a pair of
 * programs. The caller binds programs, if wanted, between Prepare and Draw, since Draw uses
 * whatever is bound. Unbind clears those bindings afterwards, and PixelsNear compares two
 * read-backs channel by channel.
 */
#include "tests/support/gfx/ProgramScene.h"

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxDevice.h"
#include "tests/support/gfx/DeviceDraws.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test_support {

namespace {

using namespace gfx;

// The field order must match kSceneFvf: position, then diffuse colour, then one pair of texture
// coordinates, 12 + 4 + 8 = 24 bytes. DrawVertices passes sizeof as the stride.
struct SceneVertex {
    float m_fX, m_fY, m_fZ;
    std::uint32_t m_uiColor;
    float m_fU, m_fV;
};
constexpr std::uint32_t kSceneFvf = kFvfXyz | kFvfDiffuse | kFvfTex1;

// Row-by-column product for row vectors, so the transform in a is applied before the one in b.
GfxMatrix4 Multiply(const GfxMatrix4& a, const GfxMatrix4& b) {
    GfxMatrix4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m_aafM[r][k] * b.m_aafM[k][c];
            m.m_aafM[r][c] = sum;
        }
    }
    return m;
}

}  // namespace

void ProgramScene::Prepare(GfxDevice& device) {
    EXPECT_EQ(device.SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
    // A 2x2 texture of four colours, sampled at the nearest texel.
    m_spTexture = {};
    // The pointer was emptied just above, so a second Prepare lets go of the earlier texture
    // first. The asserts leave Prepare at once, because a texture that was not made or locked
    // cannot be filled.
    ASSERT_EQ(device.CreateTexture(2, 2, 1, 0, kFormatA8R8G8B8, kPoolManaged, m_spTexture.Receive()), kResultOk);
    GfxLockedRect locked;
    ASSERT_EQ(m_spTexture->LockRect(0, locked, nullptr, 0), kResultOk);
    const std::uint32_t texels[4] = {0xFFFF8040, 0xFF40FF80, 0x808040FF, 0xFFFFFFFF};
    // Two texels of 4 bytes make 8 bytes a row; the pitch may be larger, so each row is placed by
    // itself.
    for (int y = 0; y < 2; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(locked.m_pvBits) + y * locked.m_iPitch, texels + 2 * y, 8);
    }
    ASSERT_EQ(m_spTexture->UnlockRect(0), kResultOk);
    EXPECT_EQ(device.SetTexture(0, m_spTexture.Get()), kResultOk);
    EXPECT_EQ(device.SetSamplerState(0, kSampMinFilter, kFilterPoint), kResultOk);
    EXPECT_EQ(device.SetSamplerState(0, kSampMagFilter, kFilterPoint), kResultOk);
    EXPECT_EQ(device.SetSamplerState(0, kSampMipFilter, kFilterNone), kResultOk);
    EXPECT_EQ(device.SetSamplerState(0, kSampAddressU, kAddressClamp), kResultOk);
    EXPECT_EQ(device.SetSamplerState(0, kSampAddressV, kAddressClamp), kResultOk);
    EXPECT_EQ(device.SetRenderState(kRsLighting, 0), kResultOk);
    EXPECT_EQ(device.SetRenderState(kRsCullMode, kCullNone), kResultOk);
    EXPECT_EQ(device.SetRenderState(kRsZEnable, 0), kResultOk);
    EXPECT_EQ(device.SetRenderState(kRsAlphaBlendEnable, 0), kResultOk);
    EXPECT_EQ(device.SetRenderState(kRsAlphaTestEnable, 0), kResultOk);
    EXPECT_EQ(device.SetRenderState(kRsFogEnable, 0), kResultOk);
    // Texture times diffuse, for colour and alpha alike, matches the mul in the pixel program. At
    // the red corner, texel 0xFFFF8040 times 0xFFFF0000 gives 0xFFFF0000.
    EXPECT_EQ(device.SetTextureStageState(0, kTssColorOp, kTopModulate), kResultOk);
    EXPECT_EQ(device.SetTextureStageState(0, kTssColorArg1, kTaTexture), kResultOk);
    EXPECT_EQ(device.SetTextureStageState(0, kTssColorArg2, kTaDiffuse), kResultOk);
    EXPECT_EQ(device.SetTextureStageState(0, kTssAlphaOp, kTopModulate), kResultOk);
    EXPECT_EQ(device.SetTextureStageState(0, kTssAlphaArg1, kTaTexture), kResultOk);
    EXPECT_EQ(device.SetTextureStageState(0, kTssAlphaArg2, kTaDiffuse), kResultOk);
    EXPECT_EQ(device.SetTextureStageState(0, kTssTexCoordIndex, 0), kResultOk);
    EXPECT_EQ(device.SetTextureStageState(0, kTssTextureTransformFlags, kTtfDisable), kResultOk);
    // Ends the stage cascade after stage 0, so a leftover stage 1 cannot alter the result.
    EXPECT_EQ(device.SetTextureStageState(1, kTssColorOp, kTopDisable), kResultOk);

    // A perspective camera looking at a quad turned a little, so w varies across it.
    GfxMatrix4 world;
    // With row vectors x becomes 0.9x + 0.1 and z becomes 0.3x. The view adds 3 to z, so the depth
    // runs from 2.7 at x = -1 to 3.3 at x = 1.
    world.m_aafM[0][0] = 0.9f;
    world.m_aafM[0][2] = 0.3f;
    world.m_aafM[3][0] = 0.1f;
    GfxMatrix4 view;
    view.m_aafM[3][2] = 3.0f;
    GfxMatrix4 projection;
    projection.m_aafM[0][0] = 2.0f;
    projection.m_aafM[1][1] = 2.0f;
    // Maps view depth 1 to 0 and depth 10 to 1: (10 * 10/9 - 10/9) / 10 = 1. The 1 in [2][3]
    // copies view z into w, and [3][3] must be 0 so that nothing is added to it.
    projection.m_aafM[2][2] = 10.0f / 9.0f;
    projection.m_aafM[2][3] = 1.0f;
    projection.m_aafM[3][2] = -10.0f / 9.0f;
    projection.m_aafM[3][3] = 0.0f;
    EXPECT_EQ(device.SetTransform(kTransformWorld, world), kResultOk);
    EXPECT_EQ(device.SetTransform(kTransformView, view), kResultOk);
    EXPECT_EQ(device.SetTransform(kTransformProjection, projection), kResultOk);
    EXPECT_EQ(device.SetTransform(kTransformTexture0, GfxMatrix4()), kResultOk);
    const GfxViewport viewport{0, 0, kSide, kSide, 0.0f, 1.0f};
    EXPECT_EQ(device.SetViewport(viewport), kResultOk);
    // The program takes the combined matrix as four columns, c0 to c3.
    const GfxMatrix4 combined = Multiply(Multiply(world, view), projection);
    float columns[16];
    // Transposes the matrix: m4x4 takes the dot product of the position with each register, so c0
    // must hold column 0, with the x translation from [3][0] in its fourth component.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) columns[c * 4 + r] = combined.m_aafM[r][c];
    }
    EXPECT_EQ(device.SetVertexShaderConstantF(0, columns, 4), kResultOk);
}

// Takes the device's bindings away; m_spTexture still holds the texture until the next Prepare or
// the end of the scene object.
void ProgramScene::Unbind(GfxDevice& device) {
    device.SetTexture(0, nullptr);
    device.SetVertexShader(nullptr);
    device.SetPixelShader(nullptr);
}

// Needs a successful Prepare first. The read-back comes after EndScene and yields 16 * 16 = 256
// values.
std::vector<std::uint32_t> ProgramScene::Draw(GfxDevice& device) {
    EXPECT_EQ(device.Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, 1.0f, 0), kResultOk);
    EXPECT_EQ(device.BeginScene(), kResultOk);
    DrawVertices<SceneVertex>(device, kSceneFvf, kPrimitiveTriangleStrip,
                              {{-1, 1, 0, 0xFFFF0000, 0, 0},
                               {1, 1, 0, 0xFF00FF00, 1, 0},
                               {-1, -1, 0, 0xFF0000FF, 0, 1},
                               {1, -1, 0, 0x80FFFFFF, 1, 1}},
                              2);
    EXPECT_EQ(device.EndScene(), kResultOk);
    return ReadBackBuffer(device, GfxRect{0, 0, kSide, kSide});
}

::testing::AssertionResult PixelsNear(const std::vector<std::uint32_t>& actual,
                                      const std::vector<std::uint32_t>& expected, int tolerance) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "the pictures differ in size";
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Channels are compared apart because a whole-value difference misleads: 0x0100 and 0x00FF
        // differ by 1 as numbers but by 255 in the lowest channel.
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((actual[i] >> shift) & 0xFF);
            const int e = static_cast<int>((expected[i] >> shift) & 0xFF);
            // A difference equal to the tolerance still passes. The first pixel outside it ends
            // the search; its index counts along rows, so 35 in a picture 16 wide is row 2, column
            // 3.
            if (std::abs(a - e) > tolerance) {
                char text[96];
                std::snprintf(text, sizeof(text), "pixel %zu is 0x%08X where 0x%08X was expected", i, actual[i],
                              expected[i]);
                return ::testing::AssertionFailure() << text;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace test_support
