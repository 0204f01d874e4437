/*
 * Checks how raw gamepad state becomes the numbers that input actions read, and which of several
 * plugged pads the input manager listens to. The first tests call the conversions directly or read
 * a pad over fake devices, stepping time with Update(). The fixture tests build a whole manager,
 * feed it virtual controllers on ports and fake pads in slots, and step time with Frame(). They
 * change a device first, run a frame, and then look at the chosen pad or at the actions loaded
 * from small XML texts. Controllers are plugged in before the manager is made when a test expects
 * one to be chosen from the start.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/input/BrDirectInputGamepad.h"
#include "core/input/BrGamepadWatcher.h"
#include "core/input/BrInputAction.h"
#include "core/input/BrInputSet.h"
#include "core/input/BrXInputGamepad.h"
#include "platform/input/PlatformGamepads.h"
#include "tests/support/input/InputTestSupport.h"
#include "tests/support/VirtualGamepad.h"

namespace {

using input_test::InputTest;
using test_support::VirtualGamepad;

// Dead zones are fractions of full deflection. On the positive side 0.2395 * 32767 is about 7848
// and 0.2652 * 32767 about 8690, so a raw 8000 counts on a left stick and reads zero on a right
// one.
constexpr float kLeftDeadZone = 0.2395f;
constexpr float kRightDeadZone = 0.2652f;
// 0.1176 * 255 is about 29.99, so 29 is the last raw value that reads zero and 30 the first that
// comes through.
constexpr float kTriggerThreshold = 0.1176f;

// The two divisors let both ends reach exactly one: 32767 / 32767 is 1 and -32768 / 32768 is -1. A
// value outside the dead zone is not rescaled from its edge: 9830 gives 0.3, its plain share of
// the range.
TEST(BrXInputGamepadTest, SticksDivideBy32768Or32767AndReadZeroStrictlyInsideTheDeadZone) {
    struct Case {
        std::int16_t sRaw;
        float fDeadZone;
        float fValue;
    };
    const Case akCases[] = {
        {0, kLeftDeadZone, 0.0f},
        {6553, kLeftDeadZone, 0.0f},  // 0.2
        {9830, kLeftDeadZone, 9830.0f / 32767.0f},  // 0.3
        {-6553, kLeftDeadZone, 0.0f},
        {-9830, kLeftDeadZone, -9830.0f / 32768.0f},
        {32767, kLeftDeadZone, 1.0f},
        {-32768, kLeftDeadZone, -1.0f},
        {8000, kRightDeadZone, 0.0f},  // outside the left dead zone, inside the right one
        {8000, kLeftDeadZone, 8000.0f / 32767.0f},
    };
    for (const Case& kCase : akCases) {
        EXPECT_FLOAT_EQ(BrXInputGamepad::StickValue(kCase.sRaw, kCase.fDeadZone), kCase.fValue) << kCase.sRaw;
    }
}

TEST(BrXInputGamepadTest, TriggersDivideBy255AndReadZeroBelowTheThreshold) {
    struct Case {
        std::uint8_t ucRaw;
        float fValue;
    };
    const Case akCases[] = {{0, 0.0f}, {29, 0.0f}, {30, 30.0f / 255.0f}, {128, 128.0f / 255.0f}, {255, 1.0f}};
    for (const Case& kCase : akCases) {
        // The raw value is printed as an int because a std::uint8_t would go to the stream as a
        // character.
        EXPECT_FLOAT_EQ(BrXInputGamepad::TriggerValue(kCase.ucRaw, kTriggerThreshold), kCase.fValue) << int(kCase.ucRaw);
    }
}

TEST(BrDirectInputGamepadTest, ButtonNumbersMapToTheDevicesButtonsAndNumbersPastTheTableAreRefused) {
    input_test::FakeInputDevices kDevices;
    input_test::FakeGamePad& rkDevice = kDevices.PlugPad(5);
    BrDirectInputGamepad kPad(5, &kDevices);

    // The index is the button number an action uses, and the entry is the button the device is
    // asked for: number 4 asks for 14 and number 10 for 12. Each device button occurs once, so two
    // numbers never share one.
    const std::uint32_t auiExpected[16] = {0, 1, 2, 3, 14, 15, 5, 7, 4, 6, 12, 13, 8, 9, 10, 11};
    for (std::int32_t iButton = 0; iButton < 16; ++iButton) {
        // Emptied on each round, so that the list holds just the two questions of this button
        // number, one from IsButtonDown and one from WasButtonDown.
        rkDevice.m_kAskedButtons.clear();
        kPad.IsButtonDown(iButton);
        kPad.WasButtonDown(iButton);
        EXPECT_EQ(rkDevice.m_kAskedButtons, (std::vector<std::uint32_t>{auiExpected[iButton], auiExpected[iButton]}))
            << "button " << iButton;
    }
    // With every device button held, a false answer for a number past the table cannot come from a
    // button that merely happens to be up.
    for (std::uint32_t uiDeviceButton = 0; uiDeviceButton < 16; ++uiDeviceButton) {
        rkDevice.Hold(uiDeviceButton);
    }
    kDevices.Update();
    rkDevice.m_kAskedButtons.clear();
    for (const std::int32_t iButton : {16, 17, 100, -1}) {
        EXPECT_FALSE(kPad.IsButtonDown(iButton)) << iButton;
        EXPECT_FALSE(kPad.WasButtonDown(iButton)) << iButton;
    }
    // An empty list shows that the number is refused before the device is asked, not asked for and
    // found to be up.
    EXPECT_TRUE(rkDevice.m_kAskedButtons.empty());
    // A valid number in the same state reads as down, which proves the buttons really were held.
    // It was not down before, since only one update has run since they were pressed.
    EXPECT_TRUE(kPad.IsButtonDown(4));
    EXPECT_FALSE(kPad.WasButtonDown(4));
}

// Each axis gets a different value, so a mix-up of two axes shows in the result. Sticks 1 to 3
// come out with their sign turned, for example 40 on Stick1Y reads as -0.4, while stick 0 keeps
// its sign.
TEST(BrDirectInputGamepadTest, SticksAndTriggersReadTheDevicesAxesInHundredths) {
    input_test::FakeInputDevices kDevices;
    input_test::FakeGamePad& rkDevice = kDevices.PlugPad(0);
    BrDirectInputGamepad kPad(0, &kDevices);

    rkDevice.SetAxis(BrGamePadDevice::kAxisStick2X, 50);
    rkDevice.SetAxis(BrGamePadDevice::kAxisStick1Y, 40);
    rkDevice.SetAxis(BrGamePadDevice::kAxisStick3Y, -30);
    rkDevice.SetAxis(BrGamePadDevice::kAxisStick3X, 20);
    rkDevice.SetAxis(BrGamePadDevice::kAxisStick2Y, 60);
    rkDevice.SetAxis(BrGamePadDevice::kAxisStick1X, 99);  // read by no stick
    kDevices.Update();
    EXPECT_FLOAT_EQ(kPad.GetAxis(0), 0.5f);
    EXPECT_FLOAT_EQ(kPad.GetAxis(1), -0.4f);
    EXPECT_FLOAT_EQ(kPad.GetAxis(2), 0.3f);
    EXPECT_FLOAT_EQ(kPad.GetAxis(3), -0.2f);
    // Only the numbers 0 to 3 name a stick; one on either side of that range reads as zero.
    EXPECT_EQ(kPad.GetAxis(4), 0.0f);
    EXPECT_EQ(kPad.GetAxis(-1), 0.0f);
    // Both triggers share the axis Stick2Y: its positive half is trigger 0 and its negative half
    // trigger 1, so at most one of them is above zero at a time.
    EXPECT_FLOAT_EQ(kPad.GetTrigger(0), 0.6f);
    EXPECT_EQ(kPad.GetTrigger(1), 0.0f);
    EXPECT_EQ(kPad.GetPreviousAxis(0), 0.0f);

    // The shared axis moves from 60 to -70: trigger 0 drops to zero, trigger 1 reads 0.7, and the
    // previous value of trigger 0 is still the 0.6 of the update before.
    rkDevice.SetAxis(BrGamePadDevice::kAxisStick2Y, -70);
    kDevices.Update();
    EXPECT_EQ(kPad.GetTrigger(0), 0.0f);
    EXPECT_FLOAT_EQ(kPad.GetTrigger(1), 0.7f);
    EXPECT_FLOAT_EQ(kPad.GetPreviousTrigger(0), 0.6f);
    EXPECT_FLOAT_EQ(kPad.GetPreviousAxis(0), 0.5f);
    EXPECT_EQ(kPad.GetTrigger(2), 0.0f);

    // No update follows the unplugging, so the reads themselves must give zero and false for a
    // slot without a device.
    kDevices.UnplugPad(0);
    EXPECT_EQ(kPad.GetAxis(0), 0.0f);
    EXPECT_EQ(kPad.GetTrigger(1), 0.0f);
    EXPECT_FALSE(kPad.IsButtonDown(0));
}

// The controller ports and the pad choice, with controllers plugged in through virtual joysticks.
class GamepadTest : public InputTest {
protected:
    // Button codes and axis codes are separate number ranges: code 4 is PadStart in a BUTTON
    // element and LeftTrigger in an AXIS element.
    const std::string kKeyNames = R"(<KEYCODES>
  <KEY name="PadA" code="10"/><KEY name="PadStart" code="4"/><KEY name="LeftStickX" code="0"/>
  <KEY name="LeftStickY" code="1"/><KEY name="LeftTrigger" code="4"/><KEY name="RightTrigger" code="5"/>
  <KEY name="Triggers" code="6"/>
</KEYCODES>)";

    // Makes the manager, then loads the key names before the mappings, whose ids refer to them.
    // The given ACTION elements are wrapped in the input set "Pad", where Action() looks them up.
    BrInputManager& Load(const std::string& kActions) {
        BrInputManager& rkManager = MakeManager();
        EXPECT_TRUE(rkManager.GetWatcher() != nullptr);
        rkManager.LoadKeyCodes(Write("Keycodes.xml", kKeyNames).c_str());
        rkManager.LoadActionMappings(
            Write("ActionMappings.xml", "<MAPPINGS><INPUTSET name=\"Pad\">" + kActions + "</INPUTSET></MAPPINGS>").c_str());
        return rkManager;
    }

    BrInputAction* Action(const char* pcName) { return m_spManager->GetInputSet("Pad")->GetAction(pcName); }

    // The cast gives null both when no pad is chosen and when the chosen one is of the other kind,
    // so a non-null result also tells which kind won. Fetch it again after a frame in which pads
    // came or went, because the choice may have changed.
    const BrXInputGamepad* ControllerPad() const { return dynamic_cast<const BrXInputGamepad*>(m_spManager->GetGamepad()); }
    const BrDirectInputGamepad* SystemPad() const {
        return dynamic_cast<const BrDirectInputGamepad*>(m_spManager->GetGamepad());
    }
};

TEST_F(GamepadTest, ALeftStickAtPointTwoReadsZeroAndAtPointThreeReadsPointThree) {
    VirtualGamepad kController;
    ASSERT_TRUE(kController.IsPlugged());
    Load(R"(<ACTION name="Walk"><INPUT><INPUTDEVICE type="GAMEPAD"><AXIS id="LeftStickX"/></INPUTDEVICE></INPUT></ACTION>)");
    ASSERT_NE(ControllerPad(), nullptr);
    // Starts at a value no stick can give, so the zero read below proves that IsActive writes the
    // value even when it returns false.
    float fValue = 99.0f;

    kController.Move(VirtualGamepad::Axis::LeftX, 6553);
    Frame();
    EXPECT_FALSE(Action("Walk")->IsActive(&fValue));
    EXPECT_EQ(fValue, 0.0f);

    kController.Move(VirtualGamepad::Axis::LeftX, 9830);
    Frame();
    EXPECT_TRUE(Action("Walk")->IsActive(&fValue));
    EXPECT_NEAR(fValue, 0.3f, 1e-4f);
    // The frame before had the stick inside the dead zone, so leaving it counts as a press of the
    // action.
    EXPECT_TRUE(Action("Walk")->WasPressed());
}

TEST_F(GamepadTest, ControllerButtonsTriggersAndUpwardSticksReachTheActions) {
    VirtualGamepad kController;
    ASSERT_TRUE(kController.IsPlugged());
    Load(R"(
<ACTION name="Select"><INPUT><INPUTDEVICE type="GAMEPAD"><BUTTON id="PadA"/><NOBUTTON id="PadStart"/></INPUTDEVICE></INPUT></ACTION>
<ACTION name="Up"><INPUT><INPUTDEVICE type="GAMEPAD"><AXIS id="LeftStickY"/></INPUTDEVICE></INPUT></ACTION>
<ACTION name="Speed"><INPUT><INPUTDEVICE type="GAMEPAD"><AXIS id="Triggers" scale="2"/></INPUTDEVICE></INPUT></ACTION>
<ACTION name="Brake"><INPUT><INPUTDEVICE type="GAMEPAD"><AXIS id="LeftTrigger"/></INPUTDEVICE></INPUT></ACTION>)");
    kController.Press(platform::kGamepadA);
    kController.Move(VirtualGamepad::Axis::LeftY, -32768);  // pushed fully up
    kController.Move(VirtualGamepad::Axis::RightTrigger, 32767);
    Frame();
    float fValue = 0.0f;
    EXPECT_TRUE(Action("Select")->IsActive());
    EXPECT_TRUE(Action("Up")->IsActive(&fValue));
    EXPECT_FLOAT_EQ(fValue, 1.0f);
    // The axis "Triggers" is the right trigger minus the left one: 1 - 0, times the scale of 2,
    // gives 2.
    EXPECT_TRUE(Action("Speed")->IsActive(&fValue));
    EXPECT_FLOAT_EQ(fValue, 2.0f);
    EXPECT_FALSE(Action("Brake")->IsActive());

    kController.Press(platform::kGamepadStart);
    kController.Move(VirtualGamepad::Axis::LeftTrigger, 32767);
    Frame();
    // PadA is still held, but PadStart is now down and the NOBUTTON condition fails, which ends
    // the action and counts as its release.
    EXPECT_FALSE(Action("Select")->IsActive());
    EXPECT_TRUE(Action("Select")->WasReleased());
    EXPECT_FALSE(Action("Speed")->IsActive());  // both triggers full: no difference
    EXPECT_TRUE(Action("Brake")->IsActive(&fValue));
    EXPECT_FLOAT_EQ(fValue, 1.0f);
}

TEST_F(GamepadTest, ControllerButtonNumbersFollowTheButtonBitsAndNumbersPastTheTableAreRefused) {
    VirtualGamepad kController;
    ASSERT_TRUE(kController.IsPlugged());
    MakeManager();
    const BrXInputGamepad* pkPad = ControllerPad();
    ASSERT_NE(pkPad, nullptr);
    // The index is the button number used in key codes, so PadA is 10 and PadStart is 4, as in
    // kKeyNames.
    const std::uint16_t ausBits[14] = {
        platform::kGamepadDpadUp,         platform::kGamepadDpadDown,       platform::kGamepadDpadLeft,
        platform::kGamepadDpadRight,      platform::kGamepadStart,          platform::kGamepadBack,
        platform::kGamepadLeftStickPress, platform::kGamepadRightStickPress, platform::kGamepadLeftShoulder,
        platform::kGamepadRightShoulder,  platform::kGamepadA,              platform::kGamepadB,
        platform::kGamepadX,              platform::kGamepadY,
    };
    // Buttons are pressed one after another and none is let go. Each must still read as up before
    // its own turn, so a number tied to the bit of an earlier button fails here. The second frame
    // moves the press into the previous state.
    for (std::int32_t iButton = 0; iButton < 14; ++iButton) {
        EXPECT_FALSE(pkPad->IsButtonDown(iButton)) << iButton;
        kController.Press(ausBits[iButton]);
        Frame();
        EXPECT_TRUE(pkPad->IsButtonDown(iButton)) << iButton;
        EXPECT_FALSE(pkPad->WasButtonDown(iButton)) << iButton;
        Frame();
        EXPECT_TRUE(pkPad->WasButtonDown(iButton)) << iButton;
    }
    // Every button is held now; numbers the table lacks still read as up.
    for (const std::int32_t iButton : {14, 15, 16, 31, -1}) {
        EXPECT_FALSE(pkPad->IsButtonDown(iButton)) << iButton;
        EXPECT_FALSE(pkPad->WasButtonDown(iButton)) << iButton;
    }
}

TEST_F(GamepadTest, EachControllerStickAndTriggerReadsItsOwnValueThroughItsOwnDeadZone) {
    VirtualGamepad kController;
    ASSERT_TRUE(kController.IsPlugged());
    MakeManager();
    const BrXInputGamepad* pkPad = ControllerPad();
    ASSERT_NE(pkPad, nullptr);
    using Axis = VirtualGamepad::Axis;
    // 0.235 lies inside the left sticks' dead zone only, 0.25 inside the right sticks' only,
    // 0.3 outside both. Y counts downwards here, and a trigger travels from -32768 (released)
    // to 32767: -26344 is a trigger at 25 of 255, below the threshold, and -16834 one at 62.
    struct Step {
        std::int16_t asRaw[6];  // left X, left Y, right X, right Y, left trigger, right trigger
        float afSticks[4];
        float afTriggers[2];
    };
    // The second step swaps which sticks and which trigger lie inside their dead zones, so both
    // dead zones are tried on X and on Y, and each trigger is seen above and below the threshold.
    const Step akSteps[] = {
        {{8192, -7700, 8192, -9830, -26344, -16834}, {0.25f, 0.0f, 0.0f, 0.3f}, {0.0f, 62.0f / 255.0f}},
        {{-7700, -8192, 9830, -8192, -16834, -26344}, {0.0f, 0.25f, 0.3f, 0.0f}, {62.0f / 255.0f, 0.0f}},
    };
    // Keeps the order of asRaw, because the loop below pairs the two arrays by index.
    const Axis aeAxes[6] = {Axis::LeftX, Axis::LeftY, Axis::RightX, Axis::RightY, Axis::LeftTrigger, Axis::RightTrigger};
    // Null during the first step, when the previous values must be those of sticks and triggers at
    // rest, which is zero.
    const Step* pkPrevious = nullptr;
    for (const Step& kStep : akSteps) {
        for (int i = 0; i < 6; ++i) kController.Move(aeAxes[i], kStep.asRaw[i]);
        Frame();
        for (std::int32_t iAxis = 0; iAxis < 4; ++iAxis) {
            EXPECT_NEAR(pkPad->GetAxis(iAxis), kStep.afSticks[iAxis], 1e-3f) << "axis " << iAxis;
            EXPECT_NEAR(pkPad->GetPreviousAxis(iAxis), pkPrevious ? pkPrevious->afSticks[iAxis] : 0.0f, 1e-3f)
                << "axis " << iAxis;
        }
        for (std::int32_t iTrigger = 0; iTrigger < 2; ++iTrigger) {
            // The tolerance of 0.01 is wider than one trigger step, 1 / 255 or about 0.004, so
            // rounding on the way from the joystick's range does not matter.
            EXPECT_NEAR(pkPad->GetTrigger(iTrigger), kStep.afTriggers[iTrigger], 1e-2f) << "trigger " << iTrigger;
            EXPECT_NEAR(pkPad->GetPreviousTrigger(iTrigger), pkPrevious ? pkPrevious->afTriggers[iTrigger] : 0.0f,
                        1e-2f)
                << "trigger " << iTrigger;
        }
        // kStep is a reference into akSteps, so the pointer stays valid in the next round.
        pkPrevious = &kStep;
    }
}

TEST_F(GamepadTest, APadUnpluggedAndPluggedAgainIsFoundAgain) {
    VirtualGamepad kController;
    ASSERT_TRUE(kController.IsPlugged());
    Load(R"(<ACTION name="Select"><INPUT><INPUTDEVICE type="GAMEPAD"><BUTTON id="PadA"/></INPUTDEVICE></INPUT></ACTION>)");
    ASSERT_NE(ControllerPad(), nullptr);
    EXPECT_EQ(ControllerPad()->GetPort(), 0u);

    kController.Unplug();
    Frame();
    // No other pad is plugged in, so losing the controller leaves the manager without a gamepad,
    // and actions bound to one read as inactive.
    EXPECT_EQ(m_spManager->GetGamepad(), nullptr);
    EXPECT_FALSE(Action("Select")->IsActive());

    kController.Plug();
    Frame();
    ASSERT_NE(ControllerPad(), nullptr);
    EXPECT_EQ(ControllerPad()->GetPort(), 0u);
    kController.Press(platform::kGamepadA);
    Frame();
    EXPECT_TRUE(Action("Select")->IsActive());
}

// Another pad coming or going makes the manager choose again. If that dropped the controller's
// previous state, the held button would look newly pressed, which is why WasPressed must stay
// false in both frames after each change.
TEST_F(GamepadTest, AControllerThatStaysTheChoiceWhenOtherPadsComeOrGoKeepsItsHeldButtonsHeld) {
    VirtualGamepad kController;
    ASSERT_TRUE(kController.IsPlugged());
    Load(R"(<ACTION name="Select"><INPUT><INPUTDEVICE type="GAMEPAD"><BUTTON id="PadA"/></INPUTDEVICE></INPUT></ACTION>)");
    kController.Press(platform::kGamepadA);
    Frame();
    EXPECT_TRUE(Action("Select")->WasPressed());
    for (const bool bPlug : {true, false}) {
        SCOPED_TRACE(bPlug ? "plugged" : "unplugged");
        if (bPlug) {
            m_kDevices.PlugPad(4);
        } else {
            m_kDevices.UnplugPad(4);
        }
        Frame();
        EXPECT_TRUE(Action("Select")->IsActive());
        EXPECT_FALSE(Action("Select")->WasPressed());
        Frame();
        EXPECT_TRUE(Action("Select")->IsActive());
        EXPECT_FALSE(Action("Select")->WasPressed());
    }
}

TEST_F(GamepadTest, UnpluggingTheOnlyControllerSwitchesToTheInputSystemsGamepadAtTheNextFrame) {
    // This pad is there from the start, yet the controller is chosen below: a controller port goes
    // before the input system's slots.
    input_test::FakeGamePad& rkSystemPad = m_kDevices.PlugPad(2);
    VirtualGamepad kController;
    ASSERT_TRUE(kController.IsPlugged());
    Load(R"(<ACTION name="Select"><INPUT><INPUTDEVICE type="GAMEPAD"><BUTTON id="PadA"/></INPUTDEVICE></INPUT></ACTION>)");
    ASSERT_NE(ControllerPad(), nullptr);

    rkSystemPad.Hold(12);  // button number 10 on the input system's pads
    kController.Unplug();
    Frame();
    ASSERT_NE(SystemPad(), nullptr);
    EXPECT_EQ(SystemPad()->GetSlot(), 2u);
    // The action is active in the very frame of the switch, and the same key code 10 works on both
    // kinds of pad.
    EXPECT_TRUE(Action("Select")->IsActive());
}

// The lowest slot wins whatever the order of plugging: 6 comes first here, but 3 is chosen, and
// without a frame having run.
TEST_F(GamepadTest, TheInputSystemsFirstGamepadIsChosenAtOnceAndSlotChangesChooseAgain) {
    m_kDevices.PlugPad(6);
    m_kDevices.PlugPad(3);
    BrInputManager& rkManager = MakeManager();
    ASSERT_NE(SystemPad(), nullptr);
    EXPECT_EQ(SystemPad()->GetSlot(), 3u);
    // One bit for each occupied slot: 8 for slot 3 plus 64 for slot 6 makes 72.
    EXPECT_EQ(rkManager.GetWatcher()->GetGamePadSlots(), (1u << 3) | (1u << 6));

    m_kDevices.UnplugPad(3);
    Frame();
    ASSERT_NE(SystemPad(), nullptr);
    EXPECT_EQ(SystemPad()->GetSlot(), 6u);
    // One pad comes and one goes between two frames, so the number of pads stays at one. The
    // change shows only in which slots are taken.
    m_kDevices.PlugPad(7);
    m_kDevices.UnplugPad(6);
    Frame();
    ASSERT_NE(SystemPad(), nullptr);
    EXPECT_EQ(SystemPad()->GetSlot(), 7u);
    m_kDevices.UnplugPad(7);
    Frame();
    EXPECT_EQ(rkManager.GetGamepad(), nullptr);
}

TEST_F(GamepadTest, TheFirstAnsweringControllerPortIsChosenAndTheNextOneTakesOverWhenItGoes) {
    VirtualGamepad kFirst;
    VirtualGamepad kSecond;
    ASSERT_TRUE(kFirst.IsPlugged());
    ASSERT_TRUE(kSecond.IsPlugged());
    BrInputManager& rkManager = MakeManager();
    // Bits 0 and 1 stand for ports 0 and 1, both answering.
    EXPECT_EQ(rkManager.GetWatcher()->GetControllerPorts(), 0x3u);
    ASSERT_NE(ControllerPad(), nullptr);
    EXPECT_EQ(ControllerPad()->GetPort(), 0u);

    kFirst.Unplug();
    Frame();
    ASSERT_NE(ControllerPad(), nullptr);
    EXPECT_EQ(ControllerPad()->GetPort(), 1u);
    // It reads its own port.
    kSecond.Press(platform::kGamepadA);
    Frame();
    // Button number 10 is the A button, pressed on the second controller only.
    EXPECT_TRUE(ControllerPad()->IsButtonDown(10));
}

TEST_F(GamepadTest, TheWatcherTellsItsListenersOnlyWhenPadsChangeAndLetsLostDevicesBeHandledEachPoll) {
    struct Counter final : BrPadChangeListener {
        void OnPadsChanged(std::int32_t iValue) override {
            ++m_uiCalls;
            EXPECT_EQ(iValue, 0);
        }
        std::uint32_t m_uiCalls = 0;
    } kCounter;
    BrInputManager& rkManager = MakeManager();
    rkManager.GetWatcher()->AddListener(&kCounter);

    Frame();
    Frame();
    EXPECT_EQ(kCounter.m_uiCalls, 0u);
    // Lost devices are handled once for each frame, even when no pad has changed and no listener
    // is told.
    EXPECT_EQ(m_kDevices.m_uiLostDeviceCalls, 2u);
    m_kDevices.PlugPad(0);
    Frame();
    EXPECT_EQ(kCounter.m_uiCalls, 1u);
    Frame();
    EXPECT_EQ(kCounter.m_uiCalls, 1u);
    // The counter is a local and the manager belongs to the fixture, so it has to leave the list
    // before it goes out of scope.
    rkManager.GetWatcher()->RemoveListener(&kCounter);
}

TEST_F(GamepadTest, AListenerMayRemoveItselfAndTheNextListenerWhileTheWatcherTellsThem) {
    BrInputManager& rkManager = MakeManager();
    BrGamepadWatcher* pkWatcher = rkManager.GetWatcher();
    // Heap listeners, so a walk that read a removed one after its removal is caught by the sanitizers.
    struct Listener final : BrPadChangeListener {
        void OnPadsChanged(std::int32_t) override {
            ++m_uiCalls;
            // Acts on the first call only, as the pointer is cleared at the end. The other
            // listener is taken off the list before it is deleted, so the list never holds a freed
            // one.
            if (m_pkWatcher != nullptr) {
                m_pkWatcher->RemoveListener(this);
                m_pkWatcher->RemoveListener(m_pkAlsoRemove);
                delete m_pkAlsoRemove;
                m_pkAlsoRemove = nullptr;
                m_pkWatcher = nullptr;
            }
        }
        BrGamepadWatcher* m_pkWatcher = nullptr;
        BrPadChangeListener* m_pkAlsoRemove = nullptr;
        std::uint32_t m_uiCalls = 0;
    };
    Listener kFirst;
    // Deleted by kFirst during the first notification, so this pointer must not be used after that
    // frame.
    auto* pkSecond = new Listener;
    Listener kThird;
    kFirst.m_pkWatcher = pkWatcher;
    kFirst.m_pkAlsoRemove = pkSecond;
    pkWatcher->AddListener(&kFirst);
    pkWatcher->AddListener(pkSecond);
    pkWatcher->AddListener(&kThird);

    m_kDevices.PlugPad(0);
    Frame();
    EXPECT_EQ(kFirst.m_uiCalls, 1u);
    // The third listener is still reached although the one being called and the one after it both
    // left the list.
    EXPECT_EQ(kThird.m_uiCalls, 1u);

    m_kDevices.UnplugPad(0);
    Frame();
    // The second change reaches only the third listener, which shows that the first one's removal
    // lasted.
    EXPECT_EQ(kFirst.m_uiCalls, 1u);
    EXPECT_EQ(kThird.m_uiCalls, 2u);
    pkWatcher->RemoveListener(&kThird);
}

TEST_F(GamepadTest, TheControllerUpdateIsTheInputSystemsAfterUpdateHookWhileTheManagerLives) {
    MakeManager();
    EXPECT_EQ(m_kDevices.GetAfterUpdateHook(), &BrXInputGamepad::UpdateAll);
    EXPECT_NE(BrXInputGamepad::GetPorts(), nullptr);
    // The devices outlive the manager here, so destroying it must take back the hook as well as
    // the ports; otherwise the next device update would still call UpdateAll.
    m_spManager.reset();
    EXPECT_EQ(m_kDevices.GetAfterUpdateHook(), nullptr);
    EXPECT_EQ(BrXInputGamepad::GetPorts(), nullptr);
}

}  // namespace
