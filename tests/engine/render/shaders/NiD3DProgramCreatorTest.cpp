/*
 * Tests how three creators turn source text or ready tokens, from a file or a buffer, into shader
 * programs, and how a program gives up its device shader and gets it back. A scripted compiler
 * returns chosen tokens or errors and notes its calls, so a test can say which tool ran and with
 * what. Results are checked against those calls, the device's log, the reported texts and the
 * count of live objects. Take empties the report collector, so a test takes the reports right
 * after the step it checks. The renderer must be up before a creator can make a device shader.
 */
#include "engine/render/shaders/NiD3DProgramCreator.h"

#include "engine/core/system/NiSystem.h"
#include "engine/render/shaders/NiD3DAssemblyProgramCreator.h"
#include "engine/render/shaders/NiD3DCompiledProgramCreator.h"
#include "engine/render/shaders/NiD3DHLSLPixelShader.h"
#include "engine/render/shaders/NiD3DHLSLProgramCreator.h"
#include "engine/render/shaders/NiD3DHLSLVertexShader.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DProgramLoader.h"
#include "tests/engine/render/shaders/ShaderReports.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/gfx/ScriptedConstantTable.h"
#include "tests/support/gfx/ScriptedShaderCompiler.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using test_support::ScriptedShaderCompiler;
using test_support::ShaderReports;
using Report = ShaderReports::Report;

namespace {

// The smallest programs the device takes: a version token and the end token.
const std::vector<std::uint32_t> kVertexTokens = {0xFFFE0200u, 0x0000FFFFu};
// Differs from the vertex stream only in the version token, so comparing bytes is enough to tell
// which of the two a program was given.
const std::vector<std::uint32_t> kPixelTokens = {0xFFFF0200u, 0x0000FFFFu};

// Gives the tokens as raw bytes in memory order, the form in which code is written to a file or
// passed as a buffer. The length is passed along because the tokens contain zero bytes, which
// would end a plain C string early; two tokens give 8 bytes.
std::string Bytes(const std::vector<std::uint32_t>& kTokens) {
    return {reinterpret_cast<const char*>(kTokens.data()), kTokens.size() * sizeof(std::uint32_t)};
}
// A program without code gives an empty string instead of building one from a null pointer. The
// size comes from the program, as code has no terminator to look for.
std::string CodeOf(const NiD3DProgram& rkProgram) {
    return rkProgram.GetCode() ? std::string(static_cast<const char*>(rkProgram.GetCode()), rkProgram.GetCodeSize())
                               : std::string();
}

class NiD3DProgramCreatorTest : public test_support::ShaderRendererTest {
protected:
    // The base fixture is set up first and the renderer made next, since the tests create device
    // shaders through it. If the renderer fails, the ASSERT ends SetUp and GoogleTest skips the
    // test body but still runs TearDown.
    void SetUp() override {
        ShaderRendererTest::SetUp();
        ASSERT_TRUE(MakeRenderer());
        m_kReports.Attach();
        // Vertex tokens are the default result; a test that needs pixel tokens from a tool calls
        // Succeed again before it creates the program.
        m_kCompiler.Succeed(kVertexTokens);
    }
    void TearDown() override {
        m_kReports.Take();
        ShaderRendererTest::TearDown();
    }
    // "hlsl", "vsh" or "vso" (the creator of the file kind).
    NiD3DProgramCreator& CreatorFor(const std::string& kKind) {
        // Any kind other than the two named here falls through to the compiled creator, so a new
        // kind needs its own line.
        if (kKind == "hlsl") return m_kHlsl;
        if (kKind == "vsh") return m_kAssembly;
        return m_kCompiled;
    }

    // Stands in for the tool that compiles or assembles. An empty m_kCalls is how a test shows
    // that no tool ran.
    ScriptedShaderCompiler m_kCompiler;
    ShaderReports m_kReports;
    // A program points back to the creator that made it, so the creators are members of the
    // fixture and outlive the programs that a test holds in local pointers.
    NiD3DHLSLProgramCreator m_kHlsl;
    NiD3DAssemblyProgramCreator m_kAssembly;
    NiD3DCompiledProgramCreator m_kCompiled;
    test_support::TempDirectory m_kFolder;
};

// A null entry point becomes "main" and a null profile becomes vs_2_0 or ps_2_0 on this device.
// The pixel half passes "Shade" as its entry point, which is kept while the profile is still
// filled in.
TEST_F(NiD3DProgramCreatorTest, HighLevelProgramsTakeMainAndTheDevicesHighestProfileWhenNoneIsGiven) {
    gfx::GfxPtr<test_support::ScriptedConstantTable> spTable =
        gfx::GfxPtr<test_support::ScriptedConstantTable>::Adopt(test_support::ScriptedConstantTable::Create());
    // The test keeps its own pointer to the table, so it can check that the shader holds the very
    // object the compiler handed out and not another one.
    m_kCompiler.m_spTable = gfx::GfxPtr<gfx::GfxConstantTable>::Share(spTable.Get());
    m_kFolder.WriteFile("Skin.hlsl", "float4 main() : POSITION { return 0; }");
    const std::string kFile = m_kFolder / "Skin.hlsl";

    NiPointer<NiD3DVertexProgram> spVertex =
        m_kHlsl.CreateVertexProgramFromFile(kFile.c_str(), "Skin", nullptr, nullptr, 7, 0x20, true);
    ASSERT_TRUE(spVertex);
    auto* pkVertex = dynamic_cast<NiD3DHLSLVertexShader*>(spVertex.Get());
    ASSERT_NE(pkVertex, nullptr);
    EXPECT_STREQ(pkVertex->GetEntryPoint(), "main");
    EXPECT_STREQ(pkVertex->GetShaderTarget(), "vs_2_0");
    EXPECT_EQ(pkVertex->GetConstantTable(), spTable.Get());
    EXPECT_STREQ(pkVertex->GetName(), "Skin");
    EXPECT_EQ(std::string(pkVertex->GetFileName()), kFile);
    EXPECT_EQ(CodeOf(*pkVertex), Bytes(kVertexTokens));
    EXPECT_EQ(pkVertex->GetCreator(), &m_kHlsl);
    // The last two arguments of the call, 0x20 and true, are stored on the program unchanged.
    EXPECT_EQ(pkVertex->GetUsage(), 0x20u);
    EXPECT_TRUE(pkVertex->GetSoftwareVertexProcessing());
    EXPECT_EQ(pkVertex->GetVertexDeclaration(), 0u);
    EXPECT_NE(pkVertex->GetShaderHandle(), nullptr);
    EXPECT_EQ(pkVertex->GetRenderer(), m_spRenderer.Get());

    // The compiler keeps its scripted result until told otherwise, so it must be switched before
    // the pixel program is compiled.
    m_kCompiler.Succeed(kPixelTokens);
    NiPointer<NiD3DPixelProgram> spPixel = m_kHlsl.CreatePixelProgramFromBuffer("ps", 2, "Tint", "Shade", nullptr);
    ASSERT_TRUE(spPixel);
    auto* pkPixel = dynamic_cast<NiD3DHLSLPixelShader*>(spPixel.Get());
    ASSERT_NE(pkPixel, nullptr);
    EXPECT_STREQ(pkPixel->GetEntryPoint(), "Shade");
    EXPECT_STREQ(pkPixel->GetShaderTarget(), "ps_2_0");
    // A program made from a buffer has no file name, and null stands for that.
    EXPECT_EQ(pkPixel->GetFileName(), nullptr);

    // One call per program: a file goes to the tool by its path, a buffer by its text, cut to the
    // given length of 2.
    ASSERT_EQ(m_kCompiler.m_kCalls.size(), 2u);
    EXPECT_EQ(m_kCompiler.m_kCalls[0].m_kName, "CompileFile");
    EXPECT_EQ(m_kCompiler.m_kCalls[0].m_kSource, kFile);
    EXPECT_EQ(m_kCompiler.m_kCalls[1].m_kName, "CompileMemory");
    EXPECT_EQ(m_kCompiler.m_kCalls[1].m_kSource, "ps");
    // The number in each entry is the length of the token stream in tokens, so 8 bytes of code
    // show as 2.
    EXPECT_EQ(TakeLog("Create"), (std::vector<std::string>{"CreateVertexShader(2)", "CreatePixelShader(2)"}));
    EXPECT_TRUE(m_kReports.Take().empty());
}

// Whichever tool fails, the creator returns null, reports exactly once and never reaches the
// device.
TEST_F(NiD3DProgramCreatorTest, EachToolFailureIsReportedWithItsTextAndLeavesNoProgram) {
    m_kFolder.WriteFile("Skin.src", "text");
    const std::string kFile = m_kFolder / "Skin.src";
    struct Case {
        const char* m_pcKind;
        bool m_bFromFile;
        const char* m_pcErrors;
        std::string m_kReport;
    };
    // The whole report is compared, so the wording is fixed here. A tool that fails with an empty
    // text gets "NONE REPORTED" in its place. High-level programs name the entry point, "main"
    // because the cases pass null, while assembled ones have none to name. A high-level buffer is
    // reported with "assemble", a high-level file with "compile".
    const std::vector<Case> kCases = {
        {"hlsl", true, "Skin.src(3): unknown type", "Failed to compile shader main in file " + kFile +
                                                        "\nError: Skin.src(3): unknown type\n"},
        {"hlsl", true, "", "Failed to compile shader main in file " + kFile + "\nError: NONE REPORTED\n"},
        {"hlsl", false, "(1): syntax error", "Failed to assemble shader main from memory\nError: (1): syntax error\n"},
        {"hlsl", false, "", "Failed to assemble shader main from memory\nError: NONE REPORTED\n"},
        {"vsh", true, "(2): bad register", "Failed to assemble shader " + kFile + "\nError: (2): bad register\n"},
        {"vsh", true, "", "Failed to assemble shader " + kFile + "\nError: NONE REPORTED\n"},
        {"vsh", false, "(1): bad opcode", "Failed to assemble shader from memory\nError: (1): bad opcode\n"},
        {"vsh", false, "", "Failed to assemble shader from memory\nError: NONE REPORTED\n"},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.m_kReport);
        m_kCompiler.Fail(kCase.m_pcErrors);
        // Counted anew for each case: an object begun before the tool failed and not released
        // would leave the count higher after the call.
        const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
        NiD3DProgramCreator& rkCreator = CreatorFor(kCase.m_pcKind);
        NiD3DVertexProgram* pkProgram =
            kCase.m_bFromFile ? rkCreator.CreateVertexProgramFromFile(kFile.c_str(), "Skin", nullptr, nullptr, 0, 0, false)
                              : rkCreator.CreateVertexProgramFromBuffer("src", 3, "Skin", nullptr, nullptr, 0, 0, false);
        EXPECT_EQ(pkProgram, nullptr);
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
        EXPECT_EQ(m_kReports.Take(), (std::vector<Report>{{kCase.m_kReport, 1, false}}));
    }
    // Read once after the loop, so it covers all the cases together.
    EXPECT_TRUE(TakeLog("Create").empty());
}

// The arguments are checked before the file is read or the tool called, and the same texts come
// from different creators.
TEST_F(NiD3DProgramCreatorTest, MissingNamesFilesAndBuffersAreReportedBeforeAnyToolRuns) {
    struct Case {
        const char* m_pcKind;
        // Each case carries its own call, since the vertex and pixel methods, from file or from
        // buffer, take different arguments.
        std::function<NiD3DProgram*(NiD3DProgramCreator&)> m_kCreate;
        const char* m_pcReport;
    };
    // A null name and an empty one are treated alike, and so are a null buffer with a length of 8
    // and a real buffer with a length of 0. Only a usable name that leads to no file is repeated
    // in the report.
    const std::vector<Case> kCases = {
        {"hlsl", [](NiD3DProgramCreator& c) { return c.CreateVertexProgramFromFile("None.hlsl", "N", nullptr, nullptr, 0, 0, false); },
         "Failed to find shader program file None.hlsl\n"},
        {"vsh", [](NiD3DProgramCreator& c) { return c.CreatePixelProgramFromFile("None.psh", "N", nullptr, nullptr); },
         "Failed to find shader program file None.psh\n"},
        {"vso", [](NiD3DProgramCreator& c) { return c.CreatePixelProgramFromFile("", "N", nullptr, nullptr); },
         "Invalid shader file name\n"},
        {"hlsl", [](NiD3DProgramCreator& c) { return c.CreatePixelProgramFromFile(nullptr, "N", nullptr, nullptr); },
         "Invalid shader file name\n"},
        {"vso", [](NiD3DProgramCreator& c) { return c.CreateVertexProgramFromBuffer(nullptr, 8, "N", nullptr, nullptr, 0, 0, false); },
         "Invalid shader buffer\n"},
        {"hlsl", [](NiD3DProgramCreator& c) { return c.CreatePixelProgramFromBuffer("x", 0, "N", nullptr, nullptr); },
         "Invalid shader buffer\n"},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.m_pcReport);
        const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
        EXPECT_EQ(kCase.m_kCreate(CreatorFor(kCase.m_pcKind)), nullptr);
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
        // For the missing files a single report is right only while the loader has no program
        // directories, because each directory searched in vain adds a report of its own.
        EXPECT_EQ(m_kReports.Take(), (std::vector<Report>{{kCase.m_pcReport, 1, false}}));
    }
    EXPECT_TRUE(m_kCompiler.m_kCalls.empty());
}

// The compiled creator uses the bytes as they are: the entry point and profile passed as "ignored"
// have no effect, and no tool runs.
TEST_F(NiD3DProgramCreatorTest, ACompiledFileIsTheWholeTokenStream) {
    m_kFolder.WriteFile("Skin.vso", Bytes(kVertexTokens));
    m_kFolder.WriteFile("Tint.pso", Bytes(kPixelTokens));
    const std::string kVertexFile = m_kFolder / "Skin.vso";
    const std::string kPixelFile = m_kFolder / "Tint.pso";

    NiPointer<NiD3DVertexProgram> spVertex =
        m_kCompiled.CreateVertexProgramFromFile(kVertexFile.c_str(), "Skin", "ignored", "ignored", 0, 3, false);
    ASSERT_TRUE(spVertex);
    EXPECT_EQ(CodeOf(*spVertex), Bytes(kVertexTokens));
    EXPECT_EQ(std::string(spVertex->GetFileName()), kVertexFile);
    // Ready tokens give a plain vertex program, not the high-level class that carries an entry
    // point, a target and a constant table.
    EXPECT_EQ(dynamic_cast<NiD3DHLSLVertexShader*>(spVertex.Get()), nullptr);
    NiPointer<NiD3DPixelProgram> spPixel = m_kCompiled.CreatePixelProgramFromFile(kPixelFile.c_str(), "Tint", nullptr, nullptr);
    ASSERT_TRUE(spPixel);
    EXPECT_EQ(CodeOf(*spPixel), Bytes(kPixelTokens));
    EXPECT_EQ(TakeLog("Create"), (std::vector<std::string>{"CreateVertexShader(2)", "CreatePixelShader(2)"}));

    gfx::GfxShaderCode kCode;
    // The load methods hand over just the code, in an object the caller owns, and tell success by
    // their return value instead of returning a program.
    ASSERT_TRUE(m_kCompiled.LoadCodeFromFile(kPixelFile.c_str(), kCode));
    EXPECT_EQ(std::string(kCode.m_kCode.begin(), kCode.m_kCode.end()), Bytes(kPixelTokens));
    const std::string kBuffer = Bytes(kVertexTokens);
    // The same object is filled a second time, so loading must replace what it holds: 8 bytes are
    // expected, not the 16 that appending would give.
    ASSERT_TRUE(m_kCompiled.LoadCodeFromBuffer(kBuffer.data(), static_cast<std::uint32_t>(kBuffer.size()), kCode));
    EXPECT_EQ(std::string(kCode.m_kCode.begin(), kCode.m_kCode.end()), kBuffer);
    EXPECT_TRUE(m_kCompiler.m_kCalls.empty());
    EXPECT_TRUE(m_kReports.Take().empty());
}

// An empty file is not turned away by the creator, unlike a buffer of length 0. It is read as a
// stream of no tokens, and it is the device that refuses it.
TEST_F(NiD3DProgramCreatorTest, AnEmptyCompiledFileThatTheDeviceRefusesLeavesNoProgram) {
    m_kFolder.WriteFile("Empty.vso", "");
    const std::string kFile = m_kFolder / "Empty.vso";
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    EXPECT_EQ(m_kCompiled.CreateVertexProgramFromFile(kFile.c_str(), "Empty", nullptr, nullptr, 0, 0, false), nullptr);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
    EXPECT_EQ(TakeLog("Create"), std::vector<std::string>{"CreateVertexShader(0)"});
    // The first text carries the device's result, here the value of gfx::kResultInvalidCall, and
    // the second names the program that could not be made.
    EXPECT_EQ(m_kReports.Take(), (std::vector<Report>{{"Failed to create vertex shader\nError 0x8876086c\n", 1, false},
                                                      {"Failed CreateVertexShader call on Empty\n", 1, false}}));
}

TEST_F(NiD3DProgramCreatorTest, AFileThatCannotBeOpenedIsAnInvalidShaderFile) {
    // The file-exists test claims the file; opening it then fails.
    NiSetFileExistsTest([](const char*, NiFileMode) { return true; });
    // The file is never written, so the claim that it exists is false and the open fails.
    const std::string kFile = m_kFolder / "Ghost.vso";
    EXPECT_EQ(m_kCompiled.CreatePixelProgramFromFile(kFile.c_str(), "Ghost", nullptr, nullptr), nullptr);
    gfx::GfxShaderCode kCode;
    EXPECT_FALSE(m_kCompiled.LoadCodeFromFile(kFile.c_str(), kCode));
    // The replaced test is shared state that would outlast this test, so it is cleared here. Only
    // EXPECT checks stand before this line, because a failing ASSERT would return early and leave
    // the replacement in force for later tests.
    NiSetFileExistsTest(nullptr);
    const Report kReport = {"Invalid shader file " + kFile + "\n", 1, false};
    // Making a program and loading code alone report the same text, once each.
    EXPECT_EQ(m_kReports.Take(), (std::vector<Report>{kReport, kReport}));
    EXPECT_TRUE(TakeLog("Create").empty());
}

TEST_F(NiD3DProgramCreatorTest, ADeviceRefusalReportsBothTextsAndLeavesNoProgram) {
    // The two calls fail with different results, so the codes in the reports show that each
    // carries its own: 0x8876017c for the vertex shader and 0x8876086c for the pixel shader.
    Device()->FailCall("CreateVertexShader", gfx::kResultOutOfVideoMemory);
    Device()->FailCall("CreatePixelShader", gfx::kResultInvalidCall);
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    const std::string kVertex = Bytes(kVertexTokens);
    const std::string kPixel = Bytes(kPixelTokens);
    EXPECT_EQ(m_kCompiled.CreateVertexProgramFromBuffer(kVertex.data(), 8, "Skin", nullptr, nullptr, 0, 0, false),
              nullptr);
    EXPECT_EQ(m_kCompiled.CreatePixelProgramFromBuffer(kPixel.data(), 8, "Tint", nullptr, nullptr), nullptr);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
    EXPECT_EQ(m_kReports.Take(), (std::vector<Report>{{"Failed to create vertex shader\nError 0x8876017c\n", 1, false},
                                                      {"Failed CreateVertexShader call on Skin\n", 1, false},
                                                      {"Failed to create pixel shader\nError 0x8876086c\n", 1, false},
                                                      {"Failed CreatePixelShader call on Tint\n", 1, false}}));
}

TEST_F(NiD3DProgramCreatorTest, AssemblyProgramsIgnoreEntryAndProfileAndPassOnlyTheTwoLowFlagBits) {
    // The high bits show the difference between the creators. The compiler gets 0x805 whole, while
    // the assembler gets 0x805 & 0x3, which is 0x1: the bits 0x800 and 0x4 are dropped.
    m_kHlsl.SetFlags(0x805);
    m_kAssembly.SetFlags(0x805);
    m_kFolder.WriteFile("Skin.vsh", "vs_2_0\nmov oPos, v0\n");
    const std::string kFile = m_kFolder / "Skin.vsh";
    NiPointer<NiD3DVertexProgram> spAssembled =
        m_kAssembly.CreateVertexProgramFromFile(kFile.c_str(), "Skin", "Entry", "vs_3_0", 0, 0, false);
    ASSERT_TRUE(spAssembled);
    EXPECT_EQ(dynamic_cast<NiD3DHLSLVertexShader*>(spAssembled.Get()), nullptr);
    NiPointer<NiD3DVertexProgram> spCompiled =
        m_kHlsl.CreateVertexProgramFromBuffer("hlsl", 4, "Skin", "Entry", "vs_1_1", 0, 0, false);
    ASSERT_TRUE(spCompiled);
    ASSERT_EQ(m_kCompiler.m_kCalls.size(), 2u);
    EXPECT_EQ(m_kCompiler.m_kCalls[0].m_kName, "AssembleFile");
    EXPECT_EQ(m_kCompiler.m_kCalls[0].m_kSource, kFile);
    EXPECT_EQ(m_kCompiler.m_kCalls[0].m_uiFlags, 0x1u);
    EXPECT_EQ(m_kCompiler.m_kCalls[1].m_kEntryPoint, "Entry");
    // A profile that is given is passed on as it stands, even though the device would take the
    // higher vs_2_0.
    EXPECT_EQ(m_kCompiler.m_kCalls[1].m_kProfile, "vs_1_1");
    EXPECT_EQ(m_kCompiler.m_kCalls[1].m_uiFlags, 0x805u);

    gfx::GfxShaderCode kCode;
    // The scripted compiler does not look at the source, so "ps_1_1" still yields the vertex
    // tokens set up by the fixture.
    ASSERT_TRUE(m_kAssembly.LoadCodeFromBuffer("ps_1_1", 6, kCode));
    EXPECT_EQ(std::string(kCode.m_kCode.begin(), kCode.m_kCode.end()), Bytes(kVertexTokens));
    // The high-level creator does not load bare code, although the compiler is still set to
    // succeed. The object holds 8 bytes from the load before, and a failed load must empty it so
    // that old code is not taken for the result.
    EXPECT_FALSE(m_kHlsl.LoadCodeFromBuffer("ps_1_1", 6, kCode));
    EXPECT_TRUE(kCode.m_kCode.empty());
}

TEST_F(NiD3DProgramCreatorTest, ThePlatformsCompilerAssemblesProgramsAndRefusesHighLevelSource) {
    // Null takes the scripted compiler out of use, so from here on the source text must be real
    // assembly.
    gfx::SetShaderCompiler(nullptr);
    const std::string kText = "ps_1_1\ntex t0\nmov r0, t0\n";
    NiPointer<NiD3DPixelProgram> spPixel = m_kAssembly.CreatePixelProgramFromBuffer(
        kText.data(), static_cast<std::uint32_t>(kText.size()), "Tint", nullptr, nullptr);
    ASSERT_TRUE(spPixel);
    // The version token follows the source's first line: 0xFFFF marks a pixel shader and 0x0101 is
    // version 1.1.
    EXPECT_EQ(static_cast<const std::uint32_t*>(spPixel->GetCode())[0], 0xFFFF0101u);
    EXPECT_EQ(TakeLog("Create").size(), 1u);

    // The length of 38 counts the characters of the source without its terminator.
    EXPECT_EQ(m_kHlsl.CreateVertexProgramFromBuffer("float4 main() : POSITION { return 0; }", 38, "Skin", nullptr,
                                                    nullptr, 0, 0, false),
              nullptr);
    // The refusal takes the same path as a compile error, with the compiler's text set after
    // "Error: " and "main" filled in for the null entry point.
    EXPECT_EQ(m_kReports.Take(),
              (std::vector<Report>{{"Failed to assemble shader main from memory\nError: HLSL source cannot be "
                                    "compiled on this platform\n",
                                    1, false}}));
}

// Releasing drops the device shader but keeps the code, so restoring needs no tool and no source.
TEST_F(NiD3DProgramCreatorTest, AReleasedProgramIsMadeAgainFromItsKeptCodeThroughItsCreator) {
    gfx::GfxPtr<test_support::ScriptedConstantTable> spTable =
        gfx::GfxPtr<test_support::ScriptedConstantTable>::Adopt(test_support::ScriptedConstantTable::Create());
    m_kCompiler.m_spTable = gfx::GfxPtr<gfx::GfxConstantTable>::Share(spTable.Get());
    NiPointer<NiD3DVertexProgram> spVertex =
        m_kHlsl.CreateVertexProgramFromBuffer("hlsl", 4, "Skin", nullptr, nullptr, 0, 0, false);
    m_kCompiler.Succeed(kPixelTokens);
    NiPointer<NiD3DPixelProgram> spPixel = m_kAssembly.CreatePixelProgramFromBuffer("asm", 3, "Tint", nullptr, nullptr);
    ASSERT_TRUE(spVertex && spPixel);
    // Clears the log, so that the Create entries checked later come from restoring alone.
    TakeLog();

    spVertex->ReleaseShader();
    spPixel->ReleaseShader();
    auto* pkVertex = static_cast<NiD3DHLSLVertexShader*>(spVertex.Get());
    // The constant table goes together with the device shader, and restoring has to bring both
    // back.
    EXPECT_EQ(pkVertex->GetConstantTable(), nullptr);
    EXPECT_EQ(spVertex->GetShaderHandle(), nullptr);
    EXPECT_EQ(spPixel->GetShaderHandle(), nullptr);

    ASSERT_TRUE(spVertex->RestoreShader());
    ASSERT_TRUE(spPixel->RestoreShader());
    ASSERT_NE(spVertex->GetShaderHandle(), nullptr);
    ASSERT_NE(spPixel->GetShaderHandle(), nullptr);
    // The compiler is by now set to return pixel tokens, so finding vertex tokens here proves that
    // the shader was made from the kept code.
    EXPECT_EQ(std::vector<std::uint32_t>(spVertex->GetShaderHandle()->GetTokens().begin(),
                                         spVertex->GetShaderHandle()->GetTokens().end()),
              kVertexTokens);
    EXPECT_EQ(pkVertex->GetConstantTable(), spTable.Get());
    // Creation and one restore together ask the compiler for the table just once.
    EXPECT_EQ(m_kCompiler.m_uiTableReads, 1u);
    // Restoring a program that still has its shader makes nothing.
    EXPECT_TRUE(spPixel->RestoreShader());
    EXPECT_EQ(TakeLog("Create"), (std::vector<std::string>{"CreateVertexShader(2)", "CreatePixelShader(2)"}));
    // The code was kept, not produced again.
    EXPECT_EQ(m_kCompiler.m_kCalls.size(), 2u);

    // A refused remake reports once and leaves the program without a shader.
    spPixel->ReleaseShader();
    Device()->FailCall("CreatePixelShader", gfx::kResultOutOfVideoMemory);
    m_kReports.Take();
    EXPECT_FALSE(spPixel->RestoreShader());
    EXPECT_EQ(spPixel->GetShaderHandle(), nullptr);
    // Creating a program reports two texts for such a refusal; a remake gives only the one with
    // the result.
    EXPECT_EQ(m_kReports.Take(), (std::vector<Report>{{"Failed to create pixel shader\nError 0x8876017c\n", 1, false}}));
}

// Adds what restoring needs one piece at a time: first neither creator nor code, then a creator
// without code, then both but no loader, and last all three, which succeeds.
TEST_F(NiD3DProgramCreatorTest, RestoringNeedsALoaderACreatorAndCode) {
    NiPointer<NiD3DVertexProgram> spOrphan = new NiD3DVertexProgram(m_spRenderer);
    EXPECT_FALSE(spOrphan->RestoreShader());
    spOrphan->SetCreator(&m_kCompiled);
    EXPECT_FALSE(spOrphan->RestoreShader());
    ASSERT_NE(NiD3DProgramLoader::Get(), nullptr);
    EXPECT_FALSE(NiD3DProgramLoader::Get()->RestoreVertexProgram(nullptr));

    // The size is in bytes and comes first: two tokens of 4 bytes each.
    spOrphan->SetCode(8, kVertexTokens.data());
    NiD3DProgramLoader::Destroy();
    EXPECT_FALSE(spOrphan->RestoreShader());
    NiD3DProgramLoader::Create();
    EXPECT_TRUE(spOrphan->RestoreShader());
}

TEST_F(NiD3DProgramCreatorTest, TheShaderSystemMakesTheLoaderAndItsStopDeletesIt) {
    EXPECT_NE(NiD3DProgramLoader::Get(), nullptr);
    EXPECT_EQ(NiD3DProgramCreator::GetBinding().m_pkRenderer, m_spRenderer.Get());
    // Giving up this reference ends the renderer, which stops the shader system, so the test must
    // not hold another reference to it.
    m_spRenderer = nullptr;
    EXPECT_EQ(NiD3DProgramLoader::Get(), nullptr);
    EXPECT_EQ(NiD3DProgramCreator::GetBinding().m_pkRenderer, nullptr);
    EXPECT_FALSE(NiD3DProgramCreator::GetBinding().m_spDevice);
    // Without a renderer no device shader can be made.
    const std::string kVertex = Bytes(kVertexTokens);
    EXPECT_EQ(m_kCompiled.CreateVertexProgramFromBuffer(kVertex.data(), 8, "Skin", nullptr, nullptr, 0, 0, false),
              nullptr);
    // The failure is still reported, with two texts, when there is no device to ask.
    EXPECT_EQ(m_kReports.Take().size(), 2u);
}

}  // namespace
