/*
 * Runs the input system on the SDL backend, where the other tests use a scripted one, and drives
 * it with a virtual pad. The fixture prepares the video environment, the backend choice and the
 * creation parameters, and each test plugs in its pad before creating the system so that the
 * enumeration finds it. Input then passes from the pad through an update to the engine's button
 * and axis queries.
 */
#include "core/input/BrGamepadWatcher.h"
#include "platform/PlatformMessage.h"
#include "platform/input/InputBackendFactory.h"
#include "platform/input/PlatformGamepads.h"
#include "shell/input/NiDI8InputSystem.h"
#include "tests/support/HeadlessDisplay.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/VirtualGamepad.h"

#include <gtest/gtest.h>

namespace {

using test_support::VirtualGamepad;

// The input system on the SDL backend under SDL's dummy video driver, with a virtual pad.
class InputSystemOnSdl : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::UseHeadlessVideo(m_kEnvironment);
        // Clears any factory set earlier in the process, which would otherwise supply its own
        // backend.
        platform::SetInputBackendFactory(nullptr);
        platform::SetDebugOutputSink([](std::string_view, void*) {}, nullptr);
        // Background devices: the dummy driver never gives a window the focus.
        m_kParams.m_uiKeyboardFlags = 0xA0000000;
        m_kParams.m_uiMouseFlags = 0xA0000000;
        m_kParams.m_uiInstance = 1;
        m_kParams.m_hWindow = platform::WindowHandle{1};
    }

    void TearDown() override {
        // The system goes first, while the silent sink is still in place for any text its teardown
        // writes.
        ReleaseNiInputSystem();
        platform::SetDebugOutputSink(nullptr, nullptr);
    }

    test_support::ScopedEnvironment m_kEnvironment;
    NiDI8InputSystem::DI8CreateParams m_kParams;
};

TEST_F(InputSystemOnSdl, AVirtualPadIsFoundInSlot0AndReadThroughTheGameActionFormat) {
    VirtualGamepad kVirtual;
    ASSERT_TRUE(kVirtual.IsPlugged());
    NiPointer<NiInputSystem> spSystem = CreateNiInputSystem(&m_kParams);
    ASSERT_NE(spSystem, nullptr);
    ASSERT_NE(spSystem->OpenKeyboard(), nullptr);
    ASSERT_NE(spSystem->OpenMouse(), nullptr);
    // Port 8 is not a slot but asks for the first pad, which is the one in slot 0.
    NiInputGamePad* pkPad = spSystem->OpenGamePad(8, 0);
    ASSERT_NE(pkPad, nullptr);
    EXPECT_EQ(pkPad, spSystem->GetGamePad(0));
    EXPECT_EQ(spSystem->UpdateDevices(), NIIERR_OK);

    kVirtual.Press(platform::kGamepadA);
    kVirtual.Press(platform::kGamepadDpadUp);
    kVirtual.Press(platform::kGamepadDpadRight);
    // 32767 is the end of SDL's axis range and reads as 100, the default high end of the engine's
    // range.
    kVirtual.Move(VirtualGamepad::Axis::LeftX, 32767);
    EXPECT_EQ(spSystem->UpdateDevices(), NIIERR_OK);
    EXPECT_EQ(pkPad->ButtonIsDown(9), 1u);  // the south face button, action "R DOWN"
    EXPECT_EQ(pkPad->ButtonIsDown(NiInputGamePad::DPAD_UP), 1u);
    EXPECT_EQ(pkPad->ButtonIsDown(NiInputGamePad::DPAD_RIGHT), 1u);
    EXPECT_EQ(pkPad->ButtonIsDown(NiInputGamePad::DPAD_DOWN), 0u);
    EXPECT_EQ(pkPad->GetStickAxisValue(BrGamePadDevice::kAxisStick1X), 100);

    kVirtual.Press(platform::kGamepadA, false);
    EXPECT_EQ(spSystem->UpdateDevices(), NIIERR_OK);
    EXPECT_EQ(pkPad->ButtonIsDown(9), 0u);
    EXPECT_EQ(pkPad->ButtonWasDown(9), 1u);

    kVirtual.Unplug();
    EXPECT_EQ(pkPad->Update(), NIIERR_GAMEPAD_UNPLUGGED);
}

TEST_F(InputSystemOnSdl, TheGamepadWatcherSeesThePadInItsSlotAndRunsAsTheAfterUpdateHook) {
    VirtualGamepad kVirtual;
    ASSERT_TRUE(kVirtual.IsPlugged());
    NiPointer<NiInputSystem> spSystem = CreateNiInputSystem(&m_kParams);
    ASSERT_NE(spSystem, nullptr);
    {
        // The inner scope ends the watcher's life before the last check: its destructor has to
        // take the hook away, or later updates would call into a watcher that is gone.
        BrGamepadWatcher kWatcher(spSystem);
        // One bit per slot: slot 0 gives 1 << 0.
        EXPECT_EQ(kWatcher.GetGamePadSlots(), 0x1u);
        EXPECT_NE(spSystem->GetAfterUpdateHook(), nullptr);
        EXPECT_EQ(spSystem->UpdateDevices(), NIIERR_OK);
        kWatcher.Poll();
        EXPECT_EQ(kWatcher.GetFirstGamePadSlot(), 0);
    }
    EXPECT_EQ(spSystem->GetAfterUpdateHook(), nullptr);
}

}  // namespace
