#pragma once
// What the input backend speaks in: results, device and control descriptions, cooperative-level
// flags, buffered records and the gamepad action format. The numbers a record carries (mouse
// offsets, the key state layout, button bits, hundredths of a degree) are the ones the engine's
// input devices were written against, so they read them unchanged.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class InputResult : std::int32_t {
    Ok = 0,
    AlreadyAcquired,      // Acquire on a device already acquired; nothing changed
    BufferOverflow,       // records came and went unread: newer ones were dropped; the rest are handed out
    InputLost,            // a foreground device lost its window's focus; it is no longer acquired
    NotAcquired,          // reading a device that is not acquired
    OtherAppHasPriority,  // acquiring a foreground device while its window lacks the focus
    Unplugged,            // the controller is gone; the device never answers anything else again
    Failed,               // a refused argument or call, or a failure of the system below
};

enum class InputDeviceKind : std::uint32_t { Keyboard = 1, Mouse = 2, Gamepad = 3 };
enum class InputControlKind : std::uint32_t { Button = 0, Axis = 1, Pov = 2 };

// Flags of InputControlInfo.
inline constexpr std::uint32_t kInputControlKey = 0x1;  // a keyboard key: counted as a button

struct InputControlInfo {
    std::string m_kName;
    InputControlKind m_eKind = InputControlKind::Button;
    std::uint32_t m_uiFlags = 0;
};

// Names one device for as long as it stays plugged in. A controller plugged in again gets a new id.
using InputInstanceId = std::uint64_t;
inline constexpr InputInstanceId kSystemKeyboardId = 1;
inline constexpr InputInstanceId kSystemMouseId = 2;

struct InputDeviceInfo {
    InputDeviceKind m_eKind = InputDeviceKind::Keyboard;
    InputInstanceId m_uiInstanceId = 0;
    std::string m_kProductName;
    std::string m_kInstanceName;
    std::vector<InputControlInfo> m_kControls;

    // A device without controls yet whose product and instance share one name.
    static InputDeviceInfo Named(InputDeviceKind eKind, InputInstanceId uiInstanceId, const std::string& kName) {
        InputDeviceInfo kInfo;
        kInfo.m_eKind = eKind;
        kInfo.m_uiInstanceId = uiInstanceId;
        kInfo.m_kProductName = kName;
        kInfo.m_kInstanceName = kName;
        return kInfo;
    }

    std::uint32_t CountControls(InputControlKind eKind) const {
        std::uint32_t uiCount = 0;
        for (const InputControlInfo& kControl : m_kControls) {
            if (kControl.m_eKind == eKind) ++uiCount;
        }
        return uiCount;
    }
};

// Cooperative-level flags: exactly one of foreground and background, exactly one of exclusive and
// non-exclusive. A foreground device needs a window and reads only while that window has the
// focus; a background device reads whatever window has it. An exclusive mouse puts the system's
// mouse in relative mode while acquired (pointer hidden and held), where the system offers it.
// An exclusive background device is refused. kInputNoWindowsKey is accepted and changes nothing:
// this desktop has no Windows key of its own to suppress.
inline constexpr std::uint32_t kInputForeground = 0x01;
inline constexpr std::uint32_t kInputBackground = 0x02;
inline constexpr std::uint32_t kInputExclusive = 0x04;
inline constexpr std::uint32_t kInputNonExclusive = 0x08;
inline constexpr std::uint32_t kInputNoWindowsKey = 0x10;

// The keyboard's state: one byte per scan code, kKeyDown while the key is held.
inline constexpr std::uint32_t kKeyboardStateSize = 256;
inline constexpr std::uint8_t kKeyDown = 0x80;

// Mouse record offsets. Movement records carry the relative movement (wheel: 120 per notch, away
// from the user positive); button records carry kRecordButtonDown in their data while down.
inline constexpr std::uint32_t kMouseOffsetX = 0;
inline constexpr std::uint32_t kMouseOffsetY = 4;
inline constexpr std::uint32_t kMouseOffsetWheel = 8;
inline constexpr std::uint32_t kMouseOffsetButton0 = 12;  // to 19: left, right, middle, side 1, side 2, ...
inline constexpr std::uint32_t kMouseButtonCount = 8;
inline constexpr std::int32_t kMouseWheelDelta = 120;
inline constexpr std::int32_t kRecordButtonDown = 0x80;

// The gamepad's fixed action map: the control each position of the action format reads.
// Positions past kGamepadActionCount, and 4 to 7, read nothing.
//   0, 1   left stick horizontal, vertical         (axis, right and down towards high)
//   2, 3   right stick horizontal, vertical
//   8      D-pad as a point of view: hundredths of a degree clockwise from up, kPovCentred at rest
//   9-12   north, south, west and east face buttons
//   13, 14 left, right shoulder       15 start     16 back
//   17, 18 left, right trigger beyond half travel (a button)
//   19, 20 left, right stick click
// Buttons read kRecordButtonDown or 0.
inline constexpr std::uint32_t kGamepadActionCount = 21;
inline constexpr std::uint32_t kGamepadActionPov = 8;
inline constexpr std::int32_t kPovCentred = -1;
// Dead zones are given in ten-thousandths of an axis's half range.
inline constexpr std::uint32_t kDeadZoneScale = 10000;
// More records than this are never buffered by one device.
inline constexpr std::uint32_t kMaxRecordBufferSize = 4096;
// Take every record waiting (GetRecords without a place to put them empties the buffer).
inline constexpr std::uint32_t kAllRecords = 0xFFFFFFFFu;

struct GamepadAction {
    std::uint32_t m_uiApplicationValue = 0;  // handed back in every record of this action
    std::string m_kName;
};

// What a game hands a gamepad: its actions by position (see the map above), the records to
// buffer, and the range stick axes are scaled to (low at left and up).
struct GamepadActionFormat {
    std::string m_kMapName;
    std::vector<GamepadAction> m_kActions;
    std::uint32_t m_uiBufferSize = 0;
    std::int32_t m_iAxisLow = -100;
    std::int32_t m_iAxisHigh = 100;
};

// One buffered change. Mouse: m_uiOffset is a kMouseOffset* value. Gamepad: m_uiOffset is the
// action's position in the format and m_uiApplicationValue its application value. Sequence
// numbers rise across all devices of a backend, so records of two devices can be put in order.
struct InputRecord {
    std::uint32_t m_uiOffset = 0;
    std::int32_t m_iData = 0;
    std::uint32_t m_uiSequence = 0;
    std::uint32_t m_uiApplicationValue = 0;
};

}  // namespace platform
