/*
 * These tests write key code and action mapping XML to files, load them into an input manager and
 * check how the resulting actions respond to fake devices. A set holds named actions, an action
 * holds alternative inputs, and an input is met when all its device conditions are. Most tests
 * follow one path: load the mapping, set keys, axes or buttons on the fakes, call Frame for one
 * update, then ask the action whether it is active, pressed or released. Device changes count only
 * from the next Frame. The last two tests build sets, actions, bindings and conditions by hand to
 * check who owns them.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/input/BrInputAction.h"
#include "core/input/BrInputBinding.h"
#include "core/input/BrInputCondition.h"
#include "core/input/BrInputManager.h"
#include "core/input/BrInputSet.h"
#include "core/memory/BrAlloc.h"
#include "tests/support/input/InputTestSupport.h"

namespace {

using input_test::InputTest;

// Keyboard codes as the engine keyboard numbers them, then mouse and gamepad numbers.
constexpr std::int32_t kKeyA = 30;
constexpr std::int32_t kKeyS = 31;
constexpr std::int32_t kKeyCtrl = 29;

// All names share one table, and a code has meaning only together with the device and element that
// use it: 0 is the left button, the mouse's X axis or the left stick's X. "Nothing" and "Beyond"
// are there for key codes at and past the limits of the key array.
const char* const kKeyNames = R"(<?xml version="1.0"?>
<KEYCODES>
  <KEY name="A" code="30"/>
  <KEY name="S" code="31"/>
  <KEY name="LCtrl" code="29"/>
  <KEY name="Nothing" code="0"/>
  <KEY name="Beyond" code="300"/>
  <KEY name="MouseLeft" code="0"/>
  <KEY name="MouseRight" code="1"/>
  <KEY name="MouseNine" code="9"/>
  <KEY name="MouseX" code="0"/>
  <KEY name="MouseY" code="1"/>
  <KEY name="PadA" code="10"/>
  <KEY name="LeftStickX" code="0"/>
  <KEY name="LeftTrigger" code="4"/>
  <KEY name="RightTrigger" code="5"/>
  <KEY name="Triggers" code="6"/>
</KEYCODES>
)";

// kSets goes in as raw XML without escaping, so callers must pass well-formed elements.
std::string Mapping(const std::string& kSets) {
    return "<?xml version=\"1.0\"?>\n<ACTIONMAPPINGS>\n" + kSets + "</ACTIONMAPPINGS>\n";
}

// One set "Test" with one action "Go" made of the given inputs.
std::string OneAction(const std::string& kInputs) {
    return Mapping("<INPUTSET name=\"Test\"><ACTION name=\"Go\">" + kInputs + "</ACTION></INPUTSET>");
}

// Load must run before Action, which reaches the manager through m_spManager without checking that
// there is one.
class InputMappingTest : public InputTest {
protected:
    // Key codes come first because the ids in a mapping are looked up while it loads; with the
    // order reversed, names such as "A" would be reported as unknown.
    BrInputManager& Load(const std::string& kMapping) {
        BrInputManager& rkManager = MakeManager();
        rkManager.LoadKeyCodes(Write("GameData/Keycodes.xml", kKeyNames).c_str());
        rkManager.LoadActionMappings(Write("GameData/ActionMappings.xml", kMapping).c_str());
        return rkManager;
    }

    // Gives null when either the set or the action is absent, so tests can also use it to show
    // that something was not loaded.
    BrInputAction* Action(const char* pcSet = "Test", const char* pcAction = "Go") {
        BrInputSet* pkSet = m_spManager->GetInputSet(pcSet);
        return pkSet != nullptr ? pkSet->GetAction(pcAction) : nullptr;
    }

    input_test::FakeKeyboard& Keys() { return m_kDevices.Keyboard(); }
    input_test::FakeMouse& Mouse() { return m_kDevices.Mouse(); }
};

TEST_F(InputMappingTest, KeyNamesAreReadWithTheirCodesIgnoringCaseAndTheFirstCodeOfANameStays) {
    const std::string kLong(70, 'k');
    // The file holds one irregular KEY of each kind: a name repeated in other case, a name of 70
    // characters, a KEY without a name and one without a code.
    const std::string kFile = std::string("<KEYCODES><KEY name=\"Space\" code=\"57\"/><KEY name=\"SPACE\" code=\"1\"/>") +
                              "<KEY name=\"" + kLong + "\" code=\"12\"/><KEY code=\"13\"/><KEY name=\"Late\"/></KEYCODES>";
    BrInputManager& rkManager = MakeManager();
    rkManager.LoadKeyCodes(Write("Keycodes.xml", kFile).c_str());

    EXPECT_EQ(rkManager.GetKeyCode("space"), 57);
    // Names are kept to 63 characters, but the name asked for is not shortened, so the first 63
    // find the key and all 70 do not.
    EXPECT_EQ(rkManager.GetKeyCode(kLong.substr(0, 63).c_str()), 12);
    EXPECT_EQ(rkManager.GetKeyCode(kLong.c_str()), 0);
    // A KEY without a code is not given the code of the KEY before it.
    std::int32_t iCode = -1;
    // GetKeyCode answers 0 both for an unknown name and for a name whose code is 0. FindKeyCode
    // tells them apart by its return value. Starting iCode at -1 shows that the 0 was really
    // written.
    EXPECT_TRUE(rkManager.FindKeyCode("Late", &iCode));
    EXPECT_EQ(iCode, 0);
    EXPECT_EQ(rkManager.GetKeyCode("Unknown"), 0);
    EXPECT_FALSE(rkManager.FindKeyCode("Unknown", &iCode));
    // Only the nameless KEY is reported; the repeated name, the long name and the missing code
    // pass without a message.
    ASSERT_EQ(m_kMessages.size(), 1u);
    EXPECT_NE(m_kMessages[0].find("KEY without a name"), std::string::npos);
}

TEST_F(InputMappingTest, TheCreatorMakesTheProcessManagerFromItsSlotAndTheEndFreesEverything) {
    BrInputManager* pkManager = BrCreateInputManager(&m_kHost);
    ASSERT_NE(pkManager, nullptr);
    EXPECT_EQ(g_pkInputManager, pkManager);
    // Shows that the manager's memory comes from the pool, without which the count of zero at the
    // end would prove nothing.
    EXPECT_GT(m_kPool.GetAllocationCount(), 0u);
    // Loading a mapping with both a BUTTON and a NOBUTTON gives the manager a set, an action and
    // conditions to free, so the final count covers the whole tree and not just the manager.
    pkManager->LoadKeyCodes(Write("Keycodes.xml", kKeyNames).c_str());
    pkManager->LoadActionMappings(Write("ActionMappings.xml", OneAction(R"(<INPUT><INPUTDEVICE type="KEYBOARD">
        <BUTTON id="A"/><NOBUTTON id="S"/></INPUTDEVICE></INPUT>)")).c_str());
    EXPECT_EQ(g_pkClock->GetListenerCount(), 1u);
    // Destroying the manager must also clear the global pointer and take its listener off the
    // clock, or the clock would go on calling an object that is gone.
    BrDestroyInputManager();
    EXPECT_EQ(g_pkInputManager, nullptr);
    EXPECT_EQ(g_pkClock->GetListenerCount(), 0u);
    EXPECT_EQ(m_kPool.GetAllocationCount(), 0u);
}

TEST_F(InputMappingTest, MissingFilesLeaveEveryLookUpEmpty) {
    BrInputManager& rkManager = MakeManager();
    // Nothing was written to either path. Both loads must return normally and leave look-ups
    // answering 0 or null.
    rkManager.LoadKeyCodes((m_kDir / "GameData/Keycodes.xml").c_str());
    rkManager.LoadActionMappings((m_kDir / "GameData/ActionMappings.xml").c_str());
    EXPECT_EQ(rkManager.GetKeyCode("A"), 0);
    EXPECT_EQ(rkManager.GetInputSet("Test"), nullptr);
    EXPECT_EQ(rkManager.GetInputSet("Dummy"), nullptr);
}

TEST_F(InputMappingTest, SetsAndActionsAreFoundIgnoringCaseAndTheFirstOfTwoEqualNamesWins) {
    Load(Mapping(R"(
<INPUTSET name="Camera">
  <ACTION name="Pan"><INPUT><INPUTDEVICE type="KEYBOARD"><BUTTON id="A"/></INPUTDEVICE></INPUT></ACTION>
  <ACTION name="PAN"><INPUT><INPUTDEVICE type="KEYBOARD"><BUTTON id="S"/></INPUTDEVICE></INPUT></ACTION>
</INPUTSET>
<INPUTSET name="camera">
  <ACTION name="Zoom"><INPUT><INPUTDEVICE type="KEYBOARD"><BUTTON id="S"/></INPUTDEVICE></INPUT></ACTION>
</INPUTSET>
<INPUTSET name="Build"/>
)"));
    ASSERT_NE(Action("CAMERA", "pan"), nullptr);
    EXPECT_EQ(m_spManager->GetInputSet("Camera")->GetActionCount(), 1u);
    // The second "camera" set is dropped whole, not merged into the first, so its Zoom action is
    // nowhere to be found.
    EXPECT_EQ(Action("Camera", "Zoom"), nullptr);
    EXPECT_NE(m_spManager->GetInputSet("build"), nullptr);
    EXPECT_EQ(m_spManager->GetInputSet("Missing"), nullptr);
    EXPECT_EQ(Action("Build", "Pan"), nullptr);
    // No name at all is a name neither a set nor an action has.
    EXPECT_EQ(m_spManager->GetInputSet(nullptr), nullptr);
    EXPECT_EQ(m_spManager->GetInputSet("Camera")->GetAction(nullptr), nullptr);

    // S belongs only to the rejected PAN and A to the Pan that was kept, so trying each key shows
    // which of the two definitions survived.
    Keys().Hold(kKeyS);
    Frame();
    EXPECT_FALSE(Action("Camera", "Pan")->IsActive());
    Keys().Hold(kKeyA);
    Frame();
    EXPECT_TRUE(Action("Camera", "Pan")->IsActive());
}

TEST_F(InputMappingTest, PressedAndReleasedAreEachSeenInExactlyOneUpdate) {
    Load(OneAction(R"(<INPUT><INPUTDEVICE type="KEYBOARD"><BUTTON id="A"/></INPUTDEVICE></INPUT>)"));
    BrInputAction* pkGo = Action();
    ASSERT_NE(pkGo, nullptr);

    struct Step {
        bool bHeld;
        bool bActive, bPressed, bReleased;
    };
    // Each row is one update. The key goes down in row 1, which alone reports pressed, stays down
    // through row 3 without a new press, and goes up in row 4, which alone reports released.
    const Step akSteps[] = {
        {false, false, false, false}, {true, true, true, false},   {true, true, false, false},
        {true, true, false, false},   {false, false, false, true}, {false, false, false, false},
    };
    int iFrame = 0;
    for (const Step& kStep : akSteps) {
        Keys().Hold(kKeyA, kStep.bHeld);
        Frame();
        EXPECT_EQ(pkGo->IsActive(), kStep.bActive) << "frame " << iFrame;
        EXPECT_EQ(pkGo->WasPressed(), kStep.bPressed) << "frame " << iFrame;
        EXPECT_EQ(pkGo->WasReleased(), kStep.bReleased) << "frame " << iFrame;
        ++iFrame;
    }
}

TEST_F(InputMappingTest, AKeyWithCtrlThatMustBeUpWaitsForCtrlToBeReleased) {
    Load(OneAction(R"(<INPUT><INPUTDEVICE type="Keyboard"><BUTTON id="S"/><NOBUTTON id="LCtrl"/></INPUTDEVICE></INPUT>)"));
    BrInputAction* pkSave = Action();
    ASSERT_NE(pkSave, nullptr);

    Keys().Hold(kKeyCtrl);
    Keys().Hold(kKeyS);
    Frame();
    EXPECT_FALSE(pkSave->IsActive());
    EXPECT_FALSE(pkSave->WasPressed());

    // S has been down since the update before, yet the press is reported now: pressed follows the
    // whole input becoming met, not a single key going down.
    Keys().Hold(kKeyCtrl, false);
    Frame();
    EXPECT_TRUE(pkSave->IsActive());
    EXPECT_TRUE(pkSave->WasPressed());
    Frame();
    EXPECT_TRUE(pkSave->IsActive());
    EXPECT_FALSE(pkSave->WasPressed());
}

TEST_F(InputMappingTest, AMouseAxisReadsItsMovementOver25TimesTheScaleAndIsNotMetWithoutMovement) {
    Load(OneAction(R"(<INPUT><INPUTDEVICE type="MOUSE"><AXIS id="MouseX" scale="-1"/></INPUTDEVICE></INPUT>)"));
    BrInputAction* pkTurn = Action();
    ASSERT_NE(pkTurn, nullptr);

    float fValue = 99.0f;
    // Without movement the action is inactive, and the value is still written: 99 becomes 0.
    Frame();
    EXPECT_FALSE(pkTurn->IsActive(&fValue));
    EXPECT_EQ(fValue, 0.0f);

    // 50/25 times the scale of -1 gives -2. The sign of the scale turns the direction round, so
    // the -3 further down comes out positive.
    Mouse().Move(0, 50);
    Frame();
    EXPECT_TRUE(pkTurn->IsActive(&fValue));
    EXPECT_FLOAT_EQ(fValue, -2.0f);
    Mouse().Move(0, -3);
    Frame();
    EXPECT_TRUE(pkTurn->IsActive(&fValue));
    EXPECT_FLOAT_EQ(fValue, 3.0f / 25.0f);
    // The vertical axis is another axis.
    Mouse().Move(0, 0);
    Mouse().Move(1, 10);
    Frame();
    EXPECT_FALSE(pkTurn->IsActive(&fValue));
}

TEST_F(InputMappingTest, AnActionIsActiveWhileAnyInputIsMetWithTheValueOfTheFirstMetInput) {
    input_test::FakeGamePad& rkPad = m_kDevices.PlugPad(0);
    Load(OneAction(R"(
<INPUT><INPUTDEVICE type="KEYBOARD"><BUTTON id="A"/></INPUTDEVICE></INPUT>
<INPUT><INPUTDEVICE type="GAMEPAD"><AXIS id="LeftStickX" scale="2"/></INPUTDEVICE></INPUT>)"));
    BrInputAction* pkMove = Action();
    ASSERT_NE(pkMove, nullptr);
    float fValue = 99.0f;

    // The stick reads 30 of 100, so the value is 0.3*2=0.6.
    rkPad.SetAxis(BrGamePadDevice::kAxisStick2X, 30);  // the left stick's X on the input system's pads
    Frame();
    EXPECT_TRUE(pkMove->IsActive(&fValue));
    EXPECT_FLOAT_EQ(fValue, 0.6f);

    // The keyboard input stands first in the file and is now met, so it decides the value. It has
    // no axis, hence 0, although the stick is still at 30.
    Keys().Hold(kKeyA);
    Frame();
    EXPECT_TRUE(pkMove->IsActive(&fValue));
    EXPECT_EQ(fValue, 0.0f);

    // Letting go of the stick while A is held is no release; that comes only when the last met
    // input fails.
    rkPad.SetAxis(BrGamePadDevice::kAxisStick2X, 0);
    Frame();
    EXPECT_TRUE(pkMove->IsActive(&fValue));
    Keys().Hold(kKeyA, false);
    Frame();
    EXPECT_FALSE(pkMove->IsActive(&fValue));
    EXPECT_TRUE(pkMove->WasReleased());
}

TEST_F(InputMappingTest, AKeyboardOnlyInputReportsTheValueAFailedEarlierInputLeft) {
    Load(OneAction(R"(
<INPUT>
  <INPUTDEVICE type="MOUSE"><AXIS id="MouseY" scale="0.5"/></INPUTDEVICE>
  <INPUTDEVICE type="KEYBOARD"><BUTTON id="S"/></INPUTDEVICE>
</INPUT>
<INPUT><INPUTDEVICE type="KEYBOARD"><BUTTON id="A"/></INPUTDEVICE></INPUT>)"));
    BrInputAction* pkGo = Action();
    ASSERT_NE(pkGo, nullptr);
    // The mouse condition is met and writes 100/25*0.5=2, then its input fails because S is up.
    // The second input is met through A but writes no value of its own, so the 2 remains.
    Mouse().Move(1, 100);
    Keys().Hold(kKeyA);
    Frame();
    float fValue = 0.0f;
    EXPECT_TRUE(pkGo->IsActive(&fValue));
    EXPECT_FLOAT_EQ(fValue, 2.0f);
}

TEST_F(InputMappingTest, AnInactiveActionReportsZeroEvenWhenAFailedInputHadWrittenAValue) {
    Load(OneAction(R"(
<INPUT>
  <INPUTDEVICE type="MOUSE"><AXIS id="MouseY" scale="0.5"/></INPUTDEVICE>
  <INPUTDEVICE type="KEYBOARD"><BUTTON id="S"/></INPUTDEVICE>
</INPUT>)"));
    BrInputAction* pkGo = Action();
    ASSERT_NE(pkGo, nullptr);
    // The mouse condition writes 2 here as well, but no input is met, so the reported value must
    // be 0 and not that leftover.
    Mouse().Move(1, 100);
    Frame();
    float fValue = 99.0f;
    EXPECT_FALSE(pkGo->IsActive(&fValue));
    EXPECT_EQ(fValue, 0.0f);
}

TEST_F(InputMappingTest, MouseButtonsMouseAxesAndPadTriggersArePressedAndReleasedOnceEach) {
    input_test::FakeGamePad& rkPad = m_kDevices.PlugPad(0);
    Load(Mapping(R"(<INPUTSET name="Test">
<ACTION name="Click"><INPUT><INPUTDEVICE type="MOUSE"><BUTTON id="MouseRight"/></INPUTDEVICE></INPUT></ACTION>
<ACTION name="Turn"><INPUT><INPUTDEVICE type="MOUSE"><AXIS id="MouseX"/></INPUTDEVICE></INPUT></ACTION>
<ACTION name="Brake"><INPUT><INPUTDEVICE type="GAMEPAD"><AXIS id="LeftTrigger"/></INPUTDEVICE></INPUT></ACTION>
<ACTION name="Select"><INPUT><INPUTDEVICE type="GAMEPAD"><BUTTON id="PadA"/></INPUTDEVICE></INPUT></ACTION>
</INPUTSET>)"));
    const char* const apcActions[] = {"Click", "Turn", "Brake", "Select"};
    // Switches all four sources together, so one table of steps can check that each kind of input
    // goes through the same press and release.
    auto SetAll = [&](bool bOn) {
        Mouse().Hold(1, bOn);
        Mouse().Move(0, bOn ? 10 : 0);
        rkPad.SetAxis(BrGamePadDevice::kAxisStick2Y, bOn ? 50 : 0);  // the left trigger's side
        rkPad.Hold(12, bOn);                                           // button number 10
    };
    struct Step {
        bool bOn;
        bool bActive, bPressed, bReleased;
    };
    const Step akSteps[] = {
        {false, false, false, false}, {true, true, true, false},   {true, true, false, false},
        {false, false, false, true},  {false, false, false, false},
    };
    int iFrame = 0;
    for (const Step& kStep : akSteps) {
        SetAll(kStep.bOn);
        Frame();
        for (const char* pcAction : apcActions) {
            BrInputAction* pkAction = Action("Test", pcAction);
            ASSERT_NE(pkAction, nullptr) << pcAction;
            EXPECT_EQ(pkAction->IsActive(), kStep.bActive) << pcAction << ", frame " << iFrame;
            EXPECT_EQ(pkAction->WasPressed(), kStep.bPressed) << pcAction << ", frame " << iFrame;
            EXPECT_EQ(pkAction->WasReleased(), kStep.bReleased) << pcAction << ", frame " << iFrame;
        }
        ++iFrame;
    }
}

TEST_F(InputMappingTest, SmallAndNegativeAxisValuesMeetTheirConditionsWithTheirSign) {
    input_test::FakeGamePad& rkPad = m_kDevices.PlugPad(0);
    Load(Mapping(R"(<INPUTSET name="Test">
<ACTION name="Turn"><INPUT><INPUTDEVICE type="MOUSE"><AXIS id="MouseX" scale="2"/></INPUTDEVICE></INPUT></ACTION>
<ACTION name="Walk"><INPUT><INPUTDEVICE type="GAMEPAD"><AXIS id="LeftStickX" scale="2"/></INPUTDEVICE></INPUT></ACTION>
</INPUTSET>)"));
    struct Case {
        std::int32_t iMouse;
        std::int32_t iStick;  // the engine pad's -100 to 100
        float fTurn, fWalk;
    };
    // There is no dead zone: the smallest step in either direction meets the condition. Mouse
    // movement is divided by 25 and the stick by 100, then both are scaled by 2, so -50 gives -4
    // and -30 gives -0.6.
    const Case akCases[] = {
        {1, 1, 2.0f / 25.0f, 0.02f},
        {-1, -1, -2.0f / 25.0f, -0.02f},
        {-50, -30, -4.0f, -0.6f},
    };
    for (const Case& kCase : akCases) {
        Mouse().Move(0, kCase.iMouse);
        rkPad.SetAxis(BrGamePadDevice::kAxisStick2X, kCase.iStick);
        Frame();
        float fValue = 99.0f;
        EXPECT_TRUE(Action("Test", "Turn")->IsActive(&fValue)) << kCase.iMouse;
        EXPECT_FLOAT_EQ(fValue, kCase.fTurn) << kCase.iMouse;
        // Set back to 99 so that the value from Turn cannot be mistaken for one written by Walk.
        fValue = 99.0f;
        EXPECT_TRUE(Action("Test", "Walk")->IsActive(&fValue)) << kCase.iStick;
        EXPECT_FLOAT_EQ(fValue, kCase.fWalk) << kCase.iStick;
    }
}

TEST_F(InputMappingTest, ConditionsByDeviceAndCode) {
    struct Case {
        const char* pcName;
        const char* pcDevice;
        bool bMet;
    };
    // Held: keys A and Ctrl, mouse buttons 0 and 1.
    const Case akCases[] = {
        {"an empty input", "", true},
        {"lower-case type", R"(<INPUTDEVICE type="keyboard"><BUTTON id="A"/></INPUTDEVICE>)", true},
        {"two keys down", R"(<INPUTDEVICE type="KEYBOARD"><BUTTON id="A"/><BUTTON id="LCtrl"/></INPUTDEVICE>)", true},
        {"a key up", R"(<INPUTDEVICE type="KEYBOARD"><BUTTON id="A"/><BUTTON id="S"/></INPUTDEVICE>)", false},
        {"key code 0 is never down", R"(<INPUTDEVICE type="KEYBOARD"><BUTTON id="Nothing"/></INPUTDEVICE>)", false},
        {"key code 0 is never in the way", R"(<INPUTDEVICE type="KEYBOARD"><NOBUTTON id="Nothing"/></INPUTDEVICE>)", true},
        {"key code past 255", R"(<INPUTDEVICE type="KEYBOARD"><BUTTON id="Beyond"/></INPUTDEVICE>)", false},
        {"unknown device", R"(<INPUTDEVICE type="JOYSTICK"/>)", false},
        {"no type", R"(<INPUTDEVICE/>)", false},
        {"a type longer than a device name", R"(<INPUTDEVICE type="KEYBOARD2"><BUTTON id="A"/></INPUTDEVICE>)", false},
        {"mouse without axis", R"(<INPUTDEVICE type="MOUSE"/>)", true},
        {"mouse buttons", R"(<INPUTDEVICE type="MOUSE"><BUTTON id="MouseLeft"/><BUTTON id="MouseRight"/></INPUTDEVICE>)", true},
        {"mouse button up", R"(<INPUTDEVICE type="MOUSE"><NOBUTTON id="MouseRight"/></INPUTDEVICE>)", false},
        {"mouse button past 7", R"(<INPUTDEVICE type="MOUSE"><BUTTON id="MouseNine"/></INPUTDEVICE>)", false},
        {"mouse button past 7 up", R"(<INPUTDEVICE type="MOUSE"><NOBUTTON id="MouseNine"/></INPUTDEVICE>)", true},
        {"gamepad with no pad", R"(<INPUTDEVICE type="GAMEPAD"/>)", false},
    };
    std::string kSet = "<INPUTSET name=\"Test\">";
    for (const Case& kCase : akCases) {
        // The case name doubles as the action name. It must therefore be unique when case is
        // ignored, as a repeated action is dropped, and free of characters that XML would need
        // escaped.
        kSet += std::string("<ACTION name=\"") + kCase.pcName + "\"><INPUT>" + kCase.pcDevice + "</INPUT></ACTION>";
    }
    Load(Mapping(kSet + "</INPUTSET>"));
    Keys().Hold(kKeyA);
    Keys().Hold(kKeyCtrl);
    Mouse().Hold(0);
    Mouse().Hold(1);
    Frame();
    for (const Case& kCase : akCases) {
        BrInputAction* pkAction = Action("Test", kCase.pcName);
        ASSERT_NE(pkAction, nullptr) << kCase.pcName;
        EXPECT_EQ(pkAction->IsActive(), kCase.bMet) << kCase.pcName;
    }
}

TEST_F(InputMappingTest, AnUnknownKeyNameIsReportedAndNeverStandsForButtonOrAxisZero) {
    Load(Mapping(R"(<INPUTSET name="Test">
<ACTION name="Click"><INPUT><INPUTDEVICE type="MOUSE"><BUTTON id="MouseMiddle"/></INPUTDEVICE></INPUT></ACTION>
<ACTION name="Look"><INPUT><INPUTDEVICE type="MOUSE"><AXIS id="MouseZ"/></INPUTDEVICE></INPUT></ACTION>
<ACTION name="Key"><INPUT><INPUTDEVICE type="MOUSE"><NOBUTTON id="MouseSide"/><BUTTON id="MouseRight"/></INPUTDEVICE></INPUT></ACTION>
</INPUTSET>)"));
    // The messages come from loading alone, one for each unknown name in file order; no update has
    // run yet.
    ASSERT_EQ(m_kMessages.size(), 3u);
    EXPECT_NE(m_kMessages[0].find("\"MouseMiddle\""), std::string::npos) << m_kMessages[0];
    EXPECT_NE(m_kMessages[1].find("\"MouseZ\""), std::string::npos) << m_kMessages[1];
    EXPECT_NE(m_kMessages[2].find("\"MouseSide\""), std::string::npos) << m_kMessages[2];

    // Button 0 held and axis 0 moving would meet conditions on code 0.
    Mouse().Hold(0);
    // Button 1 is what Key needs besides the unknown MouseSide. With it held, Key is active only
    // if the unknown NOBUTTON does not block the input.
    Mouse().Hold(1);
    Mouse().Move(0, 10);
    Frame();
    EXPECT_FALSE(Action("Test", "Click")->IsActive());
    EXPECT_FALSE(Action("Test", "Look")->IsActive());
    // An unknown button that must be up is left out.
    EXPECT_TRUE(Action("Test", "Key")->IsActive());
}

TEST_F(InputMappingTest, WithInputDisabledEveryActionIsInactiveAndTheValueUntouched) {
    Load(OneAction(R"(<INPUT><INPUTDEVICE type="KEYBOARD"><BUTTON id="A"/></INPUTDEVICE></INPUT>)"));
    Keys().Hold(kKeyA);
    Frame();
    // The key is still down and the action was active in the last update, so only the switch can
    // make it inactive.
    m_spManager->SetInputEnabled(false);
    float fValue = 42.0f;
    EXPECT_FALSE(Action()->IsActive(&fValue));
    // With input disabled the call returns before touching the value. An action that is merely
    // inactive writes 0 instead, so callers must not count on the output being set.
    EXPECT_EQ(fValue, 42.0f);
    EXPECT_FALSE(Action()->WasPressed());
    // The key goes up while input is disabled, and this must not show as a release.
    Keys().Hold(kKeyA, false);
    Frame();
    EXPECT_FALSE(Action()->WasReleased());
}

TEST_F(InputMappingTest, WithoutKeyboardOrMouseTheirConditionsAreNeverMet) {
    // The devices are removed before Load makes the manager, so it starts without them. A mouse
    // condition that asks for nothing is met when there is a mouse, so here the missing device is
    // what makes it fail.
    m_kDevices.RemoveKeyboardAndMouse();
    Load(OneAction(R"(<INPUT><INPUTDEVICE type="KEYBOARD"/></INPUT><INPUT><INPUTDEVICE type="MOUSE"/></INPUT>)"));
    Frame();
    EXPECT_FALSE(Action()->IsActive());
}

// An action the set holds already, given to it again (say as read back by name), is kept
// once: the set frees each action it holds once when it goes.
TEST(BrInputSet, AnActionItHoldsAlreadyIsNotTakenAgain) {
    auto* pkSet = BrNew<BrInputSet>(1, 6);
    ASSERT_NE(pkSet, nullptr);
    auto* pkPan = BrNew<BrInputAction>(1, 6);
    ASSERT_NE(pkPan, nullptr);
    ASSERT_TRUE(pkSet->AddAction("Pan", pkPan));
    // The pointer comes from the set itself and the name differs only in case. The call succeeds
    // but adds nothing.
    EXPECT_TRUE(pkSet->AddAction("PAN", pkSet->GetAction("Pan")));
    // Even under a new name the action is not added again: the call returns true and the count
    // stays at 1. True therefore means that the set holds the action, not that it can be found
    // under this name.
    EXPECT_TRUE(pkSet->AddAction("Tilt", pkPan));
    EXPECT_EQ(pkSet->GetAction("pan"), pkPan);
    EXPECT_EQ(pkSet->GetActionCount(), 1u);
    // The set owns pkPan from the first successful AddAction, so the test frees only the set.
    BrDeleteTyped(1, 6, pkSet);
}

// The same for a binding an action holds and a condition a binding holds, read back from
// their lists.
TEST(BrInputSet, ABindingOrConditionHeldAlreadyIsNotTakenAgain) {
    auto* pkAction = BrNew<BrInputAction>(1, 6);
    ASSERT_NE(pkAction, nullptr);
    auto* pkBinding = BrNew<BrInputBinding>(1, 6);
    ASSERT_NE(pkBinding, nullptr);
    ASSERT_TRUE(pkAction->AddBinding(pkBinding));
    // The argument is read from the action's own list, so the check has to compare pointers held
    // there; a second entry would have the binding freed twice.
    EXPECT_TRUE(pkAction->AddBinding(pkAction->GetBindings().GetFirst()->m_pkValue));
    EXPECT_EQ(pkAction->GetBindings().GetCount(), 1u);
    auto* pkCondition = BrNew<BrInputCondition>(1, 6);
    ASSERT_NE(pkCondition, nullptr);
    // The binding already belongs to the action, but it can still take conditions through the
    // pointer kept here.
    ASSERT_TRUE(pkBinding->AddCondition(pkCondition));
    EXPECT_TRUE(pkBinding->AddCondition(pkBinding->GetConditions().GetFirst()->m_pkValue));
    EXPECT_EQ(pkBinding->GetConditions().GetCount(), 1u);
    // Ownership runs down the chain: freeing the action frees its binding, which frees its
    // condition, so neither is deleted separately.
    BrDeleteTyped(1, 6, pkAction);
}

}  // namespace
