/*
 * Drives the OpenGL system and its devices through the general interfaces, first with questions
 * the system answers without a device, then with devices that are cleared, locked, reset and
 * released. The fixture makes a new headless system for each test, and a test makes the devices it
 * needs from it, or from a limiter wrapped around it. Clears are judged by pixels read back from
 * the back buffer, the other calls by their result codes and the values they fill in. Surfaces tie
 * the tests to an order of calls: one still held keeps its device alive and makes a reset fail, so
 * it is released first.
 */
#include "platform/gfx/GfxCapsLimiter.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxSystem.h"

#include "tests/platform/gfx/GlDeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace gfx;

using GlDeviceTest = GlDeviceFixture;

// Expects Mesa's llvmpipe, the software renderer, behind the headless context; on a machine where
// another driver answers, the description check fails.
TEST_F(GlDeviceTest, OffersOneSoftwareAdapterWithTheHeadlessModes) {
    EXPECT_EQ(m_spSystem->GetAdapterCount(), 1u);
    GfxAdapterInfo info;
    ASSERT_EQ(m_spSystem->GetAdapterIdentifier(0, 0, info), kResultOk);
    EXPECT_NE(std::string(info.m_acDescription).find("llvmpipe"), std::string::npos) << info.m_acDescription;
    // With one adapter, index 1 is the first that is out of range.
    EXPECT_EQ(m_spSystem->GetAdapterIdentifier(1, 0, info), kResultInvalidCall);

    // Both display formats offer the same seven sizes, and a mode reports the format it was asked
    // under. Indices run from 0 to 6, so 7 is the first to be refused.
    for (const std::uint32_t format : {kFormatX8R8G8B8, kFormatR5G6B5}) {
        ASSERT_EQ(m_spSystem->GetAdapterModeCount(0, format), 7u);
        GfxModeInfo first;
        GfxModeInfo last;
        ASSERT_EQ(m_spSystem->EnumAdapterModes(0, format, 0, first), kResultOk);
        ASSERT_EQ(m_spSystem->EnumAdapterModes(0, format, 6, last), kResultOk);
        EXPECT_EQ(first.m_uiWidth, 640u);
        EXPECT_EQ(first.m_uiHeight, 480u);
        EXPECT_EQ(last.m_uiWidth, 1920u);
        EXPECT_EQ(last.m_uiHeight, 1080u);
        EXPECT_EQ(last.m_uiRefreshRate, 60u);
        EXPECT_EQ(last.m_uiFormat, format);
        EXPECT_EQ(m_spSystem->EnumAdapterModes(0, format, 7, last), kResultInvalidCall);
    }
    // A format with alpha is no display format. That is answered with an empty list, not with an
    // error.
    EXPECT_EQ(m_spSystem->GetAdapterModeCount(0, kFormatA8R8G8B8), 0u);
}

TEST_F(GlDeviceTest, ReportsTheReferenceTypeAsUnusable) {
    GfxCaps caps;
    // Filled in beforehand, so that the 0 found after the failed query shows the structure was
    // cleared and not merely left alone.
    caps.m_uiDeviceType = kDeviceTypeRef;
    EXPECT_EQ(m_spSystem->GetDeviceCaps(0, kDeviceTypeRef, caps), kResultNotAvailable);
    EXPECT_EQ(caps.m_uiDeviceType, 0u);
    ASSERT_EQ(m_spSystem->GetDeviceCaps(0, kDeviceTypeHal, caps), kResultOk);
    EXPECT_EQ(caps.m_uiDeviceType, kDeviceTypeHal);
    EXPECT_GE(caps.m_uiMaxSimultaneousTextures, 2u);
    // Same layout as a program's version token: kind in the upper half, then major and minor. This
    // is vertex 3.0, and the next line pixel 2.0.
    EXPECT_EQ(caps.m_uiVertexShaderVersion, 0xFFFE0300u);
    EXPECT_EQ(caps.m_uiPixelShaderVersion, 0xFFFF0200u);
    EXPECT_EQ(caps.m_uiMaxVertexShaderConst, 256u);
    GfxPresentParams params;
    params.m_uiBackBufferWidth = 64;
    params.m_uiBackBufferHeight = 64;
    GfxPtr<GfxDevice> device;
    // Creating a device has to agree with the caps query: a type reported as not available cannot
    // be created either.
    EXPECT_EQ(m_spSystem->CreateDevice(0, kDeviceTypeRef, {}, kCreateSoftwareVertexProcessing, params, device.Receive()),
              kResultNotAvailable);
}

// Two kinds of refusal are kept apart. A known format that does not suit the use, such as P8 for a
// texture, is not available; a number that is no format, or a resource type that takes none, such
// as a vertex buffer, is an invalid call.
TEST_F(GlDeviceTest, AnswersFormatChecksFromItsSupportTable) {
    const struct {
        std::uint32_t m_uiUsage;
        std::uint32_t m_uiResource;
        std::uint32_t m_uiFormat;
        GfxResult m_uiResult;
    } kChecks[] = {
        {0, kResourceTexture, kFormatA8R8G8B8, kResultOk},
        {kUsageRenderTarget, kResourceTexture, kFormatA8R8G8B8, kResultOk},
        {kUsageRenderTarget, kResourceSurface, kFormatR5G6B5, kResultOk},
        {0, kResourceCubeTexture, kFormatR32F, kResultOk},
        {kUsageRenderTarget, kResourceTexture, kFormatL8, kResultNotAvailable},
        {kUsageDepthStencil, kResourceSurface, kFormatD24S8, kResultOk},
        {kUsageDepthStencil, kResourceSurface, kFormatD16, kResultOk},
        {kUsageDepthStencil, kResourceSurface, kFormatD15S1, kResultNotAvailable},
        {kUsageDepthStencil, kResourceTexture, kFormatD24S8, kResultNotAvailable},
        {0, kResourceTexture, kFormatD24S8, kResultNotAvailable},
        {0, kResourceTexture, kFormatP8, kResultNotAvailable},
        {0, kResourceVolumeTexture, kFormatDxt1, kResultNotAvailable},
        {0, kResourceTexture, 19, kResultInvalidCall},
        {0, kResourceTexture, 0x7FFFFFFF, kResultInvalidCall},
        {0, kResourceVertexBuffer, kFormatA8R8G8B8, kResultInvalidCall},
    };
    for (const auto& check : kChecks) {
        // The adapter format stays fixed, so a difference in the answers comes from usage,
        // resource type or format.
        EXPECT_EQ(m_spSystem->CheckDeviceFormat(0, kDeviceTypeHal, kFormatX8R8G8B8, check.m_uiUsage, check.m_uiResource,
                                                check.m_uiFormat),
                  check.m_uiResult)
            << "usage " << check.m_uiUsage << " resource " << check.m_uiResource << " format " << check.m_uiFormat;
    }
    // The adapter format is judged as well: 999 makes the call invalid although the texture format
    // asked about is supported.
    EXPECT_EQ(m_spSystem->CheckDeviceFormat(0, kDeviceTypeHal, 999, 0, kResourceTexture, kFormatA8R8G8B8),
              kResultInvalidCall);
    EXPECT_EQ(m_spSystem->CheckDeviceType(0, kDeviceTypeHal, kFormatX8R8G8B8, kFormatR5G6B5, true), kResultOk);
    EXPECT_EQ(m_spSystem->CheckDepthStencilMatch(0, kDeviceTypeHal, kFormatX8R8G8B8, kFormatX8R8G8B8, kFormatD24S8),
              kResultOk);

    std::uint32_t quality = 0;
    // Four samples are offered with a single quality level, which makes 0 the one valid quality
    // index.
    EXPECT_EQ(m_spSystem->CheckDeviceMultiSampleType(0, kDeviceTypeHal, kFormatX8R8G8B8, true, 4, &quality), kResultOk);
    EXPECT_EQ(quality, 1u);
    // 16 is a legal sample count that this renderer does not offer, while 17 lies outside the
    // legal range. The first is therefore not available and the second an invalid call.
    EXPECT_EQ(m_spSystem->CheckDeviceMultiSampleType(0, kDeviceTypeHal, kFormatX8R8G8B8, true, 16, &quality),
              kResultNotAvailable);
    EXPECT_EQ(m_spSystem->CheckDeviceMultiSampleType(0, kDeviceTypeHal, kFormatX8R8G8B8, true, 17, &quality),
              kResultInvalidCall);
    EXPECT_EQ(m_spSystem->CheckDeviceMultiSampleType(0, kDeviceTypeHal, 1234, true, 4, &quality), kResultInvalidCall);
    EXPECT_EQ(m_spSystem->CheckDeviceType(0, kDeviceTypeHal, kFormatX8R8G8B8, 1234, true), kResultInvalidCall);
    EXPECT_EQ(m_spSystem->CheckDepthStencilMatch(0, kDeviceTypeHal, kFormatX8R8G8B8, kFormatX8R8G8B8, 1234),
              kResultInvalidCall);
}

TEST_F(GlDeviceTest, ReadsTheDefaultClearColourBackInEveryChannel) {
    GfxPtr<GfxDevice> device = MakeDevice(64, 32);
    ASSERT_TRUE(device);
    ASSERT_EQ(device->BeginScene(), kResultOk);
    // A count of 0 with no rectangles clears the whole target.
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF808080, 1.0f, 0), kResultOk);
    ASSERT_EQ(device->EndScene(), kResultOk);
    ASSERT_EQ(device->Present(), kResultOk);
    // The pixels are read after Present, so the back buffer has to keep its contents through it.
    for (const std::uint32_t pixel : ReadPixels(*device, {0, 0, 64, 32})) {
        // The format has no alpha, so the top byte is masked out of the comparison.
        ASSERT_EQ(pixel & 0x00FFFFFF, 0x808080u);
    }
}

// OpenGL counts rows from the bottom and this interface from the top. A missing flip would put the
// 100-row band at rows 500 to 599.
TEST_F(GlDeviceTest, ClearsARectangleCountingRowsDownwards) {
    GfxPtr<GfxDevice> device = MakeDevice(800, 600);
    ASSERT_TRUE(device);
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0), kResultOk);
    // Right and bottom edges are exclusive: columns 0 to 399 turn grey and column 400 stays black.
    const GfxRect left{0, 0, 400, 600};
    ASSERT_EQ(device->Clear(1, &left, kClearTarget, 0xFF808080, 1.0f, 0), kResultOk);
    const std::vector<std::uint32_t> row = ReadPixels(*device, {0, 300, 800, 301});
    for (std::size_t x = 0; x < row.size(); ++x) {
        ASSERT_EQ(row[x], x < 400 ? 0xFF808080u : 0xFF000000u) << "x " << x;
    }

    const GfxRect top{0, 0, 800, 100};
    ASSERT_EQ(device->Clear(1, &top, kClearTarget, 0xFFFF0000, 1.0f, 0), kResultOk);
    // Column 500 lies in the half the grey clear left alone, so below the band it must still be
    // black.
    const std::vector<std::uint32_t> column = ReadPixels(*device, {500, 0, 501, 600});
    for (std::size_t y = 0; y < column.size(); ++y) {
        ASSERT_EQ(column[y], y < 100 ? 0xFFFF0000u : 0xFF000000u) << "y " << y;
    }
}

TEST_F(GlDeviceTest, ReadsAMultisampledBackBufferResolved) {
    GfxPtr<GfxDevice> device = MakeDevice(32, 32, kFormatA8R8G8B8, 4);
    ASSERT_TRUE(device);
    GfxPtr<GfxSurface> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
    GfxSurfaceDesc desc;
    ASSERT_EQ(backBuffer->GetDesc(desc), kResultOk);
    EXPECT_EQ(desc.m_uiMultiSampleType, 4u);
    // ReadPixels fetches the surface for itself, so the test's own reference is dropped once the
    // description has been checked.
    backBuffer.Reset();
    const GfxRect half{0, 16, 32, 32};
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0), kResultOk);
    ASSERT_EQ(device->Clear(1, &half, kClearTarget, 0x80FF8000, 1.0f, 0), kResultOk);
    // Both pixels checked lie inside evenly coloured halves, where the four samples agree, so
    // resolving must give the exact colour. Index 31 * 32 + 31 is the last pixel, in the lower
    // half, and its alpha 0x80 must survive too.
    const std::vector<std::uint32_t> pixels = ReadPixels(*device, {0, 0, 32, 32});
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    EXPECT_EQ(pixels[31 * 32 + 31], 0x80FF8000u);
}

TEST_F(GlDeviceTest, ReadsSixteenBitBackBuffersInTheirOwnFormat) {
    GfxPtr<GfxDevice> device = MakeDevice(16, 16, kFormatR5G6B5);
    ASSERT_TRUE(device);
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFFFF0000, 1.0f, 0), kResultOk);
    GfxPtr<GfxSurface> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
    GfxLockedRect locked;
    ASSERT_EQ(backBuffer->LockRect(locked, nullptr, kLockReadOnly), kResultOk);
    // Sixteen pixels of two bytes, with no padding at the end of a row.
    EXPECT_EQ(locked.m_iPitch, 32);
    std::uint16_t pixel = 0;
    std::memcpy(&pixel, locked.m_pvBits, 2);
    // Full red fills the five top bits: 31 << 11 is 0xF800.
    EXPECT_EQ(pixel, 0xF800);
    ASSERT_EQ(backBuffer->UnlockRect(), kResultOk);
}

TEST_F(GlDeviceTest, ChecksEveryLockAgainstItsSurface) {
    GfxPtr<GfxDevice> device = MakeDevice(64, 32);
    ASSERT_TRUE(device);
    GfxPtr<GfxSurface> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
    GfxLockedRect locked;
    // One column too wide, one row too tall, a negative edge, a width of zero and edges in reverse
    // order.
    for (const GfxRect& outside : {GfxRect{0, 0, 65, 32}, GfxRect{0, 0, 64, 33}, GfxRect{-1, 0, 8, 8},
                                   GfxRect{10, 10, 10, 20}, GfxRect{20, 10, 10, 20}}) {
        EXPECT_EQ(backBuffer->LockRect(locked, &outside, kLockReadOnly), kResultInvalidCall);
        // A refused lock leaves no pointer behind that a caller could write through.
        EXPECT_EQ(locked.m_pvBits, nullptr);
    }
    EXPECT_EQ(backBuffer->LockRect(locked, nullptr, 0), kResultInvalidCall) << "a lock that could write";
    ASSERT_EQ(backBuffer->LockRect(locked, nullptr, kLockReadOnly), kResultOk);
    // A surface takes one lock at a time, and the refused second one must not disturb the first,
    // which still unlocks below.
    EXPECT_EQ(backBuffer->LockRect(locked, nullptr, kLockReadOnly), kResultInvalidCall) << "second lock";
    EXPECT_EQ(backBuffer->UnlockRect(), kResultOk);
    EXPECT_EQ(backBuffer->UnlockRect(), kResultInvalidCall);

    GfxPtr<GfxSurface> depth;
    ASSERT_EQ(device->GetDepthStencilSurface(depth.Receive()), kResultOk);
    EXPECT_EQ(depth->LockRect(locked, nullptr, kLockReadOnly), kResultInvalidCall);

    // One column wider than the 64-pixel target. Viewports are checked against the target when
    // they are set, not when something is drawn.
    GfxViewport viewport{0, 0, 65, 32, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(viewport), kResultInvalidCall);
}

// The refused numbers lie below, between and far beyond the known ones, so the device has to check
// them before using them as an index. A known state set afterwards must still be stored and read
// back.
TEST_F(GlDeviceTest, AnswersUnknownNumbersWithInvalidCall) {
    GfxPtr<GfxDevice> device = MakeDevice(16, 16);
    ASSERT_TRUE(device);
    GfxMatrix4 identity;
    std::uint32_t value = 0;
    EXPECT_EQ(device->SetRenderState(0, 1), kResultInvalidCall);
    EXPECT_EQ(device->SetRenderState(0xFFFFFFFF, 1), kResultInvalidCall);
    EXPECT_EQ(device->GetRenderState(210, value), kResultInvalidCall);
    EXPECT_EQ(device->SetTextureStageState(0, 29, 1), kResultInvalidCall);
    EXPECT_EQ(device->SetTextureStageState(0x10000, kTssColorOp, 1), kResultInvalidCall);
    EXPECT_EQ(device->SetSamplerState(0, 14, 1), kResultInvalidCall);
    EXPECT_EQ(device->SetTransform(1, identity), kResultInvalidCall);
    EXPECT_EQ(device->GetTransform(0x80000000, identity), kResultInvalidCall);
    EXPECT_EQ(device->SetRenderState(kRsCullMode, kCullNone), kResultOk);
    ASSERT_EQ(device->GetRenderState(kRsCullMode, value), kResultOk);
    EXPECT_EQ(value, static_cast<std::uint32_t>(kCullNone));
}

TEST_F(GlDeviceTest, ResetsToANewSizeOnlyOnceItsSurfacesAreReleased) {
    GfxPtr<GfxDevice> device = MakeDevice(64, 32);
    ASSERT_TRUE(device);
    GfxPtr<GfxSurface> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
    GfxPresentParams params;
    params.m_uiBackBufferWidth = 128;
    params.m_uiBackBufferHeight = 64;
    params.m_uiBackBufferFormat = kFormatX8R8G8B8;
    // Refused because the back buffer is still held. The device must come through the refusal
    // unharmed, since the same call succeeds once the reference is gone.
    EXPECT_EQ(device->Reset(params), kResultInvalidCall);
    backBuffer.Reset();
    ASSERT_EQ(device->Reset(params), kResultOk);
    ASSERT_EQ(device->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
    GfxSurfaceDesc desc;
    ASSERT_EQ(backBuffer->GetDesc(desc), kResultOk);
    EXPECT_EQ(desc.m_uiWidth, 128u);
    EXPECT_EQ(desc.m_uiHeight, 64u);
    // The reset parameters ask for no depth surface, so the one made with the device is gone; a
    // depth clear then has nothing to act on and is refused.
    GfxPtr<GfxSurface> depth;
    EXPECT_EQ(device->GetDepthStencilSurface(depth.Receive()), kResultNotFound) << "the new settings have no depth";
    EXPECT_EQ(device->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kResultInvalidCall);
}

TEST_F(GlDeviceTest, LeavesNoLiveResourceOnceReleased) {
    // Taken after the fixture has made its system, so the system's own resources are part of the
    // baseline.
    const std::uint32_t before = GfxResource::GetLiveCount();
    {
        GfxPtr<GfxDevice> device = MakeDevice(32, 32, kFormatX8R8G8B8, 4);
        ASSERT_TRUE(device);
        GfxPtr<GfxSurface> backBuffer;
        ASSERT_EQ(device->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
        // This drops the pointer's reference and is not the device's own Reset call. The device
        // lives on through the back buffer, whose pointer lets go at the end of the block.
        device.Reset();
        EXPECT_GT(GfxResource::GetLiveCount(), before) << "the surface keeps its device";
    }
    EXPECT_EQ(GfxResource::GetLiveCount(), before);
}

TEST_F(GlDeviceTest, LimitsRealCapsForTheFallbackPaths) {
    GfxCapsLimits limits;
    limits.m_uiMaxSimultaneousTextures = 1;
    limits.m_kRemovedTextureOps = {kTopBlendTextureAlpha};
    limits.m_uiMaxSamples = 0;
    // The limiter passes questions to the real system and narrows the answers, so code for weaker
    // hardware can run on this one.
    GfxPtr<GfxCapsLimiter> limiter = GfxPtr<GfxCapsLimiter>::Adopt(GfxCapsLimiter::Create(m_spSystem.Get(), limits));
    // Made through the limiter, so the device's caps must show the limits as well, not just the
    // system's.
    GfxPtr<GfxDevice> device = MakeDevice(16, 16, kFormatX8R8G8B8, kMultisampleNone, limiter.Get());
    ASSERT_TRUE(device);
    GfxCaps caps;
    ASSERT_EQ(device->GetDeviceCaps(caps), kResultOk);
    EXPECT_EQ(caps.m_uiMaxSimultaneousTextures, 1u);
    EXPECT_EQ(caps.m_uiTextureOpCaps & TextureOpCapsBit(kTopBlendTextureAlpha), 0u);
    std::uint32_t quality = 0;
    // The bare system accepts four samples in the format test above; a limit of 0 samples takes
    // that away.
    EXPECT_EQ(limiter->CheckDeviceMultiSampleType(0, kDeviceTypeHal, kFormatX8R8G8B8, true, 4, &quality),
              kResultNotAvailable);
}

}  // namespace
