/*
 * Checks the input system as a whole on a scripted backend: creation and its refusals,
 * enumeration, opening and losing devices, the format given to pads, the update hook and the
 * action queue. Creating a system sets it up and enumerates at once, so a test has to finish the
 * script and the creation parameters before that call. Pads take their slots during enumeration,
 * whereas the keyboard and mouse have to be opened. Failures show up as null pointers or result
 * codes, in the system's last error, or in the debug text the fixture collects.
 */
#include "core/input/BrDirectInputGamepad.h"
#include "shell/input/NiInputDI8GamePad.h"
#include "tests/shell/input/InputSystemFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using input_test::HoldScanCode;
using input_test::InputSystemFixture;
using platform::InputResult;

using InputSystem = InputSystemFixture;

bool Contains(const std::string& kText, const std::string& kPart) { return kText.find(kPart) != std::string::npos; }

TEST_F(InputSystem, OnlyDI8CreationParametersMakeASystem) {
    // The instance and window are filled in, so the refusal comes from the parameters' type alone.
    // The caller passes a base pointer, which means the type is told apart at run time.
    NiInputSystem::CreateParams kBase;
    kBase.m_uiInstance = 1;
    kBase.m_hWindow = platform::WindowHandle{1};
    EXPECT_EQ(CreateNiInputSystem(&kBase), nullptr);
    EXPECT_EQ(CreateNiInputSystem(nullptr), nullptr);
    EXPECT_NE(CreateNiInputSystem(&m_kParams), nullptr);
}

TEST_F(InputSystem, CreationParametersStartWithTheirDefaults) {
    NiDI8InputSystem::DI8CreateParams kParams;
    EXPECT_EQ(kParams.m_uiKeyboardFlags, 0u);
    EXPECT_EQ(kParams.m_uiMouseFlags, 8u);
    EXPECT_EQ(kParams.m_uiGamePadSetting, 8u);
    EXPECT_EQ(kParams.m_iAxisLow, -100);
    EXPECT_EQ(kParams.m_iAxisHigh, 100);
    EXPECT_EQ(kParams.m_spActionMap, nullptr);
    // A null name means that the built-in one is used; the format test below names one action and
    // finds the defaults for the others.
    for (std::uint32_t i = 0; i < NiDI8InputSystem::ACTION_COUNT; ++i) EXPECT_EQ(kParams.GetActionName(i), nullptr);
}

TEST_F(InputSystem, SetUpFailsWithoutAWindowOrABackend) {
    m_kParams.m_hWindow = platform::WindowHandle{};
    EXPECT_EQ(CreateNiInputSystem(&m_kParams), nullptr);

    // The window is put back so that the missing backend is the one cause left for the failures
    // that follow.
    m_kParams.m_hWindow = platform::WindowHandle{1};
    platform::SetInputBackendFactory([] { return std::unique_ptr<platform::InputBackend>(); });
    // Calling Setup directly shows the error code, which CreateNiInputSystem turns into a null
    // pointer. The null parameters are refused as an argument error even though the backend would
    // fail too.
    NiPointer<NiDI8InputSystem> spSystem = new NiDI8InputSystem;
    EXPECT_EQ(spSystem->Setup(&m_kParams), NIIERR_BACKEND_FAILED);
    EXPECT_EQ(spSystem->Setup(nullptr), NIIERR_INVALID_ARGUMENT);
    EXPECT_EQ(CreateNiInputSystem(&m_kParams), nullptr);
}

TEST_F(InputSystem, EnumerationFindsTheSystemKeyboardAndMouseOnceAndASecondCallAddsNothing) {
    NiDI8InputSystem* pkSystem = MakeSystem();
    ASSERT_NE(pkSystem, nullptr);
    EXPECT_TRUE(Contains(m_kDebug, "SYSTEM KEYBOARD FOUND.\n"));
    EXPECT_TRUE(Contains(m_kDebug, "SYSTEM MOUSE FOUND.\n"));
    EXPECT_TRUE(Contains(m_kDebug, "EDBSCB> Devices Remaining:  1\n"));
    // The keyboard is also offered to the pad mapping, which has to turn it down, or it would take
    // a pad slot.
    EXPECT_TRUE(Contains(m_kDebug, "AddDefaultActionMappedDevice> Keyboard\n"
                                   "AddDefaultActionMappedDevice> Does not use Keyboard or Mouse - REJECTING DEVICE!\n"));
    ASSERT_EQ(pkSystem->GetDeviceDescriptionCount(), 2u);
    // First and Next share one position kept in the system, so the order of these calls matters;
    // after the last description Next gives null.
    NiInputDeviceDescription* pkKeyboard = pkSystem->FirstDeviceDescription();
    NiInputDeviceDescription* pkMouse = pkSystem->NextDeviceDescription();
    EXPECT_EQ(pkSystem->NextDeviceDescription(), nullptr);
    EXPECT_EQ(pkKeyboard->GetKind(), NiInputDeviceDescription::KEYBOARD);
    EXPECT_EQ(pkKeyboard->GetButtonCount(), 4u);  // keys are counted, not listed
    EXPECT_TRUE(pkKeyboard->GetControls().empty());
    EXPECT_TRUE(pkKeyboard->IsInUse());
    EXPECT_EQ(pkMouse->GetKind(), NiInputDeviceDescription::MOUSE);
    EXPECT_EQ(pkMouse->GetAxisCount(), 3u);
    EXPECT_EQ(pkMouse->GetButtonCount(), 8u);
    EXPECT_EQ(pkSystem->FindDeviceDescription(NiInputDeviceDescription::MOUSE, 1), pkMouse);

    // The check answers not enumerated here although the enumeration has run, as the refused
    // repeat on the next line shows. With a pad attached it answers OK in the test of a second
    // Setup, so its answer alone does not tell whether a repeat will be accepted.
    EXPECT_EQ(pkSystem->CheckEnumerationPending(), NIIERR_NOT_ENUMERATED);
    // A repeat is refused and recorded as the last error before anything is added, which keeps the
    // count at 2.
    EXPECT_EQ(pkSystem->EnumerateDevices(), NIIERR_ALREADY_ENUMERATED);
    EXPECT_EQ(pkSystem->GetLastError(), NIIERR_ALREADY_ENUMERATED);
    EXPECT_EQ(pkSystem->GetDeviceDescriptionCount(), 2u);
}

TEST_F(InputSystem, TheEnumerationCheckAnswersPendingUntilEnumerated) {
    NiPointer<NiDI8InputSystem> spSystem = new NiDI8InputSystem;
    EXPECT_EQ(spSystem->CheckEnumerationPending(), NIIERR_NOT_ENUMERATED);
    // The script fails the enumeration but not Setup, so the two steps report separately, and a
    // failed enumeration does not count as done.
    m_spScript->m_bEnumerationFails = true;
    ASSERT_EQ(spSystem->Setup(&m_kParams), NIIERR_OK);
    EXPECT_EQ(spSystem->EnumerateDevices(), NIIERR_BACKEND_FAILED);
    EXPECT_EQ(spSystem->CheckEnumerationPending(), NIIERR_NOT_ENUMERATED);
}

TEST_F(InputSystem, ASystemSetUpAgainAfterTeardownEnumeratesAndOpensItsDevicesAfresh) {
    AddPad();
    ASSERT_NE(MakeSystem(), nullptr);
    // Teardown drops the descriptions and the enumerated state together. If the state stayed, the
    // enumeration below would be refused as a repeat; if the descriptions stayed, the count would
    // pass 3.
    ASSERT_EQ(m_spSystem->Teardown(), NIIERR_OK);
    EXPECT_EQ(m_spSystem->GetDeviceDescriptionCount(), 0u);
    EXPECT_EQ(m_spSystem->CheckEnumerationPending(), NIIERR_NOT_ENUMERATED);

    // Setup alone does not enumerate, unlike CreateNiInputSystem, so the test has to do it.
    ASSERT_EQ(m_spSystem->Setup(&m_kParams), NIIERR_OK);
    EXPECT_EQ(m_spSystem->EnumerateDevices(), NIIERR_OK);
    EXPECT_EQ(m_spSystem->GetDeviceDescriptionCount(), 3u);
    EXPECT_EQ(m_spSystem->CheckEnumerationPending(), NIIERR_OK);
    EXPECT_NE(m_spSystem->OpenKeyboard(), nullptr);
    EXPECT_NE(m_spSystem->OpenMouse(), nullptr);
    // No OpenGamePad call is needed, because the enumeration has already put the pad in its slot.
    EXPECT_NE(m_spSystem->GetGamePad(0), nullptr);
    EXPECT_EQ(m_spSystem->EnumerateDevices(), NIIERR_ALREADY_ENUMERATED);
}

TEST_F(InputSystem, ControlsOfTheSameNameKindAndFlagsAreListedOnce) {
    auto spPad = AddPad();
    // The first addition repeats an axis the pad already has and is not counted. The second shares
    // its name but is a button, so it is the thirteenth button.
    spPad->m_kInfo.m_kControls.push_back({"Left X", platform::InputControlKind::Axis, 0});
    spPad->m_kInfo.m_kControls.push_back({"Left X", platform::InputControlKind::Button, 0});
    ASSERT_NE(MakeSystem(), nullptr);
    NiInputDeviceDescription* pkPad = m_spSystem->GetGamePad(0)->GetDescription();
    EXPECT_EQ(pkPad->GetKind(), NiInputDeviceDescription::GAMEPAD);
    EXPECT_EQ(pkPad->GetAxisCount(), 4u);
    EXPECT_EQ(pkPad->GetButtonCount(), 13u);
    EXPECT_EQ(pkPad->GetPovCount(), 1u);
}

TEST_F(InputSystem, NamesFromTheBackendAreCopiedWithinTheirBounds) {
    // 259 single-byte characters, then a two-byte one that would straddle the bound.
    std::string kLong(NiInputDeviceDescription::MAX_NAME_LENGTH - 1, 'n');
    // The two-byte character starts at byte 259 of a 260-byte bound. Cutting at 260 would keep
    // 0xC3 without its second byte, which is broken UTF-8, so the copy has to stop one byte
    // earlier. The hex escape ends before the last n because n is not a hex digit.
    kLong.insert(kLong.size(), "\xC3\xA9n");
    AddPad(kLong);
    ASSERT_NE(MakeSystem(), nullptr);
    const std::string& kName = m_spSystem->GetGamePad(0)->GetDescription()->GetInstanceName();
    EXPECT_EQ(kName, std::string(NiInputDeviceDescription::MAX_NAME_LENGTH - 1, 'n'));
}

TEST_F(InputSystem, WithoutAKeyboardDescriptionOpenKeyboardGivesNullAndNoDescription) {
    // The script lists the keyboard first, so erasing the first entry takes it away before the
    // system enumerates.
    m_spScript->m_kDevices.erase(m_spScript->m_kDevices.begin());
    m_spSystem = static_cast<NiDI8InputSystem*>(CreateNiInputSystem(&m_kParams));
    ASSERT_NE(m_spSystem, nullptr);
    EXPECT_EQ(m_spSystem->OpenKeyboard(), nullptr);
    EXPECT_EQ(m_spSystem->GetLastError(), NIIERR_NO_DESCRIPTION);
    // The missing keyboard does not keep the other devices from opening.
    EXPECT_NE(m_spSystem->OpenMouse(), nullptr);
}

TEST_F(InputSystem, DevicesOpenOnceAndARefusedLevelDiscardsTheDevice) {
    ASSERT_NE(MakeSystem(), nullptr);
    NiInputKeyboard* pkKeyboard = m_spSystem->GetKeyboard();
    // Opening an open device gives the same object back, by either route.
    EXPECT_EQ(m_spSystem->OpenKeyboard(), pkKeyboard);
    EXPECT_EQ(m_spSystem->OpenDevice(NiInputDeviceDescription::KEYBOARD, 0, 0), pkKeyboard);
    // 4 is not a device kind the system can open, which is an error of its own and leaves the open
    // devices alone.
    EXPECT_EQ(m_spSystem->OpenDevice(4, 0, 0), nullptr);
    EXPECT_EQ(m_spSystem->GetLastError(), NIIERR_BAD_DEVICE);
    // The keyboard asks for no Windows key besides its flags.
    EXPECT_EQ(Keyboard().m_uiLevel, platform::kInputForeground | platform::kInputNonExclusive | platform::kInputNoWindowsKey);

    // The system lets go of the keyboard here, so the pointer must not be used after this call.
    EXPECT_EQ(m_spSystem->CloseDevice(pkKeyboard), NIIERR_OK);
    EXPECT_EQ(m_spSystem->GetKeyboard(), nullptr);
    // The device is created but refuses its cooperative level. It has to be discarded and its
    // description marked free again, or the description would claim a keyboard that nobody holds.
    Keyboard().m_kForced[input_test::InputOp::SetLevel] = InputResult::Failed;
    EXPECT_EQ(m_spSystem->OpenKeyboard(), nullptr);
    EXPECT_EQ(m_spSystem->GetLastError(), NIIERR_DEVICE_CREATION_FAILED);
    EXPECT_FALSE(m_spSystem->FindDeviceDescription(NiInputDeviceDescription::KEYBOARD, 0)->IsInUse());
}

TEST_F(InputSystem, DevicesOpenedWhileTheWindowLacksTheFocusAreLostAndReacquiredLater) {
    // The focus is gone before the system is made, so the devices open without being acquired.
    // Opening still succeeds, and the first update reports the loss.
    m_spScript->m_bFocus = false;
    ASSERT_NE(MakeSystem(), nullptr);
    EXPECT_EQ(m_spSystem->UpdateDevices(), NIIERR_DEVICE_LOST);
    // Trying again without the focus changes nothing and leaves the loss as the last error.
    m_spSystem->HandleLostDevices();
    EXPECT_EQ(m_spSystem->GetLastError(), NIIERR_DEVICE_LOST);

    m_spScript->m_bFocus = true;
    // With the focus back the same call acquires the devices, and the next update reads the held
    // key as usual.
    m_spSystem->HandleLostDevices();
    EXPECT_EQ(m_spSystem->GetKeyboard()->GetLastError(), NIIERR_OK);
    HoldScanCode(Keyboard(), 0x10);
    EXPECT_EQ(m_spSystem->UpdateDevices(), NIIERR_OK);
    EXPECT_TRUE(m_spSystem->GetKeyboard()->KeyIsDown(16));
}

TEST_F(InputSystem, ALostKeyboardIsReacquiredAndReportsTheLossOnce) {
    ASSERT_NE(MakeSystem(), nullptr);
    Keyboard().m_kForced[input_test::InputOp::GetState] = InputResult::InputLost;
    // The update that meets the loss also acquires the keyboard again, exactly once, yet still
    // reports the loss. The update after it succeeds without a call to HandleLostDevices.
    const std::uint32_t uiAcquires = Keyboard().m_uiAcquireCalls;
    EXPECT_EQ(m_spSystem->UpdateDevices(), NIIERR_DEVICE_LOST);
    EXPECT_EQ(Keyboard().m_uiAcquireCalls, uiAcquires + 1);
    Keyboard().m_kForced.clear();
    EXPECT_EQ(m_spSystem->UpdateDevices(), NIIERR_OK);
    // Other read failures keep the state and report nothing.
    Keyboard().m_kForced[input_test::InputOp::GetState] = InputResult::Failed;
    EXPECT_EQ(m_spSystem->UpdateDevices(), NIIERR_OK);
}

TEST_F(InputSystem, PadsTakeTheFirstFreeSlotsAndANinthLeavesTheEightAsTheyAre) {
    // Nine pads for eight slots: 0 to 7 fill in the order the script lists them, and the ninth
    // gets neither a slot nor a description, so 8 pads, the keyboard and the mouse make 10.
    for (int i = 0; i < 9; ++i) AddPad("Pad " + std::to_string(i));
    ASSERT_NE(MakeSystem(), nullptr);
    for (std::uint32_t uiSlot = 0; uiSlot < 8; ++uiSlot) {
        NiInputGamePad* pkPad = m_spSystem->GetGamePad(uiSlot);
        ASSERT_NE(pkPad, nullptr);
        EXPECT_EQ(pkPad->GetPort(), uiSlot);
        EXPECT_EQ(pkPad->GetDescription()->GetInstanceName(), "Pad " + std::to_string(uiSlot));
        EXPECT_TRUE(pkPad->IsActionMapped());
    }
    EXPECT_EQ(m_spSystem->GetGamePad(8), nullptr);
    // The enumeration went on: the keyboard and mouse were found after the pads.
    EXPECT_EQ(m_spSystem->GetDeviceDescriptionCount(), 10u);
    // Nothing is opened on this second system, so its last error is still the one the enumeration
    // left for the ninth pad.
    NiPointer<NiDI8InputSystem> spSystem = static_cast<NiDI8InputSystem*>(CreateNiInputSystem(&m_kParams));
    EXPECT_EQ(spSystem->GetLastError(), NIIERR_NO_FREE_SLOT);
}

TEST_F(InputSystem, OpenGamePadAtPortEightGivesTheFirstPadOrNullWithoutPads) {
    ASSERT_NE(MakeSystem(), nullptr);
    EXPECT_EQ(m_spSystem->OpenGamePad(8, 0), nullptr);
    EXPECT_EQ(m_spSystem->OpenGamePad(0, 0), nullptr);

    // The first system has already enumerated, so the new pad is looked for in a second one.
    AddPad();
    NiPointer<NiDI8InputSystem> spSystem = static_cast<NiDI8InputSystem*>(CreateNiInputSystem(&m_kParams));
    ASSERT_NE(spSystem->GetGamePad(0), nullptr);
    // Port 8, the pad's own port and the general OpenDevice call all lead to the pad the
    // enumeration opened, without making another.
    EXPECT_EQ(spSystem->OpenGamePad(8, 0), spSystem->GetGamePad(0));
    EXPECT_EQ(spSystem->OpenGamePad(0, 0), spSystem->GetGamePad(0));
    EXPECT_EQ(spSystem->OpenDevice(NiInputDeviceDescription::GAMEPAD, 8, 0), spSystem->GetGamePad(0));
}

TEST_F(InputSystem, OpeningDevicesWhileWalkingTheDescriptionsLeavesTheWalkWhole) {
    AddPad("Pad 0");
    AddPad("Pad 1");
    m_spSystem = static_cast<NiDI8InputSystem*>(CreateNiInputSystem(&m_kParams));
    ASSERT_NE(m_spSystem, nullptr);
    std::vector<std::string> kWalked;
    for (NiInputDeviceDescription* pkDescription = m_spSystem->FirstDeviceDescription(); pkDescription != nullptr;
         pkDescription = m_spSystem->NextDeviceDescription()) {
        kWalked.push_back(pkDescription->GetInstanceName());
        // Opening a device has to look up its description. If that lookup moved the position
        // shared by First and Next, this loop would skip or repeat entries.
        m_spSystem->OpenDevice(pkDescription->GetKind(), pkDescription->GetIndex(), 0);
    }
    // Pads come first because the enumeration describes them before the keyboard and mouse.
    const std::vector<std::string> kEvery = {"Pad 0", "Pad 1", Keyboard().m_kInfo.m_kInstanceName,
                                             Mouse().m_kInfo.m_kInstanceName};
    EXPECT_EQ(kWalked, kEvery);
}

TEST_F(InputSystem, PadsGetTheGameActionFormatWithItsNamesDeadZoneAndRange) {
    auto spPad = AddPad();
    // One action gets a name of its own and the other 20 keep theirs, so the table below shows
    // both sources.
    m_kParams.SetActionName(19, "Jump");
    m_kParams.m_iAxisLow = -50;
    m_kParams.m_iAxisHigh = 50;
    ASSERT_NE(MakeSystem(), nullptr);
    // A pad that was given no format has an empty optional, and reading that would be undefined,
    // so the test stops here in that case.
    ASSERT_TRUE(spPad->m_kFormat.has_value());
    const platform::GamepadActionFormat& kFormat = *spPad->m_kFormat;
    EXPECT_EQ(kFormat.m_kMapName, "NiInput Default");
    EXPECT_EQ(kFormat.m_uiBufferSize, 21u);
    EXPECT_EQ(kFormat.m_iAxisLow, -50);
    EXPECT_EQ(kFormat.m_iAxisHigh, 50);
    ASSERT_EQ(kFormat.m_kActions.size(), 21u);
    const char* kNames[] = {"Stick 1 Horz", "Stick 1 Vert", "Stick 2 Horz", "Stick 2 Vert", "Stick 3 Horz",
                            "Stick 3 Vert", "Stick 4 Horz", "Stick 4 Vert", "D-Pad (LUP/DOWN/LEFT/RIGHT)", "R UP",
                            "R DOWN",       "R LEFT",       "R RIGHT",      "L1",           "R1",
                            "START",        "SELECT",       "L2",           "R2",           "Jump",
                            "B"};
    for (std::uint32_t i = 0; i < 21; ++i) {
        // The application value is the action's index, which also numbers the pad's records: 0 to
        // 7 are the stick axes, 8 is the D-pad and 9 to 20 are the twelve buttons, 21 in all.
        EXPECT_EQ(kFormat.m_kActions[i].m_uiApplicationValue, i);
        EXPECT_EQ(kFormat.m_kActions[i].m_kName, kNames[i]);
    }
    EXPECT_EQ(spPad->m_uiDeadZone, 2500u);
    // Axis 7 is the last of the eight stick axes, so the custom range has to reach beyond the
    // first sticks.
    const NiInputAxis* pkAxis = m_spSystem->GetGamePad(0)->GetStickAxis(7);
    EXPECT_EQ(pkAxis->m_iRawLow, -50);
    EXPECT_EQ(pkAxis->m_iHigh, 50);
}

TEST_F(InputSystem, WithAWideAxisRangeASticksValueStaysWithinTheRange) {
    auto spPad = AddPad();
    // (low, high): a span past 32 bits, one of 2^31, one float cannot hold exactly.
    const std::pair<std::int32_t, std::int32_t> kRanges[] = {
        {INT32_MIN, INT32_MAX}, {-(1 << 30), 1 << 30}, {0, (1 << 25) - 1}};
    // Each range breaks a different shortcut. The first spans 2^32 - 1 and the second 2^31, both
    // too large for a signed 32-bit difference. In the third, a float rounds 33554431 up to
    // 33554432, one past the high end.
    for (const auto& [iLow, iHigh] : kRanges) {
        SCOPED_TRACE(iHigh);
        m_kParams.m_iAxisLow = iLow;
        m_kParams.m_iAxisHigh = iHigh;
        // The range is taken from the parameters when the system is made, so each one needs a new
        // system.
        ASSERT_NE(MakeSystem(), nullptr);
        NiInputGamePad* pkPad = m_spSystem->GetGamePad(0);
        ASSERT_NE(pkPad, nullptr);
        // (raw reading, value)
        const std::pair<std::int32_t, std::int32_t> kReadings[] = {{iHigh, iHigh}, {iLow, iLow}};
        for (const auto& [iRaw, iValue] : kReadings) {
            QueueRecord(*m_spScript, *spPad, 0, iRaw, 0);
            m_spSystem->UpdateDevices();
            EXPECT_EQ(pkPad->GetStickAxisValue(BrGamePadDevice::kAxisStick1X), iValue) << iRaw;
        }
    }
}

TEST_F(InputSystem, APadThatRefusesTheFormatIsSkipped) {
    auto spPad = AddPad();
    // Refusing the format is fatal for the pad: it gets no slot and no description, which leaves
    // the keyboard and mouse.
    spPad->m_kForced[input_test::InputOp::SetActionFormat] = InputResult::Failed;
    ASSERT_NE(MakeSystem(), nullptr);
    EXPECT_EQ(m_spSystem->GetGamePad(0), nullptr);
    EXPECT_TRUE(Contains(m_kDebug, "SetActionMap> Failed - 0x"));
    EXPECT_EQ(m_spSystem->GetDeviceDescriptionCount(), 2u);

    auto spWarned = AddPad();
    // A refused dead zone is just a warning. With its own failure cleared, the first pad takes
    // slot 0, so the pad with the warning has to appear in slot 1.
    spWarned->m_kForced[input_test::InputOp::SetDeadZone] = InputResult::Failed;
    spPad->m_kForced.clear();
    NiPointer<NiDI8InputSystem> spSystem = static_cast<NiDI8InputSystem*>(CreateNiInputSystem(&m_kParams));
    EXPECT_NE(spSystem->GetGamePad(1), nullptr);
    EXPECT_TRUE(Contains(m_kDebug, "DI8GamePad> Warning - Set DeadZone failed!\n"));
}

TEST_F(InputSystem, ADeviceOfAnotherKindIsRejectedAsNoGamepad) {
    auto spOdd = AddPad("Wheel");
    // A value that is none of the known kinds reaches the last rejection. The text below has to
    // match the system's output letter for letter, spelling included.
    spOdd->m_kInfo.m_eKind = static_cast<platform::InputDeviceKind>(9);
    ASSERT_NE(MakeSystem(), nullptr);
    EXPECT_TRUE(Contains(m_kDebug, "AddDefaultActionMappedDevice> Wheel\n"
                                   "AddDefaultActionMappedDevice> Not a gampad - REJECTING DEVICE!\n"));
    EXPECT_EQ(m_spSystem->GetGamePad(0), nullptr);
}

TEST_F(InputSystem, TheAfterUpdateHookRunsAtTheEndOfEveryUpdateOnlyWhenSet) {
    static int s_iCalls;
    static bool s_bKeyDownSeen;
    static NiInputSystem* s_pkSystem;
    // Statics outlive the test body, so they are reset in case the test runs more than once in a
    // process.
    s_iCalls = 0;
    s_bKeyDownSeen = false;
    ASSERT_NE(MakeSystem(), nullptr);
    s_pkSystem = m_spSystem;
    EXPECT_EQ(m_spSystem->UpdateDevices(), NIIERR_OK);
    m_spSystem->SetAfterUpdateHook([] {
        ++s_iCalls;
        // The hook runs after the keyboard has been read: the key held just before the update is
        // already down here.
        s_bKeyDownSeen = s_pkSystem->GetKeyboard()->KeyIsDown(16);
    });
    HoldScanCode(Keyboard(), 0x10);
    m_spSystem->UpdateDevices();
    // Updating the mapped devices runs the hook as well, which makes the second of the two calls.
    m_spSystem->UpdateMappedDevices();
    EXPECT_EQ(s_iCalls, 2);
    EXPECT_TRUE(s_bKeyDownSeen);
    m_spSystem->SetAfterUpdateHook(nullptr);
    m_spSystem->UpdateDevices();
    EXPECT_EQ(s_iCalls, 2);
}

TEST_F(InputSystem, TheKeyboardsModifiersAreHandedToTheMouseEightPlacesHigher) {
    ASSERT_NE(MakeSystem(), nullptr);
    NiInputMouse* pkMouse = m_spSystem->GetMouse();
    // (scan code, keyboard bit)
    const std::pair<std::uint32_t, std::uint32_t> kCases[] = {{0x1D, 0x1},  {0x9D, 0x2},  {0x38, 0x4},
                                                              {0xB8, 0x8},  {0xDB, 0x10}, {0xDC, 0x20},
                                                              {0x2A, 0x40}, {0x36, 0x80}, {0x3A, 0x100}};
    // One update has to carry a modifier all the way, so the keyboard is read before its bits are
    // handed to the mouse. The shift by 8 leaves the low byte to the eight mouse buttons: left
    // control, 0x1, becomes 0x100.
    for (const auto& [uiScan, uiBit] : kCases) {
        SCOPED_TRACE(uiScan);
        HoldScanCode(Keyboard(), uiScan);
        m_spSystem->UpdateDevices();
        EXPECT_EQ(pkMouse->GetStateWord(), uiBit << 8);
        HoldScanCode(Keyboard(), uiScan, false);
        m_spSystem->UpdateDevices();
        EXPECT_EQ(pkMouse->GetStateWord(), 0u);
    }
    // Mouse buttons keep their own bits beside the modifiers.
    HoldScanCode(Keyboard(), 0x3A);
    // Caps lock gives 0x100 << 8 = 0x10000 and button 0 gives 0x1, together 0x10001.
    MouseRecord(platform::kMouseOffsetButton0, platform::kRecordButtonDown);
    m_spSystem->UpdateDevices();
    EXPECT_EQ(pkMouse->GetStateWord(), 0x10001u);
}

TEST_F(InputSystem, TheDeviceViewsReadTheInputSystemsDevices) {
    auto spPad = AddPad();
    ASSERT_NE(MakeSystem(), nullptr);
    BrInputDevices& kDevices = *m_spSystem;
    EXPECT_EQ(kDevices.GetKeyboard(), static_cast<const BrKeyboardDevice*>(m_spSystem->GetKeyboard()));
    // An empty slot and an index past the last slot both give null.
    EXPECT_EQ(kDevices.GetGamePad(1), nullptr);
    EXPECT_EQ(kDevices.GetGamePad(8), nullptr);

    BrDirectInputGamepad kGamepad(0, m_spSystem);
    PadRecord(*spPad, 19, platform::kRecordButtonDown);  // A: the pad's button 12
    PadRecord(*spPad, 2, 100);  // stick 2 horizontal, the mapping's axis 0
    m_spSystem->UpdateDevices();
    // Looks up which mapped button stands for the pad's button 12 instead of fixing its index, so
    // the test still holds if the table is reordered.
    const auto* puiButton = std::find(std::begin(BrDirectInputGamepad::kDeviceButtons),
                                      std::end(BrDirectInputGamepad::kDeviceButtons), 12u);
    const auto iButton = static_cast<std::int32_t>(puiButton - std::begin(BrDirectInputGamepad::kDeviceButtons));
    EXPECT_TRUE(kGamepad.IsButtonDown(iButton));
    EXPECT_FALSE(kGamepad.WasButtonDown(iButton));
    // The mapping scales the stick's 100 to 1.0.
    EXPECT_FLOAT_EQ(kGamepad.GetAxis(0), 1.0f);
}

TEST_F(InputSystem, PopActionOnAnEmptyQueueGivesNull) {
    ASSERT_NE(MakeSystem(), nullptr);
    EXPECT_EQ(m_spSystem->PopAction(), nullptr);
    EXPECT_EQ(m_spSystem->FirstAction(), nullptr);
    // Unmapped, nothing can be queued.
    EXPECT_EQ(m_spSystem->AddAction(1, 0, 0, 0), nullptr);
    // Setting an action map is what lets actions be queued; with a map but no actions the queue
    // still gives null.
    m_spSystem->SetActionMap(new NiActionMap);
    EXPECT_EQ(m_spSystem->PopAction(), nullptr);
}

TEST_F(InputSystem, QueuedActionsComeOutOldestFirstFromAPoolGrowingInDoublingBlocks) {
    ASSERT_NE(MakeSystem(), nullptr);
    m_spSystem->SetActionMap(new NiActionMap);
    const NiActionDataPool* pkPool = m_spSystem->GetActionPool();
    ASSERT_NE(pkPool, nullptr);
    // Eight actions just fill the first block. The ninth adds a block of 16, for 8 + 16 = 24
    // records, and the twenty-fifth one of 32, for 56.
    for (std::uint32_t i = 0; i < 8; ++i) m_spSystem->AddAction(i, 0, 0, 0);
    EXPECT_EQ(pkPool->GetBlockCount(), 1u);
    EXPECT_EQ(pkPool->GetCapacity(), 8u);
    m_spSystem->AddAction(8, 0, 0, 0);
    EXPECT_EQ(pkPool->GetCapacity(), 24u);
    for (std::uint32_t i = 9; i < 25; ++i) m_spSystem->AddAction(i, 0, 0, 0, 1000 + i);
    EXPECT_EQ(pkPool->GetBlockCount(), 3u);
    EXPECT_EQ(pkPool->GetCapacity(), 56u);
    EXPECT_EQ(m_spSystem->GetActionCount(), 25u);

    std::uint32_t uiWalked = 0;
    // Walking the queue removes nothing, so the pops below still start at the oldest action.
    for (const NiActionData* pkData = m_spSystem->FirstAction(); pkData; pkData = m_spSystem->NextAction()) ++uiWalked;
    EXPECT_EQ(uiWalked, 25u);
    const NiActionData* pkFirst = m_spSystem->PopAction();
    ASSERT_NE(pkFirst, nullptr);
    EXPECT_EQ(pkFirst->m_uiAppValue, 0u);
    EXPECT_EQ(pkFirst->m_uiSequence, 0u);
    EXPECT_EQ(m_spSystem->PopAction()->m_uiSequence, 1u);
    EXPECT_EQ(m_spSystem->GetActionCount(), 23u);

    // Clearing gives the 23 queued records back to the pool, where the two popped ones already
    // count as free. The blocks are kept, so the 56 additions below fit exactly.
    m_spSystem->ClearActions();
    EXPECT_EQ(m_spSystem->GetActionCount(), 0u);
    EXPECT_EQ(pkPool->GetFreeCount(), 56u);
    // Reused records, no new block.
    for (std::uint32_t i = 0; i < 56; ++i) m_spSystem->AddAction(i, 0, 0, 0);
    EXPECT_EQ(pkPool->GetBlockCount(), 3u);
}

TEST_F(InputSystem, RunDeviceConfigDialogIsNotOfferedAndChangesNothing) {
    ASSERT_NE(MakeSystem(), nullptr);
    // The last error is set to a known value first, so that the check after the call shows the
    // refusal was returned but not recorded.
    m_spSystem->SetLastError(NIIERR_OK);
    EXPECT_EQ(m_spSystem->RunDeviceConfigDialog(), NIIERR_NOT_OFFERED);
    EXPECT_EQ(m_spSystem->GetLastError(), NIIERR_OK);
    EXPECT_EQ(m_spSystem->CheckDeviceChanges(), 0u);
    EXPECT_EQ(m_spSystem->CheckDeviceConfiguration(), 0u);
}

TEST_F(InputSystem, TheBaseSystemOpensNothing) {
    NiPointer<NiInputSystem> spSystem = new NiInputSystem;
    EXPECT_EQ(spSystem->OpenKeyboard(), nullptr);
    EXPECT_EQ(spSystem->GetLastError(), NIIERR_NOT_OFFERED);
    EXPECT_EQ(spSystem->OpenMouse(), nullptr);
    EXPECT_EQ(spSystem->OpenGamePad(0, 0), nullptr);
    // A null description is refused as an argument error, ahead of the answer that the base class
    // offers no devices.
    EXPECT_EQ(spSystem->OpenDeviceByDescription(nullptr), nullptr);
    EXPECT_EQ(spSystem->GetLastError(), NIIERR_INVALID_ARGUMENT);
}

TEST_F(InputSystem, ReleasingTheSystemDestroysItsDevicesAndFreesTheirDescriptions) {
    // The count is taken before the system exists and compared after it is gone, so a device or
    // description still referenced anywhere would show as a difference.
    const std::uint32_t uiBefore = NiRefObject::LiveObjectCount();
    AddPad();
    ASSERT_NE(MakeSystem(), nullptr);
    EXPECT_GT(NiRefObject::LiveObjectCount(), uiBefore);
    // The fixture's own reference has to go first, or the system would outlive the release below
    // and its objects would still be counted.
    m_spSystem = nullptr;
    ReleaseNiInputSystem();
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiBefore);
}

}  // namespace
