/*
 * Checks that SDL key events reach the keyboard device's state array, where the index is a PC scan
 * code and a non-zero byte means held. The tests open the device through the shared fixture, push
 * events, then fetch a whole state with Read and reduce it to a list of held codes with DownKeys.
 * Comparing that list instead of one byte also catches keys that are down by mistake. The
 * foreground tests take the focus before they acquire, because a foreground device is refused
 * while another window has it.
 */
#include "platform/input/sdl/SdlScanCodes.h"
#include "tests/platform/input/sdl/InputFixture.h"

#include <array>

namespace {

using input_test::InputFixture;
using platform::InputResult;

using KeyboardState = std::array<std::uint8_t, platform::kKeyboardStateSize>;

// Foreground access ties the device to the window's focus, which the focus test below depends on.
constexpr std::uint32_t kForegroundShared =
    platform::kInputForeground | platform::kInputNonExclusive | platform::kInputNoWindowsKey;

class SdlKeyboard : public InputFixture {
protected:
    // A wrong result is recorded with EXPECT and the state is still returned. ASSERT cannot be
    // used here, since it needs a function that returns void.
    KeyboardState Read(platform::InputDevice& kKeyboard, InputResult eExpected = InputResult::Ok) {
        KeyboardState kState{};
        EXPECT_EQ(kKeyboard.GetState(kState.data(), kState.size()), eExpected);
        return kState;
    }

    // Lists the indices of the non-zero bytes in rising order: a state with only bytes 0x01 and
    // 0x11 set gives {1, 17}. Any non-zero value counts as held, so the exact kKeyDown value needs
    // a check of its own.
    static std::vector<std::size_t> DownKeys(const KeyboardState& kState) {
        std::vector<std::size_t> kDown;
        for (std::size_t i = 0; i < kState.size(); ++i) {
            if (kState[i] != 0) kDown.push_back(i);
        }
        return kDown;
    }
};

// m_ucCode serves twice: as the expected result of the scan code lookup and as the index of the
// key's byte in the state.
struct KeyCase {
    SDL_Scancode m_eSdl;
    std::uint8_t m_ucCode;
};

// The classic PC scan codes of the engine's key list.
constexpr KeyCase kKeyCases[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},      {SDL_SCANCODE_1, 0x02},           {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_BACKSPACE, 0x0E},   {SDL_SCANCODE_TAB, 0x0F},         {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_P, 0x19},           {SDL_SCANCODE_RETURN, 0x1C},      {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},           {SDL_SCANCODE_GRAVE, 0x29},       {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},   {SDL_SCANCODE_Z, 0x2C},           {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},      {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},       {SDL_SCANCODE_CAPSLOCK, 0x3A},    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F10, 0x44},         {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},        {SDL_SCANCODE_KP_MINUS, 0x4A},    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_0, 0x52},        {SDL_SCANCODE_KP_PERIOD, 0x53},   {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},         {SDL_SCANCODE_F12, 0x58},         {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F15, 0x66},         {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D},   {SDL_SCANCODE_AUDIOPREV, 0x90},   {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},    {SDL_SCANCODE_RCTRL, 0x9D},       {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},  {SDL_SCANCODE_AUDIOPLAY, 0xA2},   {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},  {SDL_SCANCODE_VOLUMEUP, 0xB0},    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},    {SDL_SCANCODE_KP_DIVIDE, 0xB5},   {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},        {SDL_SCANCODE_PAUSE, 0xC5},       {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},          {SDL_SCANCODE_PAGEUP, 0xC9},      {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},       {SDL_SCANCODE_END, 0xCF},         {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},    {SDL_SCANCODE_INSERT, 0xD2},      {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},        {SDL_SCANCODE_RGUI, 0xDC},        {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},       {SDL_SCANCODE_SLEEP, 0xDF},       {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BACK, 0xEA},     {SDL_SCANCODE_MEDIASELECT, 0xED},
};

TEST_F(SdlKeyboard, EachKeyIsHeldUnderItsPcScanCodeWhileDown) {
    GiveFocus();
    auto spKeyboard = OpenAcquired(platform::kSystemKeyboardId, kForegroundShared);
    ASSERT_NE(spKeyboard, nullptr);
    // Each key is released before the next one is pressed, so the list must hold exactly one code.
    // A key that stuck would appear as a second entry in the next round.
    for (const KeyCase& kCase : kKeyCases) {
        SCOPED_TRACE(SDL_GetScancodeName(kCase.m_eSdl));
        EXPECT_EQ(platform::KeyboardScanCodeFromSdl(kCase.m_eSdl), kCase.m_ucCode);
        PushScancode(kCase.m_eSdl, true);
        const KeyboardState kDown = Read(*spKeyboard);
        // The braces make a list with the code as its one element; parentheses would make a vector
        // of that many zeros.
        EXPECT_EQ(DownKeys(kDown), std::vector<std::size_t>{kCase.m_ucCode});
        EXPECT_EQ(kDown[kCase.m_ucCode], platform::kKeyDown);
        PushScancode(kCase.m_eSdl, false);
        EXPECT_TRUE(DownKeys(Read(*spKeyboard)).empty());
    }
}

TEST_F(SdlKeyboard, KeysOutsideTheEngineListAndTextLeaveTheStateAlone) {
    GiveFocus();
    auto spKeyboard = OpenAcquired(platform::kSystemKeyboardId, kForegroundShared);
    ASSERT_NE(spKeyboard, nullptr);
    // F20 is not in kKeyCases. The text event carries a "q" but no key press, so it must not set
    // the byte for Q, 0x10.
    PushScancode(SDL_SCANCODE_F20, true);
    PushText(m_hWindow, "q");
    EXPECT_TRUE(DownKeys(Read(*spKeyboard)).empty());
    // One past the last scan code and one before the first: both ends of the lookup's range must
    // give 0, the result for no key.
    EXPECT_EQ(platform::KeyboardScanCodeFromSdl(SDL_NUM_SCANCODES), 0);
    EXPECT_EQ(platform::KeyboardScanCodeFromSdl(-1), 0);
}

TEST_F(SdlKeyboard, AKeyEventCarryingOnlyItsKeyIsPlacedByThatKey) {
    GiveFocus();
    auto spKeyboard = OpenAcquired(platform::kSystemKeyboardId, kForegroundShared);
    ASSERT_NE(spKeyboard, nullptr);
    // The event names the key only by its key code, and must still land on 0x01, the code the
    // table gives for SDL_SCANCODE_ESCAPE.
    PushKey(m_hWindow, true, SDLK_ESCAPE);
    EXPECT_EQ(DownKeys(Read(*spKeyboard)), std::vector<std::size_t>{0x01});
}

TEST_F(SdlKeyboard, LosingTheFocusGivesInputLostOnceThenNotAcquiredAndKeysReadUpAfterwards) {
    GiveFocus();
    auto spKeyboard = OpenAcquired(platform::kSystemKeyboardId, kForegroundShared);
    ASSERT_NE(spKeyboard, nullptr);
    PushScancode(SDL_SCANCODE_W, true);
    EXPECT_EQ(DownKeys(Read(*spKeyboard)), std::vector<std::size_t>{0x11});

    TakeFocus();
    // The order of these two reads matters: the first reports the loss and the device then counts
    // as not acquired, so the second gets the plainer result.
    Read(*spKeyboard, InputResult::InputLost);
    Read(*spKeyboard, InputResult::NotAcquired);
    EXPECT_EQ(spKeyboard->Acquire(), InputResult::OtherAppHasPriority);

    GiveFocus();
    // No release of W was ever pushed, so an empty list shows that the held key was forgotten, not
    // that an event cleared it.
    EXPECT_EQ(spKeyboard->Acquire(), InputResult::Ok);
    // W came up while another window had the keys.
    EXPECT_TRUE(DownKeys(Read(*spKeyboard)).empty());
}

TEST_F(SdlKeyboard, TheStateIsOnlyHandedOutWholeToAnAcquiredKeyboard) {
    auto spKeyboard = Open(platform::kSystemKeyboardId);
    ASSERT_NE(spKeyboard, nullptr);
    KeyboardState kState{};
    EXPECT_EQ(spKeyboard->GetState(kState.data(), kState.size()), InputResult::NotAcquired);
    // Neither a cooperative level nor the focus was set, and the acquire still succeeds.
    ASSERT_EQ(spKeyboard->Acquire(), InputResult::Ok);  // background by default
    EXPECT_EQ(spKeyboard->Acquire(), InputResult::AlreadyAcquired);
    // A buffer one byte short is refused outright; there is no partial copy.
    EXPECT_EQ(spKeyboard->GetState(kState.data(), kState.size() - 1), InputResult::Failed);
    EXPECT_EQ(spKeyboard->GetState(nullptr, kState.size()), InputResult::Failed);
    std::vector<platform::InputRecord> kRecords(4);
    std::uint32_t uiCount = 4;
    // The device is acquired and the array is valid, but no record buffer size was set, so there
    // are no records to ask for.
    EXPECT_EQ(spKeyboard->GetRecords(kRecords.data(), &uiCount), InputResult::Failed);
}

}  // namespace
