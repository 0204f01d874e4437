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
#include "tests/support/gfx/ProgramScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace gfx;
using test_support::kTextureModulateText;
using test_support::kTransformAndColourText;
using test_support::PixelsNear;
using test_support::ProgramScene;

constexpr int kSize = ProgramScene::kSide;
constexpr std::uint32_t kBlack = ProgramScene::kBlack;

// Tokens kept in a file and read back whole, as compiled program files are.
std::vector<std::uint32_t> ThroughFile(const test_support::TempDirectory& folder, const char* name,
                                       const std::vector<std::uint32_t>& tokens) {
    // The length is passed explicitly because tokens can contain zero bytes, which would end a
    // plain C string early.
    folder.WriteFile(name, std::string(reinterpret_cast<const char*>(tokens.data()), tokens.size() * 4));
    const std::string bytes = folder.ReadFile(name);
    std::vector<std::uint32_t> read(bytes.size() / 4);
    // The bytes are copied into a vector of words because a character buffer promises neither the
    // alignment nor the type needed to read it as 32-bit tokens.
    std::memcpy(read.data(), bytes.data(), read.size() * 4);
    return read;
}

// Gives each test a device and a prepared scene. The scene is declared after the device, so it is
// destroyed first, while the device still exists.
class ShaderProgramDrawTest : public GlDeviceFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, since MakeDevice comes from it.
        GlDeviceFixture::SetUp();
        m_spDevice = MakeDevice(kSize, kSize, kFormatA8R8G8B8);
        ASSERT_TRUE(m_spDevice);
        m_kScene.Prepare(*m_spDevice);
    }

    void TearDown() override {
        // TearDown runs even when SetUp failed, so the device may be null here.
        if (m_spDevice) m_kScene.Unbind(*m_spDevice);
    }

    // Turns program text into tokens. A failure is recorded with the assembler's message, but the
    // test goes on with whatever tokens there are: ASSERT_TRUE cannot be used in a function that
    // returns a value.
    std::vector<std::uint32_t> Assembled(const char* text) {
        std::vector<std::uint32_t> tokens;
        std::string errors;
        EXPECT_TRUE(GfxShaderAssembler::Assemble(text, tokens, errors)) << errors;
        return tokens;
    }

    std::vector<std::uint32_t> DrawScene() { return m_kScene.Draw(*m_spDevice); }

    GfxPtr<GfxDevice> m_spDevice;
    ProgramScene m_kScene;
};

TEST_F(ShaderProgramDrawTest, ProgramsFromCompiledFilesDrawTheFixedFunctionPixels) {
    // The reference image is drawn before any program is set, so it comes from the fixed-function
    // stages alone.
    const std::vector<std::uint32_t> fixed = DrawScene();
    // Checks column 8 of row 8. Without this, a scene that drew nothing would give black images
    // that match each other, and every comparison below would pass.
    ASSERT_NE(fixed[8 * kSize + 8], kBlack) << "the scene covers the middle";

    test_support::TempDirectory folder;
    const std::vector<std::uint32_t> vertexTokens = ThroughFile(folder, "transform.vso", Assembled(kTransformAndColourText));
    const std::vector<std::uint32_t> pixelTokens = ThroughFile(folder, "modulate.pso", Assembled(kTextureModulateText));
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
    // A null program selects the fixed-function stage. Each case sets both slots, so the second
    // also proves that the pixel program left by the first is really dropped.
    const Case cases[] = {{"both programs", vertex.Get(), pixel.Get()},
                          {"vertex program, fixed-function pixels", vertex.Get(), nullptr},
                          {"fixed-function vertices, pixel program", nullptr, pixel.Get()}};
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->SetVertexShader(test.m_pkVertex), kResultOk);
        ASSERT_EQ(m_spDevice->SetPixelShader(test.m_pkPixel), kResultOk);
        EXPECT_TRUE(PixelsNear(DrawScene(), fixed)) << test.m_pcName;
    }
    // Clearing both slots shows that the programs leave no lasting state behind, and it also
    // unbinds them before their pointers are released at the end of the test.
    ASSERT_EQ(m_spDevice->SetVertexShader(nullptr), kResultOk);
    ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
    EXPECT_TRUE(PixelsNear(DrawScene(), fixed)) << "back to the fixed-function stages";
}

// Checks that a program's own tokens are enough to rebuild it. The comparison is with the image
// drawn by the first pair of programs, not with the fixed-function one.
TEST_F(ShaderProgramDrawTest, ProgramsMadeAgainFromTheirKeptCodeDrawAsBefore) {
    const std::vector<std::uint32_t> vertexTokens = Assembled(kTransformAndColourText);
    const std::vector<std::uint32_t> pixelTokens = Assembled(kTextureModulateText);
    GfxPtr<GfxVertexProgram> vertex;
    GfxPtr<GfxPixelProgram> pixel;
    ASSERT_EQ(m_spDevice->CreateVertexShader(vertexTokens, vertex.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->CreatePixelShader(pixelTokens, pixel.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->SetVertexShader(vertex.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
    const std::vector<std::uint32_t> before = DrawScene();

    // Released for a device loss: the kept code is all that is left.
    const std::vector<std::uint32_t> keptVertex(vertex->GetTokens().begin(), vertex->GetTokens().end());
    // The tokens are copied into vectors of the test's own because the programs that hold them are
    // about to be released.
    const std::vector<std::uint32_t> keptPixel(pixel->GetTokens().begin(), pixel->GetTokens().end());
    // The programs are unbound before the test drops its pointers, so that the device no longer
    // uses them when they are released.
    ASSERT_EQ(m_spDevice->SetVertexShader(nullptr), kResultOk);
    ASSERT_EQ(m_spDevice->SetPixelShader(nullptr), kResultOk);
    vertex = {};
    pixel = {};
    // The new programs are built from the kept copies and not from the assembler's output, so
    // tokens lost or changed inside the first programs would show up here or in the final image.
    ASSERT_EQ(m_spDevice->CreateVertexShader(keptVertex, vertex.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->CreatePixelShader(keptPixel, pixel.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->SetVertexShader(vertex.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->SetPixelShader(pixel.Get()), kResultOk);
    EXPECT_TRUE(PixelsNear(DrawScene(), before));
}

}  // namespace
