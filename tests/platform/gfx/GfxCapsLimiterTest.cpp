/*
 * Checks that a limiter placed in front of a recording system reports the lower of the real
 * capabilities and the given limits, both on the system and on devices created through it. The
 * recorder supplies the full answers, so each refusal or lowered number can be traced to a limit.
 * The last test covers the installable factory behind CreateSystem, which is shared state and is
 * therefore cleared at its end.
 */
#include "platform/gfx/GfxCapsLimiter.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxSystem.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

namespace {

using namespace gfx;
using test_support::RecordingSystem;

// Limits shared by the first two tests. Each is below what the recorder offers by default, so the
// first test sees them take effect, while the second gives the recorder even less.
GfxCapsLimits WeakDevice() {
    GfxCapsLimits limits;
    limits.m_uiMaxTextureBlendStages = 2;
    limits.m_uiMaxSimultaneousTextures = 1;
    limits.m_uiMaxVertexBlendMatrices = 0;
    limits.m_uiMaxSimultaneousRenderTargets = 1;
    limits.m_uiMaxSamples = 2;
    limits.m_eTextureSize = GfxTextureSizeSupport::NonPow2Conditional;
    limits.m_kRemovedTextureOps = {kTopBlendTextureAlpha};
    limits.m_kRemovedFormats = {kFormatDxt1, kFormatR5G6B5};
    return limits;
}

TEST(GfxCapsLimiter, LowersReportedCapsOfTheSystemAndItsDevices) {
    GfxPtr<RecordingSystem> recording = GfxPtr<RecordingSystem>::Adopt(RecordingSystem::Create());
    // The recorder offers both 2 and 4 samples, so the refusal of 4 further down can only come
    // from the limit of 2.
    recording->m_kMultisampleQualities = {{2, 1}, {4, 1}};
    GfxPtr<GfxCapsLimiter> limiter = GfxPtr<GfxCapsLimiter>::Adopt(GfxCapsLimiter::Create(recording.Get(), WeakDevice()));

    GfxCaps caps;
    ASSERT_EQ(limiter->GetDeviceCaps(0, kDeviceTypeHal, caps), kResultOk);
    EXPECT_EQ(caps.m_uiMaxTextureBlendStages, 2u);
    EXPECT_EQ(caps.m_uiMaxSimultaneousTextures, 1u);
    EXPECT_EQ(caps.m_uiMaxVertexBlendMatrices, 0u);
    EXPECT_EQ(caps.m_uiNumSimultaneousRts, 1u);
    EXPECT_EQ(caps.m_uiTextureOpCaps & TextureOpCapsBit(kTopBlendTextureAlpha), 0u);
    // Modulate is the control: removing one operation must clear its bit alone.
    EXPECT_NE(caps.m_uiTextureOpCaps & TextureOpCapsBit(kTopModulate), 0u);
    // Conditional support is expressed by both bits together, so the power-of-two bit has to be
    // set as well.
    EXPECT_EQ(caps.m_uiTextureCaps & (kTextureCapsPow2 | kTextureCapsNonPow2Conditional),
              kTextureCapsPow2 | kTextureCapsNonPow2Conditional);
    EXPECT_EQ(caps.m_uiMaxStreams, 16u) << "caps without a limit stay";

    EXPECT_EQ(limiter->CheckDeviceFormat(0, kDeviceTypeHal, kFormatX8R8G8B8, 0, kResourceTexture, kFormatDxt1),
              kResultNotAvailable);
    EXPECT_EQ(limiter->CheckDeviceFormat(0, kDeviceTypeHal, kFormatX8R8G8B8, 0, kResourceTexture, kFormatDxt5), kResultOk);
    // A removed format has no display modes either, while the untouched format keeps the
    // recorder's three.
    EXPECT_EQ(limiter->GetAdapterModeCount(0, kFormatR5G6B5), 0u);
    EXPECT_EQ(limiter->GetAdapterModeCount(0, kFormatX8R8G8B8), 3u);
    std::uint32_t quality = 0;
    // The limit is inclusive: exactly 2 samples still pass.
    EXPECT_EQ(limiter->CheckDeviceMultiSampleType(0, kDeviceTypeHal, kFormatX8R8G8B8, true, 2, &quality), kResultOk);
    EXPECT_EQ(limiter->CheckDeviceMultiSampleType(0, kDeviceTypeHal, kFormatX8R8G8B8, true, 4, &quality),
              kResultNotAvailable);

    GfxPresentParams params;
    params.m_uiBackBufferFormat = kFormatX8R8G8B8;
    GfxPtr<GfxDevice> device;
    ASSERT_EQ(limiter->CreateDevice(0, kDeviceTypeHal, {}, kCreateHardwareVertexProcessing, params, device.Receive()),
              kResultOk);
    // The device is asked separately because code often queries it and not the system; both must
    // give the same lowered answer.
    GfxCaps deviceCaps;
    ASSERT_EQ(device->GetDeviceCaps(deviceCaps), kResultOk);
    EXPECT_EQ(deviceCaps.m_uiMaxSimultaneousTextures, 1u);
    EXPECT_EQ(deviceCaps.m_uiTextureOpCaps & TextureOpCapsBit(kTopBlendTextureAlpha), 0u);
}

TEST(GfxCapsLimiter, NeverRaisesACapability) {
    GfxCaps weak;
    // One stage is below the limit of two, so the smaller real value has to survive.
    weak.m_uiMaxTextureBlendStages = 1;
    weak.m_uiTextureCaps = kTextureCapsPow2;
    GfxPtr<RecordingSystem> recording = GfxPtr<RecordingSystem>::Adopt(RecordingSystem::Create());
    recording->m_kCaps[kDeviceTypeHal] = weak;
    GfxPtr<GfxCapsLimiter> limiter = GfxPtr<GfxCapsLimiter>::Adopt(GfxCapsLimiter::Create(recording.Get(), WeakDevice()));
    GfxCaps caps;
    ASSERT_EQ(limiter->GetDeviceCaps(0, kDeviceTypeHal, caps), kResultOk);
    EXPECT_EQ(caps.m_uiMaxTextureBlendStages, 1u);
    EXPECT_EQ(caps.m_uiTextureCaps, kTextureCapsPow2) << "a power-of-two-only device does not gain conditional sizes";
}

TEST(GfxSystemFactory, CreatesSystemsThroughTheInstalledFactory) {
    int made = 0;
    // The lambda refers to a local counter, so it must be replaced before this test returns.
    SetSystemFactory([&made]() -> GfxSystem* {
        ++made;
        return RecordingSystem::Create();
    });
    GfxPtr<GfxSystem> system = GfxPtr<GfxSystem>::Adopt(CreateSystem());
    EXPECT_TRUE(system);
    EXPECT_EQ(made, 1);
    // A factory that makes nothing is passed through as a null system.
    SetSystemFactory([]() -> GfxSystem* { return nullptr; });
    EXPECT_EQ(CreateSystem(), nullptr);
    // Clears the factory so that it does not carry over into other tests.
    SetSystemFactory({});
}

}  // namespace
