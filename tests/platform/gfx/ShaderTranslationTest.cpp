// What translated programs compute, read back from the pixels they draw: arithmetic and
// modifiers of pixel programs 1.x and 2.0, constants given by definitions and by the constant
// files, flow control, subroutines, relative addressing and predication of vertex programs, and
// the alpha test after a pixel program. Expected values are worked out by hand from each
// operation's definition.

#include "platform/gfx/GfxCubeTexture.h"
#include "platform/gfx/GfxPixelProgram.h"
#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxShaderAssembler.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVertexProgram.h"
#include "platform/gfx/GfxVolumeTexture.h"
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

// The target is 8 by 8 pixels. Several expected values rest on this number: coordinates that run
// from 0 to 1 over the quad change by 1/8 a pixel, and the pixel read back at (4, 4) has to lie
// inside.
constexpr int kSize = 8;
// The background is neither pure red, green nor blue, so a pixel that was dropped or left undrawn
// cannot pass for one of the primary colours the tests draw with.
constexpr std::uint32_t kClear = 0xFF102030;

// The member order is the memory layout that kFvfXyzRhw | kFvfDiffuse | kFvfTex1 describes: a
// position with its reciprocal w, a colour, then one set of two coordinates. Change the struct and
// the flags at its DrawVertices calls together.
struct ScreenVertex {
    float m_fX, m_fY, m_fZ, m_fRhw;
    std::uint32_t m_uiColor;
    float m_fU, m_fV;
};
// This is the layout of kFvfXyz | kFvfDiffuse. Three floats are given for the position, so a
// vertex program's v0 gets a w of 1, and passing v0 on unchanged puts x and y straight into clip
// space.
struct ClipVertex {
    float m_fX, m_fY, m_fZ;
    std::uint32_t m_uiColor;
};

// Takes the channels as r, g, b, a but packs alpha into the top byte, as kFormatA8R8G8B8 lays them
// out. A value of 0.25 becomes 63.75 and rounds to 64 (0x40); 0.5 becomes 127.5 and rounds up to
// 128 (0x80).
std::uint32_t Argb(float r, float g, float b, float a) {
    // The clamp has to come before the conversion: a negative value would turn into a huge
    // unsigned one and a value above 1 would need more than eight bits, and either would spill
    // into the neighbouring channels once shifted.
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// What a case loads before it draws, as pairs of a register number and its value. Load sets the
// listed registers and touches no others, so a register left out keeps what an earlier case of the
// same test put there; list each one the program depends on.
struct Constants {
    std::vector<std::pair<std::uint32_t, std::array<float, 4>>> m_kFloats;
    // For a loop the components are the count, the start and the step of aL; rep uses the count
    // alone.
    std::vector<std::pair<std::uint32_t, std::array<std::int32_t, 4>>> m_kInts;
    // One integer per boolean register, where nonzero means true.
    std::vector<std::pair<std::uint32_t, std::int32_t>> m_kBools;
};

// A case runs as Load, then Draw, which builds the programs through Make, draws a quad over the
// target and returns one pixel to compare with a colour worked out by hand. Tests that need depth,
// more texture sets or two quads do the drawing themselves but keep the same order: clear, begin
// the scene, draw, end it, read back.
class ShaderTranslationTest : public GlDeviceFixture {
protected:
    void SetUp() override {
        GlDeviceFixture::SetUp();
        m_spDevice = MakeDevice(kSize, kSize, kFormatA8R8G8B8);
        // A fatal failure here keeps the test body from running, but TearDown still runs, which is
        // why it checks for a null device.
        ASSERT_TRUE(m_spDevice);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsLighting, 0), kResultOk);
        // Stage 0 hands the vertex colour through untouched. With no pixel program bound, the
        // pixel then shows exactly what the vertex program wrote to its colour output; the default
        // stage setup would bring a texture into it.
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssColorOp, kTopSelectArg1), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssColorArg1, kTaDiffuse), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssAlphaOp, kTopSelectArg1), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssAlphaArg1, kTaDiffuse), kResultOk);
    }
    void TearDown() override {
        // The device is null when SetUp stopped at its assertion.
        if (!m_spDevice) return;
        // A test that ends early at a failed assertion may leave its programs bound, so they are
        // taken off the device here before the device itself is let go.
        m_spDevice->SetVertexShader(nullptr);
        m_spDevice->SetPixelShader(nullptr);
    }

    // Assembles the text and creates the program from its tokens. A null text gives a null
    // pointer, which Draw passes on as "no program". Failures are reported with the text and the
    // error but do not stop the test, so the result can be null; tests that bind the program
    // themselves mostly assert on it first.
    template <typename Program>
    GfxPtr<Program> Make(const char* text) {
        GfxPtr<Program> program;
        if (!text) return program;
        std::vector<std::uint32_t> tokens;
        std::string errors;
        EXPECT_TRUE(GfxShaderAssembler::Assemble(text, tokens, errors)) << text << errors;
        GfxResult made = kResultOk;
        // The choice is made at compile time because the two create calls take pointers to
        // different program types, and only the matching branch would compile for a given Program.
        if constexpr (std::is_same_v<Program, GfxVertexProgram>) {
            made = m_spDevice->CreateVertexShader(tokens, program.Receive());
        } else {
            made = m_spDevice->CreatePixelShader(tokens, program.Receive());
        }
        // The reason for a refusal is kept by the GL device class rather than reached through the
        // general device pointer, hence the cast.
        EXPECT_EQ(made, kResultOk) << text << static_cast<GlDevice*>(m_spDevice.Get())->LastShaderError();
        return program;
    }

    // `pixel` picks which of the two separate constant files is filled: c0 of the pixel file and
    // c0 of the vertex file are different registers. An assertion that fails here returns from
    // Load only, and the calling test carries on.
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
        // Both pointers live until the function returns, so the programs outlast the draw and are
        // unbound below before they are released.
        GfxPtr<GfxVertexProgram> vertex = Make<GfxVertexProgram>(vertexText);
        GfxPtr<GfxPixelProgram> pixel = Make<GfxPixelProgram>(pixelText);
        EXPECT_EQ(m_spDevice->SetVertexShader(vertex.Get()), kResultOk);
        EXPECT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
        // Clearing first makes a killed or rejected pixel read back as kClear instead of as the
        // colour of the case before.
        EXPECT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
        EXPECT_EQ(m_spDevice->BeginScene(), kResultOk);
        // Pre-transformed vertices bypass vertex processing, so a vertex program would not run on
        // them; it gets clip-space corners from -1 to 1 instead. The test is on the text, not on
        // the pointer, so the vertex layout follows what the case asked for even if Make failed.
        if (vertexText) {
            DrawVertices<ClipVertex>(*m_spDevice, kFvfXyz | kFvfDiffuse, kPrimitiveTriangleStrip,
                                     {{-1, 1, 0.5f, color}, {1, 1, 0.5f, color}, {-1, -1, 0.5f, color}, {1, -1, 0.5f, color}},
                                     2);
        } else {
            // Pre-transformed positions put pixel centres on whole numbers, so a quad from -0.5 to
            // 7.5 covers the eight pixels of each row and column exactly. The four corners carry
            // the same coordinates (0.25, 0.75), so each pixel gets these values and their screen
            // gradients are zero.
            const float e = static_cast<float>(kSize) - 0.5f;
            DrawVertices<ScreenVertex>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex1, kPrimitiveTriangleStrip,
                                       {{-0.5f, -0.5f, 0, 1, color, 0.25f, 0.75f},
                                        {e, -0.5f, 0, 1, color, 0.25f, 0.75f},
                                        {-0.5f, e, 0, 1, color, 0.25f, 0.75f},
                                        {e, e, 0, 1, color, 0.25f, 0.75f}},
                                       2);
        }
        EXPECT_EQ(m_spDevice->EndScene(), kResultOk);
        // Unbinding both programs returns the device to its fixed functions, so a later draw that
        // sets only one of them does not pick up the other from here.
        EXPECT_EQ(m_spDevice->SetVertexShader(nullptr), kResultOk);
        EXPECT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
        // The rectangle's right and bottom edges are exclusive: this is the single pixel at column
        // 4, row 4, and it is element 0 of what comes back.
        return ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0];
    }

    // The middle pixel of a white quad over the whole target under `pixel`, its coordinates
    // running from (0, 0) at the top left to (1, 1) at the bottom right.
    std::uint32_t DrawSpanningQuad(GfxPixelProgram* pixel) {
        EXPECT_EQ(m_spDevice->SetPixelShader(pixel), kResultOk);
        EXPECT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
        EXPECT_EQ(m_spDevice->BeginScene(), kResultOk);
        // The coordinates go from 0 to 1 over eight pixels, 1/8 a pixel. The centre of pixel 4
        // lies 4.5 pixels from the left edge, so u and v are 4.5 / 8 = 0.5625 there.
        const float e = static_cast<float>(kSize) - 0.5f;
        DrawVertices<ScreenVertex>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex1, kPrimitiveTriangleStrip,
                                   {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {e, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                    {-0.5f, e, 0, 1, 0xFFFFFFFF, 0, 1}, {e, e, 0, 1, 0xFFFFFFFF, 1, 1}},
                                   2);
        EXPECT_EQ(m_spDevice->EndScene(), kResultOk);
        EXPECT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
        return ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0];
    }

    // A 4x4 texture whose levels are kLevelColors, on `sampler` with point filters.
    GfxPtr<GfxTexture> MipLevels(std::uint32_t sampler) {
        // Three levels take the 4x4 texture down to 1x1. Each is filled with a single colour, so
        // the colour of a sample tells which level it came from, wherever the coordinates point.
        GfxPtr<GfxTexture> levels;
        EXPECT_EQ(m_spDevice->CreateTexture(4, 4, 3, 0, kFormatA8R8G8B8, kPoolManaged, levels.Receive()), kResultOk);
        if (!levels) return levels;
        for (std::uint32_t level = 0; level < 3; ++level) {
            GfxLockedRect locked;
            EXPECT_EQ(levels->LockRect(level, locked, nullptr, 0), kResultOk);
            // The sides are 4, 2 and 1 for levels 0, 1 and 2.
            const std::uint32_t side = 4u >> level;
            // A lock that gave no memory is skipped here; its failure has already been reported
            // above.
            for (std::uint32_t y = 0; y < side && locked.m_pvBits; ++y) {
                // The pitch counts bytes and may be larger than a row of texels, so the row's
                // address is worked out on a byte pointer before it is cast.
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.m_pvBits) + y * locked.m_iPitch);
                std::fill(row, row + side, kLevelColors[level]);
            }
            EXPECT_EQ(levels->UnlockRect(level), kResultOk);
        }
        EXPECT_EQ(m_spDevice->SetTexture(sampler, levels.Get()), kResultOk);
        // Point filtering, between levels as well, means a sample takes one texel of one level. A
        // linear filter would blend neighbouring level colours and no expected value would match.
        for (std::uint32_t state : {kSampMinFilter, kSampMagFilter, kSampMipFilter}) {
            EXPECT_EQ(m_spDevice->SetSamplerState(sampler, state, kFilterPoint), kResultOk);
        }
        return levels;
    }
    // The index is the level: red for 0, green for 1, blue for 2.
    static constexpr std::uint32_t kLevelColors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

    // A 2x1 texture, red on the left and green on the right, on `sampler` with point filters
    // and u clamped.
    GfxPtr<GfxTexture> RedGreenHalves(std::uint32_t sampler) {
        // With point filtering, u below 0.5 gives red and u above it gives green, so the tests can
        // turn "where did it sample" into a colour.
        GfxPtr<GfxTexture> halves;
        EXPECT_EQ(m_spDevice->CreateTexture(2, 1, 1, 0, kFormatA8R8G8B8, kPoolManaged, halves.Receive()), kResultOk);
        if (!halves) return halves;
        GfxLockedRect locked;
        EXPECT_EQ(halves->LockRect(0, locked, nullptr, 0), kResultOk);
        // The texture is a single row, so the two texels can be copied in one go without regard to
        // the pitch.
        if (locked.m_pvBits) std::memcpy(locked.m_pvBits, kHalvesTexels, sizeof(kHalvesTexels));
        EXPECT_EQ(halves->UnlockRect(0), kResultOk);
        EXPECT_EQ(m_spDevice->SetTexture(sampler, halves.Get()), kResultOk);
        for (std::uint32_t state : {kSampMinFilter, kSampMagFilter}) {
            EXPECT_EQ(m_spDevice->SetSamplerState(sampler, state, kFilterPoint), kResultOk);
        }
        // Clamping keeps u of 1 and beyond on the green texel; wrapping would bring a u of exactly
        // 1 back to the red one. v needs no such care, as the one row is found at any v.
        EXPECT_EQ(m_spDevice->SetSamplerState(sampler, kSampAddressU, kAddressClamp), kResultOk);
        return halves;
    }
    static constexpr std::uint32_t kHalvesTexels[2] = {0xFFFF0000, 0xFF00FF00};

    GfxPtr<GfxDevice> m_spDevice;
};

// Each case fills the pixel constant file, draws without a vertex program and compares the middle
// pixel. The quad brings in the default diffuse colour, 128/255 in red, green and blue with alpha
// 1, and the coordinates (0.25, 0.75).
TEST_F(ShaderTranslationTest, PixelProgramsComputeAsEachOperationIsDefined) {
    struct Case {
        const char* m_pcName;
        const char* m_pcText;
        // Filled in the order floats, integers, booleans; these cases need the first list at most.
        Constants m_kConstants;
        std::uint32_t m_uiExpected;
    };
    // Operands are chosen so that a likely mistake changes the colour. In the dp3 case w holds 9
    // and 1 and must not count: 1 + 2 = 3, its reciprocal 1/3, then the minimum with (1, 0.25,
    // 0.5, 1). cmp takes c1 where c0 is zero or more, so (-1, 0, 1, -0.5) gives (0, 1, 1, 0). cnd
    // takes c1 only above one half, so 0.5 itself falls to the other operand. c0_bx2 turns 0.75
    // into 2 x 0.75 - 1 = 0.5.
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
        // Source modifiers of pixel 1.4: r bias, g a doubled negation, b a negated bias, a doubled.
        {"pixel 1.4 bias, doubling and their negations",
         "ps_1_4\ndef c0, 0.75, 0.5, 0.25, 1\ndef c1, 0.25, 0.125, 0.75, 0.5\ndef c2, 1, 1, 1, 1\n"
         "mov r0.r, c0_bias\nadd r0.g, c2, -c1_x2\nmov r0.b, -c0_bias\nmov r0.a, c1_x2\n",
         {}, Argb(0.25f, 0.75f, 0.25f, 1)},
        {"pixel 1.1 negated signed scaling", "ps_1_1\ndef c0, 0.75, 0.5, 0.625, 1\ndef c1, 0.5, 0.5, 0.5, 0.5\nadd r0, c1, -c0_bx2\n",
         {}, Argb(0, 0.5f, 0.25f, 0)},
        {"pixel 1.4 result shifts by four and eight",
         "ps_1_4\ndef c0, 0.125, 0.0625, 0.5, 1\nmov_x4 r0.r, c0\nmov_x8 r0.g, c0\nmov_d4 r0.b, c0\nmov_d8 r0.a, c0\n", {},
         Argb(0.5f, 0.5f, 0.125f, 0.125f)},
        {"pixel 1.1 sub", "ps_1_1\ndef c0, 1, 0.75, 0.5, 1\ndef c1, 0.25, 0.5, 0.5, 0\nsub r0, c0, c1\n", {},
         Argb(0.75f, 0.25f, 0, 1)},
        {"dp4 takes w, max", "ps_2_0\ndp4 r0, c0, c1\nmax r1, c2, c3\nmov r1.w, r0.x\nmov oC0, r1\n",
         {{{0, {1, 1, 1, 1}}, {1, {0.125f, 0.125f, 0.25f, 0.25f}}, {2, {0.25f, 0.75f, 0, 0}}, {3, {0.5f, 0.5f, 0.5f, 0}}}},
         Argb(0.5f, 0.75f, 0.5f, 0.75f)},
        {"dp2add", "ps_2_0\ndp2add r0, c0, c1, c2.x\nmov oC0, r0\n",
         {{{0, {0.5f, 0.25f, 9, 9}}, {1, {1, 0.5f, 9, 9}}, {2, {0.125f, 0, 0, 0}}}}, Argb(0.75f, 0.75f, 0.75f, 0.75f)},
        {"saturation holds a result within 0 to 1 for the next operation", "ps_2_0\nmov_sat r0, c0\nmad oC0, r0, c1, c2\n",
         {{{0, {2, -1, 0.5f, 1}}, {1, {0.5f, 0.5f, 0.5f, 0.5f}}, {2, {0, 0.5f, 0, 0}}}}, Argb(0.5f, 0.5f, 0.25f, 0.5f)},
    };
    // In order 00, 01, 10, 11. bem adds 00 x r + 10 x g to red and 01 x r + 11 x g to green: red
    // is 0.25 + 0.25 + 0.25 = 0.75 and green 0.5 + 0.125 - 0.25 = 0.375. The four entries differ,
    // so a transposed matrix gives another colour.
    const float bump[4] = {0.5f, 0.25f, 1.0f, -1.0f};
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Stage 1 is the one that counts because the case writes r1. The loop relies on the four
        // matrix states having consecutive numbers, and the states take a float as its raw 32
        // bits, not as a converted integer.
        ASSERT_EQ(m_spDevice->SetTextureStageState(1, kTssBumpEnvMat00 + i, std::bit_cast<std::uint32_t>(bump[i])), kResultOk);
    }
    for (const Case& test : cases) {
        // This goes to the pixel file. Where a program defines the same register itself, as the c4
        // case does, the loaded red must stay hidden behind the defined green.
        Load(test.m_kConstants, true);
        EXPECT_TRUE(Near(Draw(nullptr, test.m_pcText), test.m_uiExpected)) << test.m_pcName;
    }
}

// Explicit gradients pick the mip level.
TEST_F(ShaderTranslationTest, ExplicitGradientsPickTheMipLevel) {
    // The test holds on to the texture until its draws are done and the sampler has been emptied
    // at the end.
    const GfxPtr<GfxTexture> levels = MipLevels(0);
    const std::uint32_t* colors = kLevelColors;
    // c0 stands for the change of the coordinates per pixel along x and c1 for the change along y,
    // replacing what the quad itself would give. On four texels a side the level is log2(4 x
    // gradient): 0.25 gives 0, 0.5 gives 1 and 1.0 gives 2.
    const char* gradients = "ps_2_x\ndcl t0.xy\ndcl_2d s0\ntexldd r0, t0, s0, c0, c1\nmov oC0, r0\n";
    struct Case {
        const char* m_pcName;
        const char* m_pcText;
        float m_fGradient;  // of u along x (c0) and of v along y (c1)
        std::uint32_t m_uiExpected;
    };
    // The first case uses plain texld, which ignores c0 and c1. It still loads a gradient of 1.0,
    // which would lead to the blue level 2 if it were taken up; the constant coordinates must give
    // level 0 instead.
    const Case cases[] = {
        {"the quad's own coordinates do not change: level 0", "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n",
         1.0f, colors[0]},
        {"a texel a pixel: level 0", gradients, 0.25f, colors[0]},
        {"two texels a pixel: level 1", gradients, 0.5f, colors[1]},
        {"four texels a pixel: level 2", gradients, 1.0f, colors[2]},
    };
    for (const Case& test : cases) {
        // Only the x of c0 and the y of c1 are set, so the footprint is equally wide in both
        // directions and neither direction favours another level.
        Load({{{0, {test.m_fGradient, 0, 0, 0}}, {1, {0, test.m_fGradient, 0, 0}}}}, true);
        EXPECT_TRUE(Near(Draw(nullptr, test.m_pcText), test.m_uiExpected)) << test.m_pcName;
    }
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
}

// A vertex program 3.0 samples the texture of its own sampler at the level it names, whatever
// pixel sampler 0 holds.
TEST_F(ShaderTranslationTest, VertexProgramsSampleTheirOwnSamplersAtTheLevelTheyName) {
    // Vertex samplers have their own range of numbers on the device: kVertexSampler0 + 2 is the
    // sampler the program declares as s2.
    const GfxPtr<GfxTexture> levels = MipLevels(kVertexSampler0 + 2);
    GfxPtr<GfxBaseTexture> bound;
    ASSERT_EQ(m_spDevice->GetTexture(kVertexSampler0 + 2, bound.Receive()), kResultOk);
    // GetTexture must hand back the same object for a vertex sampler's number, not merely an equal
    // one.
    EXPECT_EQ(bound.Get(), levels.Get());
    // Pixel sampler 0 is set up and then emptied, so the level colours seen below can come only
    // from the vertex sampler.
    const GfxPtr<GfxTexture> other = MipLevels(0);
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
    // texldl takes the level from the w of its coordinates, here c0.w. The sampled colour goes out
    // through o1 and is the same at all four corners, so interpolation leaves it unchanged.
    const char* text = "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\ndcl_2d s2\n"
                       "texldl r0, c0, s2\nmov o1, r0\nmov o0, v0\n";
    for (std::uint32_t level = 0; level < 3; ++level) {
        // (0.5, 0.5) is inside the texture at any level; only w changes from one pass to the next.
        Load({{{0, {0.5f, 0.5f, 0, static_cast<float>(level)}}}}, false);
        EXPECT_TRUE(Near(Draw(text, nullptr), kLevelColors[level])) << "level " << level;
        // The second draw sends the same colour through a pixel program, so both ways from the
        // colour output to the pixel are covered.
        EXPECT_TRUE(Near(Draw(text, "ps_2_0\ndcl v0\nmov oC0, v0\n"), kLevelColors[level])) << "level " << level;
    }
    // No sampler number between the pixel and the vertex ones, nor past the last vertex one.
    for (std::uint32_t sampler : {kMaxSamplers, kVertexSampler0 - 1, kVertexSampler0 + kMaxVertexSamplers}) {
        // The texture passed is a real one, so the refusal can only be about the sampler number.
        // Both setters have to apply the same limits.
        EXPECT_EQ(m_spDevice->SetTexture(sampler, levels.Get()), kResultInvalidCall) << sampler;
        EXPECT_EQ(m_spDevice->SetSamplerState(sampler, kSampMinFilter, kFilterPoint), kResultInvalidCall) << sampler;
    }
    ASSERT_EQ(m_spDevice->SetTexture(kVertexSampler0 + 2, nullptr), kResultOk);
}

// The depth a pixel 1.x program gives decides the depth test: a green quad at depth 0.5 drawn
// after the program's red one shows only where the program's depth lies behind it.
TEST_F(ShaderTranslationTest, PixelOneDepthOperationsDecideTheDepthTest) {
    // The six floats are three sets of two coordinates, one after another, as kFvfTex3 lays them
    // out after the colour.
    struct ThreeSets {
        float m_fX, m_fY, m_fZ, m_fRhw;
        std::uint32_t m_uiColor;
        float m_afSets[6];
    };
    // Makes stage n read coordinate set n, so t1 and t2 of the programs below get sets 1 and 2.
    for (std::uint32_t stage = 0; stage < 3; ++stage) {
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssTexCoordIndex, stage), kResultOk);
    }
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZWriteEnable, 1), kResultOk);
    // With a strict "less", the green quad at 0.5 covers the red one only where the depth stored
    // before it is greater than 0.5.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, kCmpLess), kResultOk);
    // Both programs output c1, so red shows wherever the program's quad survives.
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
    // t0 is the texel (1, 0, 0), so each dot product picks the first coordinate of its set:
    // texm3x2pad gives z from set 1 and texm3x2depth gives w from set 2. The depth is z / w, for
    // example 0.2 / 0.8 = 0.25.
    const char* matrix = "ps_1_3\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, c1\n";
    // r5's red over its green.
    const char* ratio = "ps_1_4\nmov r5, c0\nphase\ntexdepth r5\nmov r0, c1\n";
    struct Case {
        const char* m_pcName;
        const char* m_pcText;
        float m_fZ, m_fW;  // set 1 and set 2 for the matrix; c0's red and green for the ratio
        bool m_bInFront;
    };
    // The dividing pairs are picked so that z alone would give the wrong answer: 0.3 lies in front
    // of 0.5, but 0.3 / 0.4 = 0.75 lies behind. A divisor of zero has to give a depth of 1, and
    // 0.9 / 0.5 = 1.8 is held to 1, so green wins in these cases.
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
    // Draws a quad over the target at one depth, with the same three coordinate sets at its four
    // corners, so they do not vary from pixel to pixel.
    auto quad = [&](float z, std::uint32_t color, const float (&sets)[6]) {
        std::vector<ThreeSets> vertices = {{-0.5f, -0.5f, z, 1, color, {}}, {e, -0.5f, z, 1, color, {}},
                                           {-0.5f, e, z, 1, color, {}}, {e, e, z, 1, color, {}}};
        // `sets` is a reference to an array, not a pointer, so sizeof gives all 24 bytes.
        for (ThreeSets& vertex : vertices) std::memcpy(vertex.m_afSets, sets, sizeof(sets));
        DrawVertices<ThreeSets>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex3, kPrimitiveTriangleStrip, vertices, 2);
    };
    for (const Case& test : cases) {
        const float values[4] = {test.m_fZ, test.m_fW, 0, 0};
        // c0 feeds the ratio program; the matrix program ignores it and takes the same two numbers
        // from the coordinate sets.
        ASSERT_EQ(m_spDevice->SetPixelShaderConstantF(0, values, 1), kResultOk);
        GfxPtr<GfxPixelProgram> pixel = Make<GfxPixelProgram>(test.m_pcText);
        ASSERT_TRUE(pixel) << test.m_pcName;
        // The depth buffer is cleared to 1 along with the colour, otherwise the depth left by the
        // previous case would decide this one.
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
        ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
        // The quad itself lies at depth 0, nearer than the green one. If the program's depth were
        // ignored, red would show in all cases, so the ones that expect green prove that it
        // replaces the quad's own.
        quad(0.0f, 0xFFFFFFFF, {1, 0, test.m_fZ, 0, test.m_fW, 0});
        ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
        // No program is bound any more, so stage 0 passes the green diffuse colour through and the
        // texture still bound there plays no part.
        quad(0.5f, 0xFF00FF00, {});
        ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
        EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], test.m_bInFront ? 0xFFFF0000 : 0xFF00FF00))
            << test.m_pcName;
    }
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
}

TEST_F(ShaderTranslationTest, TexkillAndTheAlphaTestDropPixelsAfterAPixelProgram) {
    // c0 is the colour written by the pixels that survive, red with an alpha of 0.25; c1 is the
    // value tested by texkill.
    Load({{{0, {1, 0, 0, 0.25f}}, {1, {-1, 0, 0, 0}}}}, true);
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov r1, c1\ntexkill r1\nmov oC0, c0\n"), kClear)) << "a negative component kills";
    // -c1 is (1, -0, -0, -0). A negative zero is not less than zero, so the pixel must stay.
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov r1, -c1\ntexkill r1\nmov oC0, c0\n"), Argb(1, 0, 0, 0.25f)));
    // From version 2.0 on w counts too; zero is not negative.
    Load({{{2, {0, 0.5f, 0, -1}}, {3, {0, 0, 0, 0}}}}, true);
    // c2 is negative in w alone, so it kills only if the fourth component is tested as well.
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov r1, c2\ntexkill r1\nmov oC0, c0\n"), kClear)) << "a negative w kills";
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov r1, c3\ntexkill r1\nmov oC0, c0\n"), Argb(1, 0, 0, 0.25f))) << "zero does not kill";
    // The alpha test works on the program's output, not on the vertex alpha of 1. An alpha of 0.25
    // is 64 of 255: it is not greater than 0x80 (128), so the pixel is dropped, and it is greater
    // than 0x20 (32), so with the lower reference it is kept.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaTestEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaFunc, kCmpGreater), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaRef, 0x80), kResultOk);
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov oC0, c0\n"), kClear)) << "alpha 0.25 fails the test";
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaRef, 0x20), kResultOk);
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov oC0, c0\n"), Argb(1, 0, 0, 0.25f)));
}

// Cases for vertex programs, each run twice in the loop at the end: once with the fixed pixel
// functions and once with a pixel program that copies v0.
TEST_F(ShaderTranslationTest, VertexProgramsRunTheirFlowControlAndAddressing) {
    struct Case {
        const char* m_pcName;
        // Each text copies v0 to the position output; without that the quad would not cover the
        // pixel that is read.
        const char* m_pcText;
        // The lists are floats, integers, booleans, so a case that needs only a boolean leaves an
        // empty pair of braces for the integers: {{...}, {}, {{2, 1}}} sets b2 to true.
        Constants m_kConstants;
        std::uint32_t m_uiExpected;
    };
    // Some traces. i0 = (3, 0, 1) runs aL through 0, 1, 2 and adds c10 to c12: red is 0.125 + 0.25
    // + 0.25 = 0.625. A 2.75 moved into a0 gives 2 in version 1.1 and reads c5, while mova gives 3
    // and reads c6. lit of (0.5, 0.25, 0, 2) is (1, 0.5, 0.25 squared, 1). breakc leaves once red
    // reaches 0.3, after three steps of 0.125, at 0.375. Neighbouring registers hold other
    // colours, so an index off by one shows.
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
        {"slt and sge at equality", "vs_2_0\ndcl_position v0\nslt r0, c0, c1\nsge r1, c0, c1\nmad oD0, r1, c2, r0\nmov oPos, v0\n",
         {{{0, {0, 1, 2, 1}}, {1, {1, 1, 1, 1}}, {2, {0.5f, 0.5f, 0.25f, 1}}}}, Argb(1, 0.5f, 0.25f, 1)},
        {"exp, log, rsq and frc of negative values",
         "vs_2_0\ndcl_position v0\nexp r0.x, c0.x\nlog r0.y, c0.y\nrsq r0.z, c0.z\nfrc r0.w, c0.w\nmov oD0, r0\nmov oPos, v0\n",
         {{{0, {-1, -1.41421356f, -16, -0.25f}}}}, Argb(0.5f, 0.5f, 0.25f, 0.75f)},
        {"pow of a magnitude, cross product and sign",
         "vs_2_0\ndcl_position v0\nmov r0, c4\npow r0.x, c0.x, c0.y\ncrs r1.xyz, c1, c2\nmov r0.y, r1.z\n"
         "sgn r2, c3, r3, r4\nmad r0.zw, r2.xxxz, c5.x, c5.y\nmov oD0, r0\nmov oPos, v0\n",
         {{{0, {-0.25f, 0.5f, 0, 0}}, {1, {1, 0, 0, 0}}, {2, {0, 1, 0, 0}}, {3, {-2, 0, 3, 0}}, {4, {0, 0, 0, 1}},
           {5, {0.25f, 0.5f, 0, 0}}}},
         Argb(0.5f, 1, 0.25f, 0.75f)},
        {"abs, normalisation of three components and sincos",
         "vs_2_0\ndcl_position v0\nabs r0.x, c0.x\nnrm r1, c1\nmov r0.yz, r1\nsincos r2.xy, c2.x, c3, c4\nmov r0.w, r2.x\n"
         "mov oD0, r0\nmov oPos, v0\n",
         {{{0, {-0.5f, 0, 0, 0}}, {1, {0, 3, 4, 2.5f}}, {2, {1.04719755f, 0, 0, 0}}, {3, {0, 0, 0, 0}}, {4, {0, 0, 0, 0}}}},
         Argb(0.5f, 0.6f, 0.8f, 0.5f)},
        {"dst", "vs_1_1\ndcl_position v0\ndst oD0, c0, c1\nmov oPos, v0\n",
         {{{0, {9, 0.5f, 0.25f, 9}}, {1, {9, 0.5f, 9, 0.75f}}}}, Argb(1, 0.25f, 0.25f, 0.75f)},
        // x <= 0 gives no diffuse or specular term; the power is held within 128.
        {"lit of a negative x and of a power past its limit",
         "vs_1_1\ndcl_position v0\nlit r0, c0\nlit r1, c2\nadd r0, r0, c1\nadd r0.z, r0.z, r1.z\nmov oD0, r0\nmov oPos, v0\n",
         {{{0, {-0.5f, 0.25f, 0, 2}}, {1, {0, 0.5f, 0.5f, 0}}, {2, {1, 0.99f, 0, 200}}}},
         Argb(1, 0.5f, 0.5f + std::pow(0.99f, 128.0f), 1)},
        {"vertex 1.1 expp gives its partial results", "vs_1_1\ndcl_position v0\nexpp r0, c0.w\nmov oD0, r0\nmov oPos, v0\n",
         {{{0, {0, 0, 0, -0.75f}}}}, Argb(0.5f, 0.25f, std::exp2(-0.75f), 1)},
        {"m3x4 dots three components on four rows", "vs_1_1\ndcl_position v0\nm3x4 oD0, c0, c10\nmov oPos, v0\n",
         {{{0, {1, 1, 1, 1}}, {10, {0.25f, 0, 0, 1}}, {11, {0, 0.5f, 0, 1}}, {12, {0, 0, 0.75f, 1}}, {13, {0.25f, 0.25f, 0.5f, 1}}}},
         Argb(0.25f, 0.5f, 0.75f, 1)},
        {"m4x3 dots four components on three rows",
         "vs_1_1\ndcl_position v0\nm4x3 r0.xyz, c0, c20\nmov r0.w, c0.w\nmov oD0, r0\nmov oPos, v0\n",
         {{{0, {1, 1, 1, 1}}, {20, {0, 0, 0, 0.25f}}, {21, {0.25f, 0, 0, 0.25f}}, {22, {0, 0.25f, 0.25f, 0.25f}}}},
         Argb(0.25f, 0.5f, 0.75f, 1)},
        {"m4x4 dots four components on four rows", "vs_1_1\ndcl_position v0\nm4x4 oD0, c0, c30\nmov oPos, v0\n",
         {{{0, {1, 1, 1, 1}}, {30, {0, 0, 0, 0.25f}}, {31, {0.25f, 0, 0, 0.25f}}, {32, {0, 0.25f, 0.25f, 0.25f}}, {33, {0, 0, 0, 1}}}},
         Argb(0.25f, 0.5f, 0.75f, 1)},
        {"m3x3 dots three components", "vs_1_1\ndcl_position v0\nm3x3 r0.xyz, c0, c10\nmov r0.w, c0.w\nmov oD0, r0\nmov oPos, v0\n",
         {{{0, {1, 1, 1, 1}}, {10, {0.25f, 0, 0, 1}}, {11, {0, 0.5f, 0, 1}}, {12, {0, 0, 0.75f, 1}}}}, Argb(0.25f, 0.5f, 0.75f, 1)},
        {"vertex 1.1 mov into a0 rounds down", "vs_1_1\ndcl_position v0\nmov a0.x, c0.x\nmov oD0, c[a0.x + 3]\nmov oPos, v0\n",
         {{{0, {2.75f, 0, 0, 0}}, {5, {0, 1, 0, 1}}, {6, {1, 0, 0, 1}}}}, Argb(0, 1, 0, 1)},
        {"mova rounds to the nearest", "vs_2_0\ndcl_position v0\nmova a0.x, c0.x\nmov oD0, c[a0.x + 3]\nmov oPos, v0\n",
         {{{0, {2.75f, 0, 0, 0}}, {5, {0, 1, 0, 1}}, {6, {1, 0, 0, 1}}}}, Argb(1, 0, 0, 1)},
        // aL runs 3, 2: c13 then c12.
        {"loop from its start by a negative step",
         "vs_2_0\ndcl_position v0\ndefi i0, 2, 3, -1, 0\nmov r0, c0\nloop aL, i0\nadd r0, r0, c[aL + 10]\nendloop\n"
         "mov oPos, v0\nmov oD0, r0\n",
         {{{0, {0, 0, 0, 1}}, {9, {0, 0, 0.5f, 0}}, {10, {0, 0, 0.5f, 0}}, {11, {0, 0, 0.5f, 0}}, {12, {0, 0.5f, 0, 0}},
           {13, {0.25f, 0, 0, 0}}, {14, {0, 0, 0.5f, 0}}}},
         Argb(0.25f, 0.5f, 0, 1)},
        // The inner loop's aL is 5; the outer one's, 0 and 1, comes back after it.
        {"nested loop gives the outer aL back",
         "vs_2_0\ndcl_position v0\ndefi i0, 2, 0, 1, 0\ndefi i1, 1, 5, 0, 0\nmov r0, c0\nloop aL, i0\nloop aL, i1\n"
         "add r0, r0, c[aL + 10]\nendloop\nadd r0, r0, c[aL + 10]\nendloop\nmov oPos, v0\nmov oD0, r0\n",
         {{{0, {0, 0, 0, 1}}, {10, {0.25f, 0, 0, 0}}, {11, {0, 0.5f, 0, 0}}, {15, {0, 0, 0.125f, 0}}, {16, {0.5f, 0.5f, 0.5f, 0}}}},
         Argb(0.25f, 0.5f, 0.25f, 1)},
        {"if on a boolean defined false",
         "vs_2_0\ndcl_position v0\ndefb b3, false\nif b3\nmov oD0, c0\nelse\nmov oD0, c1\nendif\nmov oPos, v0\n",
         {{{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}, {}, {{3, 1}}}, Argb(0, 0, 1, 1)},
        {"callnz skips on a false boolean",
         "vs_2_0\ndcl_position v0\nmov oD0, c1\ncallnz l1, b4\nmov oPos, v0\nret\nlabel l1\nmov oD0, c0\nret\n",
         {{{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}, {}, {{4, 0}}}, Argb(0, 0, 1, 1)},
        // setp leaves p0 = (false, true, false, false).
        {"if and breakp on predicate components",
         "vs_2_x\ndcl_position v0\ndefi i0, 4, 0, 0, 0\nsetp_gt p0, c0, c1\nmov r0, c2\nif !p0.y\nmov r0, c3\nendif\n"
         "rep i0\nbreakp p0.y\nadd r0, r0, c4\nendrep\nmov oD0, r0\nmov oPos, v0\n",
         {{{0, {0, 1, 0, 0}}, {1, {1, 0, 1, 0}}, {2, {0, 0.5f, 0, 1}}, {3, {1, 0, 0, 1}}, {4, {0.25f, 0, 0, 0}}}},
         Argb(0, 0.5f, 0, 1)},
        {"breakc leaves the loop when its comparison holds",
         "vs_2_x\ndcl_position v0\ndefi i0, 8, 0, 0, 0\nmov r0, c0\nrep i0\nbreakc_ge r0.x, c1.x\nadd r0, r0, c2\nendrep\n"
         "mov oD0, r0\nmov oPos, v0\n",
         {{{0, {0, 0, 0, 1}}, {1, {0.3f, 0, 0, 0}}, {2, {0.125f, 0.125f, 0, 0}}}}, Argb(0.375f, 0.375f, 0, 1)},
        {"vertex 3.0 negated absolute value",
         "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\nadd o1, c1, -c0_abs\nmov o0, v0\n",
         {{{0, {-0.25f, 0.5f, -1, 0}}, {1, {1, 1, 1, 1}}}}, Argb(0.75f, 0.5f, 0, 1)},
        {"vertex 3.0 absolute value", "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\nmov o1, c0_abs\nmov o0, v0\n",
         {{{0, {-0.25f, 0.5f, -1, -1}}}}, Argb(0.25f, 0.5f, 1, 1)},
        {"scalar operations without a component read w", "vs_1_1\ndcl_position v0\nrcp r0, c0\nmov oD0, r0\nmov oPos, v0\n",
         {{{0, {1, 0.5f, 1, 4}}}}, Argb(0.25f, 0.25f, 0.25f, 0.25f)},
    };
    // The order of the cases does not matter as long as each one lists the constants it reads,
    // since the vertex file keeps its values from one pass to the next.
    for (const Case& test : cases) {
        Load(test.m_kConstants, false);
        // Without a pixel program, stage 0 shows the interpolated vertex colour as it is. Results
        // above 1 or below 0 end at the limits, as Argb does with the expected value.
        EXPECT_TRUE(Near(Draw(test.m_pcText, nullptr), test.m_uiExpected)) << test.m_pcName;
        // The same colours reach a pixel program's v0.
        EXPECT_TRUE(Near(Draw(test.m_pcText, "ps_2_0\ndcl v0\nmov oC0, v0\n"), test.m_uiExpected)) << test.m_pcName;
    }
}

// A predicated write to the address register changes only the components whose predicate
// holds: setp leaves p0 = (false, true, false, false), and a0 picks c3 (red) or c4 (green).
TEST_F(ShaderTranslationTest, PredicatedAddressWritesHappenOnlyWhereThePredicateHolds) {
    // The two fragments are put into one program after the setp: first the predicated write to a0,
    // then the read that depends on it.
    struct Case {
        const char* m_pcName;
        const char* m_pcWrite;
        const char* m_pcRead;
        std::uint32_t m_uiExpected;
    };
    // c2 is all ones, so a write moves the address from 0 to 1 and the read from c3 to c4. The
    // first case counts on a0 being 0 when nothing has written it. In the last one x is not
    // written and y is, so c3 + c4 = (1, 1, 0, 2) shows as yellow.
    const Case cases[] = {
        {"false predicate keeps a0", "(p0) mova a0.x, c2.x", "mov oD0, c[a0.x + 3]", Argb(1, 0, 0, 1)},
        {"negated false predicate writes", "(!p0) mova a0.x, c2.x", "mov oD0, c[a0.x + 3]", Argb(0, 1, 0, 1)},
        {"swizzled true predicate writes", "(p0.y) mova a0.x, c2.x", "mov oD0, c[a0.x + 3]", Argb(0, 1, 0, 1)},
        {"each component under its own predicate", "(p0) mova a0.xy, c2", "add oD0, c[a0.x + 3], c[a0.y + 3]",
         Argb(1, 1, 0, 1)},
    };
    // c0 > c1 holds in y alone (1 > 0); x compares 0 with 1, z 0 with 1 and w 0 with 0.
    Load({{{0, {0, 1, 0, 0}}, {1, {1, 0, 1, 0}}, {2, {1, 1, 1, 1}}, {3, {1, 0, 0, 1}}, {4, {0, 1, 0, 1}}}}, false);
    for (const Case& test : cases) {
        // The fragments carry no line ends of their own, so they are added here to keep each
        // instruction on its own line.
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
    // Without the write the red quad stays at 0.75 and the green one at 0.5 is nearer. With it,
    // the depth becomes c2.x = 0.25 and the green quad fails the test.
    const Case cases[] = {
        {"false predicate keeps the depth", "(p0) mov oDepth, c2.x", 0xFF00FF00},
        {"swizzled true predicate writes", "(p0.y) mov oDepth, c2.x", 0xFFFF0000},
        {"negated false predicate writes", "(!p0) mov oDepth, c2.x", 0xFFFF0000},
    };
    // The depth has to be both tested and written: the first quad leaves its depth in the buffer
    // and the second is measured against it.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZWriteEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, kCmpLess), kResultOk);
    // c0 and c1 give the same predicate as in the vertex test, now from the pixel file; c2 is the
    // depth to write and c3 the red output.
    Load({{{0, {0, 1, 0, 0}}, {1, {1, 0, 1, 0}}, {2, {0.25f, 0, 0, 0}}, {3, {1, 0, 0, 1}}}}, true);
    const float e = static_cast<float>(kSize) - 0.5f;
    // Draws a quad over the target at one depth. The coordinates are left at zero, since neither
    // quad samples a texture.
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
        // Resetting the depth to 1 makes each case independent of the one before it.
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
        ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
        // The vertices are white while the program writes red, so a white pixel would show that
        // the program did not run.
        quad(0.75f, 0xFFFFFFFF);
        ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
        // Drawn second and without a program: it appears only if 0.5 is less than the depth the
        // first quad stored.
        quad(0.5f, 0xFF00FF00);
        ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
        EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], test.m_uiExpected)) << test.m_pcName;
    }
}

// A matrix operation whose rows run past the end of their register file reads zeros for the
// missing registers, as it does past the constant file, and the program loads.
TEST_F(ShaderTranslationTest, MatrixRowsPastTheirRegisterFileReadZero) {
    // A case names a vertex program or a pixel program and leaves the other null, which Draw takes
    // as none.
    struct Case {
        const char* m_pcName;
        const char* m_pcVertex;
        const char* m_pcPixel;
        std::uint32_t m_uiExpected;
    };
    // The default diffuse colour of Draw, 0x80 in red, green and blue, as a fraction; the case
    // that reads v15 gets it as its first row.
    const float gray = 128.0f / 255.0f;
    // In the first case the rows are r10 = (0.5, 0, 0, 0), r11 = (0.25, 0, 0, 0) and a missing
    // third one; against c0 = (1, 0, 0, 1) they give 0.5, 0.25 and 0. In the second, v15 gives the
    // grey and the missing row 0. In the third, c4 is zero, so the dot products vanish and c5
    // alone sets the colour: what counts there is that the program is accepted.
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
    // The first load is for the vertex cases and the second for the pixel one; they use different
    // register numbers but also different files.
    Load({{{0, {1, 0, 0, 1}}, {1, {0.5f, 0, 0, 0}}, {2, {0.25f, 0, 0, 0}}, {3, {0, 0, 0, 1}}}}, false);
    Load({{{4, {0, 0, 0, 0}}, {5, {0, 0.5f, 1, 1}}}}, true);
    for (const Case& test : cases) {
        EXPECT_TRUE(Near(Draw(test.m_pcVertex, test.m_pcPixel), test.m_uiExpected)) << test.m_pcName;
    }
}

// ifc, and setp per component, compare as their names say: x, y and z of c0 are less than,
// equal to and greater than those of c1, and each holding comparison sets its component.
TEST_F(ShaderTranslationTest, ComparisonsHoldAsTheirNamesSay) {
    // The name is both the label and the suffix put after ifc_ and setp_ when the programs are
    // written.
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiExpected;
    };
    // Red stands for x (0 against 1, less), green for y (1 against 1, equal) and blue for z (2
    // against 1, greater). So "ge" lights green and blue, and "ne" red and blue. Alpha is 1
    // throughout.
    const Case cases[] = {
        {"gt", Argb(0, 0, 1, 1)}, {"eq", Argb(0, 1, 0, 1)}, {"ge", Argb(0, 1, 1, 1)},
        {"lt", Argb(1, 0, 0, 1)}, {"ne", Argb(1, 0, 1, 1)}, {"le", Argb(1, 1, 0, 1)},
    };
    // c2 is the starting colour, black with alpha 1, and c3 holds the ones that a true comparison
    // copies into its component.
    Load({{{0, {0, 1, 2, 0}}, {1, {1, 1, 1, 5}}, {2, {0, 0, 0, 1}}, {3, {1, 1, 1, 1}}}}, false);
    for (const Case& test : cases) {
        const std::string op = test.m_pcName;
        std::string ifc = "vs_2_x\ndcl_position v0\nmov r0, c2\n";
        // Writes one ifc block per component, for example "ifc_gt c0.x, c1.x", then "mov r0.x,
        // c3.x", then "endif", so the three comparisons are decided separately.
        for (const char* c : {"x", "y", "z"}) {
            ifc += "ifc_" + op + " c0." + c + ", c1." + c + "\nmov r0." + c + ", c3." + c + "\nendif\n";
        }
        ifc += "mov oD0, r0\nmov oPos, v0\n";
        EXPECT_TRUE(Near(Draw(ifc.c_str(), nullptr), test.m_uiExpected)) << "ifc_" << op;
        // The same three comparisons made at once: setp fills p0.x, p0.y and p0.z, and the
        // predicated mov writes just the components that hold. w stays out of both masks, so the
        // alpha of c2 survives.
        const std::string setp = "vs_2_x\ndcl_position v0\nmov r0, c2\nsetp_" + op + " p0.xyz, c0, c1\n(p0) mov r0.xyz, c3\n"
                                 "mov oD0, r0\nmov oPos, v0\n";
        EXPECT_TRUE(Near(Draw(setp.c_str(), nullptr), test.m_uiExpected)) << "setp_" << op;
    }
}

// What a vertex program writes reaches the pixels: colours are held within 0 to 1 on the way,
// each colour and texture-coordinate output reaches its own input, vertex 3.0 outputs go by
// their declared usage, and clip space's top is the target's top.
TEST_F(ShaderTranslationTest, VertexOutputsReachThePixelProgramsInputs) {
    struct Case {
        const char* m_pcName;
        const char* m_pcVertex;
        const char* m_pcPixel;
        std::uint32_t m_uiExpected;
    };
    // In the first case c0 = (2, -1, 0.5, 1) is clamped to (1, 0, 0.5, 1) before it reaches v0.
    // With c1 added and the sum halved that is (0.5, 0.125, 0.25, 0.75); unclamped, red would come
    // out as 1. In the last two cases colour 0 and texture set 0 carry the zeros of c2, so a pixel
    // input wired to the wrong output loses part of the sum c1 + c3.
    const Case cases[] = {
        {"colours are clamped", "vs_1_1\ndcl_position v0\nmov oD0, c0\nmov oD1, c1\nmov oPos, v0\n",
         "ps_2_0\ndcl v0\ndcl v1\nadd r0, v0, v1\nmul oC0, r0, c0\n", Argb(0.5f, 0.125f, 0.25f, 0.75f)},
        {"second colour is clamped", "vs_1_1\ndcl_position v0\nmov oD0, c2\nmov oD1, c0\nmov oPos, v0\n",
         "ps_2_0\ndcl v1\nmul oC0, v1, c0\n", Argb(0.5f, 0, 0.25f, 0.5f)},
        {"second colour and second texture set",
         "vs_1_1\ndcl_position v0\nmov oD0, c2\nmov oD1, c1\nmov oT0, c2\nmov oT1, c3\nmov oPos, v0\n",
         "ps_2_0\ndcl v1\ndcl t1\nadd oC0, v1, t1\n", Argb(0.5f, 0.25f, 0.75f, 1)},
        {"vertex 3.0 colour 1 and texture set 3 by usage",
         "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\ndcl_color1 o2\ndcl_texcoord3 o3\ndcl_texcoord0 o4\n"
         "mov o1, c2\nmov o2, c1\nmov o3, c3\nmov o4, c2\nmov o0, v0\n",
         "ps_2_0\ndcl v1\ndcl t3\nadd oC0, v1, t3\n", Argb(0.5f, 0.25f, 0.75f, 1)},
    };
    // c0 past both ends, c1 and c3 within.
    Load({{{0, {2, -1, 0.5f, 1}}, {1, {0, 0.25f, 0, 0.5f}}, {2, {0, 0, 0, 0}}, {3, {0.5f, 0, 0.75f, 0.5f}}}}, false);
    // The pixel file's c0, the factor of one half used by the first two cases. It does not disturb
    // the vertex file's c0 loaded just before.
    Load({{{0, {0.5f, 0.5f, 0.5f, 0.5f}}}}, true);
    for (const Case& test : cases) {
        EXPECT_TRUE(Near(Draw(test.m_pcVertex, test.m_pcPixel), test.m_uiExpected)) << test.m_pcName;
    }
    // A quad over the top half of clip space covers the top rows of the target.
    GfxPtr<GfxVertexProgram> vertex = Make<GfxVertexProgram>("vs_1_1\ndcl_position v0\ndcl_color v1\nmov oD0, v1\nmov oPos, v0\n");
    // The rest of the test draws by hand, since Draw covers the whole target and returns only its
    // middle pixel.
    ASSERT_EQ(m_spDevice->SetVertexShader(vertex.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
    ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
    const std::uint32_t red = 0xFFFF0000;
    // y runs from 1 down to 0, which is the upper half of clip space and so rows 0 to 3 of the
    // eight.
    DrawVertices<ClipVertex>(*m_spDevice, kFvfXyz | kFvfDiffuse, kPrimitiveTriangleStrip,
                             {{-1, 1, 0.5f, red}, {1, 1, 0.5f, red}, {-1, 0, 0.5f, red}, {1, 0, 0.5f, red}}, 2);
    ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
    ASSERT_EQ(m_spDevice->SetVertexShader(nullptr), kResultOk);
    // Row 1 lies well inside the covered half and row 6 well outside, away from the edge between
    // them. An image drawn upside down would swap the two results.
    EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 1, 5, 2})[0], red)) << "top row";
    EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 6, 5, 7})[0], kClear)) << "bottom row";
}

// A vertex program's depth runs from 0 at the near plane to 1 at the far one: its quad at 0.25
// stays in front of a later one at 0.5.
TEST_F(ShaderTranslationTest, VertexProgramDepthRunsFromZeroToOne) {
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZWriteEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, kCmpLess), kResultOk);
    GfxPtr<GfxVertexProgram> vertex = Make<GfxVertexProgram>("vs_1_1\ndcl_position v0\ndcl_color v1\nmov oD0, v1\nmov oPos, v0\n");
    // OpenGL's usual clip depth runs from -1 to 1. Taken that way, 0.25 would be stored as (0.25 +
    // 1) / 2 = 0.625, behind the green quad, so the first pass fails if the conversion is lost.
    // The second pass, at 0.75, checks that the green quad can win at all.
    for (const float z : {0.25f, 0.75f}) {
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
        ASSERT_EQ(m_spDevice->SetVertexShader(vertex.Get()), kResultOk);
        const std::uint32_t red = 0xFFFF0000;
        DrawVertices<ClipVertex>(*m_spDevice, kFvfXyz | kFvfDiffuse, kPrimitiveTriangleStrip,
                                 {{-1, 1, z, red}, {1, 1, z, red}, {-1, -1, z, red}, {1, -1, z, red}}, 2);
        // The green quad is pre-transformed and has to be drawn without the vertex program; its z
        // of 0.5 goes to the depth buffer directly.
        ASSERT_EQ(m_spDevice->SetVertexShader(nullptr), kResultOk);
        const float e = static_cast<float>(kSize) - 0.5f;
        const std::uint32_t green = 0xFF00FF00;
        DrawVertices<ScreenVertex>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex1, kPrimitiveTriangleStrip,
                                   {{-0.5f, -0.5f, 0.5f, 1, green, 0, 0}, {e, -0.5f, 0.5f, 1, green, 0, 0},
                                    {-0.5f, e, 0.5f, 1, green, 0, 0}, {e, e, 0.5f, 1, green, 0, 0}},
                                   2);
        ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
        // z is streamed into the message so that a failure tells which of the two depths it
        // belongs to.
        EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], z < 0.5f ? red : green)) << z;
    }
}

// Each declared input reads the vertex element of its usage; an input of a usage no element
// carries reads (0, 0, 0, 1).
TEST_F(ShaderTranslationTest, VertexInputsReadTheElementsOfTheirUsage) {
    // The members follow the order in which the vertex flags used below lay out a vertex:
    // position, one blend weight, normal, diffuse, specular, then two sets of two coordinates. A
    // member moved or added without its flag shifts all that come after it.
    struct Full {
        float m_afPosition[3];
        float m_fWeight;
        float m_afNormal[3];
        std::uint32_t m_uiDiffuse, m_uiSpecular;
        float m_afSet0[2], m_afSet1[2];
    };
    struct Case {
        const char* m_pcName;
        const char* m_pcDeclaration;
        std::uint32_t m_uiExpected;
    };
    // The missing components of a short element are filled from (0, 0, 0, 1): the single weight
    // 0.75 reads as (0.75, 0, 0, 1), and a set of two coordinates gets z = 0 and w = 1. The two
    // colours differ in their alpha as well, so mixing them up shows there too.
    const Case cases[] = {
        {"blend weight", "dcl_blendweight v2", Argb(0.75f, 0, 0, 1)},
        {"normal", "dcl_normal v2", Argb(0.25f, 0.5f, 0.75f, 1)},
        {"first colour", "dcl_color v2", 0xFF204060},
        {"second colour", "dcl_color1 v2", 0x80A0C0E0},
        {"first texture set", "dcl_texcoord v2", Argb(0.125f, 0.375f, 0, 1)},
        {"second texture set", "dcl_texcoord1 v2", Argb(0.625f, 0.875f, 0, 1)},
        {"a usage no element carries", "dcl_fog v2", Argb(0, 0, 0, 1)},
    };
    for (const Case& test : cases) {
        // The input is v2 in all cases, whatever it is declared as. So the result follows from the
        // usage in the declaration and not from the register's number or the element's place in
        // the vertex.
        const std::string text = std::string("vs_1_1\ndcl_position v0\n") + test.m_pcDeclaration + "\nmov oD0, v2\nmov oPos, v0\n";
        GfxPtr<GfxVertexProgram> vertex = Make<GfxVertexProgram>(text.c_str());
        ASSERT_EQ(m_spDevice->SetVertexShader(vertex.Get()), kResultOk);
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
        std::vector<Full> quad;
        // Only the first pair names its type; the braces after it are converted to the same one.
        for (const auto& [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}}) {
            // The corners differ in x and y alone, so the attribute under test is constant over
            // the quad and reads back without interpolation effects.
            quad.push_back({{x, y, 0.5f}, 0.75f, {0.25f, 0.5f, 0.75f}, 0xFF204060, 0x80A0C0E0, {0.125f, 0.375f}, {0.625f, 0.875f}});
        }
        DrawVertices<Full>(*m_spDevice, kFvfXyzB1 | kFvfNormal | kFvfDiffuse | kFvfSpecular | kFvfTex2, kPrimitiveTriangleStrip,
                           quad, 2);
        ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
        ASSERT_EQ(m_spDevice->SetVertexShader(nullptr), kResultOk);
        EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], test.m_uiExpected)) << test.m_pcName;
    }
}

// Texture coordinates as pixel 1.x programs take them: texcoord holds them within 0 to 1 with
// alpha 1, texm3x3 dots them with three rows (and its sampling forms look up or reflect by
// them), and texcrd divides x and y by z (_dz, _db) or by w (_dw, _da).
TEST_F(ShaderTranslationTest, PixelOneTextureCoordinatesAreTakenAsEachOperationSays) {
    // Sixteen floats, four sets of four components. The default set has two, so the draw below has
    // to give the size of each set along with its flags.
    struct FourSets {
        float m_fX, m_fY, m_fZ, m_fRhw;
        std::uint32_t m_uiColor;
        float m_afSets[16];
    };
    // Gives each of the four stages the coordinate set of its own number, which t0 to t3 then
    // read.
    for (std::uint32_t stage = 0; stage < 4; ++stage) {
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssTexCoordIndex, stage), kResultOk);
    }
    struct Case {
        const char* m_pcName;
        const char* m_pcText;
        std::uint32_t m_uiExpected;
    };
    // Set 0, (1.5, -0.5, 0.25), is clamped to (1, 0, 0.25). Dotted with the xyz of sets 1 to 3 it
    // gives 0.5 + 0.25 = 0.75, 0.25 + 0.125 = 0.375 and 0.25 + 0.1875 = 0.4375. Set 2 divided by
    // its z of 0.5, and set 3 by its w of 0.5, both give (0.5, 0.25). The mov of blue and alpha
    // from c0 then fills what the division is not meant to decide.
    const Case cases[] = {
        {"texcoord clamps", "ps_1_1\ntexcoord t0\nmov r0, t0\n", Argb(1, 0, 0.25f, 1)},
        {"texm3x3 rows", "ps_1_2\ntexcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3\n",
         Argb(0.75f, 0.375f, 0.4375f, 1)},
        {"texcrd divides by z", "ps_1_4\ndef c0, 0, 0, 0.5, 1\ntexcrd r0.rgb, t2_dz\nmov r0.ba, c0\n", Argb(0.5f, 0.25f, 0.5f, 1)},
        {"texcrd divides by z, other name", "ps_1_4\ndef c0, 0, 0, 0.5, 1\ntexcrd r0.rgb, t2_db\nmov r0.ba, c0\n",
         Argb(0.5f, 0.25f, 0.5f, 1)},
        {"texcrd divides by w", "ps_1_4\ndef c0, 0, 0, 0.5, 1\ntexcrd r0.rgb, t3_dw\nmov r0.ba, c0\n", Argb(0.5f, 0.25f, 0.5f, 1)},
        {"texcrd divides by w, other name", "ps_1_4\ndef c0, 0, 0, 0.5, 1\ntexcrd r0.rgb, t3_da\nmov r0.ba, c0\n",
         Argb(0.5f, 0.25f, 0.5f, 1)},
        // Stage 3's texture is red on its left half and green on its right; the rows give
        // (0.75, 0.375, 0.4375), and the eye (1, 1, 0.5) reflects in them to an x past 1.
        {"texm3x3tex samples where the rows point",
         "ps_1_1\ntexcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3\n",
         0xFF00FF00},
        // The eye of the rows' w, in their order, is (1, -0.375, 0.5): it reflects to an x of
        // about 0.39, on the red half.
        {"texm3x3vspec reflects the eye of the rows' w",
         "ps_1_1\ntexcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3\n", 0xFFFF0000},
        {"tex samples the cube bound on its stage", "ps_1_1\ntex t0\nmov r0, t0\n", 0xFF0000FF},
        {"texm3x3spec reflects a constant eye",
         "ps_1_1\ndef c0, 1, 1, 0.5, 0\ntexcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c0\nmov r0, t3\n",
         0xFF00FF00},
    };
    // Set 0 to clamp and, clamped, the vector of texm3x3, whose rows are sets 1 to 3; sets 2
    // and 3 to divide.
    const float sets[16] = {1.5f, -0.5f, 0.25f, 1, 0.5f, 0.25f, 1, 1, 0.25f, 0.125f, 0.5f, -0.375f, 0.25f, 0.125f, 0.75f, 0.5f};
    // The last row of a texm3x3 group does the sampling, and it is written as t3, so the
    // two-coloured texture belongs on stage 3.
    const GfxPtr<GfxTexture> halves = RedGreenHalves(3);
    ASSERT_TRUE(halves);
    GfxLockedRect locked;
    // Stage 0 holds a cube whose +x face, the one set 0 points at, is blue.
    GfxPtr<GfxCubeTexture> cube;
    ASSERT_EQ(m_spDevice->CreateCubeTexture(1, 1, 0, kFormatA8R8G8B8, kPoolManaged, cube.Receive()), kResultOk);
    // Runs over the six faces by number, which relies on their constants being consecutive from +x
    // to -z. The other five are black, so a wrong face cannot be taken for the blue one.
    for (std::uint32_t face = kCubeFacePositiveX; face <= kCubeFaceNegativeZ; ++face) {
        ASSERT_EQ(cube->LockRect(face, 0, locked, nullptr, 0), kResultOk);
        *static_cast<std::uint32_t*>(locked.m_pvBits) = face == kCubeFacePositiveX ? 0xFF0000FF : 0xFF000000;
        ASSERT_EQ(cube->UnlockRect(face, 0), kResultOk);
    }
    // Only the tex case samples stage 0; the others read t0 through texcoord, which takes the
    // coordinates themselves and no texture.
    ASSERT_EQ(m_spDevice->SetTexture(0, cube.Get()), kResultOk);
    for (const Case& test : cases) {
        GfxPtr<GfxPixelProgram> pixel = Make<GfxPixelProgram>(test.m_pcText);
        ASSERT_TRUE(pixel) << test.m_pcName;
        ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
        const float e = static_cast<float>(kSize) - 0.5f;
        std::vector<FourSets> quad = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, {}}, {e, -0.5f, 0, 1, 0xFFFFFFFF, {}},
                                      {-0.5f, e, 0, 1, 0xFFFFFFFF, {}}, {e, e, 0, 1, 0xFFFFFFFF, {}}};
        // The corners share the same sixteen values, so the programs compute on constants and the
        // result does not depend on the pixel chosen.
        for (FourSets& vertex : quad) std::memcpy(vertex.m_afSets, sets, sizeof(sets));
        // Each FvfTexCoordSize4(n) widens set n from two floats to four. Leave one out and the
        // flags no longer describe FourSets, so the sets after it would be read from the wrong
        // place.
        const std::uint32_t fvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex4 | FvfTexCoordSize4(0) | FvfTexCoordSize4(1) |
                                  FvfTexCoordSize4(2) | FvfTexCoordSize4(3);
        DrawVertices<FourSets>(*m_spDevice, fvf, kPrimitiveTriangleStrip, quad, 2);
        ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
        ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
        EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], test.m_uiExpected)) << test.m_pcName;
    }
    // Stages 0 and 3 are emptied while the test still holds the cube and the two-coloured texture.
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
    ASSERT_EQ(m_spDevice->SetTexture(3, nullptr), kResultOk);
}

// texldp divides the coordinates by their w before sampling; texldb adds w to the level of
// detail: over a quad whose coordinates cross the 4x4 texture once, half a texel a pixel
// samples level 0, and a bias of 2 moves that to level 1.
TEST_F(ShaderTranslationTest, ProjectedAndBiasedSamplesTakeTheirW) {
    const GfxPtr<GfxTexture> halves = RedGreenHalves(1);
    ASSERT_TRUE(halves);
    const std::uint32_t* texels = kHalvesTexels;
    // u = 1 and w = 4: divided, u is 0.25 and lands on the red texel; undivided, it is clamped to
    // the last texel, which is green. The same constant therefore tells the two instructions
    // apart.
    Load({{{0, {1, 0.5f, 0, 4}}}}, true);
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\ndcl_2d s1\nmov r1, c0\ntexldp r0, r1, s1\nmov oC0, r0\n"), texels[0]))
        << "u of 1 over w of 4";
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\ndcl_2d s1\nmov r1, c0\ntexld r0, r1, s1\nmov oC0, r0\n"), texels[1]))
        << "u of 1 unprojected";
    ASSERT_EQ(m_spDevice->SetTexture(1, nullptr), kResultOk);

    const GfxPtr<GfxTexture> levels = MipLevels(0);
    // The coordinates are copied to r1 first so that their w can be replaced by the bias from
    // c1.x.
    const char* biased = "ps_2_0\ndcl t0\ndcl_2d s0\nmov r1, t0\nmov r1.w, c1.x\ntexldb r0, r1, s0\nmov oC0, r0\n";
    GfxPtr<GfxPixelProgram> pixel = Make<GfxPixelProgram>(biased);
    // A step of 1/8 a pixel over four texels is half a texel, and log2(0.5) = -1. A bias of 0
    // leaves that below zero, so level 0 is sampled; a bias of 2 makes it 1, the green level.
    for (const float bias : {0.0f, 2.0f}) {
        Load({{{1, {bias, 0, 0, 0}}}}, true);
        // The program is built once and only the constant changes, so the difference between the
        // passes comes from the bias alone. It needs the spanning quad: over Draw's constant
        // coordinates there would be no gradient to add to.
        EXPECT_TRUE(Near(DrawSpanningQuad(pixel.Get()), kLevelColors[bias > 0 ? 1 : 0])) << "bias " << bias;
    }
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
}

// dsx and dsy give the rate of change along the target's x to the right and its y downwards:
// over the quad, u grows to the right and v downwards by 1/8 a pixel.
TEST_F(ShaderTranslationTest, ScreenDerivativesRunRightAndDown) {
    // c0 supplies the blue and alpha of the output, which the derivatives do not set.
    Load({{{0, {0, 0, 0, 1}}}}, true);
    GfxPtr<GfxPixelProgram> pixel =
        Make<GfxPixelProgram>("ps_2_x\ndcl t0\ndsx r0, t0\ndsy r1, t0\nmov r0.y, r1.y\nmov r0.zw, c0\nmov oC0, r0\n");
    ASSERT_TRUE(pixel);
    // 1/8 is positive in both directions. A derivative taken with y running upwards would be
    // -0.125 and end as 0 in green, so the sign is checked along with the size.
    EXPECT_TRUE(Near(DrawSpanningQuad(pixel.Get()), Argb(0.125f, 0.125f, 0, 1)));
}

// A volume sampler takes three coordinates: z of 0.75 reads the second of two slices, 0.25 the
// first. A sampler's swizzle picks the texel's components.
TEST_F(ShaderTranslationTest, VolumeSamplesTakeThreeCoordinatesAndSamplerSwizzlesPickComponents) {
    // A single texel per slice, two slices deep, with one level: z is the only coordinate that can
    // change the sample.
    GfxPtr<GfxVolumeTexture> slices;
    ASSERT_EQ(m_spDevice->CreateVolumeTexture(1, 1, 2, 1, 0, kFormatA8R8G8B8, kPoolManaged, slices.Receive()), kResultOk);
    GfxLockedBox locked;
    ASSERT_EQ(slices->LockBox(0, locked, nullptr, 0), kResultOk);
    const std::uint32_t red = 0xFFFF0000;
    const std::uint32_t green = 0xFF00FF00;
    std::memcpy(locked.m_pvBits, &red, 4);
    // The second slice begins m_iSlicePitch bytes after the first. The step is taken in bytes and
    // need not be the size of one texel.
    std::memcpy(static_cast<std::uint8_t*>(locked.m_pvBits) + locked.m_iSlicePitch, &green, 4);
    ASSERT_EQ(slices->UnlockBox(0), kResultOk);
    ASSERT_EQ(m_spDevice->SetTexture(2, slices.Get()), kResultOk);
    // With a linear filter the two slices could mix; point filtering makes a sample take one of
    // them.
    for (std::uint32_t state : {kSampMinFilter, kSampMagFilter}) {
        ASSERT_EQ(m_spDevice->SetSamplerState(2, state, kFilterPoint), kResultOk);
    }
    // Only z differs: 0.75 x 2 = 1.5 falls in slice 1, which is green, and 0.25 x 2 = 0.5 in slice
    // 0, which is red.
    Load({{{0, {0.5f, 0.5f, 0.75f, 1}}, {1, {0.5f, 0.5f, 0.25f, 1}}}}, true);
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\ndcl_volume s2\nmov r1, c0\ntexld r0, r1, s2\nmov oC0, r0\n"), green)) << "second slice";
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\ndcl_volume s2\nmov r1, c1\ntexld r0, r1, s2\nmov oC0, r0\n"), red)) << "first slice";
    // c1 reads the red slice (1, 0, 0, 1); .yxzw exchanges the first two components and gives (0,
    // 1, 0, 1). An ignored swizzle would leave red.
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_x\ndcl_volume s2\nmov r1, c1\ntexld r0, r1, s2.yxzw\nmov oC0, r0\n"), green))
        << "red and green swapped";
    ASSERT_EQ(m_spDevice->SetTexture(2, nullptr), kResultOk);
}

// Vertex 3.0 inputs and outputs addressed by aL: with aL at 1, v[aL + 1] is v2 (the second
// colour) and o[aL + 0] is o1 (the colour output).
TEST_F(ShaderTranslationTest, LoopRelativeInputsAndOutputsFollowAL) {
    // Position and two colours, as kFvfXyz | kFvfDiffuse | kFvfSpecular lays them out; the diffuse
    // feeds the input declared as color and the specular the one declared as color1.
    struct TwoColours {
        float m_fX, m_fY, m_fZ;
        std::uint32_t m_uiDiffuse, m_uiSpecular;
    };
    // These programs are given as tokens and go straight to CreateVertexShader. The opening is
    // shared by both cases and leaves the loop open; `tail` has to follow to close it, write the
    // position and end the stream. The loop runs once, with aL starting at 1.
    const std::vector<std::uint32_t> head = {
        0xFFFE0300,
        0x0200001F, 0x80000000, 0x900F0000,  // dcl_position v0
        0x0200001F, 0x8000000A, 0x900F0001,  // dcl_color v1
        0x0200001F, 0x8001000A, 0x900F0002,  // dcl_color1 v2
        0x0200001F, 0x80000000, 0xE00F0000,  // dcl_position o0
        0x0200001F, 0x8000000A, 0xE00F0001,  // dcl_color o1
        0x05000030, 0xF00F0000, 1, 1, 0, 0,  // defi i0, 1, 1, 0, 0
        0x0200001B, 0xF0E40800, 0xF0E40000,  // loop aL, i0
    };
    const std::vector<std::uint32_t> tail = {0x0000001D, 0x02000001, 0xE00F0000, 0x90E40000, 0x0000FFFF};  // endloop; mov o0, v0
    struct Case {
        const char* m_pcName;
        std::vector<std::uint32_t> m_kBody;
    };
    // One body reads an input through aL and the other writes an output through it, and both must
    // copy v2 into o1. If aL were taken as 0, the first would copy v1, the red diffuse colour, and
    // the second would write o0, the position, instead of the colour.
    const Case cases[] = {
        {"mov o1, v[aL + 1]", {0x03000001, 0xE00F0001, 0x90E42001, 0xF0000800}},
        {"mov o[aL + 0], v2", {0x03000001, 0xE00F2000, 0xF0000800, 0x90E40002}},
    };
    const std::uint32_t diffuse = 0xFFFF0000;
    const std::uint32_t specular = 0xFF00FF00;
    for (const Case& test : cases) {
        // A fresh copy of the opening for each case, so that one case's body does not end up in
        // the next.
        std::vector<std::uint32_t> tokens = head;
        tokens.insert(tokens.end(), test.m_kBody.begin(), test.m_kBody.end());
        tokens.insert(tokens.end(), tail.begin(), tail.end());
        GfxPtr<GfxVertexProgram> vertex;
        ASSERT_EQ(m_spDevice->CreateVertexShader(tokens, vertex.Receive()), kResultOk)
            << test.m_pcName << static_cast<GlDevice*>(m_spDevice.Get())->LastShaderError();
        ASSERT_EQ(m_spDevice->SetVertexShader(vertex.Get()), kResultOk);
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
        DrawVertices<TwoColours>(*m_spDevice, kFvfXyz | kFvfDiffuse | kFvfSpecular, kPrimitiveTriangleStrip,
                                 {{-1, 1, 0.5f, diffuse, specular}, {1, 1, 0.5f, diffuse, specular},
                                  {-1, -1, 0.5f, diffuse, specular}, {1, -1, 0.5f, diffuse, specular}},
                                 2);
        ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
        ASSERT_EQ(m_spDevice->SetVertexShader(nullptr), kResultOk);
        // Green is expected from both cases; the diffuse red would mean that the offset was lost.
        EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], specular)) << test.m_pcName;
    }
}

// Under vertex fog a vertex program's fog output is the share of the colour kept against the
// fog colour: 0.25 of red over blue fog, with or without a pixel program after it.
TEST_F(ShaderTranslationTest, VertexProgramFogOutputBlendsTowardsTheFogColour) {
    // Table fog is off and vertex fog on, which is the setting under which the program's own fog
    // output is the factor to use.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogTableMode, kFogNone), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogVertexMode, kFogLinear), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogColor, 0xFF0000FF), kResultOk);
    // c1.x is the fog factor, the share of the program's colour that remains: 0.25 x red + 0.75 x
    // blue = (0.25, 0, 0.75). Alpha stays at 1.
    Load({{{0, {1, 0, 0, 1}}, {1, {0.25f, 0, 0, 0}}}}, false);
    // The same output under its two spellings: oFog as a register of its own in 1.1, and an output
    // declared with the fog usage in 3.0.
    const char* vertexTexts[] = {
        "vs_1_1\ndcl_position v0\nmov oD0, c0\nmov oFog, c1.x\nmov oPos, v0\n",
        "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\ndcl_fog o2\nmov o1, c0\nmov o2, c1.x\nmov o0, v0\n",
    };
    for (const char* text : vertexTexts) {
        EXPECT_TRUE(Near(Draw(text, nullptr), Argb(0.25f, 0, 0.75f, 1))) << text;
        // Fog is applied after the pixel program, so the program writes plain red and the result
        // is still blended.
        EXPECT_TRUE(Near(Draw(text, "ps_2_0\ndcl v0\nmov oC0, v0\n"), Argb(0.25f, 0, 0.75f, 1))) << text;
    }
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogEnable, 0), kResultOk);
}

// A pixel program's second colour output goes to the second render target.
TEST_F(ShaderTranslationTest, EachColourOutputGoesToItsOwnTarget) {
    GfxPtr<GfxTexture> second;
    // The second target has the same size and format as the first, so the pixel at (4, 4) exists
    // in both.
    ASSERT_EQ(m_spDevice->CreateTexture(kSize, kSize, 1, kUsageRenderTarget, kFormatA8R8G8B8, kPoolDefault, second.Receive()),
              kResultOk);
    GfxPtr<GfxSurface> level;
    ASSERT_EQ(second->GetSurfaceLevel(0, level.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderTarget(1, level.Get()), kResultOk);
    // The two outputs get different colours, red and green, so a program whose outputs are swapped
    // or sent to the same target fails one of the two checks.
    Load({{{0, {1, 0, 0, 1}}, {1, {0, 1, 0, 1}}}}, true);
    EXPECT_TRUE(Near(Draw(nullptr, "ps_2_0\nmov oC0, c0\nmov oC1, c1\n"), 0xFFFF0000)) << "first target";
    // The surface is taken off the device before it is locked and read; `level` still holds it.
    ASSERT_EQ(m_spDevice->SetRenderTarget(1, nullptr), kResultOk);
    GfxLockedRect locked;
    ASSERT_EQ(level->LockRect(locked, nullptr, kLockReadOnly), kResultOk);
    // Row 4 is found by bytes through the pitch, then texel 4 in it: the same pixel that Draw
    // reads from the first target.
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.m_pvBits) + 4 * locked.m_iPitch);
    EXPECT_TRUE(Near(row[4], 0xFF00FF00)) << "second target";
    ASSERT_EQ(level->UnlockRect(), kResultOk);
}

TEST_F(ShaderTranslationTest, RefusedCodeLeavesNoObjectBehindAndSaysWhy) {
    // Counted before the refused calls and compared at the end, so an object that was created and
    // then not released after a failure is noticed.
    const std::uint32_t before = GfxResource::GetLiveCount();
    const std::vector<std::vector<std::uint32_t>> streams = {
        {0xFFFE0400, 0x0000FFFF},                                   // bad version
        {0xFFFE0101, 0x00000001, 0xC00F0000},                       // cut short, no end token
        {0xFFFE0101, 0x0000003F, 0x0000FFFF},                       // unknown opcode
        {0xFFFE0101, 0x00000001, 0xC00F0000, 0xA0E40100, 0x0000FFFF},  // c256
    };
    for (const auto& tokens : streams) {
        // A non-null value that points nowhere and is not followed: the check for null below then
        // proves that the refused call cleared it. It has to be a raw pointer, since a GfxPtr
        // would try to release it.
        GfxVertexProgram* program = reinterpret_cast<GfxVertexProgram*>(0x1);
        EXPECT_EQ(m_spDevice->CreateVertexShader(tokens, &program), kResultInvalidCall);
        EXPECT_EQ(program, nullptr);
        // Each refusal must leave a reason behind, though only the version error further down is
        // compared word for word.
        EXPECT_FALSE(static_cast<GlDevice*>(m_spDevice.Get())->LastShaderError().empty());
    }
    GfxPixelProgram* pixel = nullptr;
    // The stream is headed as a vertex program, so the pixel side must refuse it by its version
    // word alone.
    EXPECT_EQ(m_spDevice->CreatePixelShader(std::vector<std::uint32_t>{0xFFFE0101, 0x0000FFFF}, &pixel), kResultInvalidCall);
    // An operation of another version is refused with its name, not drawn wrongly.
    EXPECT_EQ(m_spDevice->CreatePixelShader(std::vector<std::uint32_t>{0xFFFF0104, 0x00000054, 0x800F0001, 0x80E40000, 0x0000FFFF},
                                            &pixel),
              kResultInvalidCall);
    // The message is compared exactly, with the operation's name and the token's position in it.
    // Whoever rewords it in the translator has to change it here too.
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
    // Makes a texture one row high. `width` must match the number of texels given, as they are
    // copied in one go with no regard to the pitch.
    auto texture = [&](std::uint32_t width, std::vector<std::uint32_t> texels) {
        GfxPtr<GfxTexture> made;
        EXPECT_EQ(m_spDevice->CreateTexture(width, 1, 1, 0, kFormatA8R8G8B8, kPoolManaged, made.Receive()), kResultOk);
        GfxLockedRect locked;
        EXPECT_EQ(made->LockRect(0, locked, nullptr, 0), kResultOk);
        std::memcpy(locked.m_pvBits, texels.data(), texels.size() * 4);
        EXPECT_EQ(made->UnlockRect(0), kResultOk);
        return made;
    };
    // Bound to stages 1 and 2 below. A looked-up u under 0.5 shows as red and one above it as
    // green.
    const GfxPtr<GfxTexture> target = texture(2, {0xFFFF0000, 0xFF00FF00});
    for (std::uint32_t stage = 0; stage < 3; ++stage) {
        // Point filtering and clamping keep a lookup on one texel and stop a coordinate near the
        // right edge from coming round to the red half.
        ASSERT_EQ(m_spDevice->SetSamplerState(stage, kSampMinFilter, kFilterPoint), kResultOk);
        ASSERT_EQ(m_spDevice->SetSamplerState(stage, kSampMagFilter, kFilterPoint), kResultOk);
        ASSERT_EQ(m_spDevice->SetSamplerState(stage, kSampAddressU, kAddressClamp), kResultOk);
        // t<n> takes the set its stage names.
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssTexCoordIndex, stage), kResultOk);
    }
    const float one = 1.0f;
    std::uint32_t oneBits;
    // The state takes the float's bit pattern, which memcpy carries over unchanged; the conversion
    // of 1.0 to an integer would give 1.
    std::memcpy(&oneBits, &one, 4);
    // Only entry 00 is set, to 1, so the red of stage 0's texel moves u by its full value.
    ASSERT_EQ(m_spDevice->SetTextureStageState(1, kTssBumpEnvMat00, oneBits), kResultOk);
    // The scale and then the offset for texbeml: a blue of 0x80 is about 0.5, and 0.5 x 0.5 + 0.25
    // = 0.5, so the red texel comes out half as bright.
    const float luminance[2] = {0.5f, 0.25f};
    ASSERT_EQ(m_spDevice->SetTextureStageState(1, kTssBumpEnvLScale, std::bit_cast<std::uint32_t>(luminance[0])), kResultOk);
    ASSERT_EQ(m_spDevice->SetTextureStageState(1, kTssBumpEnvLOffset, std::bit_cast<std::uint32_t>(luminance[1])), kResultOk);
    struct Case {
        const char* m_pcName;
        const char* m_pcText;
        std::uint32_t m_uiSource;  // stage 0's one texel
        float m_fU1;               // the first coordinate of set 1
        std::uint32_t m_uiExpected;
    };
    // _bx2 turns the texel 0xFFFF8080 into about (1, 0, 0), so each row picks the first coordinate
    // of its set: u from set 1 and v = 0.5 from set 2.
    const char* matrix = "ps_1_1\ntex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0_bx2\nmov r0, t2\n";
    const char* reg2ar = "ps_1_1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1\n";
    const char* bem = "ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n";
    // The cases come mostly in pairs that differ in one number and land on opposite halves. An
    // alpha of 0xC0 is a u of about 0.75 and 0x40 about 0.25. For the bump offset u starts at
    // 0.25, and a red of 0x80 adds 0.5 and crosses into green. In the reg2rgb case red is 0xC0 and
    // green 0x40, so taking the wrong component as u would land on red.
    const Case cases[] = {
        {"matrix row picks the right half", matrix, 0xFFFF8080, 0.75f, 0xFF00FF00},
        {"matrix row picks the left half", matrix, 0xFFFF8080, 0.25f, 0xFFFF0000},
        {"alpha and red as coordinates, right", reg2ar, 0xC0000000, 0.0f, 0xFF00FF00},
        {"alpha and red as coordinates, left", reg2ar, 0x40000000, 0.0f, 0xFFFF0000},
        {"bump offset moves right", bem, 0xFF800000, 0.25f, 0xFF00FF00},
        {"no bump offset stays left", bem, 0xFF000000, 0.25f, 0xFFFF0000},
        {"green and blue as coordinates, right", "ps_1_1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1\n", 0xFF00C000, 0.0f, 0xFF00FF00},
        {"green and blue as coordinates, left", "ps_1_1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1\n", 0xFF004000, 0.0f, 0xFFFF0000},
        {"red, green and blue as coordinates", "ps_1_2\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1\n", 0xFFC04000, 0.0f, 0xFF00FF00},
        {"dot product as the coordinate, right", "ps_1_2\ntex t0\ntexdp3tex t1, t0\nmov r0, t1\n", 0xFFFF0000, 0.75f, 0xFF00FF00},
        {"dot product as the coordinate, left", "ps_1_2\ntex t0\ntexdp3tex t1, t0\nmov r0, t1\n", 0xFFFF0000, 0.25f, 0xFFFF0000},
        {"dot product in every component", "ps_1_2\ntex t0\ntexdp3 t1, t0\nmov r0, t1\n", 0xFFFF0000, 0.25f,
         Argb(0.25f, 0.25f, 0.25f, 0.25f)},
        // Luminance blue x 0.5 + 0.25 scales the colour, not the alpha.
        {"bump luminance scales the colour", "ps_1_1\ntex t0\ntexbeml t1, t0\nmov r0, t1\n", 0xFF000080, 0.25f, Argb(0.5f, 0, 0, 1)},
        {"pixel 1.4 texld samples at its source's coordinates", "ps_1_4\ntexld r2, t1\nmov r0, r2\n", 0xFF000000, 0.25f, 0xFFFF0000},
    };
    for (const Case& test : cases) {
        // Stage 0's texture is a single texel of the case's colour, so `tex t0` gives that colour
        // whatever set 0 holds.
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
        // Sets 0 and 2 sit at (0.5, 0.5); only the u of set 1 changes from case to case.
        const float sets[6] = {0.5f, 0.5f, test.m_fU1, 0.5f, 0.5f, 0.5f};
        std::vector<ThreeSets> quad = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, {}}, {e, -0.5f, 0, 1, 0xFFFFFFFF, {}},
                                       {-0.5f, e, 0, 1, 0xFFFFFFFF, {}}, {e, e, 0, 1, 0xFFFFFFFF, {}}};
        for (ThreeSets& vertex : quad) std::memcpy(vertex.m_afSets, sets, sizeof(sets));
        // kFvfTex3 with no size flags means three sets of two floats, the six that ThreeSets
        // holds.
        DrawVertices<ThreeSets>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex3, kPrimitiveTriangleStrip, quad, 2);
        ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
        ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
        EXPECT_TRUE(Near(ReadPixels(*m_spDevice, GfxRect{4, 4, 5, 5})[0], test.m_uiExpected)) << test.m_pcName;
    }
    // The stages are emptied while `target` is still held by the test.
    for (std::uint32_t stage = 0; stage < 3; ++stage) ASSERT_EQ(m_spDevice->SetTexture(stage, nullptr), kResultOk);
}

// Compiled files load or are refused; assembly files assemble into programs that load, or give
// errors. Files named "valid-..." are sound; every other one is refused with a reason.
TEST_F(ShaderTranslationTest, RegressionCorpusLoadsOrIsRefusedWithAReason) {
    // Counts the files that got as far as CreateVertexShader or CreatePixelShader. Assembly files
    // that are refused earlier are not counted.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CAREMONT_GFX_SHADER_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        // Adds the file's name to any failure reported during this pass of the loop.
        SCOPED_TRACE(name);
        std::ifstream stream(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix.
        const bool valid = name.rfind("valid-", 0) == 0;
        // Rounded down to whole tokens: up to three bytes left over at the end of a compiled file
        // are not passed on. For assembly files this is only a starting size, and Assemble is
        // given the vector for its output.
        std::vector<std::uint32_t> tokens(bytes.size() / 4);
        if (extension == ".vsh" || extension == ".psh") {
            std::string errors;
            // Success and the absence of messages must both agree with the file's name, so a sound
            // file may not produce even a warning in `errors`.
            EXPECT_EQ(GfxShaderAssembler::Assemble(bytes, tokens, errors), valid) << errors;
            EXPECT_EQ(errors.empty(), valid);
            // A refused assembly file leaves no program to create, so its checks end here.
            if (!valid) continue;
        } else {
            std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
        }
        // The extension alone decides between the two kinds; anything other than .pso and .psh is
        // taken for a vertex program.
        const bool pixel = extension == ".pso" || extension == ".psh";
        GfxPtr<GfxVertexProgram> vertex;
        GfxPtr<GfxPixelProgram> pixelProgram;
        const GfxResult made = pixel ? m_spDevice->CreatePixelShader(tokens, pixelProgram.Receive())
                                     : m_spDevice->CreateVertexShader(tokens, vertex.Receive());
        const std::string& error = static_cast<GlDevice*>(m_spDevice.Get())->LastShaderError();
        EXPECT_EQ(made, valid ? kResultOk : kResultInvalidCall) << error;
        // A program that loads must leave the message empty, even right after a file that was
        // refused. As the order in which a directory is listed is not fixed, this checks that an
        // old message is cleared whenever a sound file follows a refused one.
        EXPECT_EQ(error.empty(), valid) << error;
        ++files;
    }
    // Without this, an empty directory would let the test pass with nothing examined.
    EXPECT_GT(files, 0u);
}

}  // namespace
