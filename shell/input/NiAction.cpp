/*
 * Sorts control codes by device kind and turns them into the index of a key, button or axis. The
 * kind passed in picks the rules, and it must be exactly one kind bit, since any other value is
 * refused. Accepting a code and finding its index are separate questions: gamepad code 0x10000006
 * is mappable, yet its index is NO_CONTROL_INDEX. The functions keep no state, so they can be
 * called in any order.
 */
#include "shell/input/NiAction.h"

#include "core/input/BrInputDevices.h"

#include <algorithm>
#include <iterator>

namespace {

// A keyboard code carrying all of these bits names no key.
constexpr std::uint32_t KEYBOARD_UNMAPPABLE = 0x20010000;

constexpr std::uint32_t MOUSE_FIRST_AXIS = 0x40000001;
constexpr std::uint32_t MOUSE_LAST_AXIS = 0x40000003;
constexpr std::uint32_t MOUSE_FIRST_BUTTON = 0x40001000;
constexpr std::uint32_t MOUSE_LAST_BUTTON = 0x40001007;

constexpr std::uint32_t GAMEPAD_FIRST_AXIS = 0x10000001;
constexpr std::uint32_t GAMEPAD_LAST_STICK_AXIS = 0x10000004;
// A map may name the axis codes after the two sticks' too, though no control answers them.
constexpr std::uint32_t GAMEPAD_LAST_AXIS = 0x10000008;
constexpr std::uint32_t GAMEPAD_FIRST_BUTTON = 0x10000100;
constexpr std::uint32_t GAMEPAD_LAST_BUTTON = 0x1000010F;

// Extra bits do not matter: 0x20010005 carries 0x20010000, while 0x20000005 does not, as bit
// 0x10000 is missing.
bool CarriesAll(std::uint32_t uiCode, std::uint32_t uiPattern) { return (uiCode & uiPattern) == uiPattern; }

bool InCodes(std::uint32_t uiCode, std::uint32_t uiFirst, std::uint32_t uiLast) {
    return uiCode >= uiFirst && uiCode <= uiLast;
}

template <std::size_t N>
bool CarriesAnyPattern(std::uint32_t uiCode, const std::uint32_t (&auiPatterns)[N]) {
    return std::any_of(std::begin(auiPatterns), std::end(auiPatterns),
                       [uiCode](std::uint32_t uiPattern) { return CarriesAll(uiCode, uiPattern); });
}

}  // namespace

bool NiAction::IsMappable(std::uint32_t uiKind, std::uint32_t uiCode) {
    switch (uiKind) {
        case KEYBOARD:
            // Keyboard codes are not checked against a range; only the one bit pattern is turned
            // away.
            return !CarriesAll(uiCode, KEYBOARD_UNMAPPABLE);
        case MOUSE:
            return InCodes(uiCode, MOUSE_FIRST_AXIS, MOUSE_LAST_AXIS) ||
                   InCodes(uiCode, MOUSE_FIRST_BUTTON, MOUSE_LAST_BUTTON);
        case GAMEPAD:
            return InCodes(uiCode, GAMEPAD_FIRST_AXIS, GAMEPAD_LAST_AXIS) ||
                   InCodes(uiCode, GAMEPAD_FIRST_BUTTON, GAMEPAD_LAST_BUTTON);
        default:
            return false;
    }
}

// For the keyboard this is the exact opposite of IsMappable. For mouse and gamepad a code can fail
// both tests, as mouse code 0x40000004 does, but none passes both.
bool NiAction::IsUnmappablePattern(std::uint32_t uiKind, std::uint32_t uiCode) {
    static constexpr std::uint32_t kMousePatterns[] = {0x40010100, 0x40010001, 0x40010002, 0x40010003};
    static constexpr std::uint32_t kGamepadPatterns[] = {0x10010100, 0x10010000, 0x10010001, 0x10010002, 0x10010003,
                                                         0x10001004, 0x10001005, 0x10001006, 0x10001007};
    switch (uiKind) {
        case KEYBOARD:
            return CarriesAll(uiCode, KEYBOARD_UNMAPPABLE);
        case MOUSE:
            // Matching is by bits, not equality: 0x40010005 matches because it carries 0x40010001,
            // while 0x40010004 carries none of the four.
            return CarriesAnyPattern(uiCode, kMousePatterns);
        case GAMEPAD:
            return CarriesAnyPattern(uiCode, kGamepadPatterns);
        default:
            return false;
    }
}

std::int32_t NiAction::ControlIndex(std::uint32_t uiKind, std::uint32_t uiCode) {
    switch (uiKind) {
        case KEYBOARD:
            if (CarriesAll(uiCode, KEYBOARD_UNMAPPABLE)) return NO_CONTROL_INDEX;
            // Clearing the kind bit leaves the key code, so 0x2000001E gives 30.
            return static_cast<std::int32_t>(uiCode & ~KEYBOARD);
        case MOUSE:
            // Axes and buttons both count from 0: 0x40000002 and 0x40001001 each give 1, so the
            // index alone does not tell which was meant.
            if (InCodes(uiCode, MOUSE_FIRST_AXIS, MOUSE_LAST_AXIS)) return static_cast<std::int32_t>(uiCode - MOUSE_FIRST_AXIS);
            if (InCodes(uiCode, MOUSE_FIRST_BUTTON, MOUSE_LAST_BUTTON)) {
                return static_cast<std::int32_t>(uiCode - MOUSE_FIRST_BUTTON);
            }
            return NO_CONTROL_INDEX;
        case GAMEPAD: {
            // A stick axis's index is the pad's own code for it.
            static constexpr std::int32_t kStickAxes[] = {BrGamePadDevice::kAxisStick1X, BrGamePadDevice::kAxisStick1Y,
                                                          BrGamePadDevice::kAxisStick2X, BrGamePadDevice::kAxisStick2Y};
            // The range check keeps the table subscript within 0 to 3; 0x10000003 picks the third
            // entry, kAxisStick2X.
            if (InCodes(uiCode, GAMEPAD_FIRST_AXIS, GAMEPAD_LAST_STICK_AXIS)) return kStickAxes[uiCode - GAMEPAD_FIRST_AXIS];
            if (InCodes(uiCode, GAMEPAD_FIRST_BUTTON, GAMEPAD_LAST_BUTTON)) {
                return static_cast<std::int32_t>(uiCode - GAMEPAD_FIRST_BUTTON);
            }
            return NO_CONTROL_INDEX;
        }
        default:
            return NO_CONTROL_INDEX;
    }
}
