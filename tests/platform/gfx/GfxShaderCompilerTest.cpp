/*
 * Checks how a shader profile is chosen from a device's capabilities, how the process-wide
 * compiler is swapped, and what the platform's own compiler accepts. The profile test builds
 * recording devices with given shader versions, while the others go through GetShaderCompiler.
 * Assembled output is measured against GfxShaderAssembler called directly, so the token values
 * themselves are not repeated here. The installed compiler is shared state, so a test that
 * replaces it must put the platform's back before it ends.
 */
#include "platform/gfx/GfxShaderCompiler.h"

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxShaderAssembler.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gfx;

namespace {

// Turns a null profile into printable text, since a std::string must not be built from null. It
// also makes the checks compare characters, where two plain char pointers would be compared by
// address.
std::string Text(const char* pcText) { return pcText ? pcText : "(none)"; }

TEST(GfxShaderCompilerTest, TheHighestProfilesFollowTheDevicesShaderVersions) {
    struct Case {
        std::uint32_t m_uiVertex;
        std::uint32_t m_uiPixel;
        const char* m_pcVertex;
        const char* m_pcPixel;
    };
    // The answer is the highest profile not above the reported version: vertex 2.1 gives vs_2_0,
    // and pixel 1.0 gives none because ps_1_1 is the lowest in the table.
    const std::vector<Case> kCases = {
        {0, 0, "(none)", "(none)"},
        {VertexShaderVersion(1, 1), PixelShaderVersion(1, 0), "vs_1_1", "(none)"},
        {VertexShaderVersion(1, 1), PixelShaderVersion(1, 1), "vs_1_1", "ps_1_1"},
        {VertexShaderVersion(2, 0), PixelShaderVersion(1, 4), "vs_2_0", "ps_1_4"},
        {VertexShaderVersion(2, 1), PixelShaderVersion(2, 0), "vs_2_0", "ps_2_0"},
        {VertexShaderVersion(3, 0), PixelShaderVersion(3, 0), "vs_3_0", "ps_3_0"},
    };
    test_support::RecordingSystem* pkSystem = test_support::RecordingSystem::Create();
    for (const Case& kCase : kCases) {
        // The versions are set before the device is created, so that each device is made under
        // those of its own case.
        pkSystem->m_kCaps[kDeviceTypeHal].m_uiVertexShaderVersion = kCase.m_uiVertex;
        pkSystem->m_kCaps[kDeviceTypeHal].m_uiPixelShaderVersion = kCase.m_uiPixel;
        test_support::RecordingDevice* pkDevice = nullptr;
        // An assertion, because the lines below dereference the device and it would still be null
        // after a failure.
        ASSERT_EQ(pkSystem->CreateSmallDevice(kCreateHardwareVertexProcessing, &pkDevice), kResultOk);
        EXPECT_EQ(Text(GfxShaderCompiler::GetVertexShaderProfile(*pkDevice)), kCase.m_pcVertex);
        EXPECT_EQ(Text(GfxShaderCompiler::GetPixelShaderProfile(*pkDevice)), kCase.m_pcPixel);
        pkDevice->Release();
    }
    pkSystem->Release();
}

// Only answers; the compiler installed while a test runs.
class AnsweringCompiler final : public GfxShaderCompiler {
public:
    // Like the other overrides, it reports success and leaves its output argument untouched.
    GfxResult CompileFile(const char*, const char*, const char*, std::uint32_t, GfxShaderCode&) override {
        return kResultOk;
    }
    GfxResult CompileMemory(const void*, std::uint32_t, const char*, const char*, std::uint32_t,
                            GfxShaderCode&) override {
        return kResultOk;
    }
    GfxResult AssembleFile(const char*, std::uint32_t, GfxShaderCode&) override { return kResultOk; }
    GfxResult AssembleMemory(const void*, std::uint32_t, std::uint32_t, GfxShaderCode&) override { return kResultOk; }
    GfxResult GetConstantTable(const void*, std::uint32_t, GfxConstantTable**) override { return kResultOk; }
};

TEST(GfxShaderCompilerTest, AnInstalledCompilerReplacesThePlatformsUntilRemoved) {
    GfxShaderCompiler& rkPlatform = GetShaderCompiler();
    AnsweringCompiler kInstalled;
    SetShaderCompiler(&kInstalled);
    EXPECT_EQ(&GetShaderCompiler(), &kInstalled);
    // Null brings the platform's compiler back. It has to be set before kInstalled goes out of
    // scope, or the global would point at a dead object for the tests that follow.
    SetShaderCompiler(nullptr);
    EXPECT_EQ(&GetShaderCompiler(), &rkPlatform);
}

TEST(GfxShaderCompilerTest, ThePlatformsCompilerAssemblesFilesAndTextAndRefusesHighLevelSource) {
    GfxShaderCompiler& rkCompiler = GetShaderCompiler();
    const std::string kText = "vs_1_1\ndcl_position v0\nmov oPos, v0\n";
    std::vector<std::uint32_t> kTokens;
    std::string kErrors;
    ASSERT_TRUE(GfxShaderAssembler::Assemble(kText, kTokens, kErrors)) << kErrors;
    // The compiler hands out bytes, so the tokens are viewed as bytes too: one for the version,
    // three each for dcl and mov and one for the end make 8 tokens, or 32 bytes.
    const std::string kExpected(reinterpret_cast<const char*>(kTokens.data()), kTokens.size() * 4);

    GfxShaderCode kCode;
    ASSERT_EQ(rkCompiler.AssembleMemory(kText.data(), static_cast<std::uint32_t>(kText.size()), 0, kCode), kResultOk);
    EXPECT_EQ(std::string(kCode.m_kCode.begin(), kCode.m_kCode.end()), kExpected);

    // Paths take backslashes, as the program folders give them.
    test_support::TempDirectory kFolder;
    // Written with a forward slash and read back below with a backslash, so the assembly succeeds
    // only if the separator is translated.
    kFolder.WriteFile("Shaders/Skin.vsh", kText);
    const std::string kPath = kFolder / "Shaders\\Skin.vsh";
    ASSERT_EQ(rkCompiler.AssembleFile(kPath.c_str(), 0, kCode), kResultOk);
    EXPECT_EQ(std::string(kCode.m_kCode.begin(), kCode.m_kCode.end()), kExpected);
    EXPECT_TRUE(Failed(rkCompiler.AssembleFile((kFolder / "None.vsh").c_str(), 0, kCode)));
    EXPECT_FALSE(kCode.m_kErrors.empty());

    const std::string kBad = "vs_1_1\nmov oPos, q9\n";
    EXPECT_TRUE(Failed(rkCompiler.AssembleMemory(kBad.data(), static_cast<std::uint32_t>(kBad.size()), 0, kCode)));
    EXPECT_TRUE(kCode.m_kCode.empty());
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(kCode.m_kErrors.rfind("line 2: ", 0), 0u) << kCode.m_kErrors;

    EXPECT_EQ(rkCompiler.CompileMemory("x", 1, "main", "vs_2_0", 0, kCode), kResultNotAvailable);
    EXPECT_EQ(kCode.m_kErrors, "HLSL source cannot be compiled on this platform");
    EXPECT_TRUE(kCode.m_kCode.empty());

    // Code without a constant table gives none.
    GfxConstantTable* pkTable = reinterpret_cast<GfxConstantTable*>(&kCode);
    // The pointer starts as a non-null address that is never dereferenced, so finding it null
    // afterwards proves the failed call wrote to it.
    EXPECT_TRUE(Failed(rkCompiler.GetConstantTable(kTokens.data(), static_cast<std::uint32_t>(kTokens.size() * 4), &pkTable)));
    EXPECT_EQ(pkTable, nullptr);
}

TEST(GfxShaderCompilerTest, CodeShorterThanOneTokenHasNoConstantTable) {
    const std::uint32_t kVersion = 0xFFFE0101u;
    int iMarker = 0;
    // One token takes 4 bytes. The buffer does hold a whole version token, so only the stated size
    // is too short, and the call must fail by that size alone.
    for (const std::uint32_t uiSize : {0u, 1u, 2u, 3u}) {
        GfxConstantTable* pkTable = reinterpret_cast<GfxConstantTable*>(&iMarker);
        EXPECT_TRUE(Failed(GetShaderCompiler().GetConstantTable(&kVersion, uiSize, &pkTable))) << uiSize;
        EXPECT_EQ(pkTable, nullptr) << uiSize;
    }
}

}  // namespace
