#pragma once
// A headless OpenGL system for the device tests, with devices made on it and the back
// buffer's pixels read back and compared within 2/255 a channel.

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/gfx/GfxVertexBuffer.h"
#include "tests/support/HeadlessDisplay.h"
#include "tests/support/gfx/DeviceDraws.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gfx {

class GlDeviceFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Never a desktop window: the system stays headless.
        test_support::UseHeadlessVideo();
    }

    void SetUp() override {
        SetSystemFactory({});
        m_spSystem = GfxPtr<GfxSystem>::Adopt(CreateSystem());
        ASSERT_TRUE(m_spSystem) << "no OpenGL context through EGL";
    }

    GfxPtr<GfxDevice> MakeDevice(std::uint32_t width, std::uint32_t height, std::uint32_t format = kFormatX8R8G8B8,
                                 std::uint32_t multiSample = kMultisampleNone, GfxSystem* system = nullptr) {
        GfxPresentParams params;
        params.m_uiBackBufferWidth = width;
        params.m_uiBackBufferHeight = height;
        params.m_uiBackBufferFormat = format;
        params.m_uiMultiSampleType = multiSample;
        params.m_bEnableAutoDepthStencil = true;
        params.m_uiAutoDepthStencilFormat = kFormatD24S8;
        GfxPtr<GfxDevice> device;
        const GfxResult result = (system ? system : m_spSystem.Get())
                                     ->CreateDevice(0, kDeviceTypeHal, {}, kCreateHardwareVertexProcessing, params,
                                                    device.Receive());
        EXPECT_EQ(result, kResultOk);
        return device;
    }

    // The back buffer's pixels of `rect`, rows top first, as 32-bit values.
    static std::vector<std::uint32_t> ReadPixels(GfxDevice& device, const GfxRect& rect) {
        return test_support::ReadBackBuffer(device, rect);
    }

    // Within 2/255 on each channel.
    static ::testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((actual >> shift) & 0xFF);
            const int e = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - e) > 2) {
                char text[64];
                std::snprintf(text, sizeof(text), "0x%08X where 0x%08X was expected", actual, expected);
                return ::testing::AssertionFailure() << text;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Vertices through a managed buffer made for the one draw.
    template <typename Vertex>
    static void DrawVertices(GfxDevice& device, std::uint32_t fvf, std::uint32_t type, const std::vector<Vertex>& vertices,
                             std::uint32_t primitives) {
        test_support::DrawVertices(device, fvf, type, vertices, primitives);
    }

    GfxPtr<GfxSystem> m_spSystem;
};

}  // namespace gfx
