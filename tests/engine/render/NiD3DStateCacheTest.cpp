#include "engine/render/NiD3DStateCache.h"

#include "core/stats/BrRenderCounters.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiPointer.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxTypes.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace gfx;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

namespace {

// A cache over a recording device; the log starts empty after creation.
class NiD3DStateCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pkSystem = RecordingSystem::Create();
        GfxPresentParams params;
        params.m_uiBackBufferWidth = 64;
        params.m_uiBackBufferHeight = 64;
        params.m_uiBackBufferFormat = kFormatX8R8G8B8;
        params.m_uiBackBufferCount = 1;
        GfxDevice* pkDevice = nullptr;
        ASSERT_EQ(m_pkSystem->CreateDevice(0, kDeviceTypeHal, {}, kCreateMixedVertexProcessing, params, &pkDevice),
                  kResultOk);
        m_pkDevice = static_cast<RecordingDevice*>(pkDevice);
        MakeCache(true);
    }
    void TearDown() override {
        m_spCache = nullptr;
        if (m_pkDevice) m_pkDevice->Release();
        m_pkSystem->Release();
    }
    void MakeCache(bool bMixed) {
        m_spCache = nullptr;
        m_spCache = new NiD3DStateCache(m_pkDevice, bMixed);
        m_pkDevice->Log().clear();
    }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> kLog;
        kLog.swap(m_pkDevice->Log());
        return kLog;
    }

    RecordingSystem* m_pkSystem = nullptr;
    RecordingDevice* m_pkDevice = nullptr;
    NiPointer<NiD3DStateCache> m_spCache;
};

using Log = std::vector<std::string>;

TEST_F(NiD3DStateCacheTest, FirstSetReachesTheDeviceEvenAtItsDefaultAndRepeatsDoNot) {
    m_spCache->SetRenderState(kRsZWriteEnable, 1);  // the device's own default
    m_spCache->SetRenderState(kRsZWriteEnable, 1);
    m_spCache->SetTextureStageState(0, kTssColorOp, 4);
    m_spCache->SetTextureStageState(0, kTssColorOp, 4);
    m_spCache->SetSamplerState(3, kSampMagFilter, 1);
    m_spCache->SetSamplerState(3, kSampMagFilter, 1);
    m_spCache->SetSamplerState(3, kSampDMapOffset, 256);
    EXPECT_EQ(TakeLog(), (Log{"SetRenderState(14, 1)", "SetTextureStageState(0, 1, 4)", "SetSamplerState(3, 5, 1)",
                              "SetSamplerState(3, 13, 256)"}));
    EXPECT_EQ(m_spCache->GetRenderState(kRsZWriteEnable), 1u);
    EXPECT_EQ(m_spCache->GetSamplerState(3, kSampDMapOffset), 256u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsCullMode), NiD3DStateCache::kUnknown);
}

TEST_F(NiD3DStateCacheTest, ASavedSetIsUndoneByItsRestore) {
    m_spCache->SetRenderState(kRsCullMode, kCullClockwise);
    m_spCache->SetRenderState(kRsCullMode, kCullNone, true);
    m_spCache->RestoreRenderState(kRsCullMode);
    m_spCache->SetTextureStageState(2, kTssAlphaOp, 2);
    m_spCache->SetTextureStageState(2, kTssAlphaOp, 4, true);
    m_spCache->SetSamplerState(1, kSampAddressU, 1);
    m_spCache->SetSamplerState(1, kSampAddressU, 3, true);
    TakeLog();
    m_spCache->RestoreAllTextureStageStates();
    m_spCache->RestoreAllRenderStates();
    EXPECT_EQ(m_spCache->GetRenderState(kRsCullMode), std::uint32_t{kCullClockwise});
    EXPECT_EQ(m_spCache->GetTextureStageState(2, kTssAlphaOp), 2u);
    EXPECT_EQ(m_spCache->GetSamplerState(1, kSampAddressU), 1u);
    // Never-saved entries restore to unknown, which reaches the device like any change.
    const Log kLog = TakeLog();
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetTextureStageState(2, 4, 2)"), kLog.end());
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetSamplerState(1, 1, 1)"), kLog.end());
    std::uint32_t uiValue = 0;
    m_pkDevice->GetRenderState(kRsCullMode, uiValue);
    EXPECT_EQ(uiValue, std::uint32_t{kCullClockwise});
}

TEST_F(NiD3DStateCacheTest, StatesOutsideTheCachedRangesAreRefused) {
    m_spCache->SetRenderState(256, 1);
    m_spCache->SetTextureStageState(16, kTssColorOp, 1);
    m_spCache->SetTextureStageState(0, 33, 1);
    m_spCache->SetSamplerState(0, 0, 1);
    m_spCache->SetSamplerState(0, 14, 1);  // the fourteenth slot a stage-state set may hold
    m_spCache->SetSamplerState(16, kSampAddressU, 1);
    m_spCache->SetTexture(16, nullptr);
    m_spCache->SetVertexBlend(4);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(m_spCache->GetRenderState(300), NiD3DStateCache::kUnknown);
    EXPECT_EQ(m_spCache->GetSamplerState(0, 14), NiD3DStateCache::kUnknown);
}

TEST_F(NiD3DStateCacheTest, TextureBindsAndClearsAreCounted) {
    GfxTexture* pkMade = nullptr;
    ASSERT_EQ(m_pkDevice->CreateTexture(4, 4, 1, 0, kFormatX8R8G8B8, kPoolManaged, &pkMade), kResultOk);
    GfxBaseTexture* pkTexture = pkMade;
    m_pkDevice->Log().clear();
    g_kRenderCounters.Reset();
    m_spCache->SetTexture(0, pkTexture);
    m_spCache->SetTexture(0, pkTexture);
    m_spCache->SetTexture(3, pkTexture);
    EXPECT_EQ(m_spCache->GetTexture(3), pkTexture);
    m_spCache->RemoveTexture(pkTexture);
    EXPECT_EQ(g_kRenderCounters.m_uiTextureBinds, 2u);
    EXPECT_EQ(g_kRenderCounters.m_uiTextureClears, 2u);
    EXPECT_EQ(m_spCache->GetTexture(0), nullptr);
    EXPECT_EQ(TakeLog().size(), 4u);
    // Forgotten bindings rebind on the next set.
    m_spCache->SetTexture(1, pkTexture);
    m_spCache->ClearTextureBindings();
    m_spCache->SetTexture(1, pkTexture);
    EXPECT_EQ(TakeLog().size(), 2u);
    m_spCache->RemoveTexture(pkTexture);
    pkTexture->Release();
    g_kRenderCounters.Reset();
}

TEST_F(NiD3DStateCacheTest, VertexFormatAndDeclarationFollowTheInUseRule) {
    const GfxVertexElement akElements[] = {{0, 0, kDeclFloat3, kDeclMethodDefault, kDeclUsagePosition, 0},
                                           {kDeclEndStream, 0, kDeclUnused, 0, 0, 0}};
    GfxVertexDeclaration* pkDeclaration = nullptr;
    ASSERT_EQ(m_pkDevice->CreateVertexDeclaration(akElements, &pkDeclaration), kResultOk);
    m_pkDevice->Log().clear();

    m_spCache->SetFVF(0);
    m_spCache->SetFVF(0x102);
    m_spCache->SetFVF(0x102);
    m_spCache->SetVertexDeclaration(pkDeclaration);
    EXPECT_EQ(m_spCache->GetFVF(), 0u);
    EXPECT_EQ(m_spCache->GetVertexDeclaration(), pkDeclaration);
    m_spCache->SetVertexDeclaration(pkDeclaration);
    m_spCache->ClearFVF(0x102);  // ignored while the declaration is in use
    m_spCache->SetFVF(0x102);    // reaches the device although it equals the last code
    EXPECT_EQ(m_spCache->GetVertexDeclaration(), nullptr);
    m_spCache->ClearVertexDeclaration(pkDeclaration);  // ignored while no declaration is in use
    m_spCache->ClearFVF(0x102);
    EXPECT_EQ(m_spCache->GetFVF(), NiD3DStateCache::kFvfPositionOnly);
    EXPECT_EQ(TakeLog(), (Log{"SetFvf(0x102)", "SetVertexDeclaration(declaration)", "SetFvf(0x102)", "SetFvf(0x2)"}));

    m_spCache->SetFVF(0x142, true);
    m_spCache->RestoreFVF();
    EXPECT_EQ(m_spCache->GetFVF(), NiD3DStateCache::kFvfPositionOnly);
    pkDeclaration->Release();
}

TEST_F(NiD3DStateCacheTest, SoftwareProcessingSwitchesOnlyOnMixedDevicesAndDropsTheVertexShader) {
    const std::uint32_t auiTokens[] = {0xFFFE0101, 0x0000FFFF};
    GfxVertexProgram* pkShader = nullptr;
    ASSERT_EQ(m_pkDevice->CreateVertexShader(auiTokens, &pkShader), kResultOk);
    m_pkDevice->Log().clear();
    m_spCache->SetVertexShader(pkShader);
    m_spCache->SetVertexShader(pkShader);
    m_spCache->SetSoftwareVertexProcessing(false);
    m_spCache->SetSoftwareVertexProcessing(true);
    EXPECT_TRUE(m_spCache->GetSoftwareVertexProcessing());
    EXPECT_EQ(m_spCache->GetVertexShader(), nullptr);
    EXPECT_EQ(TakeLog(), (Log{"SetVertexShader(program)", "SetSoftwareVertexProcessing(1)", "SetVertexShader(null)"}));

    MakeCache(false);
    m_spCache->SetSoftwareVertexProcessing(true);
    EXPECT_FALSE(m_spCache->GetSoftwareVertexProcessing());
    EXPECT_TRUE(TakeLog().empty());
    pkShader->Release();
}

TEST_F(NiD3DStateCacheTest, NormalisationFollowsScaleAndBothForcingFlags) {
    struct Case {
        float m_fScale;
        bool m_bNormalize;
        bool m_bSkinningScale;
        std::uint32_t m_uiExpected;
    };
    const Case akCases[] = {{1.005f, false, false, 0}, {1.02f, false, false, 1}, {0.98f, false, false, 1},
                            {0.995f, false, false, 0}, {1.0f, true, false, 1},   {1.0f, false, true, 1}};
    for (const Case& kCase : akCases) {
        NiXform kTransform;
        kTransform.m_fScale = kCase.m_fScale;
        m_spCache->SetNormalizeFlag(kCase.m_bNormalize);
        m_spCache->SetSkinningScaleFlag(kCase.m_bSkinningScale);
        m_spCache->UpdateNormalization(kTransform);
        EXPECT_EQ(m_spCache->GetRenderState(kRsNormalizeNormals), kCase.m_uiExpected) << kCase.m_fScale;
    }
}

TEST_F(NiD3DStateCacheTest, FogLimitNeverFallsToZero) {
    m_spCache->SetFogLimit(0.0f);
    EXPECT_FLOAT_EQ(m_spCache->GetFogLimit(), 0.00001f);
    m_spCache->SetFogLimit(-2.0f);
    EXPECT_FLOAT_EQ(m_spCache->GetFogLimit(), 0.00001f);
    m_spCache->SetFogLimit(0.25f);
    EXPECT_FLOAT_EQ(m_spCache->GetFogBeyondFar(), 3.0f);
}

TEST(NiD3DStateCacheTables, EngineValuesMapToDeviceValues) {
    const std::uint32_t auiBlend[] = {2, 1, 3, 4, 9, 10, 5, 6, 7, 8, 11};
    for (std::uint32_t i = 0; i < 11; ++i) EXPECT_EQ(NiD3DStateCache::BlendFactor(i), auiBlend[i]) << i;
    const std::uint32_t auiTest[] = {8, 2, 3, 4, 5, 6, 7, 1};
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(NiD3DStateCache::TestFunction(i), auiTest[i]) << i;
        EXPECT_EQ(NiD3DStateCache::StencilFunction(i), i + 1) << i;
    }
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(NiD3DStateCache::StencilAction(i), i + 1) << i;
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(NiD3DStateCache::VertexBlend(i), i) << i;
    EXPECT_EQ(NiD3DStateCache::BlendFactor(11), 0u);
}

TEST(NiD3DStateCacheTables, CullModeFollowsDrawModeAndLeftRightSwap) {
    struct Case {
        std::uint32_t m_uiDrawMode;
        bool m_bSwap;
        std::uint32_t m_uiCull;
    };
    const Case akCases[] = {
        {0, false, kCullClockwise}, {0, true, kCullCounterClockwise}, {1, false, kCullClockwise},
        {1, true, kCullCounterClockwise}, {2, false, kCullCounterClockwise}, {2, true, kCullClockwise},
        {3, false, kCullNone}, {3, true, kCullNone},
    };
    for (const Case& kCase : akCases) {
        EXPECT_EQ(NiD3DStateCache::CullMode(kCase.m_uiDrawMode, kCase.m_bSwap), kCase.m_uiCull)
            << kCase.m_uiDrawMode << " " << kCase.m_bSwap;
    }
}

} // namespace
