/*
 * Checks what the backend promises for all its devices: what it lists, which ids it opens, which
 * cooperative levels it accepts and how focus governs an acquired device. The mouse stands in for
 * the system devices, since it is there without any virtual hardware. Focus changes are pushed as
 * window events, and their effect shows in the result of the next Acquire or read.
 */
#include "tests/platform/input/sdl/InputFixture.h"
#include "tests/support/VirtualGamepad.h"

namespace {

using input_test::InputFixture;
using platform::InputControlKind;
using platform::InputDeviceKind;
using platform::InputResult;

using SdlInputBackendTest = InputFixture;

TEST_F(SdlInputBackendTest, EnumerationListsKeyboardThenMouseThenEveryPad) {
    test_support::VirtualGamepad kFirst;
    test_support::VirtualGamepad kSecond;
    const std::vector<platform::InputDeviceInfo> kDevices = Enumerate();
    // Keyboard and mouse are always in front, so the two virtual pads make the list four long and
    // sit at indexes 2 and 3.
    ASSERT_EQ(kDevices.size(), 4u);

    const platform::InputDeviceInfo& kKeyboard = kDevices[0];
    EXPECT_EQ(kKeyboard.m_eKind, InputDeviceKind::Keyboard);
    EXPECT_EQ(kKeyboard.m_uiInstanceId, platform::kSystemKeyboardId);
    EXPECT_FALSE(kKeyboard.m_kProductName.empty());
    EXPECT_EQ(kKeyboard.CountControls(InputControlKind::Axis), 0u);
    // Every key of the engine's list that the system knows; each a key counted as a button.
    EXPECT_GE(kKeyboard.CountControls(InputControlKind::Button), 120u);
    for (const platform::InputControlInfo& kControl : kKeyboard.m_kControls) {
        // The masked bits are compared with the whole flag and not just with zero, so a control
        // holding only part of it would fail.
        EXPECT_EQ(kControl.m_uiFlags & platform::kInputControlKey, platform::kInputControlKey) << kControl.m_kName;
    }

    const platform::InputDeviceInfo& kMouse = kDevices[1];
    EXPECT_EQ(kMouse.m_eKind, InputDeviceKind::Mouse);
    EXPECT_EQ(kMouse.m_uiInstanceId, platform::kSystemMouseId);
    EXPECT_EQ(kMouse.CountControls(InputControlKind::Axis), 3u);
    EXPECT_EQ(kMouse.CountControls(InputControlKind::Button), 8u);
    EXPECT_EQ(kMouse.CountControls(InputControlKind::Pov), 0u);

    for (std::size_t i = 2; i < 4; ++i) {
        const platform::InputDeviceInfo& kPad = kDevices[i];
        EXPECT_EQ(kPad.m_eKind, InputDeviceKind::Gamepad);
        EXPECT_FALSE(kPad.m_kProductName.empty());
        EXPECT_EQ(kPad.CountControls(InputControlKind::Pov), 1u);
        // Axes and buttons have a lower bound only, since a pad may list more of them, such as its
        // triggers.
        EXPECT_GE(kPad.CountControls(InputControlKind::Axis), 4u);
        EXPECT_GE(kPad.CountControls(InputControlKind::Button), 10u);
    }
    // Two pads of the same kind must still be told apart by their ids.
    EXPECT_NE(kDevices[2].m_uiInstanceId, kDevices[3].m_uiInstanceId);
}

TEST_F(SdlInputBackendTest, AnIdNothingAnswersToIsRefused) {
    std::unique_ptr<platform::InputDevice> spDevice;
    // Neither 0 nor 77 was given out by an enumeration, and a refusal leaves the caller's pointer
    // null.
    EXPECT_EQ(m_spBackend->CreateDevice(0, &spDevice), InputResult::Failed);
    EXPECT_EQ(m_spBackend->CreateDevice(77, &spDevice), InputResult::Failed);
    EXPECT_EQ(spDevice, nullptr);
    // A missing output is answered with Failed even though the mouse id itself is good.
    EXPECT_EQ(m_spBackend->CreateDevice(platform::kSystemMouseId, nullptr), InputResult::Failed);
    EXPECT_EQ(m_spBackend->EnumerateDevices(nullptr), InputResult::Failed);
}

TEST_F(SdlInputBackendTest, CooperativeLevelsAreCheckedAsAWhole) {
    using namespace platform;
    struct Case {
        std::uint32_t m_uiFlags;
        bool m_bWithWindow;
        InputResult m_eExpected;
    };
    // A level needs exactly one of foreground and background and exactly one of exclusive and
    // non-exclusive. Foreground also needs a window, background does not, and background with
    // exclusive is refused even with one. Additional bits, here kInputNoWindowsKey and 0x1000, do
    // not spoil a level that is otherwise good.
    const Case kCases[] = {
        {kInputForeground | kInputNonExclusive, true, InputResult::Ok},
        {kInputForeground | kInputExclusive, true, InputResult::Ok},
        {kInputBackground | kInputNonExclusive, true, InputResult::Ok},
        {kInputBackground | kInputNonExclusive, false, InputResult::Ok},
        {kInputForeground | kInputNonExclusive | kInputNoWindowsKey | 0x1000, true, InputResult::Ok},
        {kInputForeground | kInputNonExclusive, false, InputResult::Failed},
        {kInputBackground | kInputExclusive, true, InputResult::Failed},
        {kInputForeground | kInputBackground | kInputNonExclusive, true, InputResult::Failed},
        {kInputNonExclusive, true, InputResult::Failed},
        {kInputForeground, true, InputResult::Failed},
        {kInputForeground | kInputExclusive | kInputNonExclusive, true, InputResult::Failed},
    };
    for (const Case& kCase : kCases) {
        // Each case gets a fresh device, so a level accepted earlier cannot influence the next
        // answer.
        auto spMouse = Open(kSystemMouseId);
        ASSERT_NE(spMouse, nullptr);
        EXPECT_EQ(spMouse->SetCooperativeLevel(kCase.m_bWithWindow ? m_hWindow : WindowHandle{}, kCase.m_uiFlags),
                  kCase.m_eExpected)
            << std::hex << kCase.m_uiFlags;
    }
}

TEST_F(SdlInputBackendTest, AForegroundDeviceIsAcquiredOnlyWhileItsWindowHasTheFocus) {
    auto spMouse = Open(platform::kSystemMouseId);
    ASSERT_NE(spMouse, nullptr);
    ASSERT_EQ(spMouse->SetCooperativeLevel(m_hWindow, platform::kInputForeground | platform::kInputNonExclusive),
              InputResult::Ok);
    TakeFocus();
    // The level itself was accepted; only the missing focus holds the device back, and the same
    // call succeeds once the focus is there.
    EXPECT_EQ(spMouse->Acquire(), InputResult::OtherAppHasPriority);
    GiveFocus();
    EXPECT_EQ(spMouse->Acquire(), InputResult::Ok);
    // The level cannot be changed while the device is acquired, even to a combination that is good
    // in itself.
    EXPECT_EQ(spMouse->SetCooperativeLevel(m_hWindow, platform::kInputBackground | platform::kInputNonExclusive),
              InputResult::Failed);
    // Another window taking the focus takes it from this one.
    const platform::WindowHandle hOther = MakeWindow();
    // No loss is sent for the first window: the gain by the other one is enough to end the
    // acquisition, and the next read answers InputLost.
    PushWindowEvent(hOther, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(input_test::ReadRecords(*spMouse).m_eResult, InputResult::InputLost);
}

TEST_F(SdlInputBackendTest, DevicesOutliveTheirBackendSafely) {
    // The focus has to come first, because the foreground level below cannot be acquired without
    // it.
    GiveFocus();
    auto spMouse = OpenAcquired(platform::kSystemMouseId, platform::kInputForeground | platform::kInputNonExclusive);
    ASSERT_NE(spMouse, nullptr);
    // The backend goes while the mouse is still acquired. The motion event that follows and the
    // release must both work without it, so a device may not lean on its backend being alive.
    m_spBackend.reset();
    PushMouseMove(1, 1);
    EXPECT_EQ(spMouse->Unacquire(), InputResult::Ok);
}

}  // namespace
