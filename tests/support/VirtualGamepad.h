#pragma once
// A game controller plugged in through the system's virtual joysticks, for tests of code
// that reads the controller ports: no hardware or display needed. Buttons are named by the
// controller ports' button bits (platform/input/PlatformGamepads.h); axes take raw values as
// a controller reports them (sticks -32768 to 32767 with Y downwards, triggers 0 to 32767).

#include <cstdint>

#include "platform/PlatformSdl.h"

namespace test_support {

class VirtualGamepad {
public:
    enum class Axis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

    // Plugged in at once.
    VirtualGamepad();
    ~VirtualGamepad();
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    bool IsPlugged() const { return m_pvJoystick != nullptr; }
    // Plugging in again makes a new device with everything released.
    void Plug();
    void Unplug();

    void Press(std::uint16_t uiButtonBit, bool bDown = true);
    void Move(Axis eAxis, std::int16_t sValue);

private:
    platform::SdlUse m_kSdl{platform::kSdlJoystick};
    void* m_pvJoystick = nullptr;
    std::int32_t m_iInstance = -1;
};

}  // namespace test_support
