/*
 * Checks how a DirectX 9 style renderer gets created and what state it holds afterwards. The
 * fixture tests script a recording graphics system first (create results, caps, format checks,
 * sample qualities), then call Make, then read the outcome back through the renderer's getters,
 * its last error text or the call log. Scripting comes before Make because the choices under test
 * are made during creation. Table tests reuse the fixture's renderer pointer, so they clear it
 * after a successful row and the next creation starts without an old device. One test at namespace
 * level leaves the recording system out and creates a renderer on the real one.
 */
#include "engine/render/NiDX9Renderer.h"

#include "engine/core/math/NiRgb.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/render/NiDX9BoneMatrices.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9AdapterCatalog.h"
#include "engine/render/NiDX9PixelFormats.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "platform/gfx/GfxSystem.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/support/engine/RecordingSystemRendererTest.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <functional>
#include <map>
#include <string>

using namespace gfx;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

namespace {

// No flags at all means a window: full screen has to be asked for with USE_FULLSCREEN.
constexpr std::uint32_t kWindowed = 0;

// A scripted graphics system under the renderer library; each test starts with no graphics
// system and no catalog, and scripts the system before creating.
class NiDX9RendererTest : public test_support::RecordingSystemRendererTest {
protected:
    // Fills in only size, flags and device kind; what is not set here keeps the default of
    // StartupParameters. The default kind is the head of the HAL fallback chain, so a plain
    // Params() can take up to four CreateDevice calls.
    NiDX9Renderer::StartupParameters Params(std::uint32_t kind = NiDX9Renderer::DEVDESC_PURE) const {
        NiDX9Renderer::StartupParameters params;
        params.m_uiWidth = 640;
        params.m_uiHeight = 480;
        params.m_uiFlags = kWindowed;
        params.m_uiDeviceKind = kind;
        return params;
    }
    // Stores the result even on failure, so after a false return m_spRenderer is null. The
    // assignment runs after Create has returned, so a renderer still held would live alongside the
    // new one until then; tests clear the pointer first.
    bool Make(const NiDX9Renderer::StartupParameters& params) {
        m_spRenderer = NiDX9Renderer::Create(params);
        return m_spRenderer != nullptr;
    }
    // Counts from the last time the system's log was cleared, so a test that counts attempts per
    // row has to clear the log at the start of each row.
    std::size_t CreateDeviceCalls() const { return m_pkSystem->LogLines("CreateDevice(").size(); }
};

}  // namespace

// Kinds 0 to 3 are HAL devices (type 1) and 4 to 6 reference devices (type 2). The conversion
// replaces the vertex-processing and pure bits in the flags it is given and leaves the rest alone.
TEST_F(NiDX9RendererTest, DeviceKindsMapToTypeAndVertexProcessingKeepingOtherBits) {
    struct Row {
        std::uint32_t m_uiKind, m_uiType, m_uiFlags;
    };
    // Columns are kind, type, flags. 0x20 is software, 0x40 hardware and 0x80 mixed vertex
    // processing; kind 0 adds the pure bit 0x10 to hardware, giving 0x50.
    const Row rows[] = {{0, 1, 0x50}, {1, 1, 0x40}, {2, 1, 0x80}, {3, 1, 0x20},
                        {4, 2, 0x20}, {5, 2, 0x40}, {6, 2, 0x80}};
    for (const Row& row : rows) {
        std::uint32_t type = 0;
        std::uint32_t flags = 0xF6;  // every vertex-processing bit plus 0x02 and 0x04
        ASSERT_TRUE(NiDX9Renderer::DeviceKindToD3D(row.m_uiKind, type, flags));
        EXPECT_EQ(type, row.m_uiType);
        // For kind 0, 0xF6 goes in and 0x56 comes out: the old bits in 0xF0 are gone, 0x50 is put
        // in, and 0x06 survives.
        EXPECT_EQ(flags, row.m_uiFlags | 0x06) << row.m_uiKind;
    }
    std::uint32_t type = 0, flags = 0;
    // 7 is the first number past the known kinds and is refused by the return value.
    EXPECT_FALSE(NiDX9Renderer::DeviceKindToD3D(7, type, flags));
    // The top bit selects the non-maskable type whatever the low bits say; those carry the wished
    // quality. Without it the value is a sample count: 16 passes through, while 17 is too high and
    // 1 is no multisampling.
    EXPECT_EQ(NiDX9Renderer::MultisampleToD3D(0x80000005), kMultisampleNonMaskable);
    EXPECT_EQ(NiDX9Renderer::MultisampleToD3D(16), 16u);
    EXPECT_EQ(NiDX9Renderer::MultisampleToD3D(17), kMultisampleNone);
    EXPECT_EQ(NiDX9Renderer::MultisampleToD3D(1), kMultisampleNone);
}

// When the device refuses a kind, creation walks down within the same device type: 0, 1, 2, 3 for
// HAL and 5, 6 for reference. It does not cross from one type to the other.
TEST_F(NiDX9RendererTest, RefusedKindsFallBackAlongTheirFamily) {
    // The expected type and flags are compared only when a device is made, so the failing rows
    // leave them 0. The call count shows how far the chain was followed.
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiKind;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> m_kRefused;  // (type, flags)
        bool m_bMade;
        std::uint32_t m_uiType, m_uiFlags;
        std::size_t m_uiCalls;
        const char* m_pcError;
    };
    // The first row refuses 0x50, 0x40 and 0x80, so the fourth call, with 0x20, succeeds. The
    // second refuses 0x20 as well, which also makes four calls but leaves no device.
    const Case cases[] = {
        {"pure on a software-only device ends on kind 3", 0, {{1, 0x50}, {1, 0x40}, {1, 0x80}}, true, 1, 0x20, 4, ""},
        {"every HAL kind refused", 0, {{1, 0x50}, {1, 0x40}, {1, 0x80}, {1, 0x20}}, false, 0, 0, 4,
         "Creation failed: Could not create hardware device"},
        {"kind 4 never tries another", 4, {{2, 0x20}}, false, 0, 0, 1,
         "Creation failed: Could not create reference device"},
        {"kind 5 ends on 6", 5, {{2, 0x40}}, true, 2, 0x80, 2, ""},
        {"kind 6 has nothing below", 6, {{2, 0x80}}, false, 0, 0, 1, "Creation failed: Invalid 3D device type"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_pcName);
        // The same scripted system serves all the rows, so refusals and log lines of the row
        // before have to go first.
        m_pkSystem->m_kCreateResults.clear();
        m_pkSystem->Log().clear();
        for (const auto& refused : test.m_kRefused) m_pkSystem->m_kCreateResults[refused] = kResultNotAvailable;
        EXPECT_EQ(Make(Params(test.m_uiKind)), test.m_bMade);
        EXPECT_EQ(CreateDeviceCalls(), test.m_uiCalls);
        // A fallback that succeeds in the end leaves an empty text: the refusals on the way do not
        // count as errors.
        EXPECT_STREQ(NiDX9Renderer::GetLastErrorText(), test.m_pcError);
        if (test.m_bMade) {
            EXPECT_EQ(m_spRenderer->GetDeviceType(), test.m_uiType);
            EXPECT_EQ(m_spRenderer->GetBehaviorFlags(), test.m_uiFlags);
            // Software processing is judged by the missing hardware bit, not by 0x20. A mixed
            // device with 0x80 therefore answers true to both questions, as in the row that ends
            // on kind 6.
            EXPECT_EQ(m_spRenderer->IsSoftwareVertexProcessing(), (test.m_uiFlags & 0x40) == 0);
            EXPECT_EQ(m_spRenderer->IsMixedVertexProcessing(), (test.m_uiFlags & 0x80) != 0);
        }
        m_spRenderer = nullptr;
    }
}

// Each row breaks one step of creation and leaves the other steps able to succeed, so the text
// names the step that stopped it.
TEST_F(NiDX9RendererTest, EachCreationFailureLeavesItsOwnText) {
    struct Case {
        const char* m_pcText;
        // Runs after the fixture is set up and before Create, and may change the system, the
        // parameters or both.
        std::function<void(RecordingSystem&, NiDX9Renderer::StartupParameters&)> m_kScript;
    };
    const Case cases[] = {
        {"Creation failed: Could not initialize DirectX9",
         [](RecordingSystem&, NiDX9Renderer::StartupParameters&) {
             // The system already held has to be released first; otherwise creation would go on
             // using it and the factory that returns null would not be asked.
             NiDX9Renderer::ReleaseDirect3D();
             SetSystemFactory([]() -> GfxSystem* { return nullptr; });
         }},
        {"Creation failed: Invalid 3D device type",
         [](RecordingSystem&, NiDX9Renderer::StartupParameters& params) { params.m_uiDeviceKind = 7; }},
        {"Creation failed: Invalid Adapter",
         [](RecordingSystem&, NiDX9Renderer::StartupParameters& params) { params.m_uiAdapter = 1; }},
        {"Creation failed: Could not find desired framebuffer format",
         [](RecordingSystem& system, NiDX9Renderer::StartupParameters&) {
             // Refuses the device type check for every format combination, so no framebuffer
             // format is left to choose.
             system.m_kCheckDeviceType = [](std::uint32_t, std::uint32_t, std::uint32_t, bool) {
                 return kResultNotAvailable;
             };
         }},
        {"Creation failed: Could not find desired depth/stencil format",
         [](RecordingSystem& system, NiDX9Renderer::StartupParameters&) {
             // The framebuffer format is found as usual here; only the match between it and a
             // depth/stencil format is refused.
             system.m_kCheckDepthStencilMatch = [](std::uint32_t, std::uint32_t, std::uint32_t) {
                 return kResultNotAvailable;
             };
         }},
        {"Creation failed: Could not match desired fullscreen mode",
         [](RecordingSystem&, NiDX9Renderer::StartupParameters& params) {
             // The size matters only in full screen, where it must match a display mode the
             // adapter lists. 1280 by 1024 is not one of them.
             params.m_uiFlags = NiDX9Renderer::USE_FULLSCREEN;
             params.m_uiWidth = 1280;
             params.m_uiHeight = 1024;
         }},
        {"Creation failed: Could not create reference device",
         [](RecordingSystem& system, NiDX9Renderer::StartupParameters& params) {
             params.m_uiDeviceKind = NiDX9Renderer::DEVDESC_REF;
             // The refusal here is out of video memory rather than not available, and the text is
             // the same. This kind has no fallback, so one entry is enough.
             system.m_kCreateResults[{kDeviceTypeRef, 0x20}] = kResultOutOfVideoMemory;
         }},
        {"Creation failed: Could not create hardware device",
         [](RecordingSystem& system, NiDX9Renderer::StartupParameters&) {
             // All four flag sets of the HAL chain need a refusal; with one left out, the fallback
             // would end on it and creation would succeed.
             for (const std::uint32_t flags : {0x50u, 0x40u, 0x80u, 0x20u}) {
                 system.m_kCreateResults[{kDeviceTypeHal, flags}] = kResultNotAvailable;
             }
         }},
        {"Creation failed: Device does not support single-pass multi-texture",
         [](RecordingSystem& system, NiDX9Renderer::StartupParameters&) {
             // Textures and blend stages are separate limits and either one below two stops
             // creation with the same text, hence this row and the next.
             system.m_kCaps[kDeviceTypeHal].m_uiMaxSimultaneousTextures = 1;
         }},
        {"Creation failed: Device does not support single-pass multi-texture",
         [](RecordingSystem& system, NiDX9Renderer::StartupParameters&) {
             system.m_kCaps[kDeviceTypeHal].m_uiMaxTextureBlendStages = 1;
         }},
        {"Creation failed: Could not initialize texture defaults",
         [](RecordingSystem& system, NiDX9Renderer::StartupParameters&) {
             // Surfaces stay allowed so that creation gets past its surface format checks;
             // refusing the other resource types leaves no texture format to use as the default.
             system.m_kCheckDeviceFormat = [](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t resourceType,
                                              std::uint32_t) {
                 return resourceType == kResourceSurface ? kResultOk : kResultNotAvailable;
             };
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_pcText);
        // Run by hand to give each row a fresh system, since the scripts change its factory,
        // callbacks and caps. It has to come before the script, which works on the new m_pkSystem.
        TearDown();
        SetUp();
        NiDX9Renderer::StartupParameters params = Params();
        test.m_kScript(*m_pkSystem, params);
        // A failure of an earlier attempt must not show through.
        NiDX9Renderer::StartupParameters invalid = params;
        // Copied after the script has run, so this attempt differs from the real one only in its
        // device kind. It fails first and leaves a text behind, which the second attempt has to
        // replace.
        invalid.m_uiDeviceKind = 7;
        EXPECT_FALSE(Make(invalid));
        EXPECT_FALSE(Make(params));
        EXPECT_STREQ(NiDX9Renderer::GetLastErrorText(), test.m_pcText);
    }
}

// Compares what was asked with what the device was really made with: unsupported requests are
// lowered or clamped instead of failing the creation.
TEST_F(NiDX9RendererTest, PresentationParametersFollowTheRequestAndTheDevice) {
    struct Case {
        const char* m_pcName;
        // Maps a sample count the device supports to its number of quality levels. Levels count
        // from 0, so the highest usable quality is one less than the number.
        std::map<std::uint32_t, std::uint32_t> m_kSamples;
        std::uint32_t m_uiMode, m_uiInterval, m_uiBackBuffers, m_uiFlags;
        std::uint32_t m_uiExpectedSamples, m_uiExpectedQuality, m_uiExpectedInterval, m_uiExpectedBackBuffers;
    };
    // Asking for 8 samples steps down to 4, the highest listed, with quality 3 - 1 = 2. Back
    // buffers are held between 1 and 3, so 5 gives 3 and 0 gives 1. Interval one is dropped in a
    // window, while full screen keeps interval two.
    const Case cases[] = {
        {"8 samples on a 4-sample device", {{2, 1}, {4, 3}}, 8, 0, 1, kWindowed, 4, 2, kPresentIntervalImmediate, 1},
        {"no multisampling at all", {}, 8, 0, 1, kWindowed, 0, 0, kPresentIntervalImmediate, 1},
        {"windowed interval one presents at once", {}, 0, 1, 1, kWindowed, 0, 0, kPresentIntervalImmediate, 1},
        {"five back buffers become three", {}, 0, 0, 5, kWindowed, 0, 0, kPresentIntervalImmediate, 3},
        {"no back buffer becomes one", {}, 0, 0, 0, kWindowed, 0, 0, kPresentIntervalImmediate, 1},
        {"full screen interval two", {}, 0, 2, 2, NiDX9Renderer::USE_FULLSCREEN, 0, 0, kPresentIntervalTwo, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_pcName);
        m_pkSystem->m_kMultisampleQualities = test.m_kSamples;
        NiDX9Renderer::StartupParameters params = Params(NiDX9Renderer::DEVDESC_HAL_HWVERTEX);
        params.m_uiFramebufferMode = test.m_uiMode;
        params.m_uiPresentationInterval = test.m_uiInterval;
        params.m_uiBackBufferCount = test.m_uiBackBuffers;
        params.m_uiFlags = test.m_uiFlags;
        ASSERT_TRUE(Make(params)) << NiDX9Renderer::GetLastErrorText();
        const GfxPresentParams& made = m_spRenderer->GetPresentParams();
        EXPECT_EQ(made.m_uiMultiSampleType, test.m_uiExpectedSamples);
        EXPECT_EQ(made.m_uiMultiSampleQuality, test.m_uiExpectedQuality);
        EXPECT_EQ(made.m_uiPresentationInterval, test.m_uiExpectedInterval);
        EXPECT_EQ(made.m_uiBackBufferCount, test.m_uiExpectedBackBuffers);
        EXPECT_EQ(made.m_uiBackBufferFormat, kFormatX8R8G8B8);
        // 32 depth bits and no stencil wished: D32 matches exactly.
        EXPECT_EQ(made.m_uiAutoDepthStencilFormat, kFormatD32);
        // A multisampled device allows one target per group, so only the first row expects 1.
        EXPECT_EQ(m_spRenderer->GetMaxTargetsPerGroup(), test.m_uiExpectedSamples ? 1u : 4u);
        // Creation parameters come back as given.
        EXPECT_EQ(m_spRenderer->GetStartupParameters().m_uiBackBufferCount, test.m_uiBackBuffers);
        m_spRenderer = nullptr;
    }
}

// Clear colours are kept packed as 8-bit alpha, red, green, blue, and so lose precision on the way
// in.
TEST_F(NiDX9RendererTest, ClearValuesAndDeviceDescription) {
    NiDX9Renderer::StartupParameters params = Params(NiDX9Renderer::DEVDESC_HAL_HWVERTEX);
    params.m_uiFlags = NiDX9Renderer::USE_MULTITHREADED | NiDX9Renderer::USE_STENCIL;
    ASSERT_TRUE(Make(params));
    EXPECT_EQ(m_spRenderer->GetClearColorPacked(), 0xFF808080u);
    EXPECT_EQ(m_spRenderer->GetClearDepth(), 1.0f);
    EXPECT_EQ(m_spRenderer->GetClearStencil(), 0u);
    m_spRenderer->SetClearColorRGB(NiRgb(0.5f, 0.5f, 0.5f));
    // Channels are cut off, not rounded: 0.5 * 255 = 127.5 becomes 127, or 0x7F. The RGB setter
    // makes the colour opaque, hence the leading 0xFF.
    EXPECT_EQ(m_spRenderer->GetClearColorPacked(), 0xFF7F7F7Fu);
    m_spRenderer->SetClearColorRGBA(NiRgba(1.0f, 0.0f, 0.25f, 0.0f));
    // Alpha 0 lands in the top byte, red 1 gives 0xFF, and blue 0.25 * 255 = 63.75 is cut to 63,
    // or 0x3F.
    EXPECT_EQ(m_spRenderer->GetClearColorPacked(), 0x00FF003Fu);
    NiRgba color;
    m_spRenderer->GetClearColor(color);
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    // The colour is read back from the packed value, so blue returns as 63/255, about 0.247, and
    // not the 0.25 that was set.
    EXPECT_FLOAT_EQ(color.b, 63.0f / 255.0f);
    // Each word brings its own leading space, which is why the text starts with one and why the
    // description below has a space after the dash.
    EXPECT_STREQ(m_spRenderer->GetBehaviorFlagsText(), " MT HWVP");
    EXPECT_STREQ(m_spRenderer->DescribeDevice(), "Recording Adapter (HAL- MT HWVP)");
    // With stencil wished the choice moves from D32, which has no stencil bits, to D24S8.
    EXPECT_EQ(m_spRenderer->GetPresentParams().m_uiAutoDepthStencilFormat, kFormatD24S8);
    EXPECT_TRUE(m_spRenderer->SetSkippedMipLevels(2));
    EXPECT_EQ(m_spRenderer->GetSkippedMipLevels(), 2u);
}

// Two renderers are made in turn from different caps. The static getters read values shared by the
// process, which the second creation replaces.
TEST_F(NiDX9RendererTest, CapsGiveCapabilityBitsLimitsAndProcessWideTables) {
    // A reference into the scripted system, so the edits further down reach the next Make without
    // being stored again.
    GfxCaps& caps = m_pkSystem->m_kCaps[kDeviceTypeHal];
    caps.m_uiTextureCaps = kTextureCapsPow2 | kTextureCapsNonPow2Conditional | kTextureCapsProjected;
    caps.m_uiMaxVertexBlendMatrices = 2;
    caps.m_uiMaxTextureBlendStages = 6;
    caps.m_uiMaxSimultaneousTextures = 4;
    ASSERT_TRUE(Make(Params(NiDX9Renderer::DEVDESC_HAL_HWVERTEX)));
    // Conditional support turns a power-of-two limit into the conditional bit alone. Two blend
    // matrices are too few for the hardware skinning bit, which needs four.
    EXPECT_EQ(m_spRenderer->GetCapabilityBits(), NiRenderer::CAPS_NONPOW2_CONDITIONAL_TEXT);
    EXPECT_EQ(m_spRenderer->GetMaxVertexBlendMatrices(), 2u);
    EXPECT_EQ(NiDX9Renderer::GetStageLimits().m_uiMaxTextureBlendStages, 6u);
    EXPECT_EQ(NiDX9Renderer::GetStageLimits().m_uiMaxSimultaneousTextures, 4u);
    EXPECT_EQ(NiDX9Renderer::GetStageLimits().m_uiMaxSamplers, 16u);
    // Projected textures use D3D's projected bit 0x100 with a coordinate count of 3. Without that
    // cap, the second renderer gets a plain count of 2.
    EXPECT_EQ(NiDX9Renderer::GetProjectedTextureFlags(), 0x103u);
    // The caps were taken over at creation, so the changes below need a new renderer to show.
    m_spRenderer = nullptr;

    // Software vertex processing blends four matrices whatever the caps say.
    caps.m_uiTextureCaps = 0;
    // Pixel shader 1.4 brings the sampler limit down to 6, from the 16 seen above.
    caps.m_uiPixelShaderVersion = PixelShaderVersion(1, 4);
    ASSERT_TRUE(Make(Params(NiDX9Renderer::DEVDESC_HAL_SWVERTEX)));
    EXPECT_EQ(m_spRenderer->GetCapabilityBits(), NiRenderer::CAPS_NONPOW2_TEXT | NiRenderer::CAPS_HARDWARESKINNING);
    EXPECT_EQ(NiDX9Renderer::GetStageLimits().m_uiMaxSamplers, 6u);
    EXPECT_EQ(NiDX9Renderer::GetProjectedTextureFlags(), 2u);

    // The entries hold D3D filter values, 1 for point and 2 for linear. Entry 2 is linear within
    // and between mip levels; entry 4 picks points within a level and blends between levels.
    const auto& filters = NiDX9Renderer::GetFilterTable();
    EXPECT_EQ(filters[2].m_uiMag, 2u);
    EXPECT_EQ(filters[2].m_uiMip, 2u);
    EXPECT_EQ(filters[4].m_uiMin, 1u);
    EXPECT_EQ(filters[4].m_uiMip, 2u);
    // D3D address values: 3 clamps and 1 wraps, so entry 1 clamps U and wraps V.
    EXPECT_EQ(NiDX9Renderer::GetClampTable()[1].m_uiU, 3u);
    EXPECT_EQ(NiDX9Renderer::GetClampTable()[1].m_uiV, 1u);
}

// Covers what creation leaves ready for use: the texture format table, the process-wide fallback
// format, and a main target group that is already active.
TEST_F(NiDX9RendererTest, TextureDefaultsAndTheMainGroup) {
    ASSERT_TRUE(Make(Params()));
    const NiDX9TextureFormatTable& table = m_spRenderer->GetTextureFormatTable(NiDX9Renderer::TEX_DEFAULT);
    EXPECT_EQ(m_spRenderer->GetDefaultTextureFormatIndex(), 1u);
    EXPECT_EQ(table.GetDefault()->m_iRendererFormat, static_cast<std::int32_t>(kFormatR5G6B5));
    EXPECT_TRUE(NiTexture::GetFallbackFormat() == *table.GetDefault());
    EXPECT_NE(m_spRenderer->GetTwoByOneTexture(), nullptr);
    EXPECT_NE(table.GetEntry(8), nullptr);
    // A table slot without a format is null, so callers have to check an entry before using it.
    EXPECT_EQ(table.GetEntry(6), nullptr);

    NiRenderTargetGroup* group = m_spRenderer->GetMainTargetGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(m_spRenderer->GetActiveTargetGroup(), group);
    EXPECT_EQ(group->GetTargetWidth(0), 640u);
    EXPECT_EQ(m_spRenderer->GetMainDisplayFormat(), kFormatX8R8G8B8);
    ASSERT_NE(m_spRenderer->GetScreenDepthStencilBuffer(), nullptr);
    EXPECT_EQ(m_spRenderer->GetScreenColorBuffer(), group->GetTarget(0));

    NiTexelFormat color;
    NiDX9PixelFormats::D3DFormatToPixelFormat(kFormatX8R8G8B8, color);
    // This choice starts from the colour format alone and lands on D24S8, although the device's
    // own buffer is D32 when no stencil is wished.
    const NiTexelFormat* depth = m_spRenderer->ChooseDepthStencilFormatDefault(&color);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->m_iRendererFormat, static_cast<std::int32_t>(kFormatD24S8));
    // Without a colour format there is nothing to match against, and the answer is null instead of
    // a default.
    EXPECT_EQ(m_spRenderer->ChooseDepthStencilFormat(nullptr, 32, 8), nullptr);
}

// Binding goes through a cache of what each target slot holds, so the device log shows which
// requests really reached the device.
TEST_F(NiDX9RendererTest, ColourTargetsBindOnceAndTargetZeroStaysBound) {
    ASSERT_TRUE(Make(Params()));
    RecordingDevice* device = Device();
    NiPointer<Ni2DBuffer> colour = m_spRenderer->GetScreenColorBuffer();
    auto* data = static_cast<NiDX92DBufferData*>(colour->GetRendererData());

    // Clears out the calls made during creation, so the exact comparison below sees only the binds
    // of this test.
    device->Log().clear();
    EXPECT_TRUE(data->BindAsColorTarget(device, 0));  // bound already by the device
    EXPECT_TRUE(data->BindAsColorTarget(device, 1));
    EXPECT_TRUE(data->BindAsColorTarget(device, 1));
    // Slots run from 0 to 3; slot 4 is refused before any device call, so it leaves no line in the
    // log.
    EXPECT_FALSE(data->BindAsColorTarget(device, 4));
    EXPECT_EQ(device->Log(), (std::vector<std::string>{"SetRenderTarget(1, BackBuffer)"}));

    device->Log().clear();
    // D3D9 does not allow target 0 to be null, so unbinding it reports success and leaves the
    // device alone. Slot 1 is really cleared, but only once.
    EXPECT_TRUE(NiDX92DBufferData::UnbindColorTarget(device, 0));
    EXPECT_TRUE(device->Log().empty());
    EXPECT_TRUE(NiDX92DBufferData::UnbindColorTarget(device, 1));
    EXPECT_TRUE(NiDX92DBufferData::UnbindColorTarget(device, 1));
    EXPECT_EQ(device->Log(), (std::vector<std::string>{"SetRenderTarget(1, null)"}));

    // A refused bind leaves the cache as it was.
    device->FailCall("SetRenderTarget", kResultInvalidCall);
    EXPECT_FALSE(data->BindAsColorTarget(device, 2));
    EXPECT_TRUE(data->BindAsColorTarget(device, 2));
}

// Follows an extra depth buffer through building, a release and recreation of all surfaces, and a
// recreation the device refuses.
TEST_F(NiDX9RendererTest, AdditionalDepthBuffersAreRecreatedOnlyInFormatsTheDeviceStillTakes) {
    ASSERT_TRUE(Make(Params()));
    NiPointer<NiDepthStencilBuffer> screen = m_spRenderer->GetScreenDepthStencilBuffer();
    // The buffer starts out with the screen buffer's renderer data. BuildDepthStencilData must
    // replace it with data of its own, which the cast below depends on.
    NiPointer<Ni2DBuffer> buffer = NiDepthStencilBuffer::Create(256, 128, screen->GetRendererData());
    ASSERT_NE(buffer, nullptr);
    NiTexelFormat format;
    NiDX9PixelFormats::D3DFormatToPixelFormat(kFormatD24S8, format);
    ASSERT_TRUE(m_spRenderer->BuildDepthStencilData(buffer, &format));
    auto* data = static_cast<NiDX9AdditionalDepthStencilBufferData*>(buffer->GetRendererData());
    ASSERT_NE(data->GetSurface(), nullptr);
    EXPECT_TRUE(data->HasDepth());
    EXPECT_TRUE(data->HasStencil());
    EXPECT_TRUE(data->BindAsDepthTarget(Device()));
    EXPECT_FALSE(data->BindAsColorTarget(Device(), 5));

    // The static pair works on all surfaces together, as a device reset needs. In between, the
    // data object lives on without a surface and binding fails instead of binding null; afterwards
    // the surface is back.
    NiDX92DBufferData::ReleaseAllSurfaceObjects();
    EXPECT_EQ(data->GetSurface(), nullptr);
    EXPECT_FALSE(data->BindAsDepthTarget(Device()));
    NiDX92DBufferData::RecreateAllSurfaces(Device());
    EXPECT_NE(data->GetSurface(), nullptr);

    // Refuses D24S8 for depth/stencil use only, the very format this buffer was built with.
    m_pkSystem->m_kCheckDeviceFormat = [](std::uint32_t, std::uint32_t, std::uint32_t usage, std::uint32_t,
                                          std::uint32_t asked) {
        return usage == kUsageDepthStencil && asked == kFormatD24S8 ? kResultNotAvailable : kResultOk;
    };
    EXPECT_FALSE(data->Recreate(Device()));
    // A refused recreation leaves neither surface nor pixel format, so code that reads the format
    // afterwards has to allow for null.
    EXPECT_EQ(data->GetSurface(), nullptr);
    EXPECT_EQ(data->GetPixelFormat(), nullptr);

    // A format with no device format makes nothing.
    NiTexelFormat none(NiTexelFormat::FORMAT_DEPTH_STENCIL, NiTexelFormat::COMP_DEPTH, NiTexelFormat::REP_NORM_INT, 8);
    EXPECT_FALSE(m_spRenderer->BuildDepthStencilData(buffer, &none));
}

// Implicit buffers belong to the device, so after a reset their size comes from the new surface
// and not from the creation parameters.
TEST_F(NiDX9RendererTest, ImplicitBuffersTakeTheSizeOfTheResetDevice) {
    ASSERT_TRUE(Make(Params()));
    RecordingDevice* device = Device();
    Ni2DBuffer* colour = m_spRenderer->GetScreenColorBuffer();
    NiDepthStencilBuffer* depth = m_spRenderer->GetScreenDepthStencilBuffer();
    auto* colourData = static_cast<NiDX92DBufferData*>(colour->GetRendererData());
    auto* depthData = static_cast<NiDX92DBufferData*>(depth->GetRendererData());
    EXPECT_TRUE(colourData->IsPresentable());
    EXPECT_FALSE(depthData->IsPresentable());

    // D3D9 refuses a reset while its back buffer or implicit depth surface is still referenced, so
    // both references go first.
    colourData->ReleaseSurfaceObjects();
    depthData->ReleaseSurfaceObjects();
    // Works on a copy, so the parameters the renderer holds stay at 640 by 480.
    GfxPresentParams params = m_spRenderer->GetPresentParams();
    params.m_uiBackBufferWidth = 800;
    params.m_uiBackBufferHeight = 600;
    ASSERT_EQ(device->Reset(params), kResultOk);
    // Fetches the surface anew from the device and updates the buffer's size with it, from 640 by
    // 480 to 800 by 600.
    ASSERT_TRUE(colourData->RecreateSurface(device));
    ASSERT_TRUE(depthData->RecreateSurface(device));
    EXPECT_EQ(colour->GetWidth(), 800u);
    EXPECT_EQ(colour->GetHeight(), 600u);
    EXPECT_EQ(depth->GetWidth(), 800u);
    EXPECT_EQ(colourData->GetPixelFormat()->m_iRendererFormat, static_cast<std::int32_t>(kFormatX8R8G8B8));
}

// Startup already registers R5G6B5, so adding it again must change neither the length nor the
// order of the list.
TEST_F(NiDX9RendererTest, LibraryStartupListsTheThreeDisplayFormatsOnce) {
    NiDX9RendererLibrary::Startup();
    NiDX9RendererLibrary::AddDisplayFormat(kFormatR5G6B5);
    EXPECT_TRUE(NiDX9RendererLibrary::IsStarted());
    EXPECT_EQ(NiDX9AdapterCatalog::GetDisplayFormats(),
              (std::vector<std::uint32_t>{kFormatX8R8G8B8, kFormatR5G6B5, kFormatX1R5G5B5}));
    // Shutdown undoes both halves of the startup: the catalog's format list is emptied and no
    // graphics system is held any more.
    NiDX9RendererLibrary::Shutdown();
    EXPECT_FALSE(NiDX9RendererLibrary::IsStarted());
    EXPECT_TRUE(NiDX9AdapterCatalog::GetDisplayFormats().empty());
    EXPECT_EQ(NiDX9Renderer::GetDirect3D(), nullptr);
}

// The real graphics system: headless OpenGL through EGL.
TEST(NiDX9RendererGl, CreatesWithoutAWindowOnHeadlessOpenGl) {
    // An empty factory removes one an earlier test may have set. The shutdown after it lets go of
    // a system still held, so startup begins from the real one.
    SetSystemFactory({});
    NiDX9RendererLibrary::Shutdown();
    NiDX9RendererLibrary::Startup();
    NiDX9Renderer::StartupParameters params;
    params.m_uiWidth = 320;
    params.m_uiHeight = 240;
    params.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
    NiPointer<NiDX9Renderer> renderer = NiDX9Renderer::Create(params);
    ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorText();
    EXPECT_NE(renderer->GetMainTargetGroup(), nullptr);
    EXPECT_EQ(renderer->GetScreenColorBuffer()->GetWidth(), 320u);
    // The renderer goes before the library shuts down, since its device was made from the system
    // the library releases.
    renderer = nullptr;
    NiDX9RendererLibrary::Shutdown();
}

// Wraps a level of a render target texture in a 2D buffer. The size and format come from the
// texture, since the caller passes neither.
TEST_F(NiDX9RendererTest, RenderTargetTextureLevelsBecomeBuffersOfTheirSize) {
    ASSERT_TRUE(Make(Params()));
    GfxPtr<GfxTexture> texture;
    ASSERT_EQ(Device()->CreateTexture(64, 32, 1, kUsageRenderTarget, kFormatA8R8G8B8, kPoolDefault, texture.Receive()),
              kResultOk);
    // Null asks Create to make a buffer and return it here; a buffer already in place is reused,
    // as the second call below shows.
    Ni2DBuffer* made = nullptr;
    NiPointer<NiDX9TextureBufferData> data = NiDX9TextureBufferData::Create(texture.Get(), made);
    ASSERT_NE(data, nullptr);
    NiPointer<Ni2DBuffer> buffer = made;
    EXPECT_EQ(buffer->GetRendererData(), data);
    EXPECT_EQ(buffer->GetWidth(), 64u);
    EXPECT_EQ(data->GetSurfaceHeight(), 32u);
    EXPECT_EQ(data->GetPixelFormat()->m_iRendererFormat, static_cast<std::int32_t>(kFormatA8R8G8B8));
    EXPECT_FALSE(data->HasDepth());
    EXPECT_FALSE(data->BindAsDepthTarget(Device()));

    // Into a buffer the caller has: the buffer takes the data.
    NiPointer<Ni2DBuffer> own = made;
    // Now made is not null, so the same buffer comes back with new data attached. The first data
    // object is no longer the buffer's and stays alive through the test's own pointer.
    NiPointer<NiDX9TextureBufferData> again = NiDX9TextureBufferData::Create(texture.Get(), made);
    EXPECT_EQ(made, own);
    EXPECT_EQ(own->GetRendererData(), again);

    Ni2DBuffer* none = nullptr;
    // A null texture gives null data instead of an empty wrapper.
    EXPECT_EQ(NiDX9TextureBufferData::Create(nullptr, none), nullptr);
    data = nullptr;
    again = nullptr;
}

// The renderer's cull swap and fog limit are passed on to its state cache, so each is set on the
// renderer and read from the cache.
TEST_F(NiDX9RendererTest, StateCacheIsMadeWithTheDepthTestOnAndTakesCullSwapAndFogLimit) {
    ASSERT_TRUE(Make(Params()));
    NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();
    ASSERT_NE(pkCache, nullptr);
    EXPECT_EQ(NiD3DStateCache::GetRenderStateDefault(kRsZEnable), std::uint32_t{kZbTrue});
    EXPECT_FLOAT_EQ(m_spRenderer->GetFogLimit(), 1.0f);
    m_spRenderer->SetFogLimit(0.0f);
    // A limit of 0 is raised to 0.00001, so the cache does not hold zero.
    EXPECT_FLOAT_EQ(pkCache->GetFogLimit(), 0.00001f);
    EXPECT_TRUE(m_spRenderer->SetCullSwap(true));
    EXPECT_TRUE(pkCache->GetLeftRightSwap());
    EXPECT_TRUE(m_spRenderer->GetCullSwap());
    ASSERT_NE(m_spRenderer->GetLightManager(), nullptr);
}

// Creation makes two geometry groups, the default one and the dynamic one, and decides from the
// blend matrix count how skinned geometry is packed.
TEST_F(NiDX9RendererTest, BufferManagersAndTheTwoStandingGeometryGroupsAreMadeAtCreation) {
    ASSERT_TRUE(Make(Params()));
    ASSERT_NE(m_spRenderer->GetVBManager(), nullptr);
    ASSERT_NE(m_spRenderer->GetIBManager(), nullptr);
    NiDX9GeometryGroupManager* pkManager = m_spRenderer->GetGeometryGroupManager();
    ASSERT_NE(pkManager, nullptr);
    EXPECT_EQ(pkManager->GetGroups().size(), 2u);
    // Asking for an unshared group makes no third one: the standing default group is returned.
    EXPECT_EQ(pkManager->CreateGroup(NiDX9GeometryGroupManager::UNSHARED), m_spRenderer->GetDefaultGeometryGroup());
    EXPECT_TRUE(m_spRenderer->GetDynamicGeometryGroup()->IsDynamic());
    // Four blend matrices: skinned geometry is packed per partition.
    EXPECT_TRUE(pkManager->GetSkinPartitionPacking());
    EXPECT_EQ(m_spRenderer->GetVBManager()->GetMaxTextureSets(), 8u);

    // Geometry packed through the renderer loses its buffers when the renderer drops it.
    auto* pkVertex = new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    NiPointer<NiTriShapeData> spData =
        new NiTriShapeData(3, pkVertex, nullptr, nullptr, nullptr, 0, 0, 1, new std::uint16_t[3]{0, 1, 2});
    // Has to come before the cast: adding the geometry to a group is what attaches the buffer data
    // that GetRendererData returns. The stream and index buffers are filled only by the packing
    // call.
    ASSERT_TRUE(pkManager->AddGeometry(m_spRenderer->GetDefaultGeometryGroup(), spData));
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(spData->GetRendererData());
    ASSERT_TRUE(m_spRenderer->PackGeometryBuffers(pkBufferData, spData, nullptr, nullptr, false));
    EXPECT_TRUE(pkBufferData->HasAllStreamBuffers());
    EXPECT_NE(pkBufferData->GetIndexBuffer(), nullptr);
    // Detaches the data from the shape, so pkBufferData is not to be used past this point.
    m_spRenderer->DropGeometryData(spData);
    EXPECT_EQ(spData->GetRendererData(), nullptr);

    m_spRenderer = nullptr;
    // With two matrices instead of four, packing per partition is switched off. The value is read
    // at creation, hence the new renderer.
    m_pkSystem->m_kCaps[kDeviceTypeHal].m_uiMaxVertexBlendMatrices = 2;
    ASSERT_TRUE(Make(Params()));
    EXPECT_FALSE(m_spRenderer->GetGeometryGroupManager()->GetSkinPartitionPacking());
}

// Geometry and skins may outlive the renderer that attached data to them, so freeing that data
// must not depend on the renderer still being there.
TEST_F(NiDX9RendererTest, DataARendererLeftOnGeometryAndSkinsIsFreedWhenTheyGoAfterIt) {
    ASSERT_TRUE(Make(Params()));
    NiDX9GeometryGroupManager* pkManager = m_spRenderer->GetGeometryGroupManager();
    NiPointer<NiTriShapeData> spData = render_test::MakeShape(3, false, false, 0);
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    // Two partitions, because each carries its own renderer data and both have to be freed.
    spPartition->SetPartitionCount(2);
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance();
    spSkin->SetSkinPartition(spPartition);
    NiPointer<NiTriShapeData> spSkinned = render_test::MakeShape(3, false, false, 0);
    ASSERT_TRUE(pkManager->AddGeometry(m_spRenderer->GetDefaultGeometryGroup(), spData));
    // Packing with a skin instance attaches data to the skin's partitions, while the plain shape
    // above gets its data from AddGeometry.
    ASSERT_TRUE(pkManager->PackGeometry(m_spRenderer->GetDynamicGeometryGroup(), spSkinned, spSkin));
    NiDX9BoneMatrices::GetOrCreate(*spSkin);
    // Keeps bare addresses from four places: the shape, both partitions and the skin's bone
    // matrices. Once the owners are gone they may be tested as addresses but not read through.
    const void* apvLeft[] = {spData->GetRendererData(), spPartition->GetPartitions()[0].m_pvRendererData,
                             spPartition->GetPartitions()[1].m_pvRendererData, NiDX9BoneMatrices::Get(*spSkin)};

    // The renderer goes first; its data stays with the objects, which free it as they go.
    m_spRenderer = nullptr;
    // Makes sure there was something to free in all four places; a null here would make the check
    // at the end meaningless.
    for (const void* pvLeft : apvLeft) ASSERT_NE(pvLeft, nullptr);
    EXPECT_EQ(spData->GetRendererData(), apvLeft[0]);
    // The skin goes before the test's own partition pointer, so the partition is still held while
    // the skin is destroyed.
    spData = nullptr;
    spSkin = nullptr;
    spSkinned = nullptr;
    spPartition = nullptr;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer poisons freed memory, so a poisoned address shows the block was freed.
    // Builds without it only check that destruction in this order runs through.
    for (const void* pvLeft : apvLeft) EXPECT_TRUE(__asan_address_is_poisoned(pvLeft)) << pvLeft;
#endif
}

// Each row changes one or two creation settings and checks how they show up in the behaviour flags
// and the presentation parameters.
TEST_F(NiDX9RendererTest, CreationFlagsFramebufferModesAndSwapEffectsShapeTheDevice) {
    struct Case {
        const char* m_pcName;
        // The mode holds either a plain sample count, 1 for a lockable back buffer, or the top bit
        // with a wished quality for non-maskable samples.
        std::uint32_t m_uiFlags, m_uiMode, m_uiSwap;
        std::map<std::uint32_t, std::uint32_t> m_kSamples;
        std::uint32_t m_uiBehaviour, m_uiPresentFlags, m_uiSwapEffect, m_uiSampleType, m_uiQuality;
        bool m_bAutoDepth;
        std::uint32_t m_uiDepthFormat;
    };
    const std::uint32_t k16 = NiDX9Renderer::USE_16BITBUFFERS;
    // FPU preserve adds 0x02 to the hardware bit, giving 0x42. Five non-maskable levels give
    // quality 5 - 1 = 4 although 3 was asked; with none listed the type falls to 0 but the asked 3
    // stays. Multisampling in D3D9 needs the discard effect, so the copy asked for is replaced.
    // Manual depth/stencil turns off the automatic buffer but still picks a format, and a stencil
    // wish wins over 16-bit buffers.
    const Case cases[] = {
        {"FPU preserve", NiDX9Renderer::USE_FPU_PRESERVE, 0, kSwapCopy, {}, 0x42, 0, kSwapCopy, 0, 0, true, kFormatD32},
        {"lockable back buffer keeps a flip", 0, 1, kSwapFlip, {}, 0x40, 1, kSwapFlip, 0, 0, true, kFormatD32},
        {"an unknown swap effect discards", 0, 0, 7, {}, 0x40, 0, kSwapDiscard, 0, 0, true, kFormatD32},
        {"samples always discard", 0, 2, kSwapCopy, {{2, 1}}, 0x40, 0, kSwapDiscard, 2, 0, true, kFormatD32},
        {"non-maskable takes the device's last quality", 0, 0x80000003, kSwapCopy, {{1, 5}}, 0x40, 0, kSwapDiscard, 1,
         4, true, kFormatD32},
        {"a refused non-maskable keeps the asked quality", 0, 0x80000003, kSwapCopy, {}, 0x40, 0, kSwapDiscard, 0, 3,
         true, kFormatD32},
        {"manual depth/stencil", NiDX9Renderer::USE_MANUALDEPTHSTENCIL, 0, kSwapDiscard, {}, 0x40, 0, kSwapDiscard, 0,
         0, false, kFormatD32},
        {"16-bit buffers wish 16 depth bits", k16, 0, kSwapDiscard, {}, 0x40, 0, kSwapDiscard, 0, 0, true, kFormatD16},
        {"stencil wishes 24 and 8", k16 | NiDX9Renderer::USE_STENCIL, 0, kSwapDiscard, {}, 0x40, 0, kSwapDiscard, 0, 0,
         true, kFormatD24S8},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_pcName);
        m_pkSystem->m_kMultisampleQualities = test.m_kSamples;
        NiDX9Renderer::StartupParameters params = Params(NiDX9Renderer::DEVDESC_HAL_HWVERTEX);
        params.m_uiFlags = test.m_uiFlags;
        params.m_uiFramebufferMode = test.m_uiMode;
        params.m_uiSwapEffect = test.m_uiSwap;
        // A window takes the desktop's rate whatever is asked.
        params.m_uiRefreshRate = 75;
        ASSERT_TRUE(Make(params)) << NiDX9Renderer::GetLastErrorText();
        EXPECT_EQ(m_spRenderer->GetBehaviorFlags(), test.m_uiBehaviour);
        const GfxPresentParams& made = m_spRenderer->GetPresentParams();
        EXPECT_EQ(made.m_uiFlags, test.m_uiPresentFlags);
        EXPECT_EQ(made.m_uiSwapEffect, test.m_uiSwapEffect);
        EXPECT_EQ(made.m_uiMultiSampleType, test.m_uiSampleType);
        EXPECT_EQ(made.m_uiMultiSampleQuality, test.m_uiQuality);
        EXPECT_EQ(made.m_bEnableAutoDepthStencil, test.m_bAutoDepth);
        EXPECT_EQ(made.m_uiAutoDepthStencilFormat, test.m_uiDepthFormat);
        EXPECT_EQ(made.m_uiFullScreenRefreshRate, 0u);
        m_spRenderer = nullptr;
    }
}

// In full screen the rate must be one the mode list offers and the interval one the caps list, so
// both requests are fitted to what is there.
TEST_F(NiDX9RendererTest, FullScreenTakesTheClosestRefreshRateAndOnlyIntervalsTheDeviceLists) {
    m_pkSystem->m_kAdapters[0].m_kModes = {{640, 480, 60, kFormatX8R8G8B8},
                                           {640, 480, 75, kFormatX8R8G8B8},
                                           {640, 480, 85, kFormatX8R8G8B8}};
    // Intervals two and four are left out on purpose, so that rows asking for them show the
    // fallback.
    m_pkSystem->m_kCaps[kDeviceTypeHal].m_uiPresentationIntervals =
        kPresentIntervalImmediate | kPresentIntervalOne | kPresentIntervalThree;
    struct Case {
        std::uint32_t m_uiRefresh, m_uiInterval, m_uiExpectedRefresh, m_uiExpectedInterval;
    };
    // 70 Hz is 5 from 75 and 10 from 60, so 75 wins. 80 is equally far from 75 and 85 and gets 75,
    // the one listed first; 0 stays 0. Intervals two and four fall back to one, and 9, which is no
    // interval at all, becomes the default.
    const Case cases[] = {
        {70, 3, 75, kPresentIntervalThree},  {0, 0, 0, kPresentIntervalImmediate},
        {61, 2, 60, kPresentIntervalOne},    {100, 4, 85, kPresentIntervalOne},
        {80, 9, 75, kPresentIntervalDefault},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.m_uiRefresh) + " Hz, interval " + std::to_string(test.m_uiInterval));
        NiDX9Renderer::StartupParameters params = Params(NiDX9Renderer::DEVDESC_HAL_HWVERTEX);
        params.m_uiFlags = NiDX9Renderer::USE_FULLSCREEN;
        params.m_uiRefreshRate = test.m_uiRefresh;
        params.m_uiPresentationInterval = test.m_uiInterval;
        ASSERT_TRUE(Make(params)) << NiDX9Renderer::GetLastErrorText();
        const GfxPresentParams& made = m_spRenderer->GetPresentParams();
        EXPECT_FALSE(made.m_bWindowed);
        EXPECT_EQ(made.m_uiFullScreenRefreshRate, test.m_uiExpectedRefresh);
        EXPECT_EQ(made.m_uiPresentationInterval, test.m_uiExpectedInterval);
        m_spRenderer = nullptr;
    }
}

// The two rows have opposite caps, so each yes/no answer is checked once as true and once as
// false, and a bit read from the wrong field would show.
TEST_F(NiDX9RendererTest, EachCapsBitIsReadOnItsOwnAndTwoStagesAreEnough) {
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiKind, m_uiMatrices, m_uiTextureCaps, m_uiCaps2, m_uiMisc;
        std::uint32_t m_uiCapabilityBits, m_uiBlendMatrices;
        bool m_bCubeMipmaps, m_bDynamic, m_bMixedDepths, m_bPostBlending;
    };
    // Three matrices are reported as they are but stay below the four that hardware skinning
    // needs, so the second row expects no capability bits; its power-of-two cap also takes away
    // the non-power-of-two bit.
    const Case cases[] = {
        {"hardware, four matrices, mipmapped cube maps, independent depths", NiDX9Renderer::DEVDESC_HAL_HWVERTEX, 4,
         kTextureCapsMipCubeMap, 0, kPrimitiveMiscMrtIndependentBitDepths,
         NiRenderer::CAPS_NONPOW2_TEXT | NiRenderer::CAPS_HARDWARESKINNING, 4, true, false, true, false},
        {"mixed takes the caps' three matrices; dynamic textures, post-shader blending",
         NiDX9Renderer::DEVDESC_HAL_MIXEDVERTEX, 3, kTextureCapsPow2, kCaps2DynamicTextures,
         kPrimitiveMiscMrtPostPixelShaderBlending, 0, 3, false, true, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_pcName);
        GfxCaps& caps = m_pkSystem->m_kCaps[kDeviceTypeHal];
        // Two is the lowest value creation accepts for either limit; with 1 it fails for lack of
        // single-pass multi-texture.
        caps.m_uiMaxTextureBlendStages = 2;
        caps.m_uiMaxSimultaneousTextures = 2;
        caps.m_uiMaxVertexBlendMatrices = test.m_uiMatrices;
        caps.m_uiTextureCaps = test.m_uiTextureCaps;
        caps.m_uiCaps2 = test.m_uiCaps2;
        caps.m_uiPrimitiveMiscCaps = test.m_uiMisc;
        ASSERT_TRUE(Make(Params(test.m_uiKind))) << NiDX9Renderer::GetLastErrorText();
        EXPECT_EQ(m_spRenderer->GetCapabilityBits(), test.m_uiCapabilityBits);
        EXPECT_EQ(m_spRenderer->GetMaxVertexBlendMatrices(), test.m_uiBlendMatrices);
        EXPECT_EQ(m_spRenderer->GetMipmapCubeMaps(), test.m_bCubeMipmaps);
        EXPECT_EQ(m_spRenderer->GetDynamicTexturesCapable(), test.m_bDynamic);
        EXPECT_EQ(m_spRenderer->AllowsMixedTargetBitDepths(), test.m_bMixedDepths);
        EXPECT_EQ(m_spRenderer->GetMRTPostPixelShaderBlending(), test.m_bPostBlending);
        m_spRenderer = nullptr;
    }
}

// The text is the adapter name, then the device type and a dash, then PURE, MT and the
// vertex-processing word, each only if it applies.
TEST_F(NiDX9RendererTest, TheDeviceDescriptionNamesTheTypeAndEachBehaviourBitInOrder) {
    struct Case {
        std::uint32_t m_uiKind, m_uiFlags;
        const char* m_pcText;
    };
    // FPU preserve has no word of its own, so the third row reads the same as it would without the
    // flag.
    const Case cases[] = {
        {NiDX9Renderer::DEVDESC_PURE, NiDX9Renderer::USE_MULTITHREADED, "Recording Adapter (HAL-PURE MT HWVP)"},
        {NiDX9Renderer::DEVDESC_HAL_MIXEDVERTEX, 0, "Recording Adapter (HAL- MIXVP)"},
        {NiDX9Renderer::DEVDESC_HAL_SWVERTEX, NiDX9Renderer::USE_FPU_PRESERVE, "Recording Adapter (HAL- SWVP)"},
        {NiDX9Renderer::DEVDESC_REF, 0, "Recording Adapter (REF- SWVP)"},
        {NiDX9Renderer::DEVDESC_REF_MIXEDVERTEX, 0, "Recording Adapter (REF- MIXVP)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_pcText);
        NiDX9Renderer::StartupParameters params = Params(test.m_uiKind);
        params.m_uiFlags = test.m_uiFlags;
        ASSERT_TRUE(Make(params)) << NiDX9Renderer::GetLastErrorText();
        EXPECT_STREQ(m_spRenderer->DescribeDevice(), test.m_pcText);
        m_spRenderer = nullptr;
    }
}
