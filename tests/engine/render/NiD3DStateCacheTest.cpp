/*
 * Checks that the renderer's state cache mirrors the device's render, stage, sampler, texture,
 * vertex input, shader and material state, sends only what changes, and can save and restore
 * values. The fixture puts a cache over a recording device. A test drives the cache, then compares
 * the logged calls or the values read from the cache or the device, with TakeLog as a checkpoint
 * that returns the calls so far and empties the log. Later tests apply engine properties and check
 * the states they turn into. The default depth test and fog colour are static, so tests that
 * change them set them again afterwards.
 */
#include "engine/render/NiD3DStateCache.h"

#include "core/stats/BrRenderCounters.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiDitherProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiShadeProperty.h"
#include "engine/core/properties/NiSpecularProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxTypes.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingDeviceTest.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace gfx;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

namespace {

// A cache over a recording device; the log starts empty after creation.
class NiD3DStateCacheTest : public test_support::RecordingDeviceTest {
protected:
    // The device is created for mixed vertex processing, because the cache switches between
    // hardware and software processing only on such a device.
    NiD3DStateCacheTest() : RecordingDeviceTest(kCreateMixedVertexProcessing) {}
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        MakeCache(true);
    }
    void TearDown() override {
        // The cache works on the fixture's device, so it is released before the base class takes
        // the device down.
        m_spCache = nullptr;
        RecordingDeviceTest::TearDown();
    }
    void MakeCache(bool bMixed) {
        // The old cache is released first. Assigning directly would build the new cache while the
        // old one still existed, as the right-hand side is evaluated before the pointer lets go.
        // Clearing the log afterwards removes the calls of both steps.
        m_spCache = nullptr;
        m_spCache = new NiD3DStateCache(m_pkDevice, bMixed);
        m_pkDevice->Log().clear();
    }

    NiPointer<NiD3DStateCache> m_spCache;
};

using Log = std::vector<std::string>;

// A set is compared with the cache's own copy, not with the device. That copy starts as kUnknown,
// so the first set counts as a change whatever its value, and a state never set reads back as
// kUnknown.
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
    // The last argument saves the value being replaced, here clockwise, before the new one is
    // stored. The restore puts that saved value back.
    m_spCache->SetRenderState(kRsCullMode, kCullNone, true);
    m_spCache->RestoreRenderState(kRsCullMode);
    m_spCache->SetTextureStageState(2, kTssAlphaOp, 2);
    m_spCache->SetTextureStageState(2, kTssAlphaOp, 4, true);
    m_spCache->SetSamplerState(1, kSampAddressU, 1);
    m_spCache->SetSamplerState(1, kSampAddressU, 3, true);
    TakeLog();
    // This one call brings back the sampler states along with the stage states, as the checks on
    // sampler 1 show.
    m_spCache->RestoreAllTextureStageStates();
    // The cull mode was already restored above. Its saved value is still clockwise, so restoring
    // everything leaves it there.
    m_spCache->RestoreAllRenderStates();
    EXPECT_EQ(m_spCache->GetRenderState(kRsCullMode), std::uint32_t{kCullClockwise});
    EXPECT_EQ(m_spCache->GetTextureStageState(2, kTssAlphaOp), 2u);
    EXPECT_EQ(m_spCache->GetSamplerState(1, kSampAddressU), 1u);
    // Never-saved entries restore to unknown, which reaches the device like any change.
    const Log kLog = TakeLog();
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetTextureStageState(2, 4, 2)"), kLog.end());
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetSamplerState(1, 1, 1)"), kLog.end());
    std::uint32_t uiValue = 0;
    // Reading the device as well proves that the restore was sent and did not just change the
    // cache's copy.
    m_pkDevice->GetRenderState(kRsCullMode, uiValue);
    EXPECT_EQ(uiValue, std::uint32_t{kCullClockwise});
}

TEST_F(NiD3DStateCacheTest, StatesOutsideTheCachedRangesAreRefused) {
    // The calls cover the edges of each range: stage and sampler 16 are refused, sampler states
    // are accepted from 1 to 13 only, and the vertex blend table ends at 3. A refused set is
    // neither sent nor remembered, and a read outside the ranges answers kUnknown.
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
    // The counters are global, so they are cleared before the counted calls and again at the end
    // of the test.
    g_kRenderCounters.Reset();
    m_spCache->SetTexture(0, pkTexture);
    // The same texture on the same stage is no new bind. Only the sets on stages 0 and 3 count,
    // which gives 2.
    m_spCache->SetTexture(0, pkTexture);
    m_spCache->SetTexture(3, pkTexture);
    EXPECT_EQ(m_spCache->GetTexture(3), pkTexture);
    // Removing a texture unbinds it from each stage holding it, here 0 and 3, and counts one clear
    // for each. Together with the two binds this makes the 4 logged calls.
    m_spCache->RemoveTexture(pkTexture);
    EXPECT_EQ(g_kRenderCounters.m_uiTextureBinds, 2u);
    EXPECT_EQ(g_kRenderCounters.m_uiTextureClears, 2u);
    EXPECT_EQ(m_spCache->GetTexture(0), nullptr);
    EXPECT_EQ(TakeLog().size(), 4u);
    // Forgotten bindings rebind on the next set.
    m_spCache->SetTexture(1, pkTexture);
    // This forgets the bindings without telling the device: the log holds the two binds around it
    // and nothing else.
    m_spCache->ClearTextureBindings();
    m_spCache->SetTexture(1, pkTexture);
    EXPECT_EQ(TakeLog().size(), 2u);
    // The texture is unbound before the test gives up its own reference.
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

    // A format code of 0 is ignored, so the expected log starts with 0x102.
    m_spCache->SetFVF(0);
    m_spCache->SetFVF(0x102);
    m_spCache->SetFVF(0x102);
    m_spCache->SetVertexDeclaration(pkDeclaration);
    // While a declaration is in use the format code reads as 0, and while a format is in use the
    // declaration reads as null. At most one of them describes the vertices at a time.
    EXPECT_EQ(m_spCache->GetFVF(), 0u);
    EXPECT_EQ(m_spCache->GetVertexDeclaration(), pkDeclaration);
    m_spCache->SetVertexDeclaration(pkDeclaration);
    m_spCache->ClearFVF(0x102);  // ignored while the declaration is in use
    m_spCache->SetFVF(0x102);    // reaches the device although it equals the last code
    EXPECT_EQ(m_spCache->GetVertexDeclaration(), nullptr);
    m_spCache->ClearVertexDeclaration(pkDeclaration);  // ignored while no declaration is in use
    // Clearing the code in use does not leave the device without a format: the position-only code
    // 0x2 takes its place and is sent.
    m_spCache->ClearFVF(0x102);
    EXPECT_EQ(m_spCache->GetFVF(), NiD3DStateCache::kFvfPositionOnly);
    EXPECT_EQ(TakeLog(), (Log{"SetFvf(0x102)", "SetVertexDeclaration(declaration)", "SetFvf(0x102)", "SetFvf(0x2)"}));

    // The position-only code is in use here and is saved by this set, so the restore returns to
    // it.
    m_spCache->SetFVF(0x142, true);
    m_spCache->RestoreFVF();
    EXPECT_EQ(m_spCache->GetFVF(), NiD3DStateCache::kFvfPositionOnly);
    pkDeclaration->Release();
}

// The format code and the declaration are one input of the device: a restore brings back the
// one in use when saved, with its value, also when the saving set changed nothing.
TEST_F(NiD3DStateCacheTest, RestoringTheShaderStatesBringsBackTheVertexInputInUseWhenSaved) {
    const GfxVertexElement akElements[] = {{0, 0, kDeclFloat3, kDeclMethodDefault, kDeclUsagePosition, 0},
                                           {kDeclEndStream, 0, kDeclUnused, 0, 0, 0}};
    GfxVertexDeclaration* apkDeclarations[2] = {};
    // Both declarations are made from the same elements, so the checks below depend on which
    // object is bound and not on its contents.
    for (GfxVertexDeclaration*& rpkDeclaration : apkDeclarations) {
        ASSERT_EQ(m_pkDevice->CreateVertexDeclaration(akElements, &rpkDeclaration), kResultOk);
    }
    GfxVertexDeclaration* const pkFirst = apkDeclarations[0];
    GfxVertexDeclaration* const pkSecond = apkDeclarations[1];
    struct Case {
        const char* m_pcName;
        // Runs on a new cache, saves at some point and may change the vertex input afterwards. The
        // two fields below are what the device must hold once the shader states are restored.
        std::function<void(NiD3DStateCache&)> m_kSaveAndChange;
        std::uint32_t m_uiFVF;
        GfxVertexDeclaration* m_pkDeclaration;
    };
    const Case akCases[] = {
        {"format saved, declaration set since",
         [&](NiD3DStateCache& kCache) {
             kCache.SetVertexDeclaration(pkFirst);
             kCache.SetFVF(0x102);
             // The format replaced the first declaration before this save, so the save must note
             // the format as the input in use. The restore then has to remove the second
             // declaration as well as bring back 0x102.
             kCache.SaveShaderStates();
             kCache.SetVertexDeclaration(pkSecond);
         },
         0x102, nullptr},
        {"declaration saved, format set since",
         [&](NiD3DStateCache& kCache) {
             kCache.SetFVF(0x102);
             kCache.SetVertexDeclaration(pkFirst);
             // The reverse of the case above: the declaration is in use here, so the restore must
             // drop the 0x142 set later, and the device reports format 0.
             kCache.SaveShaderStates();
             kCache.SetFVF(0x142);
         },
         0, pkFirst},
        {"format saved by a set that changed nothing",
         [](NiD3DStateCache& kCache) {
             kCache.SetFVF(0x142);
             kCache.SetFVF(0x102, true);
             // The code is already 0x102, so nothing is sent, but the save still happens and
             // replaces the saved 0x142. If a set without a change skipped its save, the restore
             // would bring back 0x142.
             kCache.SetFVF(0x102, true);
         },
         0x102, nullptr},
        {"declaration saved by a set that changed nothing",
         [&](NiD3DStateCache& kCache) {
             kCache.SetVertexDeclaration(pkSecond);
             kCache.SetVertexDeclaration(pkFirst, true);
             // The same rule for declarations: the repeated set saves the first one over the saved
             // second one.
             kCache.SetVertexDeclaration(pkFirst, true);
         },
         0, pkFirst},
    };
    for (const Case& kCase : akCases) {
        // Only the cache is new for each case. The device keeps the vertex input of the case
        // before, so the expected values must come from calls made in this one.
        MakeCache(true);
        kCase.m_kSaveAndChange(*m_spCache);
        m_spCache->RestoreShaderStates();
        // The device is asked instead of the cache, because it holds the format and the
        // declaration as one input and shows which of them was sent last.
        std::uint32_t uiFVF = 0;
        m_pkDevice->GetFvf(uiFVF);
        GfxVertexDeclaration* pkDeclaration = nullptr;
        m_pkDevice->GetVertexDeclaration(&pkDeclaration);
        // The getter hands out a reference of its own, which is given back at once. Afterwards the
        // pointer serves only for the comparison.
        if (pkDeclaration) pkDeclaration->Release();
        EXPECT_EQ(uiFVF, kCase.m_uiFVF) << kCase.m_pcName;
        EXPECT_EQ(pkDeclaration, kCase.m_pkDeclaration) << kCase.m_pcName;
    }
    m_spCache = nullptr;
    m_pkDevice->SetVertexDeclaration(nullptr);  // a bound declaration holds the device
    for (GfxVertexDeclaration* pkDeclaration : apkDeclarations) pkDeclaration->Release();
}

TEST_F(NiD3DStateCacheTest, SoftwareProcessingSwitchesOnlyOnMixedDevicesAndDropsTheVertexShader) {
    const std::uint32_t auiTokens[] = {0xFFFE0101, 0x0000FFFF};
    GfxVertexProgram* pkShader = nullptr;
    ASSERT_EQ(m_pkDevice->CreateVertexShader(auiTokens, &pkShader), kResultOk);
    m_pkDevice->Log().clear();
    m_spCache->SetVertexShader(pkShader);
    // Neither the repeated shader nor switching to the hardware processing already in use makes a
    // call.
    m_spCache->SetVertexShader(pkShader);
    m_spCache->SetSoftwareVertexProcessing(false);
    // The mode switch comes first in the log and the null shader after it. The shader must be set
    // again by whoever needs it after the switch.
    m_spCache->SetSoftwareVertexProcessing(true);
    EXPECT_TRUE(m_spCache->GetSoftwareVertexProcessing());
    EXPECT_EQ(m_spCache->GetVertexShader(), nullptr);
    EXPECT_EQ(TakeLog(), (Log{"SetVertexShader(program)", "SetSoftwareVertexProcessing(1)", "SetVertexShader(null)"}));

    MakeCache(false);
    // A cache told that its device is not mixed ignores the switch: the flag stays false and no
    // call is made.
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
    // A scale within 0.005 of 1 still counts as unscaled, while one 0.02 away needs normalising,
    // in both directions. Either flag alone turns it on even at a scale of exactly 1.
    const Case akCases[] = {{1.005f, false, false, 0}, {1.02f, false, false, 1}, {0.98f, false, false, 1},
                            {0.995f, false, false, 0}, {1.0f, true, false, 1},   {1.0f, false, true, 1}};
    for (const Case& kCase : akCases) {
        NiXform kTransform;
        kTransform.m_fScale = kCase.m_fScale;
        // The cache is shared by the cases, so both flags are written each time and none carries
        // over from the case before.
        m_spCache->SetNormalizeFlag(kCase.m_bNormalize);
        m_spCache->SetSkinningScaleFlag(kCase.m_bSkinningScale);
        m_spCache->UpdateNormalization(kTransform);
        EXPECT_EQ(m_spCache->GetRenderState(kRsNormalizeNormals), kCase.m_uiExpected) << kCase.m_fScale;
    }
}

TEST_F(NiD3DStateCacheTest, FogLimitNeverFallsToZero) {
    // Zero and negative limits are raised to 0.00001, since the distance past the far plane grows
    // with the inverse of the limit and would have no finite value at zero.
    m_spCache->SetFogLimit(0.0f);
    EXPECT_FLOAT_EQ(m_spCache->GetFogLimit(), 0.00001f);
    m_spCache->SetFogLimit(-2.0f);
    EXPECT_FLOAT_EQ(m_spCache->GetFogLimit(), 0.00001f);
    m_spCache->SetFogLimit(0.25f);
    // The value fits 1 / limit - 1, here 1 / 0.25 - 1 = 3. It tells how many times the fog depth
    // the fog goes on beyond the far plane.
    EXPECT_FLOAT_EQ(m_spCache->GetFogBeyondFar(), 3.0f);
}

// Render states are 32-bit integers. Those with a float meaning hold its bit pattern, so they are
// reinterpreted here and not converted.
float RenderStateFloat(const NiD3DStateCache& kCache, std::uint32_t uiState) {
    return std::bit_cast<float>(kCache.GetRenderState(uiState));
}

TEST_F(NiD3DStateCacheTest, FogRangeFollowsCameraDepthAndFogLimit) {
    GfxCaps kCaps;
    // Table fog needs both bits. With them, fog that is linear in depth uses the table mode, as
    // checked below.
    kCaps.m_uiRasterCaps = kRasterCapsFogTable | kRasterCapsWFog;
    m_spCache->ReadCaps(kCaps, false);
    m_spCache->SetCameraNearAndFar(10.0f, 110.0f);
    m_spCache->SetFogLimit(0.5f);
    NiPointer<NiFogProperty> spFog = new NiFogProperty;
    spFog->SetFog(true);
    spFog->SetDepth(0.25f);
    spFog->SetFogFunction(NiFogProperty::FOG_Z_LINEAR);
    spFog->SetFogColor(NiRgb(1.0f, 0.5f, 0.0f));
    m_spCache->ApplyFogProperty(*spFog);
    // t = (110 - 10) * 0.25 = 25.
    EXPECT_FLOAT_EQ(RenderStateFloat(*m_spCache, kRsFogDensity), 1.0f / 25.0f);
    // The start is the far distance minus t: 110 - 25 = 85. A limit of 0.5 adds 1 / 0.5 - 1 = 1
    // times t beyond the far plane, so the end is 110 + 25 = 135. At the far plane the fog is then
    // half way, which is the limit.
    EXPECT_FLOAT_EQ(RenderStateFloat(*m_spCache, kRsFogStart), 85.0f);
    EXPECT_FLOAT_EQ(RenderStateFloat(*m_spCache, kRsFogEnd), 135.0f);
    EXPECT_EQ(m_spCache->GetRenderState(kRsFogEnable), 1u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsFogTableMode), std::uint32_t{kFogLinear});
    EXPECT_EQ(m_spCache->GetRenderState(kRsFogVertexMode), std::uint32_t{kFogNone});
    EXPECT_EQ(m_spCache->GetRenderState(kRsRangeFogEnable), 0u);
    // Components are scaled by 255 and cut off, so 0.5 gives 127.5 and packs as 7F. The top byte,
    // alpha, is FF.
    EXPECT_EQ(m_spCache->GetRenderState(kRsFogColor), 0xFFFF7F00u);

    // Fog by range is calculated per vertex, so the linear mode moves from the table to the vertex
    // state even though table fog is supported.
    spFog->SetFogFunction(NiFogProperty::FOG_RANGE_SQ);
    m_spCache->ApplyFogProperty(*spFog);
    EXPECT_EQ(m_spCache->GetRenderState(kRsRangeFogEnable), 1u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsFogTableMode), std::uint32_t{kFogNone});
    EXPECT_EQ(m_spCache->GetRenderState(kRsFogVertexMode), std::uint32_t{kFogLinear});

    // With this function the device's own fog is switched off.
    spFog->SetFogFunction(NiFogProperty::FOG_VERTEX_ALPHA);
    m_spCache->ApplyFogProperty(*spFog);
    EXPECT_EQ(m_spCache->GetRenderState(kRsFogEnable), 0u);

    // A colour outside 0..1 packs clamped.
    spFog->SetFogFunction(NiFogProperty::FOG_Z_LINEAR);
    spFog->SetFogColor(NiRgb(-1.0f, 2.0f, 0.0f));
    m_spCache->ApplyFogProperty(*spFog);
    // -1 becomes 00 and 2 becomes FF. Without the clamp these components could spill into the
    // neighbouring bytes.
    EXPECT_EQ(m_spCache->GetRenderState(kRsFogColor), 0xFF00FF00u);
}

TEST_F(NiD3DStateCacheTest, StencilPropertyCullsByDrawModeAndSwap) {
    NiPointer<NiStencilProperty> spStencil = new NiStencilProperty;
    spStencil->SetStencilOn(true);
    spStencil->SetStencilFunction(NiStencilProperty::TEST_GREATER);
    spStencil->SetStencilReference(3);
    spStencil->SetStencilPassAction(NiStencilProperty::ACTION_REPLACE);
    spStencil->SetDrawMode(NiStencilProperty::DRAW_CCW_OR_BOTH);
    // The swap stands for a mirrored view, which reverses the winding of triangles. The same draw
    // mode therefore culls counter-clockwise here and clockwise further down, where the swap is
    // off.
    m_spCache->SetLeftRightSwap(true);
    m_spCache->ApplyStencilProperty(*spStencil);
    EXPECT_EQ(m_spCache->GetRenderState(kRsCullMode), std::uint32_t{kCullCounterClockwise});
    EXPECT_EQ(m_spCache->GetRenderState(kRsStencilEnable), 1u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsStencilFunc), std::uint32_t{kCmpGreater});
    EXPECT_EQ(m_spCache->GetRenderState(kRsStencilRef), 3u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsStencilPass), std::uint32_t{kStencilOpReplace});
    // The draw mode belongs to the stencil property but does not depend on the stencil test: with
    // the test off, the cull mode is still applied.
    spStencil->SetStencilOn(false);
    m_spCache->SetLeftRightSwap(false);
    m_spCache->ApplyStencilProperty(*spStencil);
    EXPECT_EQ(m_spCache->GetRenderState(kRsStencilEnable), 0u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsCullMode), std::uint32_t{kCullClockwise});
}

TEST_F(NiD3DStateCacheTest, AlphaPropertiesAndTheDefaultAlpha) {
    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty;
    spAlpha->SetAlphaBlending(true);
    spAlpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_ONE);
    spAlpha->SetDestBlendMode(NiAlphaProperty::ALPHA_DESTCOLOR);
    spAlpha->SetAlphaTesting(true);
    spAlpha->SetTestMode(NiAlphaProperty::TEST_GREATEREQUAL);
    spAlpha->SetTestRef(128);
    m_spCache->ApplyAlphaProperty(*spAlpha);
    // Each switch is sent before the values that go with it. The engine's values arrive
    // translated: ALPHA_ONE as 2, ALPHA_DESTCOLOR as 9 and TEST_GREATEREQUAL as 7, while the
    // reference 128 passes unchanged.
    EXPECT_EQ(TakeLog(), (Log{"SetRenderState(27, 1)", "SetRenderState(19, 2)", "SetRenderState(20, 9)",
                              "SetRenderState(15, 1)", "SetRenderState(25, 7)", "SetRenderState(24, 128)"}));
    m_spCache->ApplyAlphaProperty(*spAlpha);
    EXPECT_TRUE(TakeLog().empty());
    // Only the two switches are turned off. The blend factors, test function and reference stay
    // cached, so applying the same property again would send just the switches.
    m_spCache->ApplyDefaultAlpha();
    EXPECT_EQ(TakeLog(), (Log{"SetRenderState(27, 0)", "SetRenderState(15, 0)"}));
}

TEST_F(NiD3DStateCacheTest, CapsGiveTableFogBorderAddressingAndBlendMasks) {
    GfxCaps kCaps;
    kCaps.m_uiRasterCaps = kRasterCapsFogTable;  // without w-fog table fog is not used
    kCaps.m_uiTextureAddressCaps = kTextureAddressCapsBorder;
    // The masks are numbered by the engine's blend modes and not by the device's factors. One is
    // engine mode 0 and sets bit 0, the saturated source alpha is mode 10 and sets bit 10, and
    // zero is mode 1 and sets bit 1.
    kCaps.m_uiSrcBlendCaps = BlendCapsBit(kBlendOne) | BlendCapsBit(kBlendSrcAlphaSat);
    kCaps.m_uiDestBlendCaps = BlendCapsBit(kBlendZero);
    m_spCache->ReadCaps(kCaps, true);
    EXPECT_FALSE(m_spCache->GetTableFogSupported());
    EXPECT_TRUE(m_spCache->GetBorderAddressingSupported());
    EXPECT_EQ(m_spCache->GetSourceBlendMask(), 1u | 1u << 10);
    EXPECT_EQ(m_spCache->GetDestinationBlendMask(), 1u << 1);
    // The fixture's cache is on a mixed device: software processing starts off there.
    EXPECT_FALSE(m_spCache->GetSoftwareVertexProcessing());
    // On a device that is not mixed, the flag passed to ReadCaps is taken as it is.
    MakeCache(false);
    m_spCache->ReadCaps(kCaps, true);
    EXPECT_TRUE(m_spCache->GetSoftwareVertexProcessing());
}

TEST_F(NiD3DStateCacheTest, InitRenderStatesSendsEveryKnownStateItsDefault) {
    // The depth test default is chosen by the program, so a value of 0 is set here and must turn
    // up in the first logged call.
    NiD3DStateCache::SetDefaultZEnable(kZbFalse);
    m_spCache->InitRenderStates();
    const auto kStates = AllRenderStates();
    const Log kLog = TakeLog();
    // A fresh cache sends each known state exactly once, so the log has as many lines as there are
    // states.
    ASSERT_EQ(kLog.size(), kStates.size());
    EXPECT_EQ(NiD3DStateCache::GetRenderStateDefaultCount(), 103u);
    for (std::size_t i = 0; i < kStates.size(); ++i) {
        const std::uint32_t uiDefault = NiD3DStateCache::GetRenderStateDefault(kStates[i]);
        // A state without a default would go unnoticed in the comparison below if both sides were
        // kUnknown, so this is ruled out first.
        EXPECT_NE(uiDefault, NiD3DStateCache::kUnknown) << kStates[i];
        EXPECT_EQ(m_spCache->GetRenderState(kStates[i]), uiDefault);
    }
    EXPECT_EQ(kLog.front(), "SetRenderState(7, 0)");
    // The documented values the renderer relies on.
    EXPECT_EQ(m_spCache->GetRenderState(kRsFillMode), std::uint32_t{kFillSolid});
    EXPECT_EQ(m_spCache->GetRenderState(kRsShadeMode), std::uint32_t{kShadeGouraud});
    EXPECT_EQ(m_spCache->GetRenderState(kRsZWriteEnable), 1u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsCullMode), std::uint32_t{kCullCounterClockwise});
    EXPECT_EQ(m_spCache->GetRenderState(kRsZFunc), std::uint32_t{kCmpLessEqual});
    EXPECT_EQ(m_spCache->GetRenderState(kRsAlphaFunc), std::uint32_t{kCmpAlways});
    EXPECT_EQ(m_spCache->GetRenderState(kRsLighting), 1u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsColorWriteEnable), 15u);
    EXPECT_FLOAT_EQ(RenderStateFloat(*m_spCache, kRsPointSizeMax), 64.0f);
    // Defaults are saved too: a restore right after changes nothing.
    m_spCache->RestoreAllRenderStates();
    EXPECT_TRUE(TakeLog().empty());
    // The setting is static and would otherwise reach the tests that run later.
    NiD3DStateCache::SetDefaultZEnable(kZbTrue);
}

TEST_F(NiD3DStateCacheTest, InitTextureStageStatesDisablesLaterStagesAndSendsEverySamplerDefault) {
    m_spCache->InitTextureStageStates(2);
    const Log kLog = TakeLog();
    // Two stages with 17 stage states and 13 sampler states each give 60 calls.
    EXPECT_EQ(kLog.size(), 2u * (17u + 13u));
    EXPECT_EQ(m_spCache->GetTextureStageState(0, kTssColorOp), std::uint32_t{kTopModulate});
    EXPECT_EQ(m_spCache->GetTextureStageState(0, kTssAlphaOp), std::uint32_t{kTopSelectArg1});
    EXPECT_EQ(m_spCache->GetTextureStageState(1, kTssColorOp), std::uint32_t{kTopDisable});
    EXPECT_EQ(m_spCache->GetTextureStageState(1, kTssAlphaOp), std::uint32_t{kTopDisable});
    // Each stage reads the texture coordinates of its own number, so the default for stage 1 is 1
    // and not 0.
    EXPECT_EQ(m_spCache->GetTextureStageState(1, kTssTexCoordIndex), 1u);
    EXPECT_EQ(m_spCache->GetTextureStageState(1, kTssResultArg), std::uint32_t{kTaCurrent});
    EXPECT_EQ(m_spCache->GetSamplerState(1, kSampMaxAnisotropy), 1u);
    EXPECT_EQ(m_spCache->GetSamplerState(1, kSampDMapOffset), 256u);
    // Stage 2 is past the count passed in, so it was not sent and stays unknown.
    EXPECT_EQ(m_spCache->GetTextureStageState(2, kTssColorOp), NiD3DStateCache::kUnknown);
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetSamplerState(1, 7, 0)"), kLog.end());
    // Both values equal the defaults just sent, so setting them again makes no call.
    m_spCache->SetSamplerState(0, kSampMinFilter, kFilterPoint);
    m_spCache->SetTextureStageState(1, kTssTexCoordIndex, 1);
    EXPECT_TRUE(TakeLog().empty());
}

// A device reset sets every stage and sampler back, also those past the device's count and
// the states without a default: the same set after the reset must reach the device again.
TEST_F(NiD3DStateCacheTest, StatesSetBeforeADeviceResetAreSentAgainAfterIt) {
    struct Case {
        const char* m_pcName;
        bool m_bSampler;
        std::uint32_t m_uiStage;
        std::uint32_t m_uiState;
        std::uint32_t m_uiValue;
    };
    // Each row picks a state that the defaults for two stages do not send: a sampler or a stage
    // beyond them, or a stage state that has no default.
    const Case akCases[] = {
        {"sampler past the count", true, 9, kSampAddressU, 3},
        {"stage past the count", false, 3, kTssColorOp, 4},
        {"stage state without a default", false, 0, kTssConstant, 5},
    };
    for (const Case& kCase : akCases) {
        MakeCache(true);
        m_spCache->InitDeviceDefaults(2);
        // Used before and after the reset with the same values, so the second call looks like a
        // repeat to a cache that still remembers the first.
        const auto Set = [&] {
            if (kCase.m_bSampler) {
                m_spCache->SetSamplerState(kCase.m_uiStage, kCase.m_uiState, kCase.m_uiValue);
            } else {
                m_spCache->SetTextureStageState(kCase.m_uiStage, kCase.m_uiState, kCase.m_uiValue);
            }
        };
        Set();
        GfxPresentParams kParams = m_pkDevice->GetPresentParams();
        // The device is reset with the parameters it already has. What matters is that it loses
        // its states, which the cache does not see for itself.
        ASSERT_EQ(m_pkDevice->Reset(kParams), kResultOk);
        // Besides sending the defaults, this call must make the cache forget the states it sends
        // no default for. Otherwise the set below would be dropped as a repeat and the device
        // would keep its own value.
        m_spCache->InitDeviceDefaults(2);
        Set();
        // The value is read from the device, since the cache would report the expected one even if
        // the call had been held back.
        std::uint32_t uiValue = 0;
        if (kCase.m_bSampler) {
            m_pkDevice->GetSamplerState(kCase.m_uiStage, kCase.m_uiState, uiValue);
        } else {
            m_pkDevice->GetTextureStageState(kCase.m_uiStage, kCase.m_uiState, uiValue);
        }
        EXPECT_EQ(uiValue, kCase.m_uiValue) << kCase.m_pcName;
    }
}

TEST_F(NiD3DStateCacheTest, SamplerDefaultsAreSavedSoARestoreRightAfterInitKeepsThem) {
    m_spCache->InitTextureStageStates(1);
    TakeLog();
    const struct {
        std::uint32_t m_uiState;
        std::uint32_t m_uiDefault;
    } akCases[] = {{kSampAddressU, kAddressWrap},   {kSampAddressV, kAddressWrap},  {kSampAddressW, kAddressWrap},
                   {kSampBorderColor, 0},           {kSampMagFilter, kFilterPoint}, {kSampMinFilter, kFilterPoint},
                   {kSampMipFilter, kFilterNone},   {kSampMipMapLodBias, 0},        {kSampMaxMipLevel, 0},
                   {kSampMaxAnisotropy, 1},         {kSampSrgbTexture, 0},          {kSampElementIndex, 0},
                   {kSampDMapOffset, 256}};
    for (const auto& kCase : akCases) {
        // A restore puts the saved value in place of the current one. As the initialisation stores
        // each default as both, the value stays and no call follows. Were only the current value
        // stored, the restore would bring back kUnknown.
        m_spCache->RestoreSamplerState(0, kCase.m_uiState);
        EXPECT_EQ(m_spCache->GetSamplerState(0, kCase.m_uiState), kCase.m_uiDefault) << "state " << kCase.m_uiState;
        EXPECT_TRUE(TakeLog().empty()) << "state " << kCase.m_uiState;
    }
}

TEST_F(NiD3DStateCacheTest, InitDeviceDefaultsSendsItsStatesInOrder) {
    m_spCache->InitDeviceDefaults(1);
    Log kLog = TakeLog();
    // The defaults for one stage come first: all render states, then 17 stage states, then 13
    // sampler states.
    const std::size_t uiInitLines = AllRenderStates().size() + 17 + 13;
    // The lines after the defaults are cut out with iterators below, so a shorter log must stop
    // the test here.
    ASSERT_GE(kLog.size(), uiInitLines);
    EXPECT_EQ(kLog[AllRenderStates().size()], "SetTextureStageState(0, 1, 4)");
    // After the defaults only what differs from them reaches the device, in order.
    const Log kTail(kLog.begin() + static_cast<std::ptrdiff_t>(uiInitLines), kLog.end());
    // Each line changes a default sent just before. The source blend goes from 2 to 5, for
    // example, the depth function from 4 to 8 and depth writes from 1 to 0. A state that already
    // has the wanted value makes no call.
    EXPECT_EQ(kTail, (Log{"SetRenderState(22, 2)", "SetRenderState(19, 5)", "SetRenderState(20, 6)",
                          "SetRenderState(23, 8)", "SetRenderState(14, 0)", "SetRenderState(140, 3)",
                          "SetRenderState(143, 1)"}));
    // Table fog switches the table mode to linear as well.
    GfxCaps kCaps;
    kCaps.m_uiRasterCaps = kRasterCapsFogTable | kRasterCapsWFog;
    m_spCache->ReadCaps(kCaps, false);
    m_spCache->InitDeviceDefaults(1);
    kLog = TakeLog();
    // The search starts after the defaults, so a line for the same state among them cannot satisfy
    // the check.
    EXPECT_NE(std::find(kLog.begin() + static_cast<std::ptrdiff_t>(uiInitLines), kLog.end(), "SetRenderState(35, 3)"),
              kLog.end());
}

TEST_F(NiD3DStateCacheTest, InitDeviceDefaultsTakesTheEnginesDefaultFogColour) {
    NiFogProperty::SetDefaultColor(NiRgb(0.0f, 1.0f, 0.5f));
    m_spCache->InitDeviceDefaults(1);
    // The cache has already taken the colour over, so the static default can go back before the
    // checks.
    NiFogProperty::SetDefaultColor(NiRgb());
    // Half of 255 is 127.5, which is cut off to 7F in the blue byte.
    EXPECT_EQ(m_spCache->GetPackedFogColor(), 0xFF00FF7Fu);
    // The device's fog colour was cleared to 0, so a fog of the default colour still sends it.
    EXPECT_EQ(m_spCache->GetRenderState(kRsFogColor), 0u);
    NiPointer<NiFogProperty> spFog = new NiFogProperty;
    spFog->SetFog(true);
    spFog->SetFogColor(NiRgb(0.0f, 1.0f, 0.5f));
    m_spCache->SetCameraNearAndFar(1.0f, 101.0f);
    // The packed colour in the cache already matches this property. The render state must still
    // change, because a comparison with the packed colour alone would leave the device at 0.
    m_spCache->ApplyFogProperty(*spFog);
    EXPECT_EQ(m_spCache->GetRenderState(kRsFogColor), 0xFF00FF7Fu);
}

TEST_F(NiD3DStateCacheTest, MaterialIsSentOnlyWhenItOrItsRevisionChanges) {
    NiPointer<NiMaterialProperty> spFirst = new NiMaterialProperty;
    NiPointer<NiMaterialProperty> spSecond = new NiMaterialProperty;
    spFirst->SetDiffuseColor(NiRgb(1.0f, 0.0f, 0.0f));
    spFirst->SetAlpha(0.5f);
    m_spCache->ApplyMaterialProperty(*spFirst);
    // Same property and same revision as the current material, so only the first call is sent.
    m_spCache->ApplyMaterialProperty(*spFirst);
    EXPECT_EQ(TakeLog().size(), 1u);
    EXPECT_FLOAT_EQ(m_pkDevice->GetMaterial().m_kDiffuse.m_fR, 1.0f);
    // The material's alpha goes into the colours, which is why the specular one carries 0.5 as
    // well.
    EXPECT_FLOAT_EQ(m_pkDevice->GetMaterial().m_kSpecular.m_fA, 0.5f);
    // The cache hangs its converted material on the property itself. Later applications find it
    // there, and the cache has to take it off again when it goes.
    EXPECT_NE(spFirst->GetRendererData(), nullptr);

    spFirst->SetDiffuseColor(NiRgb(0.0f, 1.0f, 0.0f));
    m_spCache->ApplyMaterialProperty(*spFirst);  // same revision: the cached material stays
    EXPECT_TRUE(TakeLog().empty());
    // Changing a colour does not raise the revision by itself. Whoever edits a material must do
    // this, or the device keeps the old values.
    spFirst->IncrementRevisionID();
    m_spCache->ApplyMaterialProperty(*spFirst);
    EXPECT_EQ(TakeLog().size(), 1u);
    EXPECT_FLOAT_EQ(m_pkDevice->GetMaterial().m_kDiffuse.m_fG, 1.0f);

    m_spCache->ApplyMaterialProperty(*spSecond);
    // Dropping the data of the current material also leaves the cache with no current one, so the
    // same property counts as new below. One send before and one after make 2.
    m_spCache->DropMaterialData(spSecond);
    EXPECT_EQ(spSecond->GetRendererData(), nullptr);
    m_spCache->ApplyMaterialProperty(*spSecond);  // none current: sent again
    EXPECT_EQ(TakeLog().size(), 2u);
    // A cache going away leaves no material pointing at its data.
    m_spCache = nullptr;
    EXPECT_EQ(spFirst->GetRendererData(), nullptr);
}

TEST_F(NiD3DStateCacheTest, ApplyingTheSamePropertyStateAgainMakesNoDeviceCall) {
    // The core library is started before the property state is created and shut down after
    // everything made in the inner block is gone.
    NiCoreLibrary::Startup();
    {
        NiPointer<NiActiveProperties> spState = new NiActiveProperties();
        NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty;
        spAlpha->SetAlphaBlending(true);
        spState->SetProperty(spAlpha);
        NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty;
        spState->SetProperty(spMaterial);
        m_spCache->ApplyPropertyState(*spState);
        const Log kFirst = TakeLog();
        ASSERT_FALSE(kFirst.empty());
        // Wireframe first, fog last.
        EXPECT_EQ(kFirst.front(), "SetRenderState(8, 3)");
        EXPECT_EQ(kFirst.back(), "SetRenderState(28, 0)");
        // Each property is checked state by state against the cached values, so a second pass over
        // an unchanged set makes no call at all.
        m_spCache->ApplyPropertyState(*spState);
        EXPECT_TRUE(TakeLog().empty());
        // The cache is released inside the block too, so nothing it holds outlives the library.
        m_spCache = nullptr;
    }
    NiCoreLibrary::Shutdown();
}

// The render states start from the device's documented defaults: those listed below, 0 for
// every other one, and the depth test as the creator chose.
TEST_F(NiD3DStateCacheTest, EveryRenderStateStartsFromItsDocumentedDefault) {
    // States with a float meaning are stored as bit patterns, so the integer comparison needs the
    // pattern of 1.0 and not the number 1.
    constexpr std::uint32_t kOne = std::bit_cast<std::uint32_t>(1.0f);
    constexpr std::uint32_t kAll = 0xFFFFFFFF;
    const std::pair<std::uint32_t, std::uint32_t> akNonZero[] = {
        {kRsZEnable, 2},
        {kRsFillMode, 3},
        {kRsShadeMode, 2},
        {kRsZWriteEnable, 1},
        {kRsLastPixel, 1},
        {kRsSrcBlend, 2},
        {kRsDestBlend, 1},
        {kRsCullMode, 3},
        {kRsZFunc, 4},
        {kRsAlphaFunc, 8},
        {kRsFogEnd, kOne},
        {kRsFogDensity, kOne},
        {kRsStencilFail, 1},
        {kRsStencilZFail, 1},
        {kRsStencilPass, 1},
        {kRsStencilFunc, 8},
        {kRsStencilMask, kAll},
        {kRsStencilWriteMask, kAll},
        {kRsTextureFactor, kAll},
        {kRsClipping, 1},
        {kRsLighting, 1},
        {kRsColorVertex, 1},
        {kRsLocalViewer, 1},
        {kRsDiffuseMaterialSource, 1},
        {kRsSpecularMaterialSource, 2},
        {kRsPointSize, kOne},
        {kRsPointSizeMin, kOne},
        {kRsPointScaleA, kOne},
        {kRsMultisampleAntialias, 1},
        {kRsMultisampleMask, kAll},
        {kRsPointSizeMax, std::bit_cast<std::uint32_t>(64.0f)},
        {kRsColorWriteEnable, 0xF},
        {kRsBlendOp, 1},
        {kRsPositionDegree, 3},
        {kRsNormalDegree, 1},
        {kRsMinTessellationLevel, kOne},
        {kRsMaxTessellationLevel, kOne},
        {kRsAdaptiveTessZ, kOne},
        {kRsCcwStencilFail, 1},
        {kRsCcwStencilZFail, 1},
        {kRsCcwStencilPass, 1},
        {kRsCcwStencilFunc, 8},
        {kRsColorWriteEnable1, 0xF},
        {kRsColorWriteEnable2, 0xF},
        {kRsColorWriteEnable3, 0xF},
        {kRsBlendFactor, kAll},
        {kRsSrcBlendAlpha, 2},
        {kRsDestBlendAlpha, 1},
        {kRsBlendOpAlpha, 1},
    };
    // The value 2 matches the first row of the table and shows that the creator's choice is passed
    // on as it is.
    NiD3DStateCache::SetDefaultZEnable(2);
    m_spCache->InitRenderStates();
    NiD3DStateCache::SetDefaultZEnable(kZbTrue);
    for (const std::uint32_t uiState : AllRenderStates()) {
        const auto* pkFound = std::find_if(std::begin(akNonZero), std::end(akNonZero),
                                           [uiState](const auto& kRow) { return kRow.first == uiState; });
        // A state missing from the table is expected to be 0, so a new state with another default
        // needs a row here.
        const std::uint32_t uiExpected = pkFound == std::end(akNonZero) ? 0u : pkFound->second;
        EXPECT_EQ(m_spCache->GetRenderState(uiState), uiExpected) << "state " << uiState;
        // The device is read too: the cached copy and the value that was sent must agree.
        std::uint32_t uiOnDevice = 0;
        m_pkDevice->GetRenderState(uiState, uiOnDevice);
        EXPECT_EQ(uiOnDevice, uiExpected) << "state " << uiState;
    }
}

// Every stage starts from the same texture-stage defaults, except that only the first one
// combines colours and each later one reads the coordinates of its own number.
TEST_F(NiD3DStateCacheTest, EveryTextureStageStartsFromTheStageDefaults) {
    // Three stages are set up so that a later stage can be checked whose number, 2, differs from
    // both 0 and 1.
    m_spCache->InitTextureStageStates(3);
    // The first value is for stage 0 and the later one for stage 2. They differ in the colour and
    // alpha operations, which are disabled on later stages, and in the coordinate index.
    struct Row {
        std::uint32_t m_uiState;
        std::uint32_t m_uiFirst;
        std::uint32_t m_uiLater;
    };
    const Row akRows[] = {
        {kTssColorOp, kTopModulate, kTopDisable},
        {kTssColorArg1, kTaTexture, kTaTexture},
        {kTssColorArg2, kTaCurrent, kTaCurrent},
        {kTssAlphaOp, kTopSelectArg1, kTopDisable},
        {kTssAlphaArg1, kTaTexture, kTaTexture},
        {kTssAlphaArg2, kTaCurrent, kTaCurrent},
        {kTssBumpEnvMat00, 0, 0},
        {kTssBumpEnvMat01, 0, 0},
        {kTssBumpEnvMat10, 0, 0},
        {kTssBumpEnvMat11, 0, 0},
        {kTssTexCoordIndex, 0, 2},
        {kTssBumpEnvLScale, 0, 0},
        {kTssBumpEnvLOffset, 0, 0},
        {kTssTextureTransformFlags, 0, 0},
        {kTssColorArg0, 0, 0},
        {kTssAlphaArg0, 0, 0},
        {kTssResultArg, kTaCurrent, kTaCurrent},
    };
    for (const Row& kRow : akRows) {
        EXPECT_EQ(m_spCache->GetTextureStageState(0, kRow.m_uiState), kRow.m_uiFirst) << "state " << kRow.m_uiState;
        EXPECT_EQ(m_spCache->GetTextureStageState(2, kRow.m_uiState), kRow.m_uiLater) << "state " << kRow.m_uiState;
    }
}

// Each rendering property turns into its device states through the mapping tables.
TEST_F(NiD3DStateCacheTest, PropertiesTurnIntoTheirDeviceStates) {
    using States = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Each helper returns a function that builds a property and applies it to the cache it is
    // given. The flag is captured by value, because the returned function is called long after the
    // helper has ended.
    const auto Shade = [](bool bOn) {
        return [bOn](NiD3DStateCache& kCache) {
            NiPointer<NiShadeProperty> spShade = new NiShadeProperty;
            spShade->SetSmooth(bOn);
            kCache.ApplyShadeProperty(*spShade);
        };
    };
    const auto Dither = [](bool bOn) {
        return [bOn](NiD3DStateCache& kCache) {
            NiPointer<NiDitherProperty> spDither = new NiDitherProperty;
            spDither->SetDither(bOn);
            kCache.ApplyDitherProperty(*spDither);
        };
    };
    const auto Specular = [](bool bOn) {
        return [bOn](NiD3DStateCache& kCache) {
            NiPointer<NiSpecularProperty> spSpecular = new NiSpecularProperty;
            spSpecular->SetSpecular(bOn);
            kCache.ApplySpecularProperty(*spSpecular);
        };
    };
    const auto ZBuffer = [](bool bTest, bool bWrite) {
        return [bTest, bWrite](NiD3DStateCache& kCache) {
            NiPointer<NiZBufferProperty> spZBuffer = new NiZBufferProperty;
            spZBuffer->SetZBufferTest(bTest);
            spZBuffer->SetZBufferWrite(bWrite);
            // Greater maps to 5. The function is set with the test on and off, so the rows can
            // show that it is sent only with the test on.
            spZBuffer->SetTestFunction(NiAlphaProperty::TEST_GREATER);
            kCache.ApplyZBufferProperty(*spZBuffer);
        };
    };
    const auto Stencil = [](bool bOn) {
        return [bOn](NiD3DStateCache& kCache) {
            NiPointer<NiStencilProperty> spStencil = new NiStencilProperty;
            // The other settings are the same with the stencil on or off, so a difference between
            // the two rows comes from this switch alone.
            spStencil->SetStencilOn(bOn);
            spStencil->SetStencilFunction(NiStencilProperty::TEST_LESSEQUAL);
            spStencil->SetStencilReference(7);
            spStencil->SetStencilMask(0xF0);
            spStencil->SetStencilFailAction(NiStencilProperty::ACTION_ZERO);
            spStencil->SetStencilPassZFailAction(NiStencilProperty::ACTION_INVERT);
            spStencil->SetStencilPassAction(NiStencilProperty::ACTION_INCREMENT);
            spStencil->SetDrawMode(NiStencilProperty::DRAW_BOTH);
            kCache.ApplyStencilProperty(*spStencil);
        };
    };
    struct Case {
        const char* m_pcName;
        std::function<void(NiD3DStateCache&)> m_kApply;
        States m_kExpected;
    };
    // kUnknown in a row means that the property must leave that state alone. The depth function is
    // not sent without the depth test, nor the stencil mask without the stencil test, but depth
    // writes and the cull mode are sent either way.
    const Case akCases[] = {
        {"smooth shading", Shade(true), {{kRsShadeMode, 2}}},
        {"flat shading", Shade(false), {{kRsShadeMode, 1}}},
        {"dither on", Dither(true), {{kRsDitherEnable, 1}}},
        {"dither off", Dither(false), {{kRsDitherEnable, 0}}},
        {"specular on", Specular(true), {{kRsSpecularEnable, 1}}},
        {"specular off", Specular(false), {{kRsSpecularEnable, 0}}},
        {"depth test without writes", ZBuffer(true, false), {{kRsZEnable, 1}, {kRsZFunc, 5}, {kRsZWriteEnable, 0}}},
        {"depth writes without test", ZBuffer(false, true),
         {{kRsZEnable, 0}, {kRsZFunc, NiD3DStateCache::kUnknown}, {kRsZWriteEnable, 1}}},
        {"stencil on", Stencil(true),
         {{kRsStencilEnable, 1}, {kRsStencilFunc, 4}, {kRsStencilRef, 7}, {kRsStencilMask, 0xF0},
          {kRsStencilFail, 2}, {kRsStencilZFail, 6}, {kRsStencilPass, 4}, {kRsCullMode, 1}}},
        {"stencil off", Stencil(false),
         {{kRsStencilEnable, 0}, {kRsStencilMask, NiD3DStateCache::kUnknown}, {kRsCullMode, 1}}},
    };
    for (const Case& kCase : akCases) {
        // Each case needs an untouched cache. A value left by the case before could hide a missing
        // call and would break the rows that expect kUnknown.
        MakeCache(true);
        kCase.m_kApply(*m_spCache);
        for (const auto& [uiState, uiValue] : kCase.m_kExpected) {
            EXPECT_EQ(m_spCache->GetRenderState(uiState), uiValue) << kCase.m_pcName << ", state " << uiState;
        }
    }
}

// The device material carries the four colours, each with the material's alpha, and the
// specular power.
TEST_F(NiD3DStateCacheTest, TheDeviceMaterialCarriesEveryColourWithTheAlphaAndThePower) {
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty;
    // The colours use different components and amounts, so two of them being mixed up would show
    // in the checks below.
    spMaterial->SetDiffuseColor(NiRgb(0.5f, 0.0f, 0.0f));
    spMaterial->SetAmbientColor(NiRgb(0.0f, 0.25f, 0.0f));
    spMaterial->SetSpecularColor(NiRgb(0.0f, 0.0f, 0.75f));
    spMaterial->SetEmittance(NiRgb(0.125f, 0.375f, 0.625f));
    spMaterial->SetShineness(12.5f);
    spMaterial->SetAlpha(0.5f);
    m_spCache->ApplyMaterialProperty(*spMaterial);
    // Refers to the material as the device holds it, so the checks see what was really sent.
    const GfxMaterial& kSent = m_pkDevice->GetMaterial();
    const struct {
        const char* m_pcName;
        GfxColorValue m_kSent;
        float m_afExpected[4];
    } akColours[] = {
        {"diffuse", kSent.m_kDiffuse, {0.5f, 0.0f, 0.0f, 0.5f}},
        {"ambient", kSent.m_kAmbient, {0.0f, 0.25f, 0.0f, 0.5f}},
        {"specular", kSent.m_kSpecular, {0.0f, 0.0f, 0.75f, 0.5f}},
        {"emissive", kSent.m_kEmissive, {0.125f, 0.375f, 0.625f, 0.5f}},
    };
    for (const auto& kColour : akColours) {
        EXPECT_FLOAT_EQ(kColour.m_kSent.m_fR, kColour.m_afExpected[0]) << kColour.m_pcName;
        EXPECT_FLOAT_EQ(kColour.m_kSent.m_fG, kColour.m_afExpected[1]) << kColour.m_pcName;
        EXPECT_FLOAT_EQ(kColour.m_kSent.m_fB, kColour.m_afExpected[2]) << kColour.m_pcName;
        EXPECT_FLOAT_EQ(kColour.m_kSent.m_fA, kColour.m_afExpected[3]) << kColour.m_pcName;
    }
    EXPECT_FLOAT_EQ(kSent.m_fPower, 12.5f);
    m_spCache = nullptr;  // no renderer tells this cache when the material goes
}

// A format code or declaration that goes away is forgotten as the saved one too, so a later
// restore never brings it back.
TEST_F(NiD3DStateCacheTest, AClearedFormatOrDeclarationIsNoLongerRestored) {
    m_spCache->SetFVF(0x142);
    // This saves 0x142 and puts 0x102 in use. Clearing 0x142 then concerns the saved code only,
    // and the restore falls back to the position-only format.
    m_spCache->SetFVF(0x102, true);
    m_spCache->ClearFVF(0x142);
    m_spCache->RestoreFVF();
    EXPECT_EQ(m_spCache->GetFVF(), NiD3DStateCache::kFvfPositionOnly);

    const GfxVertexElement akElements[] = {{0, 0, kDeclFloat3, kDeclMethodDefault, kDeclUsagePosition, 0},
                                           {kDeclEndStream, 0, kDeclUnused, 0, 0, 0}};
    GfxVertexDeclaration* apkDeclarations[2] = {};
    for (GfxVertexDeclaration*& rpkDeclaration : apkDeclarations) {
        ASSERT_EQ(m_pkDevice->CreateVertexDeclaration(akElements, &rpkDeclaration), kResultOk);
    }
    m_spCache->SetVertexDeclaration(apkDeclarations[0]);
    m_spCache->SetVertexDeclaration(apkDeclarations[1], true);
    // The cleared declaration is the saved one, not the one in use. With nothing left to bring
    // back, the restore keeps the second declaration, whereas the format above falls back to a
    // fixed code.
    m_spCache->ClearVertexDeclaration(apkDeclarations[0]);
    m_spCache->RestoreVertexDeclaration();
    EXPECT_EQ(m_spCache->GetVertexDeclaration(), apkDeclarations[1]);
    m_spCache = nullptr;
    // The device lets go of the bound declaration before the test gives back its own references.
    m_pkDevice->SetVertexDeclaration(nullptr);
    for (GfxVertexDeclaration* pkDeclaration : apkDeclarations) pkDeclaration->Release();
}

TEST(NiD3DStateCacheTables, EngineValuesMapToDeviceValues) {
    // The index is the engine's blend mode and the entry the device's factor. The two orders
    // differ, so mode 0 gives 2 and mode 1 gives 1.
    const std::uint32_t auiBlend[] = {2, 1, 3, 4, 9, 10, 5, 6, 7, 8, 11};
    for (std::uint32_t i = 0; i < 11; ++i) EXPECT_EQ(NiD3DStateCache::BlendFactor(i), auiBlend[i]) << i;
    // The engine counts from always to never, the device the other way about at its ends: test 0
    // gives 8 and test 7 gives 1.
    const std::uint32_t auiTest[] = {8, 2, 3, 4, 5, 6, 7, 1};
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(NiD3DStateCache::TestFunction(i), auiTest[i]) << i;
        // Stencil functions keep the device's order and are only shifted by one, so they cannot
        // share the table of the other tests.
        EXPECT_EQ(NiD3DStateCache::StencilFunction(i), i + 1) << i;
    }
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(NiD3DStateCache::StencilAction(i), i + 1) << i;
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(NiD3DStateCache::VertexBlend(i), i) << i;
    // A mode past the end of the table gives 0, which is not a value of any entry.
    EXPECT_EQ(NiD3DStateCache::BlendFactor(11), 0u);
}

TEST(NiD3DStateCacheTables, CullModeFollowsDrawModeAndLeftRightSwap) {
    struct Case {
        std::uint32_t m_uiDrawMode;
        bool m_bSwap;
        std::uint32_t m_uiCull;
    };
    // Modes 0 and 1 cull alike and mode 2 culls the opposite side. The swap exchanges the two
    // sides, and mode 3 draws both, so it has no side to exchange.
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

// A pass switching off the stages it leaves unused, again after a change or with other
// limits, sends exactly what the sets one by one would send.
TEST_F(NiD3DStateCacheTest, DisablingStagesAgainSendsWhatChangedSince) {
    GfxTexture* pkMade = nullptr;
    ASSERT_EQ(m_pkDevice->CreateTexture(4, 4, 1, 0, kFormatX8R8G8B8, kPoolManaged, &pkMade), kResultOk);
    struct Case {
        const char* m_pcName;
        // A plain function pointer is enough because the changes capture nothing. The texture is
        // passed in as an argument for that reason.
        void (*m_pfnChange)(NiD3DStateCacheBase& kCache, GfxBaseTexture* pkTexture);
        std::uint32_t m_uiFirst;
        std::uint32_t m_uiSamplers;
        std::vector<std::string> m_kExpected;
    };
    // Each row starts from stages 1 to 3 and samplers up to 5 switched off. A stage is switched
    // off by its colour operation, alpha operation and transform flags, a sampler by a null
    // texture. Only what the change or the wider limits left different may be sent: a later first
    // stage sends nothing, an earlier one the three states of stage 0.
    const Case akCases[] = {
        {"repeat", [](NiD3DStateCacheBase&, GfxBaseTexture*) {}, 1, 6, {}},
        {"later first stage", [](NiD3DStateCacheBase&, GfxBaseTexture*) {}, 2, 6, {}},
        {"colour operation of a covered stage",
         [](NiD3DStateCacheBase& kCache, GfxBaseTexture*) { kCache.SetTextureStageState(2, kTssColorOp, 4); }, 1, 6,
         {"SetTextureStageState(2, 1, 1)"}},
        {"transform flags of a covered stage",
         [](NiD3DStateCacheBase& kCache, GfxBaseTexture*) {
             kCache.SetTextureStageState(3, kTssTextureTransformFlags, 2);
         },
         1, 6, {"SetTextureStageState(3, 24, 0)"}},
        {"texture of a sampler-only stage",
         [](NiD3DStateCacheBase& kCache, GfxBaseTexture* pkTexture) { kCache.SetTexture(5, pkTexture); }, 1, 6,
         {"SetTexture(5, null)"}},
        {"a stage below the first",
         [](NiD3DStateCacheBase& kCache, GfxBaseTexture*) { kCache.SetTextureStageState(0, kTssColorOp, 2); }, 1, 6,
         {}},
        {"earlier first stage", [](NiD3DStateCacheBase&, GfxBaseTexture*) {}, 0, 6,
         {"SetTextureStageState(0, 1, 1)", "SetTextureStageState(0, 4, 1)", "SetTextureStageState(0, 24, 0)"}},
        {"more samplers", [](NiD3DStateCacheBase&, GfxBaseTexture*) {}, 1, 8,
         {"SetTexture(6, null)", "SetTexture(7, null)"}},
    };
    for (const Case& kCase : akCases) {
        NiPointer<NiD3DStateCacheBase> spCache = new NiD3DStateCacheBase(m_pkDevice);
        // Stage 0 gets a working colour operation, and samplers 6 and 7 get a texture. All of them
        // lie outside the first call's limits, so the rows with wider limits have something left
        // to switch off.
        spCache->SetTextureStageState(0, kTssColorOp, 4);
        spCache->SetTexture(6, pkMade);
        spCache->SetTexture(7, pkMade);
        // Covers stages 1 to 3 and samplers up to 5, because both limits are one past the last.
        spCache->DisableStages(1, 4, 6);
        kCase.m_pfnChange(*spCache, pkMade);
        // The calls of the setup and of the change are dropped, so the log shows the second
        // disabling alone.
        TakeLog();
        spCache->DisableStages(kCase.m_uiFirst, 4, kCase.m_uiSamplers);
        EXPECT_EQ(TakeLog(), kCase.m_kExpected) << kCase.m_pcName;
        // Samplers 6 and 7 may still hold the texture. It is unbound here, so that the next case
        // starts clean and the release at the end finds no binding left.
        spCache->RemoveTexture(pkMade);
    }
    pkMade->Release();
}

} // namespace
