#pragma once
// The input devices as the input mapping reads them: the application's input system updates
// its keyboard, mouse and gamepads once per frame and keeps each device's state of this
// update and of the one before, which is how presses and releases are told apart. The input
// system implements these views; the mapping never changes a device.

#include <cstdint>

// A keyboard as two 256-bit key arrays: bit n of the array (bit n mod 8, counted from the least
// significant, of byte n / 8) is set while key code n is down.
class BrKeyboardDevice {
public:
    static constexpr std::uint32_t kKeyArrayBytes = 32;

    virtual ~BrKeyboardDevice() = default;

    // kKeyArrayBytes bytes each, valid until the next update.
    virtual const std::uint8_t* GetKeys() const = 0;
    virtual const std::uint8_t* GetPreviousKeys() const = 0;

    // The keyboard's one key-down rule, shared with the input system's own key handling: code 0
    // is never down, nor is any code outside 1-255.
    static bool IsKeyDown(const std::uint8_t* pucKeys, std::int32_t iCode);
};

// A mouse: buttons 0-7 and the movement of axes 0-2 (horizontal, vertical, wheel) since the
// update before.
class BrMouseDevice {
public:
    static constexpr std::uint32_t kButtonCount = 8;
    static constexpr std::uint32_t kAxisCount = 3;

    virtual ~BrMouseDevice() = default;

    // Buttons and axes outside the counts read as up and 0.
    virtual bool IsButtonDown(std::uint32_t uiButton) const = 0;
    virtual bool WasButtonDown(std::uint32_t uiButton) const = 0;
    virtual std::int32_t GetAxis(std::uint32_t uiAxis) const = 0;
    virtual std::int32_t GetPreviousAxis(std::uint32_t uiAxis) const = 0;
};

// A gamepad of the input system's own (not one of the four controller ports): numbered buttons
// and axes named by codes, each axis reading -100 to 100.
class BrGamePadDevice {
public:
    enum AxisCode : std::uint32_t {
        kAxisStick1X = 0x10001,
        kAxisStick1Y = 0x10002,
        kAxisStick2X = 0x20001,
        kAxisStick2Y = 0x20002,
        kAxisStick3X = 0x40001,
        kAxisStick3Y = 0x40002,
        kAxisStick4X = 0x80001,
        kAxisStick4Y = 0x80002,
    };

    virtual ~BrGamePadDevice() = default;

    // False for a button the pad lacks.
    virtual bool IsButtonDown(std::uint32_t uiButton) const = 0;
    virtual bool WasButtonDown(std::uint32_t uiButton) const = 0;
    // 0 for a code outside the table or an axis the pad lacks.
    virtual std::int32_t GetAxisValue(std::uint32_t uiCode) const = 0;
    virtual std::int32_t GetPreviousAxisValue(std::uint32_t uiCode) const = 0;
};

// The application's input system.
class BrInputDevices {
public:
    static constexpr std::uint32_t kGamePadSlotCount = 8;

    // Called at the end of every device update.
    using AfterUpdateHook = void (*)();

    virtual ~BrInputDevices() = default;

    // Null when the machine has no such device.
    virtual const BrKeyboardDevice* GetKeyboard() const = 0;
    virtual const BrMouseDevice* GetMouse() const = 0;
    // Null for an empty slot or a slot outside 0-7.
    virtual const BrGamePadDevice* GetGamePad(std::uint32_t uiSlot) const = 0;

    // Lets the input system re-acquire devices it lost (its answer is of no use to the mapping).
    virtual void HandleLostDevices() = 0;

    // One hook; null removes it.
    virtual void SetAfterUpdateHook(AfterUpdateHook pfnHook) = 0;
    virtual AfterUpdateHook GetAfterUpdateHook() const = 0;
};
