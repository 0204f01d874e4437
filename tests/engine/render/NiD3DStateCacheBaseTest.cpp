/*
 * Compares the plain state cache with the renderer's derived one, and checks which device calls
 * and cached values they share and where they part. Both run over the same recording device, and
 * their logs or packed fog colours are held against each other. The last test covers the plain
 * cache alone: saving and restoring its shader states brings back the pixel and the vertex shader.
 */
#include "engine/render/NiD3DStateCacheBase.h"

#include "engine/core/object/NiPointer.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/render/NiD3DStateCache.h"
#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/GfxCodes.h"
#include "tests/support/gfx/RecordingDeviceTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gfx;

namespace {

using Log = std::vector<std::string>;

// The plain cache beside the renderer's, both over the recording device.
class NiD3DStateCacheBaseTest : public test_support::RecordingDeviceTest {
protected:
    void TearDown() override {
        // The default fog colour is static and outlives the test that changed it, so it is set
        // back here for the tests that follow.
        NiFogProperty::SetDefaultColor(NiRgb());
        RecordingDeviceTest::TearDown();
    }

    // The calls `InitDeviceDefaults` (one stage) makes on a fresh cache.
    Log DeviceDefaultsOf(NiD3DStateCacheBase& kCache) {
        // Calls left over from building the cache are thrown away first, so the result holds those
        // of the defaults alone.
        TakeLog();
        kCache.InitDeviceDefaults(1);
        return TakeLog();
    }
};

TEST_F(NiD3DStateCacheBaseTest, DeviceDefaultsAlsoSwitchMultisamplingOffAndHaveNoSamplerStates) {
    NiPointer<NiD3DStateCacheBase> spBase = new NiD3DStateCacheBase(m_pkDevice);
    Log kBase = DeviceDefaultsOf(*spBase);
    spBase = nullptr;
    // A new cache knows no values yet, so it sends its whole set of defaults again although the
    // device already holds them from the first cache. That makes the two logs comparable.
    NiPointer<NiD3DStateCache> spDerived = new NiD3DStateCache(m_pkDevice, false);
    Log kDerived = DeviceDefaultsOf(*spDerived);

    // The renderer's cache adds the first sampler's 13 defaults after the stage's states.
    const auto itSamplers = kDerived.begin() + static_cast<std::ptrdiff_t>(AllRenderStates().size() + 17);
    EXPECT_EQ(*itSamplers, "SetSamplerState(0, 1, 1)");
    kDerived.erase(itSamplers, itSamplers + 13);
    // Taking the last element of an empty log would be undefined, so the test stops here in that
    // case.
    ASSERT_FALSE(kBase.empty());
    EXPECT_EQ(kBase.back(), "SetRenderState(161, 0)");
    // Without its closing multisampling call, and with the 13 sampler lines gone from the other
    // log, both logs must match line by line.
    kBase.pop_back();
    EXPECT_EQ(kBase, kDerived);
}

TEST_F(NiD3DStateCacheBaseTest, DeviceDefaultsKeepTheCachedFogColourWhereTheRenderersCacheTakesTheEngines) {
    NiPointer<NiFogProperty> spFog = new NiFogProperty;
    spFog->SetFog(true);
    spFog->SetFogColor(NiRgb(1.0f, 0.0f, 0.0f));
    NiFogProperty::SetDefaultColor(NiRgb(0.0f, 0.0f, 1.0f));

    NiPointer<NiD3DStateCacheBase> spBase = new NiD3DStateCacheBase(m_pkDevice);
    spBase->SetCameraNearAndFar(1.0f, 11.0f);
    // Red is now the cached fog colour, while the engine's default is blue. Whichever colour is
    // left after the defaults tells where it came from: 0xFFFF0000 is the cached red, 0xFF0000FF
    // the engine's blue.
    spBase->ApplyFogProperty(*spFog);
    spBase->InitDeviceDefaults(1);
    EXPECT_EQ(spBase->GetPackedFogColor(), 0xFFFF0000u);

    NiPointer<NiD3DStateCache> spDerived = new NiD3DStateCache(m_pkDevice, false);
    spDerived->SetCameraNearAndFar(1.0f, 11.0f);
    spDerived->ApplyFogProperty(*spFog);
    spDerived->InitDeviceDefaults(1);
    EXPECT_EQ(spDerived->GetPackedFogColor(), 0xFF0000FFu);
}

TEST_F(NiD3DStateCacheBaseTest, ShaderStatesOfThePlainCacheAreTheTwoShaders) {
    const std::uint32_t auiVertexTokens[] = {0xFFFE0101, 0x0000FFFF};
    const std::uint32_t auiPixelTokens[] = {0xFFFF0101, 0x0000FFFF};
    GfxVertexProgram* pkVertex = nullptr;
    GfxPixelProgram* pkPixel = nullptr;
    ASSERT_EQ(m_pkDevice->CreateVertexShader(auiVertexTokens, &pkVertex), kResultOk);
    ASSERT_EQ(m_pkDevice->CreatePixelShader(auiPixelTokens, &pkPixel), kResultOk);
    NiPointer<NiD3DStateCacheBase> spBase = new NiD3DStateCacheBase(m_pkDevice);
    spBase->InitShaderStates();
    spBase->SetPixelShader(pkPixel);
    spBase->SetVertexShader(pkVertex);
    spBase->SaveShaderStates();
    // Both shaders are replaced after the save, so the restore has something to undo. It sends the
    // pixel shader before the vertex shader.
    spBase->SetPixelShader(nullptr);
    spBase->SetVertexShader(nullptr);
    TakeLog();
    spBase->RestoreShaderStates();
    EXPECT_EQ(TakeLog(), (Log{"SetPixelShader(program)", "SetVertexShader(program)"}));
    EXPECT_EQ(spBase->GetPixelShader(), pkPixel);
    EXPECT_EQ(spBase->GetVertexShader(), pkVertex);
    // The device lets go of both (programs and device hold each other).
    spBase->ClearPixelShader(pkPixel);
    spBase->ClearVertexShader(pkVertex);
    EXPECT_EQ(TakeLog(), (Log{"SetPixelShader(null)", "SetVertexShader(null)"}));
    spBase = nullptr;
    // The creating calls gave the test a reference to each program. It gives them back last, after
    // the device and the cache have let go.
    pkVertex->Release();
    pkPixel->Release();
}

}  // namespace
