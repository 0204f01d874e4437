/*
 * Checks how control codes turn into device mappings and how mapped devices turn input into queued
 * actions. Two table tests call the static code functions of NiAction alone; the rest run on a
 * system with a scripted keyboard, mouse and one pad. There a test adds actions to a map, finishes
 * their fields, applies the map with SetActionMap and only then feeds input. An update, or a
 * direct call on the pad, queues the results, which are popped and compared as pairs in queue
 * order.
 */
#include "tests/shell/input/InputSystemFixture.h"

#include <tuple>
#include <vector>

namespace {

using input_test::HoldScanCode;
using input_test::InputSystemFixture;

// Returns a raw pointer that the caller must hand to a map at once. The context is a fixed 77, so
// a test can recognise it when it comes back in the queued data.
NiAction* Mapping(std::uint32_t uiCode, std::uint32_t uiAppValue = 1, std::uint32_t uiFlags = 0) {
    auto* pkAction = new NiAction;
    pkAction->m_uiControlCode = uiCode;
    pkAction->m_uiAppValue = uiAppValue;
    pkAction->m_uiFlags = uiFlags;
    pkAction->m_uiContext = 77;
    return pkAction;
}

// The index comes from the code's low part, by kind. Mouse axes count from 1, so 0x40000003 gives
// 2, and mouse buttons from 0x1000, so 0x40001007 gives 7. Pad axes put the stick in the upper
// half and the axis in the lower, so 0x10000003 gives 0x20001. Pad codes 5 to 8 are the odd case:
// mappable, yet with index -1, so a mappable code does not guarantee an index.
TEST(NiActionCodes, MappableCodesAndControlIndicesFollowTheKindTables) {
    // (kind, code, mappable, control index)
    const std::tuple<std::uint32_t, std::uint32_t, bool, std::int32_t> kCases[] = {
        {NiAction::KEYBOARD, 0x20000010, true, 0x10},
        {NiAction::KEYBOARD, 0x20000090, true, 0x90},
        {NiAction::KEYBOARD, 0x20010000, false, -1},
        {NiAction::KEYBOARD, 0x20010005, false, -1},
        {NiAction::MOUSE, 0x40000001, true, 0},
        {NiAction::MOUSE, 0x40000003, true, 2},
        {NiAction::MOUSE, 0x40000004, false, -1},
        {NiAction::MOUSE, 0x40001000, true, 0},
        {NiAction::MOUSE, 0x40001007, true, 7},
        {NiAction::MOUSE, 0x40001008, false, -1},
        {NiAction::MOUSE, 0x40000000, false, -1},
        {NiAction::GAMEPAD, 0x10000001, true, 0x10001},
        {NiAction::GAMEPAD, 0x10000002, true, 0x10002},
        {NiAction::GAMEPAD, 0x10000003, true, 0x20001},
        {NiAction::GAMEPAD, 0x10000004, true, 0x20002},
        {NiAction::GAMEPAD, 0x10000005, true, -1},
        {NiAction::GAMEPAD, 0x10000008, true, -1},
        {NiAction::GAMEPAD, 0x10000009, false, -1},
        {NiAction::GAMEPAD, 0x10000100, true, 0},
        {NiAction::GAMEPAD, 0x10000101, true, 1},
        {NiAction::GAMEPAD, 0x1000010F, true, 15},
        {NiAction::GAMEPAD, 0x10000110, false, -1},
    };
    for (const auto& [uiKind, uiCode, bMappable, iIndex] : kCases) {
        // The code is the trace because the same two checks run for each row; a failure then names
        // its row, in decimal.
        SCOPED_TRACE(uiCode);
        EXPECT_EQ(NiAction::IsMappable(uiKind, uiCode), bMappable);
        EXPECT_EQ(NiAction::ControlIndex(uiKind, uiCode), iIndex);
    }
}

// Being unmappable and carrying a pattern are separate answers: 0x40000004 is unmappable in the
// table above and still carries no pattern here. Applying a map marks an action as unmappable only
// in the pattern case.
TEST(NiActionCodes, UnmappableCodesOfTheNamedPatternsAreMarkedState6) {
    // (kind, code, carries a pattern)
    const std::tuple<std::uint32_t, std::uint32_t, bool> kCases[] = {
        {NiAction::KEYBOARD, 0x20010000, true}, {NiAction::KEYBOARD, 0x2001FFFF, true},
        {NiAction::MOUSE, 0x40010100, true},    {NiAction::MOUSE, 0x40010001, true},
        {NiAction::MOUSE, 0x40010002, true},    {NiAction::MOUSE, 0x40010003, true},
        {NiAction::MOUSE, 0x40000004, false},   {NiAction::MOUSE, 0x40002000, false},
        {NiAction::GAMEPAD, 0x10010100, true},  {NiAction::GAMEPAD, 0x10010000, true},
        {NiAction::GAMEPAD, 0x10010003, true},  {NiAction::GAMEPAD, 0x10001004, true},
        {NiAction::GAMEPAD, 0x10001007, true},  {NiAction::GAMEPAD, 0x10000200, false},
        {NiAction::GAMEPAD, 0x10000009, false},
    };
    for (const auto& [uiKind, uiCode, bPattern] : kCases) {
        SCOPED_TRACE(uiCode);
        EXPECT_EQ(NiAction::IsUnmappablePattern(uiKind, uiCode), bPattern);
    }
}

class ActionMap : public InputSystemFixture {
protected:
    void SetUp() override {
        InputSystemFixture::SetUp();
        // The pad has to be in the script before MakeSystem enumerates the devices, and the script
        // itself exists only after the base SetUp.
        m_spPad = AddPad();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // m_spSystem without checking it.
        ASSERT_NE(MakeSystem(), nullptr);
        m_spMap = new NiActionMap;
    }

    // The returned pointer is the same object the map holds. Tests use it to set modifiers, ranges
    // or device ids before the map is applied, and to read the state and index written back
    // afterwards.
    NiAction* Add(std::uint32_t uiCode, std::uint32_t uiAppValue = 1, std::uint32_t uiFlags = 0) {
        NiAction* pkAction = Mapping(uiCode, uiAppValue, uiFlags);
        m_spMap->AddAction(pkAction);
        return pkAction;
    }

    // Every action queued by one mapped update, as (application value, value).
    std::vector<std::pair<std::uint32_t, std::int32_t>> UpdateAndTake() {
        m_spSystem->UpdateMappedDevices();
        return Take();
    }

    // Every action queued so far, as (application value, value).
    std::vector<std::pair<std::uint32_t, std::int32_t>> Take() {
        std::vector<std::pair<std::uint32_t, std::int32_t>> kTaken;
        while (const NiActionData* pkData = m_spSystem->PopAction()) kTaken.emplace_back(pkData->m_uiAppValue, pkData->m_iValue);
        return kTaken;
    }

    using Taken = std::vector<std::pair<std::uint32_t, std::int32_t>>;

    // Shared with the script, so records queued through this pointer reach the pad the system
    // opened.
    std::shared_ptr<input_test::ScriptedDeviceState> m_spPad;
    // Members are destroyed after TearDown, so the fixture's reference to the map outlasts its
    // reference to the system.
    NiPointer<NiActionMap> m_spMap;
};

TEST_F(ActionMap, ApplyingAMapSetsStatesAndControlIndicesAndAnswers0) {
    NiAction* pkKey = Add(0x20000010);
    NiAction* pkUnmappableKey = Add(0x20010000);
    NiAction* pkMouseButton = Add(0x40001000);
    NiAction* pkMouseAxis = Add(0x40000002);
    // An unknown code without a pattern: it is skipped, keeps STATE_NONE and does not turn the
    // answer into an error.
    NiAction* pkOtherMouse = Add(0x40002000);
    NiAction* pkPadAxis = Add(0x10000003);
    NiAction* pkPadButton = Add(0x10000105);
    NiAction* pkUnmappablePad = Add(0x10010001);
    EXPECT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
    EXPECT_EQ(m_spSystem->GetLastError(), NIIERR_OK);
    EXPECT_EQ(m_spSystem->GetMode(), NiInputSystem::MAPPED);
    EXPECT_EQ(m_spSystem->GetActionMap(), m_spMap);

    EXPECT_EQ(pkKey->m_uiState, NiAction::STATE_MAPPED);
    EXPECT_EQ(pkKey->m_iControlIndex, 0x10);
    EXPECT_EQ(pkUnmappableKey->m_uiState, NiAction::STATE_UNMAPPABLE);
    EXPECT_EQ(pkMouseButton->m_uiState, NiAction::STATE_MAPPED);
    EXPECT_EQ(pkMouseButton->m_iControlIndex, 0);
    EXPECT_EQ(pkMouseAxis->m_iControlIndex, 1);
    EXPECT_EQ(pkOtherMouse->m_uiState, NiAction::STATE_NONE);
    // Gamepads get their control index and keep their state.
    EXPECT_EQ(pkPadAxis->m_iControlIndex, 0x20001);
    // The state therefore can't tell whether a pad action is mapped; the pad's mapping count below
    // does.
    EXPECT_EQ(pkPadAxis->m_uiState, NiAction::STATE_NONE);
    EXPECT_EQ(pkPadButton->m_iControlIndex, 5);
    EXPECT_EQ(pkUnmappablePad->m_uiState, NiAction::STATE_UNMAPPABLE);

    // Eight actions give five mappings: one key, a mouse button and axis, a pad axis and button.
    // The two pattern codes and 0x40002000 add none.
    EXPECT_EQ(m_spSystem->GetKeyboard()->GetActionMappingCount(), 1u);
    EXPECT_EQ(m_spSystem->GetMouse()->GetActionMappingCount(), 2u);
    EXPECT_EQ(m_spSystem->GetGamePad(0)->GetActionMappingCount(), 2u);
    // Applying the same map again must not trip over its own earlier mappings as duplicates.
    EXPECT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
}

// The first mapping of a control wins and a refusal does not stop the rest: the mouse still gets
// one of its two mappings. Both kinds refuse here, but the keyboard's error is the one answered.
TEST_F(ActionMap, ASecondMappingOfAControlIsRefusedAndTheAnswerNamesTheFirstKindThatRefused) {
    Add(0x20000010, 1);
    NiAction* pkTwice = Add(0x20000010, 2);
    // With modifiers required it is another mapping.
    NiAction* pkWithShift = Add(0x20000010, 3, NiAction::USE_MODIFIERS);
    pkWithShift->m_auiModifiers[NiAction::KEYBOARD_MODIFIERS] = NiInputKeyboard::KMOD_LSHIFT;
    Add(0x40001001, 4);
    Add(0x40001001, 5);
    EXPECT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_KEYBOARD_REFUSED_MAP);
    EXPECT_EQ(m_spSystem->GetLastError(), NIIERR_KEYBOARD_REFUSED_MAP);
    EXPECT_EQ(pkTwice->m_uiState, NiAction::STATE_NONE);
    EXPECT_EQ(pkWithShift->m_uiState, NiAction::STATE_MAPPED);
    EXPECT_EQ(m_spSystem->GetKeyboard()->GetActionMappingCount(), 2u);
    EXPECT_EQ(m_spSystem->GetMouse()->GetActionMappingCount(), 1u);

    // With no keyboard action in the map, the mouse's refusal is the one that shows.
    NiPointer<NiActionMap> spMouseOnly = new NiActionMap;
    spMouseOnly->AddAction(Mapping(0x40000001, 1));
    spMouseOnly->AddAction(Mapping(0x40000001, 2));
    EXPECT_EQ(m_spSystem->SetActionMap(spMouseOnly), NIIERR_MOUSE_REFUSED_MAP);
    // The old map's mappings went with it.
    EXPECT_EQ(m_spSystem->GetKeyboard()->GetActionMappingCount(), 0u);
}

// Both codes give control index 0, so a duplicate check that compared the index alone would refuse
// the second one.
TEST_F(ActionMap, AMouseAxisAndAMouseButtonOfTheSameIndexAreTwoControls) {
    NiAction* pkAxis = Add(0x40000001, 1);    // horizontal axis, index 0
    NiAction* pkButton = Add(0x40001000, 2);  // left button, index 0
    EXPECT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
    EXPECT_EQ(pkAxis->m_uiState, NiAction::STATE_MAPPED);
    EXPECT_EQ(pkButton->m_uiState, NiAction::STATE_MAPPED);
    EXPECT_EQ(m_spSystem->GetMouse()->GetActionMappingCount(), 2u);
}

TEST_F(ActionMap, ANullMapEndsMappedModeAndRemovesEveryMapping) {
    Add(0x20000010);
    Add(0x10000100);
    ASSERT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
    // Queued before the map goes, so that the zero count below also covers entries nobody had
    // popped.
    m_spSystem->AddAction(1, 0, 0, 0);
    EXPECT_EQ(m_spSystem->SetActionMap(nullptr), NIIERR_OK);
    EXPECT_EQ(m_spSystem->GetMode(), NiInputSystem::UNMAPPED);
    EXPECT_EQ(m_spSystem->GetActionPool(), nullptr);
    EXPECT_EQ(m_spSystem->GetActionCount(), 0u);
    EXPECT_EQ(m_spSystem->GetKeyboard()->GetActionMappingCount(), 0u);
    EXPECT_EQ(m_spSystem->GetGamePad(0)->GetActionMappingCount(), 0u);
}

TEST_F(ActionMap, AMapFromTheCreationParametersAppliesToDevicesAsTheyOpen) {
    Add(0x20000010, 9);
    m_kParams.m_spActionMap = m_spMap;
    // A second system beside the one from SetUp, because the map must already be in the parameters
    // at creation. The mode is mapped before any device is open, and OpenKeyboard then picks up
    // the mappings.
    NiPointer<NiDI8InputSystem> spSystem = static_cast<NiDI8InputSystem*>(CreateNiInputSystem(&m_kParams));
    ASSERT_NE(spSystem, nullptr);
    EXPECT_EQ(spSystem->GetMode(), NiInputSystem::MAPPED);
    ASSERT_NE(spSystem->OpenKeyboard(), nullptr);
    EXPECT_EQ(spSystem->GetKeyboard()->GetActionMappingCount(), 1u);
    HoldScanCode(Keyboard(), 0x10);
    spSystem->UpdateMappedDevices();
    const NiActionData* pkData = spSystem->PopAction();
    ASSERT_NE(pkData, nullptr);
    EXPECT_EQ(pkData->m_uiAppValue, 9u);
    EXPECT_EQ(pkData->m_iValue, 255);
    EXPECT_EQ(pkData->m_uiContext, 77u);
    EXPECT_EQ(pkData->m_uiDeviceId, spSystem->GetKeyboard()->GetDescription()->GetIndex());
}

// Without flags a key reports changes, 255 down and 0 up. CONTINUOUS reports on each update, and
// BOOLEAN turns the 255 into 1. So the first update already gives {2, 0} with nothing held, and
// the third gives {2, 1} alone, as key 0x10 is merely still down.
TEST_F(ActionMap, KeysReportGoingDownAndUpOrEveryUpdateAsFlagged) {
    Add(0x20000010, 1);
    Add(0x20000011, 2, NiAction::CONTINUOUS | NiAction::BOOLEAN);
    ASSERT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
    EXPECT_EQ(UpdateAndTake(), (Taken{{2, 0}}));
    HoldScanCode(Keyboard(), 0x10);
    HoldScanCode(Keyboard(), 0x11);
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 255}, {2, 1}}));
    EXPECT_EQ(UpdateAndTake(), (Taken{{2, 1}}));
    HoldScanCode(Keyboard(), 0x10, false);
    HoldScanCode(Keyboard(), 0x11, false);
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 0}, {2, 0}}));
}

TEST_F(ActionMap, RequiredModifiersMustMatchWithOrWithoutTheKeysOwnBit) {
    NiAction* pkCtrlQ = Add(0x20000010, 1, NiAction::USE_MODIFIERS);
    pkCtrlQ->m_auiModifiers[NiAction::KEYBOARD_MODIFIERS] = NiInputKeyboard::KMOD_LCONTROL;
    NiAction* pkCtrl = Add(0x2000001D, 2, NiAction::USE_MODIFIERS);  // left Control itself
    pkCtrl->m_auiModifiers[NiAction::KEYBOARD_MODIFIERS] = 0;
    ASSERT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);

    HoldScanCode(Keyboard(), 0x10);
    EXPECT_EQ(UpdateAndTake(), Taken{});
    HoldScanCode(Keyboard(), 0x10, false);
    // Lets the system see the release and drops the result, so that the next press of 0x10 counts
    // as going down again.
    UpdateAndTake();
    HoldScanCode(Keyboard(), 0x1D);
    // Control is held, so its own modifier bit is set although the mapping requires 0; that bit
    // must not count against it.
    EXPECT_EQ(UpdateAndTake(), (Taken{{2, 255}}));
    HoldScanCode(Keyboard(), 0x10);
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 255}}));
    HoldScanCode(Keyboard(), 0x2A);  // Shift as well: no longer exactly Control
    HoldScanCode(Keyboard(), 0x10, false);
    // The release of 0x10 is dropped as well: modifiers are compared on going up too, so a mapping
    // can report 255 without a 0 following.
    EXPECT_EQ(UpdateAndTake(), Taken{});
}

TEST_F(ActionMap, DeviceSpecificMappingsReportOnlyFromTheNamedDevice) {
    NiAction* pkOther = Add(0x20000010, 1, NiAction::DEVICE_SPECIFIC);
    // Any id but the keyboard's own would do. The map is still accepted; the mismatch shows only
    // when the key reports nothing.
    pkOther->m_uiDeviceId = 7;
    NiAction* pkThis = Add(0x20000011, 2, NiAction::DEVICE_SPECIFIC);
    pkThis->m_uiDeviceId = m_spSystem->GetKeyboard()->GetDeviceId();
    ASSERT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
    HoldScanCode(Keyboard(), 0x10);
    HoldScanCode(Keyboard(), 0x11);
    EXPECT_EQ(UpdateAndTake(), (Taken{{2, 255}}));
}

// Mouse axes are relative, so an update without a record reads as 0. X goes 3, 8, 9, 0 against the
// range 5 to 1000: outside, entering (1), still inside and silent, leaving (0). The plain Y
// mapping reports its changes, -4 and then back to 0.
TEST_F(ActionMap, RangeMappingsReportOneOnEnteringAndZeroOnLeaving) {
    NiAction* pkRight = Add(0x40000001, 1, NiAction::RANGE);
    pkRight->m_iRangeLow = 5;
    pkRight->m_iRangeHigh = 1000;
    Add(0x40000002, 2);
    ASSERT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
    MouseRecord(platform::kMouseOffsetX, 3);
    EXPECT_EQ(UpdateAndTake(), Taken{});
    MouseRecord(platform::kMouseOffsetX, 8);
    MouseRecord(platform::kMouseOffsetY, -4);
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 1}, {2, -4}}));
    MouseRecord(platform::kMouseOffsetX, 9);
    EXPECT_EQ(UpdateAndTake(), (Taken{{2, 0}}));
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 0}}));
}

TEST_F(ActionMap, GamepadButtonsReportDownAndUpOrEveryValueChange) {
    Add(0x1000010C, 1);                          // button 12 (A)
    // The same button twice is accepted here because the flags differ.
    Add(0x1000010C, 2, NiAction::GAMEPAD_VALUE);
    Add(0x10000001, 3);                          // stick 1 horizontal
    ASSERT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
    // Action 19 of the format feeds button 12, and action 0 feeds the first stick's horizontal
    // axis.
    PadRecord(*m_spPad, 19, platform::kRecordButtonDown);
    PadRecord(*m_spPad, 0, 100);
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 255}, {2, 255}, {3, 100}}));
    // Unlike a mouse axis, the stick keeps its 100 when no record arrives, so there is no change
    // to report.
    EXPECT_EQ(UpdateAndTake(), Taken{});
    PadRecord(*m_spPad, 19, 0);
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 0}, {2, 0}}));
}

TEST_F(ActionMap, GamepadButtonValueChangesWhileHeldReportOnlyUnderTheValueFlag) {
    Add(0x1000010C, 1);                          // button 12 (A)
    Add(0x1000010C, 2, NiAction::GAMEPAD_VALUE);
    ASSERT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
    NiInputGamePad* pkPad = m_spSystem->GetGamePad(0);
    ASSERT_NE(pkPad, nullptr);
    // Set on the pad directly, since a value such as 100 is needed and a button record gives just
    // down or up. MapButtonActions then queues into the system without an update. Both mappings
    // report 255, not the 100 that was set.
    pkPad->SetButtonValue(12, 100);
    EXPECT_TRUE(pkPad->MapButtonActions(m_spSystem));
    EXPECT_EQ(Take(), (Taken{{1, 255}, {2, 255}}));
    // Still down, only harder: no going down or up, but a value change.
    pkPad->SetButtonValue(12, 200);
    EXPECT_TRUE(pkPad->MapButtonActions(m_spSystem));
    EXPECT_EQ(Take(), (Taken{{2, 255}}));
    pkPad->SetButtonValue(12, 200);
    EXPECT_TRUE(pkPad->MapButtonActions(m_spSystem));
    EXPECT_EQ(Take(), Taken{});
}

// Pad buttons are compared as a bit mask kept in the AXIS_MODIFIERS slot. With buttons 4 and 5
// held the mask is 0x30; without button 5's own 0x20 it is 0x10, which equals the required 1 << 4,
// so action 2 reports.
TEST_F(ActionMap, ButtonMappingsWithoutModifiersIgnoreTheButtonsOwnBit) {
    NiAction* pkLeft = Add(0x40001000, 3, NiAction::USE_MODIFIERS);  // left mouse button
    pkLeft->m_auiModifiers[NiAction::MOUSE_BUTTON_MODIFIERS] = 0;
    NiAction* pkPlain = Add(0x10000104, 1, NiAction::USE_MODIFIERS);  // button 4
    pkPlain->m_auiModifiers[NiAction::AXIS_MODIFIERS] = 0;
    NiAction* pkWithB = Add(0x10000105, 2, NiAction::USE_MODIFIERS);  // button 5, only with button 4 held
    pkWithB->m_auiModifiers[NiAction::AXIS_MODIFIERS] = 1u << 4;
    ASSERT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
    MouseRecord(platform::kMouseOffsetButton0, platform::kRecordButtonDown);
    EXPECT_EQ(UpdateAndTake(), (Taken{{3, 255}}));
    NiInputGamePad* pkPad = m_spSystem->GetGamePad(0);
    ASSERT_NE(pkPad, nullptr);
    pkPad->SetButtonValue(4, 255);
    EXPECT_TRUE(pkPad->MapButtonActions(m_spSystem));
    EXPECT_EQ(Take(), (Taken{{1, 255}}));
    pkPad->SetButtonValue(4, 255);  // still held: no change to report
    pkPad->SetButtonValue(5, 255);
    EXPECT_TRUE(pkPad->MapButtonActions(m_spSystem));
    EXPECT_EQ(Take(), (Taken{{2, 255}}));
}

// With CONTINUOUS the range test is reported on each update instead of on crossing the limits. A
// wheel record of 120 lies within 5 to 1000 and gives 1; an update without a record reads 0, lies
// outside and gives 0, again and again.
TEST_F(ActionMap, ContinuousRangeMappingsReportInsideOrOutsideEveryUpdate) {
    NiAction* pkWheel = Add(0x40000003, 1, NiAction::RANGE | NiAction::CONTINUOUS);
    pkWheel->m_iRangeLow = 5;
    pkWheel->m_iRangeHigh = 1000;
    ASSERT_EQ(m_spSystem->SetActionMap(m_spMap), NIIERR_OK);
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 0}}));
    MouseRecord(platform::kMouseOffsetWheel, 120);
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 1}}));
    MouseRecord(platform::kMouseOffsetWheel, 120);
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 1}}));
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 0}}));
    EXPECT_EQ(UpdateAndTake(), (Taken{{1, 0}}));
}

}  // namespace
