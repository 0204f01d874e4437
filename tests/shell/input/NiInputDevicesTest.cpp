/*
 * Feeds scripted keyboard, mouse and pad input into the input system and checks what the engine's
 * device classes report afterwards. A test usually holds scan codes or queues records, runs an
 * update, and then reads the current and previous state, since scripted input becomes visible
 * through an update. The keyboard is given as a set of held keys, the mouse and pad as change
 * records, so a button without a new record keeps its state. Some tests update one device directly
 * to see its own result code.
 */
#include "shell/input/NiInputDI8Keyboard.h"
#include "shell/input/NiInputDI8GamePad.h"
#include "tests/shell/input/InputSystemFixture.h"

#include <cstdint>
#include <tuple>

namespace {

using input_test::HoldScanCode;
using input_test::InputSystemFixture;

// Puts one pad in slot 0 and keeps plain pointers to the three devices. They own nothing and are
// good just as long as the system in the base fixture keeps its devices.
class InputDevices : public InputSystemFixture {
protected:
    void SetUp() override {
        InputSystemFixture::SetUp();
        // The pad has to be in the script before the system is made, because the enumeration that
        // runs then fills the slots; added later, it would leave slot 0 empty.
        m_spPad = AddPad();
        ASSERT_NE(MakeSystem(), nullptr);
        m_pkKeyboard = m_spSystem->GetKeyboard();
        m_pkMouse = m_spSystem->GetMouse();
        m_pkPad = m_spSystem->GetGamePad(0);
        ASSERT_NE(m_pkPad, nullptr);
    }

    void Update() { m_spSystem->UpdateDevices(); }

    // Taps a key across two updates, one that sees it down and one that sees it up. Without the
    // first update the release would overwrite the held state before the system had read it.
    void PressKey(std::uint32_t uiScanCode) {
        HoldScanCode(Keyboard(), uiScanCode, true);
        Update();
        HoldScanCode(Keyboard(), uiScanCode, false);
        Update();
    }

    std::shared_ptr<input_test::ScriptedDeviceState> m_spPad;
    NiInputKeyboard* m_pkKeyboard = nullptr;
    NiInputMouse* m_pkMouse = nullptr;
    NiInputGamePad* m_pkPad = nullptr;
};

TEST_F(InputDevices, AKeyHeldOverTwoUpdatesIsPressedThenOnlyDownAndReleasedInTheUpdateItComesUp) {
    constexpr std::uint32_t kQ = 16;
    HoldScanCode(Keyboard(), 0x10);
    Update();
    EXPECT_TRUE(m_pkKeyboard->KeyIsDown(kQ));
    EXPECT_TRUE(m_pkKeyboard->KeyWasPressed(kQ));
    EXPECT_FALSE(m_pkKeyboard->KeyWasReleased(kQ));

    // The script still holds the key, so it is down in this update and in the one before: down
    // stays true while pressed goes back to false.
    Update();
    EXPECT_TRUE(m_pkKeyboard->KeyIsDown(kQ));
    EXPECT_FALSE(m_pkKeyboard->KeyWasPressed(kQ));

    HoldScanCode(Keyboard(), 0x10, false);
    Update();
    EXPECT_FALSE(m_pkKeyboard->KeyIsDown(kQ));
    EXPECT_TRUE(m_pkKeyboard->KeyWasReleased(kQ));
    Update();
    EXPECT_FALSE(m_pkKeyboard->KeyWasReleased(kQ));
}

TEST_F(InputDevices, CapsLockFlipsItsToggleOncePerPressHoweverLongItIsHeld) {
    PressKey(0x3A);
    EXPECT_TRUE(m_pkKeyboard->GetCapsLock());
    PressKey(0x3A);
    EXPECT_FALSE(m_pkKeyboard->GetCapsLock());

    HoldScanCode(Keyboard(), 0x3A);
    for (int i = 0; i < 3; ++i) Update();
    EXPECT_TRUE(m_pkKeyboard->GetCapsLock());
    // The bit tells that the key is held, not that the toggle is on: the table test below sees it
    // return to 0 on release, although a single tap leaves the toggle set.
    EXPECT_EQ(m_pkKeyboard->GetModifiers(), NiInputKeyboard::KMOD_CAPS_LOCK);
}

TEST_F(InputDevices, ScanCodesBecomeEngineKeyCodesAndModifierKeysSetTheirBits) {
    // (scan code, engine key code, modifier bit)
    const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> kCases[] = {
        {0x01, 1, 0},     {0x1D, 29, 0x1},   {0x2A, 42, 0x40},  {0x36, 54, 0x80},  {0x38, 56, 0x4},
        {0x3A, 58, 0x100}, {0x53, 83, 0},    {0x56, 84, 0},     {0x57, 85, 0},     {0x58, 86, 0},
        {0x64, 87, 0},    {0x66, 89, 0},     {0x70, 90, 0},     {0x73, 91, 0},     {0x7E, 95, 0},
        {0x8D, 96, 0},    {0x90, 97, 0},     {0x97, 104, 0},    {0x99, 105, 0},    {0x9C, 106, 0},
        {0x9D, 107, 0x2}, {0xA0, 108, 0},    {0xB7, 117, 0},    {0xB8, 118, 0x8},  {0xC5, 119, 0},
        {0xC8, 121, 0},   {0xD3, 129, 0},    {0xDB, 130, 0x10}, {0xDC, 131, 0x20}, {0xE3, 135, 0},
        {0xE5, 136, 0},   {0xED, 144, 0},
    };
    // Each case checks the mapping in both directions, then the live key. It ends with the key
    // released and an update run, since a key left held would add its bit to the next case's exact
    // comparison.
    for (const auto& [uiScan, uiKey, uiModifier] : kCases) {
        SCOPED_TRACE(uiScan);
        EXPECT_EQ(NiInputDI8Keyboard::EngineKey(uiScan), uiKey);
        EXPECT_EQ(NiInputDI8Keyboard::ScanCode(uiKey), uiScan);
        HoldScanCode(Keyboard(), uiScan);
        Update();
        EXPECT_TRUE(m_pkKeyboard->KeyIsDown(uiKey));
        EXPECT_TRUE(BrKeyboardDevice::IsKeyDown(m_pkKeyboard->GetKeys(), static_cast<std::int32_t>(uiKey)));
        EXPECT_EQ(m_pkKeyboard->GetModifiers(), uiModifier);
        HoldScanCode(Keyboard(), uiScan, false);
        Update();
        EXPECT_EQ(m_pkKeyboard->GetModifiers(), 0u);
    }
    // Scan codes without an engine key map to 0. Such gaps make the numberings drift apart: 0x53
    // is key 83, 0x54 has no key, and 0x56 is key 84 rather than 86.
    for (std::uint32_t uiScan : {0x54u, 0x59u, 0x98u, 0xA3u, 0xE4u, 0xEEu, 0xFFu}) {
        EXPECT_EQ(NiInputDI8Keyboard::EngineKey(uiScan), 0u) << uiScan;
    }
}

TEST_F(InputDevices, KeyQueriesOutsideTheTableAnswerFalse) {
    // With every scan code held, a false answer below comes from the key number being out of range
    // and not from the key being up.
    for (std::uint32_t uiScan = 0; uiScan < 256; ++uiScan) HoldScanCode(Keyboard(), uiScan);
    Update();
    // 0 is the answer for no key, and 145 is one past the last key, 144.
    for (std::uint32_t uiKey : {0u, 145u, 255u, 256u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(m_pkKeyboard->KeyIsDown(uiKey)) << uiKey;
        EXPECT_FALSE(m_pkKeyboard->KeyWasPressed(uiKey)) << uiKey;
    }
    EXPECT_EQ(NiInputDI8Keyboard::ScanCode(145), 0u);
    EXPECT_EQ(NiInputDI8Keyboard::EngineKey(256), 0u);
}

TEST_F(InputDevices, AStillMouseReadsZeroWithTheLastMovementAsPrevious) {
    MouseRecord(platform::kMouseOffsetX, 5);
    MouseRecord(platform::kMouseOffsetX, 2);
    MouseRecord(platform::kMouseOffsetY, -3);
    MouseRecord(platform::kMouseOffsetWheel, 120);
    Update();
    EXPECT_EQ(m_pkMouse->GetAxis(NiInputMouse::AXIS_X), 7);
    EXPECT_EQ(m_pkMouse->GetAxis(NiInputMouse::AXIS_Y), -3);
    EXPECT_EQ(m_pkMouse->GetAxis(NiInputMouse::AXIS_WHEEL), 120);

    // Mouse axes hold movement and not position, so an update without records reads 0 and the
    // movement before it shifts into the previous value.
    Update();
    EXPECT_EQ(m_pkMouse->GetAxis(NiInputMouse::AXIS_X), 0);
    EXPECT_EQ(m_pkMouse->GetAxis(NiInputMouse::AXIS_Y), 0);
    EXPECT_EQ(m_pkMouse->GetPreviousAxis(NiInputMouse::AXIS_X), 7);
    EXPECT_EQ(m_pkMouse->GetPreviousAxis(NiInputMouse::AXIS_Y), -3);
    EXPECT_EQ(m_pkMouse->GetPreviousAxis(NiInputMouse::AXIS_WHEEL), 120);
    EXPECT_EQ(m_pkMouse->GetAxis(3), 0);
}

TEST_F(InputDevices, MovementsTooLargeToAddUpStopAtTheLargestAMovementCanRead) {
    // Sums are clamped to the 32-bit range: INT32_MAX + INT32_MAX + 5 stays at INT32_MAX, and
    // INT32_MIN - 1 - 1 at INT32_MIN. Plain signed addition would be undefined behaviour here.
    for (std::int32_t iMovement : {INT32_MAX, INT32_MAX, 5}) MouseRecord(platform::kMouseOffsetX, iMovement);
    for (std::int32_t iMovement : {INT32_MIN, -1, -1}) MouseRecord(platform::kMouseOffsetY, iMovement);
    // Extremes of opposite sign do fit, 2147483647 - 2147483648 = -1, so nothing may be clamped.
    MouseRecord(platform::kMouseOffsetWheel, INT32_MAX);
    MouseRecord(platform::kMouseOffsetWheel, INT32_MIN);
    EXPECT_EQ(m_pkMouse->Update(), NIIERR_OK);
    EXPECT_EQ(m_pkMouse->GetAxis(NiInputMouse::AXIS_X), INT32_MAX);
    EXPECT_EQ(m_pkMouse->GetAxis(NiInputMouse::AXIS_Y), INT32_MIN);
    EXPECT_EQ(m_pkMouse->GetAxis(NiInputMouse::AXIS_WHEEL), -1);
}

TEST_F(InputDevices, MouseButtonsGoDownAndUpWithTheirBitsInTheStateWord) {
    MouseRecord(platform::kMouseOffsetButton0 + 1, platform::kRecordButtonDown);
    Update();
    EXPECT_TRUE(m_pkMouse->IsButtonDown(1));
    EXPECT_FALSE(m_pkMouse->WasButtonDown(1));
    EXPECT_EQ(m_pkMouse->GetStateWord(), 0x2u);

    Update();
    EXPECT_TRUE(m_pkMouse->IsButtonDown(1));
    EXPECT_TRUE(m_pkMouse->WasButtonDown(1));

    MouseRecord(platform::kMouseOffsetButton0 + 1, 0);
    Update();
    EXPECT_FALSE(m_pkMouse->IsButtonDown(1));
    EXPECT_TRUE(m_pkMouse->GetButton(1)->WasReleased());
    EXPECT_EQ(m_pkMouse->GetStateWord(), 0u);
    // The mouse has eight buttons, 0 to 7, so 8 is the first index out of range and reads as up.
    EXPECT_FALSE(m_pkMouse->IsButtonDown(8));
}

TEST_F(InputDevices, AMouseBufferOverflowIsReportedAndTheRestDropped) {
    for (std::uint32_t i = 0; i < 65; ++i) MouseRecord(platform::kMouseOffsetX, 1);
    EXPECT_EQ(m_pkMouse->Update(), NIIERR_READ_FAILED);
    EXPECT_NE(m_kDebug.find("Mouse> BUFFER OVERFLOW!\n"), std::string::npos);
    // X reads 1 and not 65: one record of the overflowing batch counted.
    EXPECT_EQ(m_pkMouse->GetAxis(NiInputMouse::AXIS_X), 1);
    // The buffer was emptied: the next update reads nothing.
    EXPECT_EQ(m_pkMouse->Update(), NIIERR_OK);
    EXPECT_EQ(m_pkMouse->GetAxis(NiInputMouse::AXIS_X), 0);
}

// Readings up to 20 of 100 give 0, and the rest is stretched over the full range so that the value
// does not jump at the edge of the dead zone: raw 60 gives (60 - 20) / (100 - 20) * 100 = 50, and
// raw 80 gives 75. Inversion flips the sign.
TEST_F(InputDevices, StickReadingsGoThroughTheDeadZoneAndTheInversionMask) {
    // (inverted, raw, value) with the axis range -100 to 100
    const std::tuple<bool, std::int32_t, std::int32_t> kCases[] = {
        {false, 10, 0}, {false, 100, 100}, {false, -100, -100}, {false, -20, 0}, {false, 20, 0},
        {false, 60, 50}, {false, -60, -50}, {false, 80, 75}, {false, -80, -75}, {true, 100, -100}, {true, -100, 100}, {true, 10, 0},
    };
    for (const auto& [bInverted, iRaw, iValue] : kCases) {
        SCOPED_TRACE(iRaw);
        m_pkPad->SetInvertMask(bInverted ? 0x1 : 0);
        PadRecord(*m_spPad, 0, iRaw);
        Update();
        EXPECT_EQ(m_pkPad->GetStickAxisValue(BrGamePadDevice::kAxisStick1X), iValue);
        EXPECT_EQ(m_pkPad->GetAxisValue(BrGamePadDevice::kAxisStick1X), iValue);
    }
    EXPECT_EQ(m_pkPad->GetStickAxisValue(0x12345), 0);
}

TEST_F(InputDevices, StickAxesKeepTheirValueAsPreviousWhenNoRecordCame) {
    PadRecord(*m_spPad, 3, 100);
    Update();
    EXPECT_EQ(m_pkPad->GetStickAxisValue(BrGamePadDevice::kAxisStick2Y), 100);
    EXPECT_EQ(m_pkPad->GetStickAxisLastValue(BrGamePadDevice::kAxisStick2Y), 0);
    // A stick reports a position, so unlike a mouse axis it holds its 100 when no record comes,
    // and that becomes the previous value too.
    Update();
    EXPECT_EQ(m_pkPad->GetStickAxisLastValue(BrGamePadDevice::kAxisStick2Y), 100);
}

TEST_F(InputDevices, TheDPadPressesTheButtonsOfItsDirection) {
    // (hundredths of a degree, buttons up, down, left, right)
    const std::tuple<std::int32_t, std::array<bool, 4>> kCases[] = {
        {0, {true, false, false, false}},     {4500, {true, false, false, true}},  {9000, {false, false, false, true}},
        {13500, {false, true, false, true}},  {18000, {false, true, false, false}}, {22500, {false, true, true, false}},
        {27000, {false, false, true, false}}, {31500, {true, false, true, false}}, {-1, {false, false, false, false}},
    };
    // The cases share one pad without a reset, so each reading has to release the buttons of the
    // direction before it as well as press its own: going from 4500 to 9000 lets go of up and
    // keeps right. The centre, -1, releases all four.
    for (const auto& [iPov, abDown] : kCases) {
        SCOPED_TRACE(iPov);
        PadRecord(*m_spPad, 8, iPov);
        Update();
        for (std::uint32_t uiButton = 0; uiButton < 4; ++uiButton) {
            EXPECT_EQ(m_pkPad->ButtonIsDown(uiButton) != 0, abDown[uiButton]) << uiButton;
        }
    }
}

TEST_F(InputDevices, AReadingBetweenTheNamedDirectionsChangesNoDPadButton) {
    // Between two directions, past the last, and below 0 other than the centre.
    for (std::int32_t iPov : {1000, 4501, 36000, -4500, -9000}) {
        SCOPED_TRACE(iPov);
        // Starting with up and right held tells an ignored reading from one that releases the
        // buttons. 36000, a full circle, does not count as 0, or right would be released.
        PadRecord(*m_spPad, 8, 4500);
        Update();
        PadRecord(*m_spPad, 8, iPov);
        Update();
        EXPECT_EQ(m_pkPad->ButtonIsDown(NiInputGamePad::DPAD_UP), 1u);
        EXPECT_EQ(m_pkPad->ButtonIsDown(NiInputGamePad::DPAD_RIGHT), 1u);
        EXPECT_EQ(m_pkPad->ButtonIsDown(NiInputGamePad::DPAD_DOWN), 0u);
        EXPECT_EQ(m_pkPad->ButtonIsDown(NiInputGamePad::DPAD_LEFT), 0u);
    }
}

TEST_F(InputDevices, PadButtonsFollowTheActionTableWithHeldAndPressedMasks) {
    // (action, button)
    const std::pair<std::uint32_t, std::uint32_t> kCases[] = {{9, 8},  {10, 9},  {11, 10}, {12, 11}, {13, 4},  {14, 6},
                                                              {15, 14}, {16, 15}, {17, 5},  {18, 7},  {19, 12}, {20, 13}};
    // Action 19 is button 12, so both masks read 1 << 12 = 0x1000 after its press. The exact match
    // also needs the button of the case before to be up again.
    for (const auto& [uiAction, uiButton] : kCases) {
        SCOPED_TRACE(uiAction);
        PadRecord(*m_spPad, uiAction, platform::kRecordButtonDown);
        Update();
        EXPECT_EQ(m_pkPad->ButtonIsDown(uiButton), 1u);
        EXPECT_EQ(m_pkPad->GetPressedMask(), 1u << uiButton);
        EXPECT_EQ(m_pkPad->GetHeldMask(), 1u << uiButton);
        // A press lasts one update: the pressed mask clears here, while the held mask stays until
        // the release record.
        Update();
        EXPECT_EQ(m_pkPad->GetPressedMask(), 0u);
        EXPECT_EQ(m_pkPad->GetHeldMask(), 1u << uiButton);
        PadRecord(*m_spPad, uiAction, 0);
        Update();
        EXPECT_EQ(m_pkPad->ButtonIsDown(uiButton), 0u);
        EXPECT_EQ(m_pkPad->ButtonWasDown(uiButton), 1u);
        EXPECT_EQ(m_pkPad->GetHeldMask(), 0u);
    }
    EXPECT_EQ(m_pkPad->ButtonIsDown(16), 0u);
    EXPECT_EQ(m_pkPad->ButtonWasDown(16), 0u);
    EXPECT_FALSE(m_pkPad->IsButtonDown(16));
}

TEST_F(InputDevices, ButtonValuesBelowThePressThresholdAreUpAndReleaseClearsOtherSnapshots) {
    // Values set directly on the pad take effect without an update. A button counts as down from
    // 32 on.
    m_pkPad->SetButtonValue(4, 31);
    EXPECT_EQ(m_pkPad->ButtonIsDown(4), 0u);
    m_pkPad->SetButtonValue(4, 32);
    EXPECT_EQ(m_pkPad->ButtonIsDown(4), 1u);
    // Button 4 is already down when button 5 is pressed, so button 5's snapshot holds bit 4, 0x10.
    m_pkPad->SetButtonValue(5, 255);
    std::uint32_t uiSnapshot = 0;
    EXPECT_TRUE(m_pkPad->GetButton(5)->WasPressed(&uiSnapshot));
    EXPECT_EQ(uiSnapshot, 1u << 4);
    // A held button's snapshot follows later releases: button 5 loses bit 4, and the state word
    // keeps 1 << 5 = 0x20.
    m_pkPad->ReleaseButton(4);
    EXPECT_EQ(m_pkPad->GetButton(5)->m_uiSnapshot, 0u);
    EXPECT_EQ(m_pkPad->GetStateWord(), 1u << 5);
}

TEST_F(InputDevices, AnUnpluggedPadReportsItselfUnpluggedAndKeepsItsState) {
    PadRecord(*m_spPad, 19, platform::kRecordButtonDown);
    Update();
    m_spPad->m_bPlugged = false;
    EXPECT_EQ(m_pkPad->Update(), NIIERR_GAMEPAD_UNPLUGGED);
    EXPECT_EQ(m_pkPad->GetStatus(), NiInputDevice::STATUS_LOST);
    // The last state stays frozen after the loss, so code waiting for a release has to look at the
    // pad's status too.
    EXPECT_EQ(m_pkPad->ButtonIsDown(12), 1u);
}

TEST_F(InputDevices, TheGamePadsForceFeedbackOperationsHaveNoEffect) {
    auto* pkPad = static_cast<NiInputDI8GamePad*>(m_pkPad);
    std::uint32_t uiMax = 7;
    pkPad->GetMotorRange(0, uiMax);
    pkPad->SetMotorSpeed(0, 100, true);
    pkPad->StartRumble();
    pkPad->StopRumble(true);
    EXPECT_EQ(uiMax, 0u);
    EXPECT_EQ(pkPad->GetMotorCount(), 0u);
    EXPECT_EQ(pkPad->GetMotorSpeed(0), 0u);
}

TEST_F(InputDevices, OnlyTheFirstFourStickAxesKeepTheirValueAsPreviousInAnUpdateWithOtherRecords) {
    PadRecord(*m_spPad, 3, 100);  // stick 2 vertical
    PadRecord(*m_spPad, 4, 100);  // stick 3 horizontal
    Update();
    // A record for another control makes this update a non-empty one. Stick 2 vertical still moves
    // its 100 into the last value, but stick 3 horizontal keeps a last value of 0 while reading
    // 100, so a difference between the two does not prove movement there.
    PadRecord(*m_spPad, 19, platform::kRecordButtonDown);
    Update();
    EXPECT_EQ(m_pkPad->GetStickAxisLastValue(BrGamePadDevice::kAxisStick2Y), 100);
    EXPECT_EQ(m_pkPad->GetStickAxisLastValue(BrGamePadDevice::kAxisStick3X), 0);
    EXPECT_EQ(m_pkPad->GetStickAxisValue(BrGamePadDevice::kAxisStick3X), 100);
}

TEST_F(InputDevices, AcquireResultsOfALostPadReportItUnpluggedAndOthersABadDevice) {
    // The first three results count as a pad that is gone and set the status to lost; a plain
    // failure leaves the status alone.
    const std::tuple<platform::InputResult, std::uint32_t, std::int32_t> kCases[] = {
        {platform::InputResult::NotAcquired, NIIERR_GAMEPAD_UNPLUGGED, NiInputDevice::STATUS_LOST},
        {platform::InputResult::InputLost, NIIERR_GAMEPAD_UNPLUGGED, NiInputDevice::STATUS_LOST},
        {platform::InputResult::Unplugged, NIIERR_GAMEPAD_UNPLUGGED, NiInputDevice::STATUS_LOST},
        {platform::InputResult::Failed, NIIERR_BAD_DEVICE, NiInputDevice::STATUS_READY},
    };
    for (const auto& [eResult, uiError, iStatus] : kCases) {
        SCOPED_TRACE(static_cast<int>(eResult));
        m_spPad->m_kForced[input_test::InputOp::Acquire] = eResult;
        EXPECT_EQ(m_pkPad->Update(), uiError);
        EXPECT_EQ(m_pkPad->GetStatus(), iStatus);
        // Once acquiring works again, one update makes the pad ready. The last case depends on
        // this, as it expects a ready status after a case that had set it to lost.
        m_spPad->m_kForced.clear();
        EXPECT_EQ(m_pkPad->Update(), NIIERR_OK);
        EXPECT_EQ(m_pkPad->GetStatus(), NiInputDevice::STATUS_READY);
    }
}

TEST_F(InputDevices, AMouseButtonGoingDownReadsFullAndSnapshotsTheButtonsAlreadyDown) {
    MouseRecord(platform::kMouseOffsetButton0, platform::kRecordButtonDown);
    Update();
    // Button 0 went down in an earlier update and is still held, so button 1 snapshots 0x1,
    // without its own bit.
    MouseRecord(platform::kMouseOffsetButton0 + 1, platform::kRecordButtonDown);
    Update();
    const NiInputButton* pkButton = m_pkMouse->GetButton(1);
    ASSERT_NE(pkButton, nullptr);
    EXPECT_EQ(pkButton->m_ucValue, 255);
    std::uint32_t uiSnapshot = 0;
    EXPECT_TRUE(pkButton->WasPressed(&uiSnapshot));
    EXPECT_EQ(uiSnapshot, 0x1u);
    MouseRecord(platform::kMouseOffsetButton0 + 1, 0);
    Update();
    EXPECT_EQ(pkButton->m_ucValue, 0);
    EXPECT_EQ(pkButton->m_uiSnapshot, 0u);
}

}  // namespace
