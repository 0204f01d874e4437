#pragma once
// One entry of an action map: which control, under which conditions, reports which action.
//
// Control codes: the kind bit (KEYBOARD, MOUSE or GAMEPAD) and the control. Keyboard: the engine
// key code. Mouse: 0x40000001-0x40000003 axes 0-2, 0x40001000-0x40001007 buttons 0-7. Gamepad:
// 0x10000001-0x10000004 the first two sticks' axes, 0x10000100-0x1000010F buttons 0-15.

#include "engine/core/object/NiRefObject.h"

#include <cstdint>

class NiAction : public NiRefObject {
public:
    // Kind bits of a control code.
    static constexpr std::uint32_t GAMEPAD = 0x10000000;
    static constexpr std::uint32_t KEYBOARD = 0x20000000;
    static constexpr std::uint32_t MOUSE = 0x40000000;

    // Flags.
    static constexpr std::uint32_t RANGE = 0x40;            // report 1 inside the range, 0 outside, on entering or leaving
    static constexpr std::uint32_t GAMEPAD_VALUE = 0x80;    // report every value change of a gamepad button
    static constexpr std::uint32_t BOOLEAN = 0x100;         // buttons report 0 or 1 instead of 0 or 255
    static constexpr std::uint32_t USE_MODIFIERS = 0x200;   // only with exactly the mapping's modifiers
    static constexpr std::uint32_t DEVICE_SPECIFIC = 0x400; // only from the device the mapping names
    static constexpr std::uint32_t CONTINUOUS = 0x1000;     // report every update, not only on a change

    // States after an action map was applied.
    static constexpr std::uint32_t STATE_NONE = 0;
    static constexpr std::uint32_t STATE_MAPPED = 2;
    static constexpr std::uint32_t STATE_REFUSED = 4;
    static constexpr std::uint32_t STATE_UNMAPPABLE = 6;

    static constexpr std::int32_t NO_CONTROL_INDEX = -1;

    // Which modifier word a mapping compares: keyboard keys, mouse buttons, mouse axes and gamepads.
    enum ModifierWord : std::uint32_t { KEYBOARD_MODIFIERS = 0, MOUSE_BUTTON_MODIFIERS = 1, AXIS_MODIFIERS = 2 };

    std::uint32_t m_uiAppValue = 0;
    std::uint32_t m_uiControlCode = 0;
    std::uint32_t m_uiFlags = 0;
    std::uint32_t m_uiDeviceId = 0;
    std::int32_t m_iRangeLow = 0;
    std::int32_t m_iRangeHigh = 0;
    std::uint32_t m_uiContext = 0;
    std::uint32_t m_auiModifiers[3] = {0, 0, 0};
    std::int32_t m_iControlIndex = NO_CONTROL_INDEX;
    std::uint32_t m_uiState = STATE_NONE;

    bool HasFlag(std::uint32_t uiFlag) const { return (m_uiFlags & uiFlag) != 0; }
    bool InRange(std::int32_t iValue) const { return iValue >= m_iRangeLow && iValue <= m_iRangeHigh; }

    // Whether a device of this kind bit can hold the code, and its control index (NO_CONTROL_INDEX for none).
    static bool IsMappable(std::uint32_t uiKind, std::uint32_t uiCode);
    static bool IsUnmappablePattern(std::uint32_t uiKind, std::uint32_t uiCode);
    static std::int32_t ControlIndex(std::uint32_t uiKind, std::uint32_t uiCode);
};
