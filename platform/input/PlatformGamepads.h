#pragma once
// The game's view of up to four game controllers, in the layout the input mapping reads:
// a buttons word with one bit per button, two trigger bytes and four signed stick axes with
// up and right positive. Controllers take the lowest free slot when they are found and keep
// it until they are unplugged, so a pad that stays plugged in keeps its number. Controllers are
// opened through the process's shared list (sdl/SdlControllerList.h), so a pad the input
// backend has open is the same open controller here.

#include "platform/PlatformSdl.h"
#include "platform/input/sdl/SdlControllerList.h"

#include <array>
#include <cstdint>

namespace platform {

// Bits of GamepadState::buttons. Data files number buttons by these bits' order.
enum GamepadButtonBit : std::uint16_t {
    kGamepadDpadUp = 0x0001,
    kGamepadDpadDown = 0x0002,
    kGamepadDpadLeft = 0x0004,
    kGamepadDpadRight = 0x0008,
    kGamepadStart = 0x0010,
    kGamepadBack = 0x0020,
    kGamepadLeftStickPress = 0x0040,
    kGamepadRightStickPress = 0x0080,
    kGamepadLeftShoulder = 0x0100,
    kGamepadRightShoulder = 0x0200,
    kGamepadA = 0x1000,
    kGamepadB = 0x2000,
    kGamepadX = 0x4000,
    kGamepadY = 0x8000,
};

struct GamepadState {
    // Changes whenever anything else in the state changed since the previous read.
    std::uint32_t packetNumber = 0;
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0;
    std::uint8_t rightTrigger = 0;
    std::int16_t leftStickX = 0;
    std::int16_t leftStickY = 0;
    std::int16_t rightStickX = 0;
    std::int16_t rightStickY = 0;

    bool operator==(const GamepadState&) const = default;
};

class GamepadPorts {
public:
    static constexpr std::uint32_t kSlotCount = 4;

    GamepadPorts();
    ~GamepadPorts();
    GamepadPorts(const GamepadPorts&) = delete;
    GamepadPorts& operator=(const GamepadPorts&) = delete;

    // False when the system's controller support could not start; every slot then stays
    // empty.
    bool IsAvailable() const { return m_kSdl.IsHeld(); }

    // Polls the controllers: finds pads plugged in, lets go of pads unplugged and takes a
    // fresh state of every slot. Once per input update.
    void Update();

    // The slot's state as of the last Update; false, with a zeroed state, when no pad holds
    // the slot or the slot number is out of range.
    bool Read(std::uint32_t slot, GamepadState* state) const;
    bool IsConnected(std::uint32_t slot) const;

private:
    struct Slot {
        SdlControllerHandle controller;
        std::int32_t instanceId = -1;
        GamepadState state;
    };

    void ReleaseUnplugged();
    void TakeNewPads();
    void RefreshState(Slot& slot);

    SdlUse m_kSdl;
    std::array<Slot, kSlotCount> m_akSlots;
};

}  // namespace platform
