// What translated programs compute, read back from the pixels they draw: arithmetic and
// modifiers of pixel programs 1.x and 2.0, constants given by definitions and by the constant
// files, flow control, subroutines, relative addressing and predication of vertex programs, and
// the alpha test after a pixel program. Expected values are worked out by hand from each
// operation's definition.

#include "platform/gfx/GfxPixelProgram.h"
#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxShaderAssembler.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVertexProgram.h"
#include "platform/gfx/gl/GlDevice.h"
#include "tests/platform/gfx/GlDeviceFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace gfx;

constexpr int kSize = 8;
constexpr std::uint32_t kClear = 0xFF102030;

struct ScreenVertex {
    float m_fX, m_fY, m_fZ, m_fRhw;
    std::uint32_t m_uiColor;
    float m_fU, m_fV;
};
struct ClipVertex {
    float m_fX, m_fY, m_fZ;
    std::uint32_t m_uiColor;
};

std::uint32_t Argb(float r, float g, float b, float a) {
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

struct Constants {
    std::vector<std::pair<std::uint32_t, std::array<float, 4>>> m_kFloats;
    std::vector<std::pair<std::uint32_t, std::array<std::int32_t, 4>>> m_kInts;
    std::vector<std::pair<std::uint32_t, std::int32_t>> m_kBools;
};

class ShaderTranslationTest : public GlDeviceFixture {
protected:
    void SetUp() override {
        GlDeviceFixture::SetUp();
        m_spDevice = MakeDevice(kSize, kSize, kFormatA8R8G8B8);
        ASSERT_TRUE(m_spDevice);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsLighting, 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssColorOp, kTopSelectArg1), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssColorArg1, kTaDiffuse), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssAlphaOp, kTopSelectArg1), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssAlphaArg1, kTaDiffuse), kResultOk);
    }
    void TearDown() override {
        if (!m_spDevice) return;
        m_spDevice->SetVertexShader(nullptr);
        m_spDevice->SetPixelShader(nullptr);
    }

    template <typename Program>
    GfxPtr<Program> Make(const char* text) {
        GfxPtr<Program> program;
        if (!text) return program;
        std::vector<std::uint32_t> tokens;
        std::string errors;
        EXPECT_TRUE(GfxShaderAssembler::Assemble(text, tokens, errors)) << text << errors;
        GfxResult made = kResultOk;
        if constexpr (std::is_same_v<Program, GfxVertexProgram>) {
            made = m_spDevice->CreateVertexShader(tokens, program.Receive());
        } else {
            made = m_spDevice->CreatePixelShader(tokens, program.Receive());
        }
        EXPECT_EQ(made, kResultOk) << text << static_cast<GlDevice*>(m_spDevice.Get())->LastShaderError();
        return program;
    }

    void Load(const Constants& constants, bool pixel) {
        for (const auto& [reg, values] : constants.m_kFloats) {
            ASSERT_EQ(pixel ? m_spDevice->SetPixelShaderConstantF(reg, values.data(), 1)
                            : m_spDevice->SetVertexShaderConstantF(reg, values.data(), 1),
                      kResultOk);
        }
        for (const auto& [reg, values] : constants.m_kInts) {
            ASSERT_EQ(pixel ? m_spDevice->SetPixelShaderConstantI(reg, values.data(), 1)
                            : m_spDevice->SetVertexShaderConstantI(reg, values.data(), 1),
                      kResultOk);
        }
        for (const auto& [reg, value] : constants.m_kBools) {
            ASSERT_EQ(pixel ? m_spDevice->SetPixelShaderConstantB(reg, &value, 1)
                            : m_spDevice->SetVertexShaderConstantB(reg, &value, 1),
                      kResultOk);
        }
    }

    // The middle pixel of a quad over the whole target: pre-transformed vertices under a
    // vertex program of none, clip-space ones under one.
    std::uint32_t Draw(const char* vertexText, const char* pixelText, std::uint32_t color = 0xFF808080) {
        GfxPtr<GfxVertexProgram> vertex = Make<GfxVertexProgram>(vertexText);
        GfxPtr<GfxPixelProgram> pixel = Make<GfxPixelProgram>(pixelText);
        EXPECT_EQ(m_spDevice->SetVertexShader(vertex.Get()), kResultOk);
        EXPECT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
        EXPECT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
        EXPECT_EQ(m_spDevice->BeginScene(), kResultOk);
        if (vertexText) {
            DrawVertices<ClipVertex>(*m_spDevice, kFvfXyz | kFvfDiffuse, kPrimitiveTriangleStrip,
                                     {{-1, 1, 0.5f, color}, {1, 1, 0.5f, color}, {-1, -1, 0.5f, color}, {1, -1, 0.5f, color}},
                                     2);
        } else {
            const float e = static_cast<float>(kSize) - 0.5f;
            DrawVertices<ScreenVertex>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex1, kPrimitiveTriangleStrip,
                                       {{-0.5f, -0.5f, 0, 1, color, 0.25f, 0.75f},
                                        {e, -0.5f, 0, 1, color, 0.25f, 0.75f},
                                        {-0.5f, e, 0, 1, color, 0.25f, 0.75f},
                                        {e, e, 0, 1, color, 0.25f, 0.75f}},
                                       2);
        }
        EXPECT_EQ(m_spDevice->EndScene(), kResultOk);
        EXPECT_EQ(m_spDevice->SetVertexShader(nullptr), kResultOk);
        EXPECT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
        return ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0];
    }

    // A 4x4 texture whose levels are kLevelColors, on `sampler` with point filters.
    GfxPtr<GfxTexture> MipLevels(std::uint32_t sampler) {
        GfxPtr<GfxTexture> levels;
        EXPECT_EQ(m_spDevice->CreateTexture(4, 4, 3, 0, kFormatA8R8G8B8, kPoolManaged, levels.Receive()), kResultOk);
        if (!levels) return levels;
        for (std::uint32_t level = 0; level < 3; ++level) {
            GfxLockedRect locked;
            EXPECT_EQ(levels->LockRect(level, locked, nullptr, 0), kResultOk);
            const std::uint32_t side = 4u >> level;
            for (std::uint32_t y = 0; y < side && locked.m_pvBits; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.m_pvBits) + y * locked.m_iPitch);
                std::fill(row, row + side, kLevelColors[level]);
            }
            EXPECT_EQ(levels->UnlockRect(level), kResultOk);
        }
        EXPECT_EQ(m_spDevice->SetTexture(sampler, levels.Get()), kResultOk);
        for (std::uint32_t state : {kSampMinFilter, kSampMagFilter, kSampMipFilter}) {
            EXPECT_EQ(m_spDevice->SetSamplerState(sampler, state, kFilterPoint), kResultOk);
        }
        return levels;
    }
    static constexpr std::uint32_t kLevelColors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

    GfxPtr<GfxDevice> m_spDevice;
};

TEST_F(ShaderTranslationTest, PixelProgramsComputeAsEachOperationIsDefined) {
    struct Case {
        const char* m_pcName;
        const char* m_pcText;
        Constants m_kConstants;
        std::uint32_t m_uiExpected;
    };
    const std::vector<Case> cases = {
        {"definition", "ps_2_0\ndef c0, 0.25, 0.5, 0.75, 1\nmov oC0, c0\n", {}, Argb(0.25f, 0.5f, 0.75f, 1)},
        {"constant file and mad", "ps_2_0\nmad r0, c1, c2, c3\nmov oC0, r0\n",
         {{{1, {0.5f, 0.5f, 1, 1}}, {2, {0.5f, 1, 0.25f, 1}}, {3, {0.25f, 0, 0.5f, 0}}}}, Argb(0.5f, 0.5f, 0.75f, 1)},
        {"a definition hides the file's register", "ps_2_0\ndef c4, 0, 1, 0, 1\nmov oC0, c4\n",
         {{{4, {1, 0, 0, 1}}}}, Argb(0, 1, 0, 1)},
        {"dp3, rcp and min", "ps_2_0\ndp3 r0, c0, c1\nrcp r1, r0.x\nmin r2, r1, c2\nmov oC0, r2\n",
         {{{0, {1, 2, 0, 9}}, {1, {1, 1, 1, 1}}, {2, {1, 0.25f, 0.5f, 1}}}}, Argb(1.0f / 3.0f, 0.25f, 1.0f / 3.0f, 1.0f / 3.0f)},
        {"cmp picks by sign", "ps_2_0\ncmp r0, c0, c1, c2\nmov oC0, r0\n",
         {{{0, {-1, 0, 1, -0.5f}}, {1, {1, 1, 1, 1}}, {2, {0, 0, 0, 0}}}}, Argb(0, 1, 1, 0)},
        {"lrp, frc and saturation", "ps_2_0\nlrp r0, c0, c1, c2\nfrc r1, c3\nadd_sat r0.w, r1.x, c3.x\nmov oC0, r0\n",
         {{{0, {0.25f, 0.5f, 1, 0}}, {1, {1, 1, 1, 1}}, {2, {0, 0.5f, 0, 1}}, {3, {2.25f, 0, 0, 0}}}},
         Argb(0.25f, 0.75f, 1, 1)},
        {"negation, abs of a difference and the diffuse input", "ps_2_0\ndcl v0\nadd r0, -v0, c0\nmov oC0, r0\n",
         {{{0, {1, 1, 1, 1}}}}, Argb(1 - 128.0f / 255, 1 - 128.0f / 255, 1 - 128.0f / 255, 0)},
        {"texture coordinates", "ps_2_0\ndcl t0.xy\nmov r0, t0\nmov r0.zw, c0\nmov oC0, r0\n", {{{0, {0, 0, 0.5f, 1}}}},
         Argb(0.25f, 0.75f, 0.5f, 1)},
        {"pixel 1.1 modifiers", "ps_1_1\ndef c0, 0.75, 0.25, 0.5, 1\ndef c1, 0.5, 0.5, 0.5, 0.5\n"
                                "add r0.rgb, c0_bx2, -c1_bias\n+mov r0.a, 1-c1\n",
         {}, Argb(0.5f, 0, 0, 0.5f)},
        {"pixel 1.1 result shifts", "ps_1_1\ndef c0, 0.25, 0.5, 0.125, 1\nmov_x2 r0.rgb, c0\n+mov_d2 r0.a, c0\n", {},
         Argb(0.5f, 1, 0.25f, 0.5f)},
        {"pixel 1.4 cnd against one half", "ps_1_4\ndef c0, 0.75, 0.5, 0.25, 1\ndef c1, 1, 1, 1, 1\n"
                                           "cnd r0, c0, c1, c0\n",
         {}, Argb(1, 0.5f, 0.25f, 1)},
        // Stage 1's bump matrix (00 01 10 11) for the bem of r1.
        {"pixel 1.4 bem offsets red and green through the bump matrix",
         "ps_1_4\ndef c0, 0.25, 0.5, 0, 0\ndef c1, 0.5, 0.25, 0, 0\nbem r1.rg, c0, c1\nmov r0, r1\n", {},
         Argb(0.25f + 0.5f * 0.5f + 1.0f * 0.25f, 0.5f + 0.25f * 0.5f - 1.0f * 0.25f, 0, 0)},
        // A co-issued pair reads its sources before either writes.
        {"pixel 1.1 co-issued alpha reads the blue from before its pair",
         "ps_1_1\ndef c0, 0.25, 0.5, 0.75, 1\ndef c1, 1, 1, 1, 0.125\nmov r1, c1\nmov r1.rgb, c0\n+mov r1.a, r1.b\nmov r0, r1\n",
         {}, Argb(0.25f, 0.5f, 0.75f, 1)},
        {"pixel 1.4 co-issued colour reads the alpha from before its pair",
         "ps_1_4\ndef c0, 0.25, 0.5, 0.75, 1\ndef c1, 1, 1, 1, 0.125\nmov r1, c1\nmov r1.a, c0\n+mov r1.rgb, r1.a\nmov r0, r1\n",
         {}, Argb(0.125f, 0.125f, 0.125f, 1)},
    };
    const float bump[4] = {0.5f, 0.25f, 1.0f, -1.0f};
    for (std::uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(m_spDevice->SetTextureStageState(1, kTssBumpEnvMat00 + i, std::bit_cast<std::uint32_t>(bump[i])), kResultOk);
    }
    for (const Case& test : cases) {
        Load(test.m_kConstants, true);
        EXPECT_TRUE(Near(Draw(nullptr, test.m_pcText), test.m_uiExpected)) << test.m_pcName;
    }
}

// Explicit gradients pick the mip level.
TEST_F(ShaderTranslationTest, ExplicitGradientsPickTheMipLevel) {
    const GfxPtr<GfxTexture> levels = MipLevels(0);
    const std::uint32_t* colors = kLevelColors;
    const char* gradients = "ps_2_x\ndcl t0.xy\ndcl_2d s0\ntexldd r0, t0, s0, c0, c1\nmov oC0, r0\n";
    struct Case {
        const char* m_pcName;
        const char* m_pcText;
        float m_fGradient;  // of u along x (c0) and of v along y (c1)
        std::uint32_t m_uiExpected;
    };
    const Case cases[] = {
        {"the quad's own coordinates do not change: level 0", "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n",
         1.0f, colors[0]},
        {"a texel a pixel: level 0", gradients, 0.25f, colors[0]},
        {"two texels a pixel: level 1", gradients, 0.5f, colors[1]},
        {"four texels a pixel: level 2", gradients, 1.0f, colors[2]},
    };
    for (const Case& test : cases) {
        Load({{{0, {test.m_fGradient, 0, 0, 0}}, {1, {0, test.m_fGradient, 0, 0}}}}, true);
        EXPECT_TRUE(Near(Draw(nullptr, test.m_pcText), test.m_uiExpected)) << test.m_pcName;
    }
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
}

// A vertex program 3.0 samples the texture of its own sampler at the level it names, whatever
// pixel sampler 0 holds.
TEST_F(ShaderTranslationTest, VertexProgramsSampleTheirOwnSamplersAtTheLevelTheyName) {
    const GfxPtr<GfxTexture> levels = MipLevels(kVertexSampler0 + 2);
    GfxPtr<GfxBaseTexture> bound;
    ASSERT_EQ(m_spDevice->GetTexture(kVertexSampler0 + 2, bound.Receive()), kResultOk);
    EXPECT_EQ(bound.Get(), levels.Get());
    const GfxPtr<GfxTexture> other = MipLevels(0);
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
    const char* text = "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\ndcl_2d s2\n"
                       "texldl r0, c0, s2\nmov o1, r0\nmov o0, v0\n";
    for (std::uint32_t level = 0; level < 3; ++level) {
        Load({{{0, {0.5f, 0.5f, 0, static_cast<float>(level)}}}}, false);
        EXPECT_TRUE(Near(Draw(text, nullptr), kLevelColors[level])) << "level " << level;
        EXPECT_TRUE(Near(Draw(text, "ps_2_0\ndcl v0\nmov oC0, v0\n"), kLevelColors[level])) << "level " << level;
    }
    // No sampler number between the pixel and the vertex ones, nor past the last vertex one.
    for (std::uint32_t sampler : {kMaxSamplers, kVertexSampler0 - 1, kVertexSampler0 + kMaxVertexSamplers}) {
        EXPECT_EQ(m_spDevice->SetTexture(sampler, levels.Get()), kResultInvalidCall) << sampler;
        EXPECT_EQ(m_spDevice->SetSamplerState(sampler, kSampMinFilter, kFilterPoint), kResultInvalidCall) << sampler;
    }
    ASSERT_EQ(m_spDevice->SetTexture(kVertexSampler0 + 2, nullptr), kResultOk);
}

// The depth a pixel 1.x program gives decides the depth test: a green quad at depth 0.5 drawn
// after the program's red one shows only where the program's depth lies behind it.
TEST_F(ShaderTranslationTest, PixelOneDepthOperationsDecideTheDepthTest) {
    struct ThreeSets {
        float m_fX, m_fY, m_fZ, m_fRhw;
        std::uint32_t m_uiColor;
        float m_afSets[6];
    };
    for (std::uint32_t stage = 0; stage < 3; ++stage) {
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssTexCoordIndex, stage), kResultOk);
    }
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZWriteEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, kCmpLess), kResultOk);
    const float red[4] = {1, 0, 0, 1};
    ASSERT_EQ(m_spDevice->SetPixelShaderConstantF(1, red, 1), kResultOk);
    // z from the pad row and w from the last, both against t0 = (1, 0, 0): stage 0's red texel.
    GfxPtr<GfxTexture> texel;
    ASSERT_EQ(m_spDevice->CreateTexture(1, 1, 1, 0, kFormatA8R8G8B8, kPoolManaged, texel.Receive()), kResultOk);
    GfxLockedRect locked;
    ASSERT_EQ(texel->LockRect(0, locked, nullptr, 0), kResultOk);
    *static_cast<std::uint32_t*>(locked.m_pvBits) = 0xFFFF0000;
    ASSERT_EQ(texel->UnlockRect(0), kResultOk);
    ASSERT_EQ(m_spDevice->SetTexture(0, texel.Get()), kResultOk);
    const char* matrix = "ps_1_3\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, c1\n";
    // r5's red over its green.
    const char* ratio = "ps_1_4\nmov r5, c0\nphase\ntexdepth r5\nmov r0, c1\n";
    struct Case {
        const char* m_pcName;
        const char* m_pcText;
        float m_fZ, m_fW;  // set 1 and set 2 for the matrix; c0's red and green for the ratio
        bool m_bInFront;
    };
    const Case cases[] = {
        {"z over w of one quarter", matrix, 0.25f, 1.0f, true},
        {"z over w of three quarters", matrix, 0.75f, 1.0f, false},
        {"z over w divides", matrix, 0.2f, 0.8f, true},
        {"z over w divides to three quarters", matrix, 0.3f, 0.4f, false},
        {"w of zero is the far plane", matrix, 0.1f, 0.0f, false},
        {"r5 of one quarter", ratio, 0.25f, 1.0f, true},
        {"r5 divides", ratio, 0.1f, 0.25f, true},
        {"r5 divides to three quarters", ratio, 0.3f, 0.4f, false},
        {"r5 beyond one is clamped to the far plane", ratio, 0.9f, 0.5f, false},
        {"r5 green of zero is the far plane", ratio, 0.1f, 0.0f, false},
    };
    const float e = static_cast<float>(kSize) - 0.5f;
    auto quad = [&](float z, std::uint32_t color, const float (&sets)[6]) {
        std::vector<ThreeSets> vertices = {{-0.5f, -0.5f, z, 1, color, {}}, {e, -0.5f, z, 1, color, {}},
                                           {-0.5f, e, z, 1, color, {}}, {e, e, z, 1, color, {}}};
        for (ThreeSets& vertex : vertices) std::memcpy(vertex.m_afSets, sets, sizeof(sets));
        DrawVertices<ThreeSets>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex3, kPrimitiveTriangleStrip, vertices, 2);
    };
    for (const Case& test : cases) {
        const float values[4] = {test.m_fZ, test.m_fW, 0, 0};
        ASSERT_EQ(m_spDevice->SetPixelShaderConstantF(0, values, 1), kResultOk);
        GfxPtr<GfxPixelProgram> pixel = Make<GfxPixelProgram>(test.m_pcText);
        ASSERT_TRUE(pixel) << test.m_pcName;
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
        ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
        quad(0.0f, 0xFFFFFFFF, {1, 0, test.m_fZ, 0, test.m_fW, 0});
        ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
        quad(0.5f, 0xFF00FF00, {});
        ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
        EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], test.m_bInFront ? 0xFFFF0000 : 0xFF00FF00))
            << test.m_pcName;
    }
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
}

TEST_F(ShaderTranslationTest, TexkillAndTheAlphaTestDropPixelsAfterAPixelProgram) {
    Load({{{0, {1, 0, 0, 0.25f}}, {1, {-1, 0, 0, 0}}}}, true);
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov r1, c1\ntexkill r1\nmov oC0, c0\n"), kClear)) << "a negative component kills";
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov r1, -c1\ntexkill r1\nmov oC0, c0\n"), Argb(1, 0, 0, 0.25f)));
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaTestEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaFunc, kCmpGreater), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaRef, 0x80), kResultOk);
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov oC0, c0\n"), kClear)) << "alpha 0.25 fails the test";
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaRef, 0x20), kResultOk);
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov oC0, c0\n"), Argb(1, 0, 0, 0.25f)));
}

TEST_F(ShaderTranslationTest, VertexProgramsRunTheirFlowControlAndAddressing) {
    struct Case {
        const char* m_pcName;
        const char* m_pcText;
        Constants m_kConstants;
        std::uint32_t m_uiExpected;
    };
    const std::vector<Case> cases = {
        {"loop with aL-relative constants",
         "vs_2_0\ndcl_position v0\ndefi i0, 3, 0, 1, 0\nmov r0, c0\nloop aL, i0\nadd r0, r0, c[aL + 10]\nendloop\n"
         "mov oPos, v0\nmov oD0, r0\n",
         {{{0, {0, 0, 0, 1}}, {10, {0.125f, 0, 0, 0}}, {11, {0.25f, 0, 0, 0}}, {12, {0.25f, 0.5f, 0, 0}}}},
         Argb(0.625f, 0.5f, 0, 1)},
        {"rep counted by the integer file",
         "vs_2_0\ndcl_position v0\nmov r0, c0\nrep i1\nadd r0, r0, c1\nendrep\nmov oPos, v0\nmov oD0, r0\n",
         {{{0, {0, 0, 0, 1}}, {1, {0.25f, 0.125f, 0, 0}}}, {{1, {3, 0, 0, 0}}}}, Argb(0.75f, 0.375f, 0, 1)},
        {"if on a boolean set true", "vs_2_0\ndcl_position v0\nif b2\nmov oD0, c0\nelse\nmov oD0, c1\nendif\nmov oPos, v0\n",
         {{{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}, {}, {{2, 1}}}, Argb(1, 0, 0, 1)},
        {"if on a boolean set false", "vs_2_0\ndcl_position v0\nif b2\nmov oD0, c0\nelse\nmov oD0, c1\nendif\nmov oPos, v0\n",
         {{{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}, {}, {{2, 0}}}, Argb(0, 0, 1, 1)},
        {"subroutine", "vs_2_0\ndcl_position v0\ndcl_color v1\nmov oPos, v0\ncall l3\nret\nlabel l3\nmul oD0, v1, c0\nret\n",
         {{{0, {1, 0.5f, 0, 1}}}}, Argb(128.0f / 255, 64.0f / 255, 0, 1)},
        {"vertex 1.1 relative constant",
         "vs_1_1\ndcl_position v0\nmov a0.x, c0.x\nmov oD0, c[a0.x + 3]\nmov oPos, v0\n",
         {{{0, {2.25f, 0, 0, 0}}, {5, {0, 1, 0, 1}}}}, Argb(0, 1, 0, 1)},
        {"lit", "vs_1_1\ndcl_position v0\nlit r0, c0\nmul oD0, r0, c1\nmov oPos, v0\n",
         {{{0, {0.5f, 0.25f, 0, 2}}, {1, {0.5f, 1, 1, 1}}}}, Argb(0.5f, 0.5f, 0.0625f, 1)},
        {"predicated writes", "vs_2_x\ndcl_position v0\nmov r0, c2\nsetp_gt p0, c0, c1\n(p0) mov r0, c3\nmov oD0, r0\nmov oPos, v0\n",
         {{{0, {1, 0, 1, 0}}, {1, {0, 0, 2, 0}}, {2, {0, 0, 0, 0}}, {3, {1, 1, 1, 1}}}}, Argb(1, 0, 0, 0)},
        {"vertex 3.0 outputs by usage",
         "vs_3_0\ndcl_position v0\ndcl_color o3\ndcl_position o0\nmov o3, c0\nmov o0, v0\n",
         {{{0, {0, 0.5f, 1, 1}}}}, Argb(0, 0.5f, 1, 1)},
    };
    for (const Case& test : cases) {
        Load(test.m_kConstants, false);
        EXPECT_TRUE(Near(Draw(test.m_pcText, nullptr), test.m_uiExpected)) << test.m_pcName;
        // The same colours reach a pixel program's v0.
        EXPECT_TRUE(Near(Draw(test.m_pcText, "ps_2_0\ndcl v0\nmov oC0, v0\n"), test.m_uiExpected)) << test.m_pcName;
    }
}

// A predicated write to the address register changes only the components whose predicate
// holds: setp leaves p0 = (false, true, false, false), and a0 picks c3 (red) or c4 (green).
TEST_F(ShaderTranslationTest, PredicatedAddressWritesHappenOnlyWhereThePredicateHolds) {
    struct Case {
        const char* m_pcName;
        const char* m_pcWrite;
        const char* m_pcRead;
        std::uint32_t m_uiExpected;
    };
    const Case cases[] = {
        {"false predicate keeps a0", "(p0) mova a0.x, c2.x", "mov oD0, c[a0.x + 3]", Argb(1, 0, 0, 1)},
        {"negated false predicate writes", "(!p0) mova a0.x, c2.x", "mov oD0, c[a0.x + 3]", Argb(0, 1, 0, 1)},
        {"swizzled true predicate writes", "(p0.y) mova a0.x, c2.x", "mov oD0, c[a0.x + 3]", Argb(0, 1, 0, 1)},
        {"each component under its own predicate", "(p0) mova a0.xy, c2", "add oD0, c[a0.x + 3], c[a0.y + 3]",
         Argb(1, 1, 0, 1)},
    };
    Load({{{0, {0, 1, 0, 0}}, {1, {1, 0, 1, 0}}, {2, {1, 1, 1, 1}}, {3, {1, 0, 0, 1}}, {4, {0, 1, 0, 1}}}}, false);
    for (const Case& test : cases) {
        const std::string text = std::string("vs_2_x\ndcl_position v0\nsetp_gt p0, c0, c1\n") + test.m_pcWrite + "\n" +
                                 test.m_pcRead + "\nmov oPos, v0\n";
        EXPECT_TRUE(Near(Draw(text.c_str(), nullptr), test.m_uiExpected)) << test.m_pcName;
    }
}

// A predicated depth write happens only where the predicate's x holds: the program's red quad
// at depth 0.75 moves to 0.25, in front of a green one at 0.5, only when it writes.
TEST_F(ShaderTranslationTest, PredicatedDepthWritesHappenOnlyWhereThePredicateHolds) {
    struct Case {
        const char* m_pcName;
        const char* m_pcWrite;
        std::uint32_t m_uiExpected;
    };
    const Case cases[] = {
        {"false predicate keeps the depth", "(p0) mov oDepth, c2.x", 0xFF00FF00},
        {"swizzled true predicate writes", "(p0.y) mov oDepth, c2.x", 0xFFFF0000},
        {"negated false predicate writes", "(!p0) mov oDepth, c2.x", 0xFFFF0000},
    };
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZWriteEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, kCmpLess), kResultOk);
    Load({{{0, {0, 1, 0, 0}}, {1, {1, 0, 1, 0}}, {2, {0.25f, 0, 0, 0}}, {3, {1, 0, 0, 1}}}}, true);
    const float e = static_cast<float>(kSize) - 0.5f;
    auto quad = [&](float z, std::uint32_t color) {
        DrawVertices<ScreenVertex>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex1, kPrimitiveTriangleStrip,
                                   {{-0.5f, -0.5f, z, 1, color, 0, 0}, {e, -0.5f, z, 1, color, 0, 0},
                                    {-0.5f, e, z, 1, color, 0, 0}, {e, e, z, 1, color, 0, 0}},
                                   2);
    };
    for (const Case& test : cases) {
        const std::string text = std::string("ps_2_x\nsetp_gt p0, c0, c1\n") + test.m_pcWrite + "\nmov oC0, c3\n";
        GfxPtr<GfxPixelProgram> pixel = Make<GfxPixelProgram>(text.c_str());
        ASSERT_TRUE(pixel) << test.m_pcName;
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
        ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
        quad(0.75f, 0xFFFFFFFF);
        ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
        quad(0.5f, 0xFF00FF00);
        ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
        EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], test.m_uiExpected)) << test.m_pcName;
    }
}

// A matrix operation whose rows run past the end of their register file reads zeros for the
// missing registers, as it does past the constant file, and the program loads.
TEST_F(ShaderTranslationTest, MatrixRowsPastTheirRegisterFileReadZero) {
    struct Case {
        const char* m_pcName;
        const char* m_pcVertex;
        const char* m_pcPixel;
        std::uint32_t m_uiExpected;
    };
    const float gray = 128.0f / 255.0f;
    const Case cases[] = {
        {"temporaries r10, r11 and the missing r12",
         "vs_2_0\ndcl_position v0\nmov r10, c1\nmov r11, c2\nm4x3 r0.xyz, c0, r10\nmov r0.w, c0.w\nmov oD0, r0\n"
         "mov oPos, v0\n",
         nullptr, Argb(0.5f, 0.25f, 0, 1)},
        {"input v15 and the missing v16", "vs_2_0\ndcl_position v0\ndcl_color v15\nm3x2 r0.xy, c0, v15\nmov r0.zw, c3\n"
                                          "mov oD0, r0\nmov oPos, v0\n",
         nullptr, Argb(gray, 0, 0, 1)},
        {"texture coordinates t6, t7 and the missing t8", nullptr,
         "ps_2_0\ndcl t6\ndcl t7\nm3x3 r0.xyz, c4, t6\nadd r0, r0, c5\nmov oC0, r0\n", Argb(0, 0.5f, 1, 1)},
    };
    Load({{{0, {1, 0, 0, 1}}, {1, {0.5f, 0, 0, 0}}, {2, {0.25f, 0, 0, 0}}, {3, {0, 0, 0, 1}}}}, false);
    Load({{{4, {0, 0, 0, 0}}, {5, {0, 0.5f, 1, 1}}}}, true);
    for (const Case& test : cases) {
        EXPECT_TRUE(Near(Draw(test.m_pcVertex, test.m_pcPixel), test.m_uiExpected)) << test.m_pcName;
    }
}

// dsx and dsy give the rate of change along the target's x to the right and its y downwards:
// over the quad, u grows to the right and v downwards by 1/8 a pixel.
TEST_F(ShaderTranslationTest, ScreenDerivativesRunRightAndDown) {
    Load({{{0, {0, 0, 0, 1}}}}, true);
    GfxPtr<GfxPixelProgram> pixel =
        Make<GfxPixelProgram>("ps_2_x\ndcl t0\ndsx r0, t0\ndsy r1, t0\nmov r0.y, r1.y\nmov r0.zw, c0\nmov oC0, r0\n");
    ASSERT_TRUE(pixel);
    ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
    ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
    const float e = static_cast<float>(kSize) - 0.5f;
    DrawVertices<ScreenVertex>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex1, kPrimitiveTriangleStrip,
                               {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {e, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                {-0.5f, e, 0, 1, 0xFFFFFFFF, 0, 1}, {e, e, 0, 1, 0xFFFFFFFF, 1, 1}},
                               2);
    ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
    ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
    EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], Argb(0.125f, 0.125f, 0, 1)));
}

TEST_F(ShaderTranslationTest, RefusedCodeLeavesNoObjectBehindAndSaysWhy) {
    const std::uint32_t before = GfxResource::GetLiveCount();
    const std::vector<std::vector<std::uint32_t>> streams = {
        {0xFFFE0400, 0x0000FFFF},                                   // bad version
        {0xFFFE0101, 0x00000001, 0xC00F0000},                       // cut short, no end token
        {0xFFFE0101, 0x0000003F, 0x0000FFFF},                       // unknown opcode
        {0xFFFE0101, 0x00000001, 0xC00F0000, 0xA0E40100, 0x0000FFFF},  // c256
    };
    for (const auto& tokens : streams) {
        GfxVertexProgram* program = reinterpret_cast<GfxVertexProgram*>(0x1);
        EXPECT_EQ(m_spDevice->CreateVertexShader(tokens, &program), kResultInvalidCall);
        EXPECT_EQ(program, nullptr);
        EXPECT_FALSE(static_cast<GlDevice*>(m_spDevice.Get())->LastShaderError().empty());
    }
    GfxPixelProgram* pixel = nullptr;
    EXPECT_EQ(m_spDevice->CreatePixelShader(std::vector<std::uint32_t>{0xFFFE0101, 0x0000FFFF}, &pixel), kResultInvalidCall);
    // An operation of another version is refused with its name, not drawn wrongly.
    EXPECT_EQ(m_spDevice->CreatePixelShader(std::vector<std::uint32_t>{0xFFFF0104, 0x00000054, 0x800F0001, 0x80E40000, 0x0000FFFF},
                                            &pixel),
              kResultInvalidCall);
    EXPECT_EQ(static_cast<GlDevice*>(m_spDevice.Get())->LastShaderError(), "texm3x2depth does not exist in this version (token 2)");
    EXPECT_EQ(pixel, nullptr);
    EXPECT_EQ(GfxResource::GetLiveCount(), before);
}

// Pixel 1.x texture operations look their stage's texture up where their coordinates point:
// the target is red on its left half and green on its right.
TEST_F(ShaderTranslationTest, PixelOneTextureOperationsSampleWhereTheirCoordinatesPoint) {
    struct ThreeSets {
        float m_fX, m_fY, m_fZ, m_fRhw;
        std::uint32_t m_uiColor;
        float m_afSets[6];
    };
    auto texture = [&](std::uint32_t width, std::vector<std::uint32_t> texels) {
        GfxPtr<GfxTexture> made;
        EXPECT_EQ(m_spDevice->CreateTexture(width, 1, 1, 0, kFormatA8R8G8B8, kPoolManaged, made.Receive()), kResultOk);
        GfxLockedRect locked;
        EXPECT_EQ(made->LockRect(0, locked, nullptr, 0), kResultOk);
        std::memcpy(locked.m_pvBits, texels.data(), texels.size() * 4);
        EXPECT_EQ(made->UnlockRect(0), kResultOk);
        return made;
    };
    const GfxPtr<GfxTexture> target = texture(2, {0xFFFF0000, 0xFF00FF00});
    for (std::uint32_t stage = 0; stage < 3; ++stage) {
        ASSERT_EQ(m_spDevice->SetSamplerState(stage, kSampMinFilter, kFilterPoint), kResultOk);
        ASSERT_EQ(m_spDevice->SetSamplerState(stage, kSampMagFilter, kFilterPoint), kResultOk);
        ASSERT_EQ(m_spDevice->SetSamplerState(stage, kSampAddressU, kAddressClamp), kResultOk);
        // t<n> takes the set its stage names.
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssTexCoordIndex, stage), kResultOk);
    }
    const float one = 1.0f;
    std::uint32_t oneBits;
    std::memcpy(&oneBits, &one, 4);
    ASSERT_EQ(m_spDevice->SetTextureStageState(1, kTssBumpEnvMat00, oneBits), kResultOk);
    struct Case {
        const char* m_pcName;
        const char* m_pcText;
        std::uint32_t m_uiSource;  // stage 0's one texel
        float m_fU1;               // the first coordinate of set 1
        std::uint32_t m_uiExpected;
    };
    const char* matrix = "ps_1_1\ntex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0_bx2\nmov r0, t2\n";
    const char* reg2ar = "ps_1_1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1\n";
    const char* bem = "ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n";
    const Case cases[] = {
        {"matrix row picks the right half", matrix, 0xFFFF8080, 0.75f, 0xFF00FF00},
        {"matrix row picks the left half", matrix, 0xFFFF8080, 0.25f, 0xFFFF0000},
        {"alpha and red as coordinates, right", reg2ar, 0xC0000000, 0.0f, 0xFF00FF00},
        {"alpha and red as coordinates, left", reg2ar, 0x40000000, 0.0f, 0xFFFF0000},
        {"bump offset moves right", bem, 0xFF800000, 0.25f, 0xFF00FF00},
        {"no bump offset stays left", bem, 0xFF000000, 0.25f, 0xFFFF0000},
    };
    for (const Case& test : cases) {
        const GfxPtr<GfxTexture> source = texture(1, {test.m_uiSource});
        ASSERT_EQ(m_spDevice->SetTexture(0, source.Get()), kResultOk);
        ASSERT_EQ(m_spDevice->SetTexture(1, target.Get()), kResultOk);
        ASSERT_EQ(m_spDevice->SetTexture(2, target.Get()), kResultOk);
        GfxPtr<GfxPixelProgram> pixel = Make<GfxPixelProgram>(test.m_pcText);
        ASSERT_TRUE(pixel) << test.m_pcName;
        ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
        const float e = static_cast<float>(kSize) - 0.5f;
        const float sets[6] = {0.5f, 0.5f, test.m_fU1, 0.5f, 0.5f, 0.5f};
        std::vector<ThreeSets> quad = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, {}}, {e, -0.5f, 0, 1, 0xFFFFFFFF, {}},
                                       {-0.5f, e, 0, 1, 0xFFFFFFFF, {}}, {e, e, 0, 1, 0xFFFFFFFF, {}}};
        for (ThreeSets& vertex : quad) std::memcpy(vertex.m_afSets, sets, sizeof(sets));
        DrawVertices<ThreeSets>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex3, kPrimitiveTriangleStrip, quad, 2);
        ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
        ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
        EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], test.m_uiExpected)) << test.m_pcName;
    }
    for (std::uint32_t stage = 0; stage < 3; ++stage) ASSERT_EQ(m_spDevice->SetTexture(stage, nullptr), kResultOk);
}

// Compiled files load or are refused; assembly files assemble into programs that load, or give
// errors. Files named "valid-..." are sound; every other one is refused with a reason.
TEST_F(ShaderTranslationTest, RegressionCorpusLoadsOrIsRefusedWithAReason) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CAREMONT_GFX_SHADER_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        SCOPED_TRACE(name);
        std::ifstream stream(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        const bool valid = name.rfind("valid-", 0) == 0;
        std::vector<std::uint32_t> tokens(bytes.size() / 4);
        if (extension == ".vsh" || extension == ".psh") {
            std::string errors;
            EXPECT_EQ(GfxShaderAssembler::Assemble(bytes, tokens, errors), valid) << errors;
            EXPECT_EQ(errors.empty(), valid);
            if (!valid) continue;
        } else {
            std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
        }
        const bool pixel = extension == ".pso" || extension == ".psh";
        GfxPtr<GfxVertexProgram> vertex;
        GfxPtr<GfxPixelProgram> pixelProgram;
        const GfxResult made = pixel ? m_spDevice->CreatePixelShader(tokens, pixelProgram.Receive())
                                     : m_spDevice->CreateVertexShader(tokens, vertex.Receive());
        const std::string& error = static_cast<GlDevice*>(m_spDevice.Get())->LastShaderError();
        EXPECT_EQ(made, valid ? kResultOk : kResultInvalidCall) << error;
        EXPECT_EQ(error.empty(), valid) << error;
        ++files;
    }
    EXPECT_GT(files, 0u);
}

}  // namespace
