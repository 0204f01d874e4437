// Programs made by the renderer's creators from program files, drawn on headless OpenGL: a
// transform-and-colour vertex program and a texture-modulate pixel program, as compiled
// ".vso"/".pso" files and as ".vsh"/".psh" assembly text, draw the pixels the fixed-function
// stages draw for the same scene.

#include "engine/core/object/NiRefObject.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "engine/render/shaders/NiD3DPixelProgram.h"
#include "engine/render/shaders/NiD3DProgramCreator.h"
#include "engine/render/shaders/NiD3DProgramLoader.h"
#include "engine/render/shaders/NiD3DVertexProgram.h"
#include "platform/gfx/GfxPixelProgram.h"
#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxShaderAssembler.h"
#include "platform/gfx/GfxShaderCompiler.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/gfx/GfxVertexProgram.h"
#include "tests/engine/render/shaders/ShaderReports.h"
#include "tests/support/HeadlessDisplay.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/gfx/ProgramScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using test_support::PixelsNear;
using test_support::ProgramScene;
using test_support::ShaderReports;
using Report = ShaderReports::Report;

namespace {

// Copies the tokens as they lie in memory, four bytes per token, so three tokens give a 12-byte
// string. The explicit length matters because tokens contain zero bytes, at which a C-string
// constructor would stop.
std::string Bytes(const std::vector<std::uint32_t>& kTokens) {
    return {reinterpret_cast<const char*>(kTokens.data()), kTokens.size() * sizeof(std::uint32_t)};
}

// Uses EXPECT because a gtest ASSERT can't be used in a function that returns a value. When
// assembly fails, the test is marked failed with the assembler's error text, and whatever tokens
// were produced are still returned.
std::vector<std::uint32_t> Assembled(const char* pcText) {
    std::vector<std::uint32_t> kTokens;
    std::string kErrors;
    EXPECT_TRUE(gfx::GfxShaderAssembler::Assemble(pcText, kTokens, kErrors)) << kErrors;
    return kTokens;
}

// Gives each test its own renderer, prepared scene and folder holding four program files. Tests
// make programs through the creators, bind them through DrawWith and compare the pixels it
// returns.
class NiD3DProgramCreatorGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_support::UseHeadlessVideo();
    }
    void SetUp() override {
        // These settings and the library belong to the process, not to the fixture, so they are
        // reset before Startup to keep an earlier test's state out of this one.
        gfx::SetSystemFactory({});
        gfx::SetShaderCompiler(nullptr);
        NiDX9RendererLibrary::Shutdown();
        NiDX9Renderer::ReleaseDirect3D();
        NiDX9RendererLibrary::Startup();
        NiDX9Renderer::StartupParameters kParams;
        // The renderer gets the scene's side length, the same constant the tests use to index
        // pixels by row and column.
        kParams.m_uiWidth = ProgramScene::kSide;
        kParams.m_uiHeight = ProgramScene::kSide;
        kParams.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        // A fatal failure here skips the test body, but gtest still runs TearDown, with m_pkDevice
        // still null.
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        m_pkDevice = m_spRenderer->GetD3DDevice();
        // From here on a test that provokes reports has to Take them itself, because TearDown
        // fails on leftovers.
        m_kReports.Attach();
        m_kScene.Prepare(*m_pkDevice);

        // The compiled files are assembled from the same texts that are written out below as
        // assembly files. Comparing the code of the two kinds later relies on this.
        m_kFolder.WriteFile("Transform.vso", Bytes(Assembled(test_support::kTransformAndColourText)));
        m_kFolder.WriteFile("Modulate.pso", Bytes(Assembled(test_support::kTextureModulateText)));
        m_kFolder.WriteFile("Transform.vsh", test_support::kTransformAndColourText);
        m_kFolder.WriteFile("Modulate.psh", test_support::kTextureModulateText);
    }
    void TearDown() override {
        // The device is null when SetUp stopped before it had a renderer. Unbinding comes first,
        // while the programs and the renderer still exist.
        if (m_pkDevice) m_kScene.Unbind(*m_pkDevice);
        EXPECT_TRUE(m_kReports.Take().empty());
        // Programs go before the renderer they were made for.
        m_spVertex = nullptr;
        m_spPixel = nullptr;
        m_spRenderer = nullptr;
        NiDX9RendererLibrary::Shutdown();
        NiDX9Renderer::ReleaseDirect3D();
    }

    // The registered creator of a file extension.
    static NiD3DProgramCreator* Creator(const char* pcExtension) {
        NiD3DProgramCreator* pkCreator = NiD3DProgramLoader::FindCreator(pcExtension);
        EXPECT_NE(pkCreator, nullptr) << pcExtension;
        return pkCreator;
    }

    // The programs of `Transform.<vertex>` and `Modulate.<pixel>`, made by their creators.
    void MakePrograms(const char* pcVertex, const char* pcPixel) {
        // The extension chooses both the file and the creator: "vsh" gives Transform.vsh and the
        // creator registered for "vsh".
        const std::string kVertexFile = m_kFolder / (std::string("Transform.") + pcVertex);
        const std::string kPixelFile = m_kFolder / (std::string("Modulate.") + pcPixel);
        // Assigning to the members drops the fixture's references to programs from an earlier
        // call.
        m_spVertex = Creator(pcVertex)->CreateVertexProgramFromFile(kVertexFile.c_str(), "Transform", nullptr, nullptr,
                                                                    0, 0, false);
        m_spPixel = Creator(pcPixel)->CreatePixelProgramFromFile(kPixelFile.c_str(), "Modulate", nullptr, nullptr);
        // A program object alone isn't enough: it must also hold a device shader, since DrawWith
        // binds that handle.
        ASSERT_TRUE(m_spVertex && m_spVertex->GetShaderHandle());
        ASSERT_TRUE(m_spPixel && m_spPixel->GetShaderHandle());
    }

    // A null program selects the fixed-function stage for that half of the pipeline. Both halves
    // are set on every call, so a draw never inherits a shader from the one before it, and
    // programs can be mixed with fixed-function stages.
    std::vector<std::uint32_t> DrawWith(NiD3DVertexProgram* pkVertex, NiD3DPixelProgram* pkPixel) {
        EXPECT_EQ(m_pkDevice->SetVertexShader(pkVertex ? pkVertex->GetShaderHandle() : nullptr), gfx::kResultOk);
        EXPECT_EQ(m_pkDevice->SetPixelShader(pkPixel ? pkPixel->GetShaderHandle() : nullptr), gfx::kResultOk);
        return m_kScene.Draw(*m_pkDevice);
    }

    NiPointer<NiDX9Renderer> m_spRenderer;
    // Borrowed from m_spRenderer, so it must not be used once the renderer is released. Null means
    // SetUp didn't get that far.
    gfx::GfxDevice* m_pkDevice = nullptr;
    ShaderReports m_kReports;
    ProgramScene m_kScene;
    test_support::TempDirectory m_kFolder;
    NiPointer<NiD3DVertexProgram> m_spVertex;
    NiPointer<NiD3DPixelProgram> m_spPixel;
};

TEST_F(NiD3DProgramCreatorGl, ProgramsFromCompiledAndAssemblyFilesDrawTheFixedFunctionPixels) {
    // The reference picture, drawn with no programs bound, against which the later draws are
    // compared.
    const std::vector<std::uint32_t> kFixed = DrawWith(nullptr, nullptr);
    // An all-black reference would match draws that produced nothing, so the pixel at row 8,
    // column 8 must be lit before any comparison means something.
    ASSERT_NE(kFixed[8 * ProgramScene::kSide + 8], ProgramScene::kBlack) << "the scene covers the middle";

    const char* const aapcKinds[][2] = {{"vso", "pso"}, {"vsh", "psh"}};
    // Holds the first pass's code, vertex at index 0 and pixel at index 1. Empty strings mark that
    // no pass has stored any yet.
    std::string kCompiledCode[2];
    for (const auto& apcKind : aapcKinds) {
        SCOPED_TRACE(apcKind[0]);
        MakePrograms(apcKind[0], apcKind[1]);
        EXPECT_TRUE(PixelsNear(DrawWith(m_spVertex, m_spPixel), kFixed)) << "both programs";
        EXPECT_TRUE(PixelsNear(DrawWith(m_spVertex, nullptr), kFixed)) << "vertex program, fixed-function pixels";
        EXPECT_TRUE(PixelsNear(DrawWith(nullptr, m_spPixel), kFixed)) << "fixed-function vertices, pixel program";
        EXPECT_TRUE(PixelsNear(DrawWith(nullptr, nullptr), kFixed)) << "back to the fixed-function stages";
        // The programs, not the stages they replace, drew: the pixel program ignores stage 0's
        // operation, and the vertex program with no matrix puts every vertex at the origin.
        ASSERT_EQ(m_pkDevice->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg2), gfx::kResultOk);
        EXPECT_TRUE(PixelsNear(DrawWith(nullptr, m_spPixel), kFixed)) << "stage 0 selecting the colour";
        const float afZero[16] = {};
        // The count is in four-float registers, not floats: 4 registers take the 16 zeros,
        // starting at register 0. With all vertices at one point the triangles have no area, so
        // the expected picture is black throughout.
        ASSERT_EQ(m_pkDevice->SetVertexShaderConstantF(0, afZero, 4), gfx::kResultOk);
        EXPECT_TRUE(PixelsNear(DrawWith(m_spVertex, m_spPixel),
                               std::vector<std::uint32_t>(kFixed.size(), ProgramScene::kBlack)))
            << "no matrix";
        // Restores the stage operation and the matrix changed above; without this the next pass
        // could not match the reference.
        m_kScene.Prepare(*m_pkDevice);
        // Assembly and compiled files of the same program give the same code.
        const std::string kCode(static_cast<const char*>(m_spVertex->GetCode()), m_spVertex->GetCodeSize());
        const std::string kPixelCode(static_cast<const char*>(m_spPixel->GetCode()), m_spPixel->GetCodeSize());
        // The "vso" pass stores its code and the "vsh" pass compares with it, byte for byte.
        if (kCompiledCode[0].empty()) {
            kCompiledCode[0] = kCode;
            kCompiledCode[1] = kPixelCode;
        } else {
            EXPECT_EQ(kCode, kCompiledCode[0]);
            EXPECT_EQ(kPixelCode, kCompiledCode[1]);
        }
    }
}

TEST_F(NiD3DProgramCreatorGl, ProgramsMadeAgainByTheirCreatorAfterADeviceLossDrawAsBefore) {
    for (const char* pcVertex : {"vso", "vsh"}) {
        SCOPED_TRACE(pcVertex);
        // The third letter picks the matching pixel extension: 'o' in "vso" gives "pso", while 'h'
        // in "vsh" gives "psh".
        MakePrograms(pcVertex, pcVertex[2] == 'o' ? "pso" : "psh");
        const std::vector<std::uint32_t> kBefore = DrawWith(m_spVertex, m_spPixel);
        // Both shaders are unbound before release, so the drop in the live count depends on the
        // programs giving them up and not on device bindings.
        m_pkDevice->SetVertexShader(nullptr);
        m_pkDevice->SetPixelShader(nullptr);

        // Released as for a device loss: only the kept code is left.
        const std::uint32_t uiLiveWith = gfx::GfxResource::GetLiveCount();
        m_spVertex->ReleaseShader();
        m_spPixel->ReleaseShader();
        ASSERT_EQ(m_spVertex->GetShaderHandle(), nullptr);
        ASSERT_EQ(m_spPixel->GetShaderHandle(), nullptr);
        EXPECT_EQ(gfx::GfxResource::GetLiveCount(), uiLiveWith - 2);

        // Each program is rebuilt in place through the creator it remembers, with no file name
        // passed. The draw that follows asks the same program objects for their new handles.
        ASSERT_TRUE(m_spVertex->GetCreator()->RecreateVertexShader(m_spVertex));
        ASSERT_TRUE(m_spPixel->GetCreator()->RecreatePixelShader(m_spPixel));
        EXPECT_EQ(gfx::GfxResource::GetLiveCount(), uiLiveWith);
        EXPECT_TRUE(PixelsNear(DrawWith(m_spVertex, m_spPixel), kBefore));
    }
}

TEST_F(NiD3DProgramCreatorGl, CodeTheDeviceRefusesLeavesNoDeviceObjectBehind) {
    // Each stream is refused by the device's checks, not by the file reader.
    const std::vector<std::uint32_t> kVertexStreams[] = {
        {0xFFFE0101u, 0x00000001u, 0x800F0000u, 0x90E40000u},               // no end token
        {0xFFFE0101u, 0x000000E0u, 0x0000FFFFu},                             // unknown opcode
        {0xFFFE0101u, 0x00000001u, 0xC00F0000u, 0x90E40010u, 0x0000FFFFu},  // v16 beyond the inputs
        {0xFFFE0400u, 0x0000FFFFu},                                          // vertex shader 4.0
    };
    const std::vector<std::uint32_t> kPixelStream = {0xFFFF0301u, 0x0000FFFFu};  // pixel shader 3.1
    NiD3DProgramCreator* pkCompiled = Creator("vso");
    // Both counts are taken before the first refused program and compared after the last, so a
    // leak in any of the five attempts shows up at the end.
    const std::uint32_t uiLive = gfx::GfxResource::GetLiveCount();
    const std::uint32_t uiObjects = NiRefObject::LiveObjectCount();
    for (const std::vector<std::uint32_t>& kTokens : kVertexStreams) {
        // The string has to outlive the call, which gets a pointer into it and a size in bytes
        // rather than tokens.
        const std::string kBytes = Bytes(kTokens);
        EXPECT_EQ(pkCompiled->CreateVertexProgramFromBuffer(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()),
                                                            "Bad", nullptr, nullptr, 0, 0, false),
                  nullptr);
        // A refusal gives exactly two reports, the device error first and then the failed call
        // with the program's name. Taking them in each pass checks that attempt alone and leaves
        // none for TearDown.
        EXPECT_EQ(m_kReports.Take(), (std::vector<Report>{{"Failed to create vertex shader\nError 0x8876086c\n", 1, false},
                                                          {"Failed CreateVertexShader call on Bad\n", 1, false}}));
    }
    // The vertex streams went in through a buffer; this one takes the file route, so cleanup after
    // a refusal is checked on both paths.
    m_kFolder.WriteFile("Bad.pso", Bytes(kPixelStream));
    const std::string kPixelFile = m_kFolder / "Bad.pso";
    EXPECT_EQ(Creator("pso")->CreatePixelProgramFromFile(kPixelFile.c_str(), "Bad", nullptr, nullptr), nullptr);
    EXPECT_EQ(m_kReports.Take(), (std::vector<Report>{{"Failed to create pixel shader\nError 0x8876086c\n", 1, false},
                                                      {"Failed CreatePixelShader call on Bad\n", 1, false}}));
    EXPECT_EQ(gfx::GfxResource::GetLiveCount(), uiLive);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiObjects);
}

}  // namespace
