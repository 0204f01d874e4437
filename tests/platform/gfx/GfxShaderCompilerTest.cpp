#include "platform/gfx/GfxShaderCompiler.h"

#include "platform/gfx/GfxCodes.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gfx;

namespace {

std::string Text(const char* pcText) { return pcText ? pcText : "(none)"; }

TEST(GfxShaderCompilerTest, TheHighestProfilesFollowTheDevicesShaderVersions) {
    struct Case {
        std::uint32_t m_uiVertex;
        std::uint32_t m_uiPixel;
        const char* m_pcVertex;
        const char* m_pcPixel;
    };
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
        pkSystem->m_kCaps[kDeviceTypeHal].m_uiVertexShaderVersion = kCase.m_uiVertex;
        pkSystem->m_kCaps[kDeviceTypeHal].m_uiPixelShaderVersion = kCase.m_uiPixel;
        test_support::RecordingDevice* pkDevice = nullptr;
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
    SetShaderCompiler(nullptr);
    EXPECT_EQ(&GetShaderCompiler(), &rkPlatform);

    // The platform's own compiler refuses with a reason and no code.
    GfxShaderCode kCode;
    kCode.m_kCode = {1, 2, 3};
    EXPECT_TRUE(Failed(rkPlatform.CompileMemory("x", 1, "main", "vs_2_0", 0, kCode)));
    EXPECT_TRUE(kCode.m_kCode.empty());
    EXPECT_FALSE(kCode.m_kErrors.empty());
}

}  // namespace
