/*
 * Turns an SDL key code into the Windows virtual key number that the window messages carry. Keys
 * that run in the same order in both numberings are converted by their distance from the start of
 * the run, and the rest go through a switch, one by one. The function keeps no state, and the
 * constants here serve only its results.
 */
#include "platform/window/VirtualKeys.h"

#include "platform/window/WindowTypes.h"

#include <SDL.h>

namespace platform {
namespace {

// Virtual keys no window procedure of ours names, so WindowTypes.h leaves them out.
constexpr std::uint32_t kVkPrintScreen = 0x2C;
constexpr std::uint32_t kVkLeftWindows = 0x5B;
constexpr std::uint32_t kVkRightWindows = 0x5C;
constexpr std::uint32_t kVkApplication = 0x5D;
constexpr std::uint32_t kVkNumpadMultiply = 0x6A;
constexpr std::uint32_t kVkNumpadPlus = 0x6B;
constexpr std::uint32_t kVkNumpadMinus = 0x6D;
constexpr std::uint32_t kVkNumpadPeriod = 0x6E;
constexpr std::uint32_t kVkNumpadDivide = 0x6F;
constexpr std::uint32_t kVkF13 = 0x7C;
constexpr std::uint32_t kVkNumLock = 0x90;
constexpr std::uint32_t kVkScrollLock = 0x91;
// The punctuation keys, named after what they carry on a US layout.
constexpr std::uint32_t kVkSemicolon = 0xBA;
constexpr std::uint32_t kVkEquals = 0xBB;
constexpr std::uint32_t kVkComma = 0xBC;
constexpr std::uint32_t kVkMinus = 0xBD;
constexpr std::uint32_t kVkPeriod = 0xBE;
constexpr std::uint32_t kVkSlash = 0xBF;
constexpr std::uint32_t kVkBackquote = 0xC0;
constexpr std::uint32_t kVkLeftBracket = 0xDB;
constexpr std::uint32_t kVkBackslash = 0xDC;
constexpr std::uint32_t kVkRightBracket = 0xDD;
constexpr std::uint32_t kVkQuote = 0xDE;

}  // namespace

// Answers 0 for a key without a counterpart here, so a caller must treat 0 as no key. SDL key
// codes follow the keyboard layout, so the punctuation cases go by what a key carries, not by
// where it sits.
std::uint32_t VirtualKeyFromSdlKey(std::int32_t sdlKeycode) {
    const SDL_Keycode key = sdlKeycode;
    // Letters and digits are their own capital ASCII codes; each run below is numbered
    // in order in both codes.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint32_t>('A' + (key - SDLK_a));
    // The range check keeps the difference from being negative, which makes the cast to unsigned
    // harmless here and in the runs below: SDLK_7 gives '0' + 7, the code of '7'.
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uint32_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + static_cast<std::uint32_t>(key - SDLK_F1);
    // F13 to F24 need a run of their own because SDL's codes for them do not follow F12 directly.
    // F24 gives 0x7C + 11 = 0x87.
    if (key >= SDLK_F13 && key <= SDLK_F24) return kVkF13 + static_cast<std::uint32_t>(key - SDLK_F13);
    // SDL numbers keypad 0 after keypad 9, while the virtual keys put it before 1, so the run
    // starts at 1 and keypad 0 has its own case below. Keypad 5 gives kVkNumpad0 + 1 + 4.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return kVkNumpad0 + 1 + static_cast<std::uint32_t>(key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE: return kVkBack;
        case SDLK_TAB: return kVkTab;
        // Both Enter keys give one virtual key, as do the left and right Shift, Control and Alt
        // keys below, so the side cannot be told from the result. The Windows keys do keep their
        // sides.
        case SDLK_RETURN: case SDLK_KP_ENTER: return kVkReturn;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return kVkShift;
        case SDLK_LCTRL: case SDLK_RCTRL: return kVkControl;
        case SDLK_LALT: case SDLK_RALT: return kVkAlt;
        case SDLK_PAUSE: return kVkPause;
        case SDLK_CAPSLOCK: return kVkCapsLock;
        case SDLK_ESCAPE: return kVkEscape;
        case SDLK_SPACE: return kVkSpace;
        case SDLK_PAGEUP: return kVkPageUp;
        case SDLK_PAGEDOWN: return kVkPageDown;
        case SDLK_END: return kVkEnd;
        case SDLK_HOME: return kVkHome;
        case SDLK_LEFT: return kVkLeft;
        case SDLK_UP: return kVkUp;
        case SDLK_RIGHT: return kVkRight;
        case SDLK_DOWN: return kVkDown;
        case SDLK_PRINTSCREEN: return kVkPrintScreen;
        case SDLK_INSERT: return kVkInsert;
        case SDLK_DELETE: return kVkDelete;
        case SDLK_LGUI: return kVkLeftWindows;
        case SDLK_RGUI: return kVkRightWindows;
        case SDLK_APPLICATION: return kVkApplication;
        case SDLK_KP_0: return kVkNumpad0;
        case SDLK_KP_MULTIPLY: return kVkNumpadMultiply;
        case SDLK_KP_PLUS: return kVkNumpadPlus;
        case SDLK_KP_MINUS: return kVkNumpadMinus;
        case SDLK_KP_PERIOD: return kVkNumpadPeriod;
        case SDLK_KP_DIVIDE: return kVkNumpadDivide;
        case SDLK_NUMLOCKCLEAR: return kVkNumLock;
        case SDLK_SCROLLLOCK: return kVkScrollLock;
        case SDLK_SEMICOLON: return kVkSemicolon;
        case SDLK_EQUALS: return kVkEquals;
        case SDLK_COMMA: return kVkComma;
        case SDLK_MINUS: return kVkMinus;
        case SDLK_PERIOD: return kVkPeriod;
        case SDLK_SLASH: return kVkSlash;
        case SDLK_BACKQUOTE: return kVkBackquote;
        case SDLK_LEFTBRACKET: return kVkLeftBracket;
        case SDLK_BACKSLASH: return kVkBackslash;
        case SDLK_RIGHTBRACKET: return kVkRightBracket;
        case SDLK_QUOTE: return kVkQuote;
        default: return 0;
    }
}

}  // namespace platform
