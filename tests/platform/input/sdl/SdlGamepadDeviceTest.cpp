/*
 * Checks the gamepad device from virtual controller to buffered records. A pad is opened with an
 * action format and a dead zone, acquired and polled; after that each poll compares the controller
 * with the last state and queues a record for every action that changed. The scaling of sticks and
 * the d-pad angle are also checked directly as plain functions. The remaining tests cover full
 * buffers, unplugging, lost focus and sharing the controller with the gamepad ports.
 */
#include "platform/input/PlatformGamepads.h"
#include "platform/input/sdl/SdlControllerList.h"
#include "platform/input/sdl/SdlGamepadDevice.h"
#include "tests/platform/input/sdl/InputFixture.h"
#include "tests/support/VirtualGamepad.h"

namespace {

using input_test::InputFixture;
using input_test::ReadRecords;
using platform::InputResult;
using platform::SdlGamepadDevice;
using test_support::VirtualGamepad;

// The game's format: application value = position, 21 records, -100 to 100.
platform::GamepadActionFormat GameFormat() {
    platform::GamepadActionFormat kFormat;
    kFormat.m_kMapName = "NiInput Default";
    // The application value equals the position, so a pair such as {10, 0x80} in the tests reads
    // directly as position 10 being pressed.
    for (std::uint32_t i = 0; i < platform::kGamepadActionCount; ++i) {
        kFormat.m_kActions.push_back({i, "Action " + std::to_string(i)});
    }
    kFormat.m_uiBufferSize = 21;
    kFormat.m_iAxisLow = -100;
    kFormat.m_iAxisHigh = 100;
    return kFormat;
}

using input_test::ValuesAndData;
using ValueAndData = input_test::RecordPair;

class SdlGamepad : public InputFixture {
protected:
    // Returns 0 when no gamepad is listed, a number the backend does not accept as a device id.
    platform::InputInstanceId FirstPadId() {
        for (const platform::InputDeviceInfo& kInfo : Enumerate()) {
            if (kInfo.m_eKind == platform::InputDeviceKind::Gamepad) return kInfo.m_uiInstanceId;
        }
        return 0;
    }

    // The first pad, set up as the game sets its pads up, acquired and polled once.
    std::unique_ptr<platform::InputDevice> OpenPad(const platform::GamepadActionFormat& kFormat = GameFormat()) {
        const platform::InputInstanceId uiId = FirstPadId();
        EXPECT_NE(uiId, 0u);
        // The expectation above only records the failure, so this return is what keeps an id of 0
        // from being opened.
        if (uiId == 0) return nullptr;
        auto spPad = Open(uiId);
        if (spPad == nullptr) return spPad;
        // The format and the dead zone are set before the pad is acquired; a later change of
        // format goes through Unacquire first.
        EXPECT_EQ(spPad->SetActionFormat(kFormat), InputResult::Ok);
        EXPECT_EQ(spPad->SetDeadZone(2500), InputResult::Ok);
        EXPECT_EQ(spPad->Acquire(), InputResult::Ok);
        // Takes in the state the pad starts with, so that later reads hold only what the test
        // itself changes.
        EXPECT_EQ(spPad->Poll(), InputResult::Ok);
        return spPad;
    }

    // Movements of the virtual pad become records only through Poll, so polling has to come before
    // reading. The result lists the changes since the previous poll, and an empty list means
    // nothing changed.
    std::vector<ValueAndData> PollAndRead(platform::InputDevice& kPad) {
        EXPECT_EQ(kPad.Poll(), InputResult::Ok);
        const input_test::RecordRead kRead = ReadRecords(kPad);
        EXPECT_EQ(kRead.m_eResult, InputResult::Ok);
        return ValuesAndData(kRead.m_kRecords);
    }
};

TEST_F(SdlGamepad, AStickInsideTheDeadZoneReadsCentreAndTheRestIsStretchedToTheEnds) {
    VirtualGamepad kVirtual;
    ASSERT_TRUE(kVirtual.IsPlugged());
    auto spPad = OpenPad();
    ASSERT_NE(spPad, nullptr);

    kVirtual.Move(VirtualGamepad::Axis::LeftX, 32767);
    // The vertical axis keeps SDL's sign here, so fully up reads -100, whereas the gamepad ports
    // turn it round.
    kVirtual.Move(VirtualGamepad::Axis::LeftY, -32768);
    EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{0, 100}, {1, -100}}));

    kVirtual.Move(VirtualGamepad::Axis::LeftX, 6553);  // 20% of the half range
    kVirtual.Move(VirtualGamepad::Axis::LeftY, -6554);
    // The dead zone of 2500 is a quarter of 10000 and 20% lies inside it. Both sticks were at
    // their ends before, so the return to 0 is itself reported.
    EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{0, 0}, {1, 0}}));

    kVirtual.Move(VirtualGamepad::Axis::RightX, 16384);  // half way, past the quarter dead zone
    kVirtual.Move(VirtualGamepad::Axis::RightY, 32767);
    // Half way is 50%, and what lies past the dead zone is stretched over the remaining 75%: (50 -
    // 25) / 75 gives 33 of 100.
    EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{2, 33}, {3, 100}}));
}

TEST_F(SdlGamepad, StickScalingFollowsTheDeadZoneAndRange) {
    struct Case {
        std::int16_t m_sRaw;
        std::uint32_t m_uiDeadZone;
        std::int32_t m_iLow, m_iHigh, m_iExpected;
    };
    // The values 8191 and -8192 sit at the edge of the quarter dead zone and still read 0. A raw
    // 24575 is 75% of the way, so (75 - 25) / 75 is 66.7% and rounds to 67. A dead zone of 10000
    // swallows even a full push. With the range 0 to 65535 the middle is 32767.5, which reads as
    // 32768.
    const Case kCases[] = {
        {0, 2500, -100, 100, 0},         {32767, 2500, -100, 100, 100},  {-32768, 2500, -100, 100, -100},
        {8191, 2500, -100, 100, 0},      {-8192, 2500, -100, 100, 0},    {24575, 2500, -100, 100, 67},
        {16384, 0, -100, 100, 50},       {32767, 10000, -100, 100, 0},   {32767, 0, 0, 65535, 65535},
        {0, 0, 0, 65535, 32768},         {-32768, 0, 0, 65535, 0},
    };
    for (const Case& kCase : kCases) {
        EXPECT_EQ(SdlGamepadDevice::ScaleStick(kCase.m_sRaw, kCase.m_uiDeadZone, kCase.m_iLow, kCase.m_iHigh),
                  kCase.m_iExpected)
            << kCase.m_sRaw << " dead zone " << kCase.m_uiDeadZone;
    }
}

TEST_F(SdlGamepad, TheDpadReadsAsAPointOfViewInHundredthsOfADegree) {
    struct Case {
        bool m_bUp, m_bDown, m_bLeft, m_bRight;
        std::int32_t m_iPov;
    };
    // Angles run clockwise from up, 4500 for each eighth of a turn, and -1 means centred. Opposite
    // directions cancel out: up with down is centred, and up, down and left together leave just
    // left, 27000.
    const Case kCases[] = {
        {false, false, false, false, -1}, {true, false, false, false, 0},      {true, false, false, true, 4500},
        {false, false, false, true, 9000}, {false, true, false, true, 13500}, {false, true, false, false, 18000},
        {false, true, true, false, 22500}, {false, false, true, false, 27000}, {true, false, true, false, 31500},
        {true, true, false, false, -1},    {true, true, true, false, 27000},
    };
    for (const Case& kCase : kCases) {
        EXPECT_EQ(SdlGamepadDevice::PovFromDpad(kCase.m_bUp, kCase.m_bDown, kCase.m_bLeft, kCase.m_bRight),
                  kCase.m_iPov);
    }

    VirtualGamepad kVirtual;
    auto spPad = OpenPad();
    ASSERT_NE(spPad, nullptr);
    kVirtual.Press(platform::kGamepadDpadUp);
    kVirtual.Press(platform::kGamepadDpadRight);
    // Both presses fall before one poll, so they give a single record with the diagonal and no
    // step through 0 in between.
    EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{8, 4500}}));
    kVirtual.Press(platform::kGamepadDpadUp, false);
    kVirtual.Press(platform::kGamepadDpadRight, false);
    EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{8, -1}}));
}

TEST_F(SdlGamepad, EachButtonReportsUnderItsActionsApplicationValue) {
    VirtualGamepad kVirtual;
    platform::GamepadActionFormat kFormat = GameFormat();
    // Moving the values 1000 away from the positions shows that records carry the application
    // value and not the position.
    for (platform::GamepadAction& kAction : kFormat.m_kActions) kAction.m_uiApplicationValue += 1000;
    auto spPad = OpenPad(kFormat);
    ASSERT_NE(spPad, nullptr);

    const std::pair<std::uint16_t, std::uint32_t> kButtons[] = {
        {platform::kGamepadY, 9},           {platform::kGamepadA, 10},
        {platform::kGamepadX, 11},          {platform::kGamepadB, 12},
        {platform::kGamepadLeftShoulder, 13}, {platform::kGamepadRightShoulder, 14},
        {platform::kGamepadStart, 15},      {platform::kGamepadBack, 16},
        {platform::kGamepadLeftStickPress, 19}, {platform::kGamepadRightStickPress, 20},
    };
    // Each button is pressed and released alone, so every poll must give exactly one record: 0x80
    // for down, 0 for up.
    for (const auto& [uiBit, uiPosition] : kButtons) {
        SCOPED_TRACE(uiPosition);
        kVirtual.Press(uiBit);
        EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{1000 + uiPosition, 0x80}}));
        kVirtual.Press(uiBit, false);
        EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{1000 + uiPosition, 0}}));
    }

    // A virtual trigger's raw range runs from -32768 (released) to 32767 (pulled in full).
    kVirtual.Move(VirtualGamepad::Axis::LeftTrigger, -16384);
    // A raw -16384 is only a quarter of the pull and does not count as pressed; 16384 below is
    // three quarters and does. The trigger reports like a button, with 0x80 and no analogue value.
    EXPECT_TRUE(PollAndRead(*spPad).empty());
    kVirtual.Move(VirtualGamepad::Axis::LeftTrigger, 16384);
    kVirtual.Move(VirtualGamepad::Axis::RightTrigger, 32767);
    EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{1017, 0x80}, {1018, 0x80}}));
}

TEST_F(SdlGamepad, ActionsPastTheFormatAndTheUnmappedPositionsReportNothing) {
    VirtualGamepad kVirtual;
    platform::GamepadActionFormat kFormat = GameFormat();
    // Nine actions leave positions 0 to 8, so the A button at 10 and the left trigger at 17 have
    // no action to report under.
    kFormat.m_kActions.resize(9);
    auto spPad = OpenPad(kFormat);
    ASSERT_NE(spPad, nullptr);
    kVirtual.Press(platform::kGamepadA);
    kVirtual.Move(VirtualGamepad::Axis::LeftTrigger, 32767);
    EXPECT_TRUE(PollAndRead(*spPad).empty());

    kFormat.m_kActions.resize(platform::kGamepadActionCount + 1);
    // The pad is released first, so that the refusal below comes from having one action too many
    // and not from changing an acquired device.
    EXPECT_EQ(spPad->Unacquire(), InputResult::Ok);
    EXPECT_EQ(spPad->SetActionFormat(kFormat), InputResult::Failed);
}

TEST_F(SdlGamepad, RecordsPastTheBufferSizeAreDroppedAndReportedAsOverflow) {
    VirtualGamepad kVirtual;
    platform::GamepadActionFormat kFormat = GameFormat();
    kFormat.m_uiBufferSize = 3;
    auto spPad = OpenPad(kFormat);
    ASSERT_NE(spPad, nullptr);
    kVirtual.Press(platform::kGamepadA);
    kVirtual.Press(platform::kGamepadB);
    kVirtual.Press(platform::kGamepadX);
    kVirtual.Press(platform::kGamepadY);
    ASSERT_EQ(spPad->Poll(), InputResult::Ok);
    const input_test::RecordRead kRead = ReadRecords(*spPad);
    EXPECT_EQ(kRead.m_eResult, InputResult::BufferOverflow);
    // Records from one poll follow the order of positions, not of the presses: Y at 9, A at 10 and
    // X at 11 fill the three places, and B at 12 is the one dropped.
    EXPECT_EQ(ValuesAndData(kRead.m_kRecords), (std::vector<ValueAndData>{{9, 0x80}, {10, 0x80}, {11, 0x80}}));
}

TEST_F(SdlGamepad, AnUnpluggedPadAnswersUnpluggedAndReturnsUnderANewIdWhenPluggedIn) {
    VirtualGamepad kVirtual;
    // Kept so that the id can be tried again once the pad has gone.
    const platform::InputInstanceId uiFirstId = FirstPadId();
    auto spPad = OpenPad();
    ASSERT_NE(spPad, nullptr);

    kVirtual.Unplug();
    // Poll, read and Acquire must all give the same answer, so a caller learns of the loss
    // whichever it calls first.
    EXPECT_EQ(spPad->Poll(), InputResult::Unplugged);
    EXPECT_EQ(ReadRecords(*spPad).m_eResult, InputResult::Unplugged);
    EXPECT_EQ(spPad->Acquire(), InputResult::Unplugged);
    EXPECT_EQ(FirstPadId(), 0u);
    std::unique_ptr<platform::InputDevice> spGone;
    // An id that once belonged to a pad answers Unplugged, unlike an id that was never given out,
    // which answers Failed.
    EXPECT_EQ(m_spBackend->CreateDevice(uiFirstId, &spGone), InputResult::Unplugged);
    EXPECT_EQ(spGone, nullptr);

    kVirtual.Plug();
    const platform::InputInstanceId uiSecondId = FirstPadId();
    EXPECT_NE(uiSecondId, 0u);
    EXPECT_NE(uiSecondId, uiFirstId);
    // The old device stays refused: it never reaches the controller plugged in since.
    EXPECT_EQ(spPad->Acquire(), InputResult::Unplugged);
    // A new device has to be opened for the new id while the old one still exists, and only the
    // new one sees the press.
    auto spAgain = OpenPad();
    ASSERT_NE(spAgain, nullptr);
    kVirtual.Press(platform::kGamepadStart);
    EXPECT_EQ(PollAndRead(*spAgain), (std::vector<ValueAndData>{{15, 0x80}}));
}

// The device and the ports use the same controller list, so one physical pad is opened once
// whoever asks. Closing it must wait for the last user, or the other would lose its input.
TEST_F(SdlGamepad, ThePadPortsOfTheInputMappingShareTheControllerThisLayerHasOpen) {
    VirtualGamepad kVirtual;
    auto spPad = OpenPad();
    ASSERT_NE(spPad, nullptr);
    platform::SdlControllerList& kList = platform::SdlControllerList::Get();
    EXPECT_EQ(kList.OpenCount(), 1u);
    {
        platform::GamepadPorts kPorts;
        kPorts.Update();
        EXPECT_EQ(kList.OpenCount(), 1u);  // one open controller, two users
        kVirtual.Press(platform::kGamepadA);
        kPorts.Update();
        platform::GamepadState kState;
        ASSERT_TRUE(kPorts.Read(0, &kState));
        EXPECT_EQ(kState.buttons, platform::kGamepadA);
        // Reading through the ports does not use up the change: the device still finds the press
        // at its own poll.
        EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{10, 0x80}}));
    }
    // The ports letting go leaves the pad open for this layer.
    kVirtual.Press(platform::kGamepadA, false);
    EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{10, 0}}));
    spPad.reset();
    // The device was the last user, so the controller closes with it.
    EXPECT_EQ(kList.OpenCount(), 0u);
}

TEST_F(SdlGamepad, APadKeepsReadingWhenTheWindowLosesTheFocus) {
    VirtualGamepad kVirtual;
    GiveFocus();
    // OpenPad sets no cooperative level, so nothing ties this pad to the window's focus, and a
    // press after the focus is lost still arrives.
    auto spPad = OpenPad();
    ASSERT_NE(spPad, nullptr);
    TakeFocus();
    kVirtual.Press(platform::kGamepadB);
    EXPECT_EQ(PollAndRead(*spPad), (std::vector<ValueAndData>{{12, 0x80}}));
}

}  // namespace
