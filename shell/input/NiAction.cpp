#include "shell/input/NiAction.h"

#include <iterator>

namespace {

constexpr std::uint32_t KEYBOARD_UNMAPPABLE = 0x20010000;

bool CarriesAll(std::uint32_t uiCode, std::uint32_t uiPattern) { return (uiCode & uiPattern) == uiPattern; }

bool InCodes(std::uint32_t uiCode, std::uint32_t uiFirst, std::uint32_t uiLast) {
    return uiCode >= uiFirst && uiCode <= uiLast;
}

}  // namespace

bool NiAction::IsMappable(std::uint32_t uiKind, std::uint32_t uiCode) {
    switch (uiKind) {
        case KEYBOARD:
            return !CarriesAll(uiCode, KEYBOARD_UNMAPPABLE);
        case MOUSE:
            return InCodes(uiCode, 0x40000001, 0x40000003) || InCodes(uiCode, 0x40001000, 0x40001007);
        case GAMEPAD:
            return InCodes(uiCode, 0x10000001, 0x10000008) || InCodes(uiCode, 0x10000100, 0x1000010F);
        default:
            return false;
    }
}

bool NiAction::IsUnmappablePattern(std::uint32_t uiKind, std::uint32_t uiCode) {
    static constexpr std::uint32_t kMousePatterns[] = {0x40010100, 0x40010001, 0x40010002, 0x40010003};
    static constexpr std::uint32_t kGamepadPatterns[] = {0x10010100, 0x10010000, 0x10010001, 0x10010002, 0x10010003,
                                                         0x10001004, 0x10001005, 0x10001006, 0x10001007};
    const std::uint32_t* puiFirst = nullptr;
    const std::uint32_t* puiLast = nullptr;
    switch (uiKind) {
        case KEYBOARD:
            return CarriesAll(uiCode, KEYBOARD_UNMAPPABLE);
        case MOUSE:
            puiFirst = std::begin(kMousePatterns);
            puiLast = std::end(kMousePatterns);
            break;
        case GAMEPAD:
            puiFirst = std::begin(kGamepadPatterns);
            puiLast = std::end(kGamepadPatterns);
            break;
        default:
            return false;
    }
    for (; puiFirst != puiLast; ++puiFirst) {
        if (CarriesAll(uiCode, *puiFirst)) return true;
    }
    return false;
}

std::int32_t NiAction::ControlIndex(std::uint32_t uiKind, std::uint32_t uiCode) {
    if (uiKind == KEYBOARD) {
        if (CarriesAll(uiCode, KEYBOARD_UNMAPPABLE)) return NO_CONTROL_INDEX;
        return static_cast<std::int32_t>(uiCode & ~KEYBOARD);
    }
    if (uiKind == MOUSE) {
        if (InCodes(uiCode, 0x40000001, 0x40000003)) return static_cast<std::int32_t>(uiCode - 0x40000001);
        if (InCodes(uiCode, 0x40001000, 0x40001007)) return static_cast<std::int32_t>(uiCode - 0x40001000);
        return NO_CONTROL_INDEX;
    }
    if (uiKind == GAMEPAD) {
        static constexpr std::int32_t kStickAxes[] = {0x10001, 0x10002, 0x20001, 0x20002};
        if (InCodes(uiCode, 0x10000001, 0x10000004)) return kStickAxes[uiCode - 0x10000001];
        if (InCodes(uiCode, 0x10000100, 0x1000010F)) return static_cast<std::int32_t>(uiCode - 0x10000100);
    }
    return NO_CONTROL_INDEX;
}
