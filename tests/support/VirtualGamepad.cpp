/*
 * Simulates a game controller through SDL's virtual joysticks, so that input code sees it as an
 * attached device. Construction plugs it in and destruction unplugs it, and both can also be done
 * in between. A null joystick pointer means unplugged, and in that state button and axis changes
 * are ignored.
 */
#include "tests/support/VirtualGamepad.h"

#include <SDL.h>

#include "platform/input/PlatformGamepads.h"

namespace test_support {
namespace {

SDL_Joystick* JoystickOf(void* pvJoystick) { return static_cast<SDL_Joystick*>(pvJoystick); }

struct ButtonOfBit {
    std::uint16_t uiBit;
    SDL_GameControllerButton eButton;
};

// Pairs the platform's button bits with SDL's buttons; a bit missing from this table cannot be
// pressed.
constexpr ButtonOfBit kButtons[] = {
    {platform::kGamepadDpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {platform::kGamepadDpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {platform::kGamepadDpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {platform::kGamepadDpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {platform::kGamepadStart, SDL_CONTROLLER_BUTTON_START},
    {platform::kGamepadBack, SDL_CONTROLLER_BUTTON_BACK},
    {platform::kGamepadLeftStickPress, SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {platform::kGamepadRightStickPress, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {platform::kGamepadLeftShoulder, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {platform::kGamepadRightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {platform::kGamepadA, SDL_CONTROLLER_BUTTON_A},
    {platform::kGamepadB, SDL_CONTROLLER_BUTTON_B},
    {platform::kGamepadX, SDL_CONTROLLER_BUTTON_X},
    {platform::kGamepadY, SDL_CONTROLLER_BUTTON_Y},
};

SDL_GameControllerAxis AxisOf(VirtualGamepad::Axis eAxis) {
    switch (eAxis) {
        case VirtualGamepad::Axis::LeftX:
            return SDL_CONTROLLER_AXIS_LEFTX;
        case VirtualGamepad::Axis::LeftY:
            return SDL_CONTROLLER_AXIS_LEFTY;
        case VirtualGamepad::Axis::RightX:
            return SDL_CONTROLLER_AXIS_RIGHTX;
        case VirtualGamepad::Axis::RightY:
            return SDL_CONTROLLER_AXIS_RIGHTY;
        case VirtualGamepad::Axis::LeftTrigger:
            return SDL_CONTROLLER_AXIS_TRIGGERLEFT;
        case VirtualGamepad::Axis::RightTrigger:
            return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    }
    // Reached only for a value outside the enumeration.
    return SDL_CONTROLLER_AXIS_INVALID;
}

}  // namespace

VirtualGamepad::VirtualGamepad() { Plug(); }

VirtualGamepad::~VirtualGamepad() { Unplug(); }

void VirtualGamepad::Plug() {
    // Plugging in twice keeps the existing device, and nothing is attached unless SDL is held.
    if (m_pvJoystick != nullptr || !m_kSdl.IsHeld()) {
        return;
    }
    const int iDevice = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                  SDL_CONTROLLER_BUTTON_MAX, 0);
    if (iDevice < 0) {
        return;
    }
    // Device indices shift as devices come and go, while the instance id stays the same, so the id
    // is what Unplug needs later.
    m_iInstance = SDL_JoystickGetDeviceInstanceID(iDevice);
    m_pvJoystick = SDL_JoystickOpen(iDevice);
}

void VirtualGamepad::Unplug() {
    if (m_pvJoystick == nullptr) {
        return;
    }
    SDL_JoystickClose(JoystickOf(m_pvJoystick));
    m_pvJoystick = nullptr;
    // Detaching takes a current device index, which is looked up again from the saved instance id.
    for (int iDevice = 0; iDevice < SDL_NumJoysticks(); ++iDevice) {
        if (SDL_JoystickGetDeviceInstanceID(iDevice) == m_iInstance) {
            SDL_JoystickDetachVirtual(iDevice);
            break;
        }
    }
    m_iInstance = -1;
}

void VirtualGamepad::Press(std::uint16_t uiButtonBit, bool bDown) {
    for (const ButtonOfBit& kButton : kButtons) {
        // The whole value is compared, so a mask of several bits matches no entry; each button
        // needs its own call.
        if (kButton.uiBit == uiButtonBit && m_pvJoystick != nullptr) {
            SDL_JoystickSetVirtualButton(JoystickOf(m_pvJoystick), kButton.eButton, bDown ? 1 : 0);
        }
    }
}

void VirtualGamepad::Move(Axis eAxis, std::int16_t sValue) {
    if (m_pvJoystick != nullptr) {
        // SDL applies virtual buttons and axes at its next joystick update, so a change cannot be
        // read back straight after the call.
        SDL_JoystickSetVirtualAxis(JoystickOf(m_pvJoystick), AxisOf(eAxis), sValue);
    }
}

}  // namespace test_support
