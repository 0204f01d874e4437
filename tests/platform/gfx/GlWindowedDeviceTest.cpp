/*
 * Runs the OpenGL device against platform windows, with no visible screen needed. For each test
 * the fixture starts SDL video, registers one window class and creates a graphics system;
 * MakeWindow then opens windows of that class and remembers their handles for clean-up. The tests
 * hand those windows to CreateDevice and check the size a device takes from its window, how it
 * moves through loss and reset, and how a dead window is refused. Devices are locals of the test
 * bodies, so they are released before TearDown takes away the system, the windows, the class and
 * SDL, in that order.
 */
#include "platform/PlatformSdl.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/gfx/gl/GlDevice.h"
#include "platform/window/PlatformWindow.h"
#include "tests/support/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace gfx;

// Registration, window creation and unregistration must all use this same name.
constexpr std::string_view kClass = "Caremont Graphics Test Window";

platform::MessageResult Procedure(platform::WindowHandle window, std::uint32_t id, platform::MessageFirst first,
                                  platform::MessageSecond second) {
    return platform::DefaultWindowProcedure(window, id, first, second);
}

// Windows on SDL's offscreen driver: real OpenGL contexts through EGL, nothing on a screen.
class GlWindowedDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver has to be chosen before SDL video starts, because SDL picks its video driver
        // when that subsystem is initialised.
        test_support::UseHeadlessVideo("offscreen");
        ASSERT_TRUE(platform::AcquireSdl(platform::kSdlVideo));
        platform::WindowClassDesc desc;
        desc.m_kName = kClass;
        desc.m_pfnProcedure = &Procedure;
        ASSERT_TRUE(platform::RegisterWindowClass(desc));
        // An empty factory replaces one that another test may have installed, so CreateSystem
        // makes the platform's own system, whose devices the loss test casts to GlDevice.
        SetSystemFactory({});
        m_spSystem = GfxPtr<GfxSystem>::Adopt(CreateSystem());
        ASSERT_TRUE(m_spSystem);
    }

    // Undoes SetUp in reverse: the class can go only after its windows, and SDL goes last because
    // the windows depend on it.
    void TearDown() override {
        m_spSystem.Reset();
        // The result is ignored, since a handle may be dead by now: one test destroys its own
        // window and still leaves the handle in this list.
        for (const platform::WindowHandle window : m_kWindows) platform::DestroyAppWindow(window);
        platform::UnregisterWindowClass(kClass);
        platform::ReleaseSdl(platform::kSdlVideo);
    }

    // Opens a window of the test class, at top level unless a parent is given. A null handle is
    // returned as it is and not recorded, so callers must check it.
    platform::WindowHandle MakeWindow(std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                                      std::int32_t height, platform::WindowHandle parent = {}) {
        platform::WindowCreateParams params;
        params.m_kClassName = kClass;
        params.m_kTitle = "Caremont";
        params.m_uiStyle = style;
        params.m_iX = x;
        params.m_iY = y;
        params.m_iWidth = width;
        params.m_iHeight = height;
        params.m_hParent = parent;
        const platform::WindowHandle window = platform::CreateAppWindow(params);
        if (!window.IsNull()) m_kWindows.push_back(window);
        return window;
    }

    GfxPtr<GfxSystem> m_spSystem;
    std::vector<platform::WindowHandle> m_kWindows;
};

TEST_F(GlWindowedDeviceTest, TakesTheWindowsClientSizeForAZeroBackBuffer) {
    const platform::WindowHandle main = MakeWindow(platform::kStyleFixedMainWindow, 0, 0, 320, 240);
    ASSERT_FALSE(main.IsNull());
    // The device draws into this 200 by 100 child, while the 320 by 240 main window is only the
    // focus window. The different sizes show which of the two the back buffer followed.
    const platform::WindowHandle render = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 10, 20, 200, 100, main);
    ASSERT_FALSE(render.IsNull());

    GfxPresentParams params;
    params.m_hDeviceWindow = render;
    params.m_uiBackBufferWidth = 0;
    params.m_uiBackBufferHeight = 0;
    params.m_uiBackBufferFormat = kFormatX8R8G8B8;
    params.m_uiPresentationInterval = kPresentIntervalImmediate;
    GfxPtr<GfxDevice> device;
    ASSERT_EQ(m_spSystem->CreateDevice(0, kDeviceTypeHal, main, kCreateHardwareVertexProcessing, params,
                                       device.Receive()),
              kResultOk);
    // CreateDevice writes the chosen size back into params, replacing the zeros.
    EXPECT_EQ(params.m_uiBackBufferWidth, 200u);
    EXPECT_EQ(params.m_uiBackBufferHeight, 100u);

    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF808080, 1.0f, 0), kResultOk);
    EXPECT_EQ(device->Present(), kResultOk);
    GfxPtr<GfxSurface> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
    GfxLockedRect locked;
    // Right and bottom are exclusive, so this is the single pixel at column 199, row 99: the last
    // one of a 200 by 100 buffer. Reading it proves that the clear reached the far corner.
    const GfxRect corner{199, 99, 200, 100};
    ASSERT_EQ(backBuffer->LockRect(locked, &corner, kLockReadOnly), kResultOk);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, locked.m_pvBits, 4);
    // The top byte of an X8R8G8B8 pixel carries no colour, so it is masked off before comparing.
    EXPECT_EQ(pixel & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(backBuffer->UnlockRect(), kResultOk);
}

TEST_F(GlWindowedDeviceTest, AFullScreenDeviceWithoutADesktopIsLostOnlyWhenToldTo) {
    const platform::WindowHandle main = MakeWindow(platform::kStyleFixedMainWindow, 0, 0, 1024, 768);
    ASSERT_FALSE(main.IsNull());
    GfxPresentParams params;
    params.m_hDeviceWindow = main;
    params.m_bWindowed = false;
    params.m_uiBackBufferWidth = 1024;
    params.m_uiBackBufferHeight = 768;
    params.m_uiBackBufferFormat = kFormatX8R8G8B8;
    params.m_uiPresentationInterval = kPresentIntervalImmediate;
    GfxPtr<GfxDevice> device;
    ASSERT_EQ(m_spSystem->CreateDevice(0, kDeviceTypeHal, main, kCreateHardwareVertexProcessing, params,
                                       device.Receive()),
              kResultOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kResultOk);
    // SimulateLoss belongs to GlDevice, not to the general interface. The cast is unchecked and
    // holds only while the system creates OpenGL devices.
    static_cast<GlDevice*>(device.Get())->SimulateLoss();
    // The order of these calls is part of the test: the loss is reported first and Present fails
    // with it, then the next query says the device may be reset, and only Reset brings back
    // kResultOk.
    EXPECT_EQ(device->TestCooperativeLevel(), kResultDeviceLost);
    EXPECT_EQ(device->Present(), kResultDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), kResultDeviceNotReset);
    EXPECT_EQ(device->Reset(params), kResultOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kResultOk);
}

TEST_F(GlWindowedDeviceTest, RefusesAWindowThatNoLongerExists) {
    const platform::WindowHandle main = MakeWindow(platform::kStyleFixedMainWindow, 0, 0, 64, 64);
    ASSERT_FALSE(main.IsNull());
    // The handle keeps its non-null value after this, so CreateDevice has to find out that the
    // window is gone and cannot rely on a null check.
    ASSERT_TRUE(platform::DestroyAppWindow(main));
    GfxPresentParams params;
    params.m_hDeviceWindow = main;
    GfxPtr<GfxDevice> device;
    EXPECT_EQ(m_spSystem->CreateDevice(0, kDeviceTypeHal, main, kCreateHardwareVertexProcessing, params,
                                       device.Receive()),
              kResultInvalidCall);
    EXPECT_FALSE(device);
}

}  // namespace
