// Draws with shader programs on the OpenGL device, against the same scene drawn by the
// fixed-function stages: a transform-and-colour vertex program and a texture-modulate pixel
// program, assembled from text and kept as ".vso" and ".pso" files, give the same pixels within
// 2/255, alone, together and mixed with the fixed-function stage they replace.

#include "platform/gfx/GfxPixelProgram.h"
#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxShaderAssembler.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVertexProgram.h"
#include "platform/gfx/gl/GlDevice.h"
#include "tests/platform/gfx/GlDeviceFixture.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace gfx;

constexpr int kSize = 16;
constexpr std::uint32_t kBlack = 0xFF000000;

struct SceneVertex {
    float m_fX, m_fY, m_fZ;
    std::uint32_t m_uiColor;
    float m_fU, m_fV;
};
constexpr std::uint32_t kSceneFvf = kFvfXyz | kFvfDiffuse | kFvfTex1;

constexpr const char* kTransformAndColour = R"(vs_1_1
// clip position from the combined matrix in c0..c3
dcl_position v0
dcl_color v1
dcl_texcoord0 v2
m4x4 oPos, v0, c0
mov oD0, v1
mov oT0.xy, v2
)";

constexpr const char* kTextureModulate = R"(ps_1_1
tex t0              ; stage 0's texture
mul r0, t0, v0
)";

::testing::AssertionResult Near(const std::vector<std::uint32_t>& actual, const std::vector<std::uint32_t>& expected) {
    for (std::size_t i = 0; i < actual.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((actual[i] >> shift) & 0xFF);
            const int e = static_cast<int>((expected[i] >> shift) & 0xFF);
            if (std::abs(a - e) > 2) {
                char text[96];
                std::snprintf(text, sizeof(text), "pixel %zu is 0x%08X where 0x%08X was expected", i, actual[i], expected[i]);
                return ::testing::AssertionFailure() << text;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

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

// Tokens kept in a file and read back whole, as compiled program files are.
std::vector<std::uint32_t> ThroughFile(const test_support::TempDirectory& folder, const char* name,
                                       const std::vector<std::uint32_t>& tokens) {
    folder.WriteFile(name, std::string(reinterpret_cast<const char*>(tokens.data()), tokens.size() * 4));
    const std::string bytes = folder.ReadFile(name);
    std::vector<std::uint32_t> read(bytes.size() / 4);
    std::memcpy(read.data(), bytes.data(), read.size() * 4);
    return read;
}

class ShaderProgramDrawTest : public GlDeviceFixture {
protected:
    void SetUp() override {
        GlDeviceFixture::SetUp();
        m_spDevice = MakeDevice(kSize, kSize, kFormatA8R8G8B8);
        ASSERT_TRUE(m_spDevice);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
        // A 2x2 texture of four colours, sampled at the nearest texel.
        ASSERT_EQ(m_spDevice->CreateTexture(2, 2, 1, 0, kFormatA8R8G8B8, kPoolManaged, m_spTexture.Receive()), kResultOk);
        GfxLockedRect locked;
        ASSERT_EQ(m_spTexture->LockRect(0, locked, nullptr, 0), kResultOk);
        const std::uint32_t texels[4] = {0xFFFF8040, 0xFF40FF80, 0x808040FF, 0xFFFFFFFF};
        for (int y = 0; y < 2; ++y) {
            std::memcpy(static_cast<std::uint8_t*>(locked.m_pvBits) + y * locked.m_iPitch, texels + 2 * y, 8);
        }
        ASSERT_EQ(m_spTexture->UnlockRect(0), kResultOk);
        ASSERT_EQ(m_spDevice->SetTexture(0, m_spTexture.Get()), kResultOk);
        ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampMinFilter, kFilterPoint), kResultOk);
        ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampMagFilter, kFilterPoint), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsLighting, 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssColorOp, kTopModulate), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssColorArg1, kTaTexture), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssColorArg2, kTaDiffuse), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssAlphaOp, kTopModulate), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssAlphaArg1, kTaTexture), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssAlphaArg2, kTaDiffuse), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(1, kTssColorOp, kTopDisable), kResultOk);

        // A perspective camera looking at a quad turned a little, so w varies across it.
        GfxMatrix4 world;
        world.m_aafM[0][0] = 0.9f;
        world.m_aafM[0][2] = 0.3f;
        world.m_aafM[3][0] = 0.1f;
        GfxMatrix4 view;
        view.m_aafM[3][2] = 3.0f;
        GfxMatrix4 projection;
        projection.m_aafM[0][0] = 2.0f;
        projection.m_aafM[1][1] = 2.0f;
        projection.m_aafM[2][2] = 10.0f / 9.0f;
        projection.m_aafM[2][3] = 1.0f;
        projection.m_aafM[3][2] = -10.0f / 9.0f;
        projection.m_aafM[3][3] = 0.0f;
        ASSERT_EQ(m_spDevice->SetTransform(kTransformWorld, world), kResultOk);
        ASSERT_EQ(m_spDevice->SetTransform(kTransformView, view), kResultOk);
        ASSERT_EQ(m_spDevice->SetTransform(kTransformProjection, projection), kResultOk);
        // The program takes the combined matrix as four columns, c0 to c3.
        const GfxMatrix4 combined = Multiply(Multiply(world, view), projection);
        float columns[16];
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) columns[c * 4 + r] = combined.m_aafM[r][c];
        }
        ASSERT_EQ(m_spDevice->SetVertexShaderConstantF(0, columns, 4), kResultOk);
    }

    void TearDown() override {
        if (!m_spDevice) return;
        m_spDevice->SetTexture(0, nullptr);
        m_spDevice->SetVertexShader(nullptr);
        m_spDevice->SetPixelShader(nullptr);
    }

    std::vector<std::uint32_t> Assembled(const char* text) {
        std::vector<std::uint32_t> tokens;
        std::string errors;
        EXPECT_TRUE(GfxShaderAssembler::Assemble(text, tokens, errors)) << errors;
        return tokens;
    }

    std::vector<std::uint32_t> DrawScene() {
        EXPECT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, 1.0f, 0), kResultOk);
        EXPECT_EQ(m_spDevice->BeginScene(), kResultOk);
        DrawVertices<SceneVertex>(*m_spDevice, kSceneFvf, kPrimitiveTriangleStrip,
                                  {{-1, 1, 0, 0xFFFF0000, 0, 0},
                                   {1, 1, 0, 0xFF00FF00, 1, 0},
                                   {-1, -1, 0, 0xFF0000FF, 0, 1},
                                   {1, -1, 0, 0x80FFFFFF, 1, 1}},
                                  2);
        EXPECT_EQ(m_spDevice->EndScene(), kResultOk);
        return ReadPixels(*m_spDevice, GfxRect{0, 0, kSize, kSize});
    }

    GfxPtr<GfxDevice> m_spDevice;
    GfxPtr<GfxTexture> m_spTexture;
};

TEST_F(ShaderProgramDrawTest, ProgramsFromCompiledFilesDrawTheFixedFunctionPixels) {
    const std::vector<std::uint32_t> fixed = DrawScene();
    ASSERT_NE(fixed[8 * kSize + 8], kBlack) << "the scene covers the middle";

    test_support::TempDirectory folder;
    const std::vector<std::uint32_t> vertexTokens = ThroughFile(folder, "transform.vso", Assembled(kTransformAndColour));
    const std::vector<std::uint32_t> pixelTokens = ThroughFile(folder, "modulate.pso", Assembled(kTextureModulate));
    GfxPtr<GfxVertexProgram> vertex;
    GfxPtr<GfxPixelProgram> pixel;
    ASSERT_EQ(m_spDevice->CreateVertexShader(vertexTokens, vertex.Receive()), kResultOk)
        << static_cast<GlDevice*>(m_spDevice.Get())->LastShaderError();
    ASSERT_EQ(m_spDevice->CreatePixelShader(pixelTokens, pixel.Receive()), kResultOk)
        << static_cast<GlDevice*>(m_spDevice.Get())->LastShaderError();

    struct Case {
        const char* m_pcName;
        GfxVertexProgram* m_pkVertex;
        GfxPixelProgram* m_pkPixel;
    };
    const Case cases[] = {{"both programs", vertex.Get(), pixel.Get()},
                          {"vertex program, fixed-function pixels", vertex.Get(), nullptr},
                          {"fixed-function vertices, pixel program", nullptr, pixel.Get()}};
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->SetVertexShader(test.m_pkVertex), kResultOk);
        ASSERT_EQ(m_spDevice->SetPixelShader(test.m_pkPixel), kResultOk);
        EXPECT_TRUE(Near(DrawScene(), fixed)) << test.m_pcName;
    }
    ASSERT_EQ(m_spDevice->SetVertexShader(nullptr), kResultOk);
    ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
    EXPECT_TRUE(Near(DrawScene(), fixed)) << "back to the fixed-function stages";
}

TEST_F(ShaderProgramDrawTest, ProgramsMadeAgainFromTheirKeptCodeDrawAsBefore) {
    const std::vector<std::uint32_t> vertexTokens = Assembled(kTransformAndColour);
    const std::vector<std::uint32_t> pixelTokens = Assembled(kTextureModulate);
    GfxPtr<GfxVertexProgram> vertex;
    GfxPtr<GfxPixelProgram> pixel;
    ASSERT_EQ(m_spDevice->CreateVertexShader(vertexTokens, vertex.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->CreatePixelShader(pixelTokens, pixel.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->SetVertexShader(vertex.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
    const std::vector<std::uint32_t> before = DrawScene();

    // Released for a device loss: the kept code is all that is left.
    const std::vector<std::uint32_t> keptVertex(vertex->GetTokens().begin(), vertex->GetTokens().end());
    const std::vector<std::uint32_t> keptPixel(pixel->GetTokens().begin(), pixel->GetTokens().end());
    ASSERT_EQ(m_spDevice->SetVertexShader(nullptr), kResultOk);
    ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
    vertex = {};
    pixel = {};
    ASSERT_EQ(m_spDevice->CreateVertexShader(keptVertex, vertex.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->CreatePixelShader(keptPixel, pixel.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->SetVertexShader(vertex.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
    EXPECT_TRUE(Near(DrawScene(), before));
}

}  // namespace
