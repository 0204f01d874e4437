#pragma once
// The input system's and its devices' result codes, kept as each object's last error. 0 is
// success; every failure has the high bit set.

#include <cstdint>
#include <string_view>

enum NiInputError : std::uint32_t {
    NIIERR_OK = 0,
    NIIERR_MAPPED_UPDATE_FAILED = 0x80000000,   // a mapped update could not turn controls into actions
    NIIERR_NOT_OFFERED = 0x80000001,            // the operation is not offered by this class
    NIIERR_INVALID_ARGUMENT = 0x80000002,       // missing argument, backend or parameters
    NIIERR_BACKEND_FAILED = 0x80000003,         // the backend could not start or enumerate
    NIIERR_BAD_DEVICE = 0x80000004,             // unknown kind, no backend device, unexpected poll result
    NIIERR_NO_DESCRIPTION = 0x80000005,         // no description of the requested kind
    NIIERR_DEVICE_LOST = 0x80000006,            // lost until re-acquired
    NIIERR_DEVICE_CREATION_FAILED = 0x80000007,
    NIIERR_LEVEL_REFUSED = 0x80000008,          // data format, buffer or cooperative level refused
    NIIERR_READ_FAILED = 0x80000009,            // device data could not be read (also after an overflow)
    NIIERR_GAMEPAD_UNPLUGGED = 0x8000000A,      // unplugged or lost while polling
    NIIERR_NO_FREE_SLOT = 0x8000000B,
    NIIERR_ACTION_FORMAT_FAILED = 0x8000000C,
    NIIERR_NO_MAPPING_MEMORY = 0x8000000D,
    NIIERR_NO_ACTION_MAP = 0x8000000F,
    NIIERR_SET_ACTION_MAP = 0x80000010,
    NIIERR_GAMEPADS_REFUSED_MAP = 0x80000011,
    NIIERR_KEYBOARD_REFUSED_MAP = 0x80000012,
    NIIERR_MOUSE_REFUSED_MAP = 0x80000013,
    NIIERR_ALREADY_MAPPED = 0x80000014,         // a control already has a mapping
    NIIERR_NOT_ENUMERATED = 0x80000030,
    NIIERR_ALREADY_ENUMERATED = 0x80000031,
    NIIERR_STARTUP_FAILED = 0x80000032,         // the application's start-up failure; never produced here
};

// Developer text for the debugger, formatted into one buffer of this many characters.
inline constexpr std::uint32_t NI_INPUT_DEBUG_BUFFER = 2048;
void NiInputDebugPrintf(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
