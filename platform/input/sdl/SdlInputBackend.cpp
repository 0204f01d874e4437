/*
 * Lists the input devices and creates them by instance id: the system keyboard, the system mouse
 * and one gamepad for each joystick SDL can read as a game controller. The ids EnumerateDevices
 * gives out are what CreateDevice takes, and their value alone decides the kind of device. All
 * devices share one hub, and a gamepad also gets one use of its controller from the shared list.
 */
#include "platform/input/sdl/SdlInputBackend.h"

#include "platform/input/sdl/SdlControllerList.h"
#include "platform/input/sdl/SdlGamepadDevice.h"
#include "platform/input/sdl/SdlInputHub.h"
#include "platform/input/sdl/SdlKeyboardDevice.h"
#include "platform/input/sdl/SdlMouseDevice.h"

#include <SDL.h>

#include <string>

namespace platform {
namespace {

// The controller's name as SDL knows it; empty when SDL has none.
std::string ControllerName(int iDevice) {
    const char* pcName = SDL_GameControllerNameForIndex(iDevice);
    return pcName != nullptr ? pcName : "";
}

}  // namespace

// Ignoring controller events applies to the whole process, not just to this backend.
SdlInputBackend::SdlInputBackend()
    : m_kControllers(kSdlGameController), m_spHub(std::make_shared<SdlInputHub>()) {
    // Pads are polled; queued controller events would only pile up.
    if (m_kControllers.IsHeld()) SDL_GameControllerEventState(SDL_IGNORE);
}

SdlInputBackend::~SdlInputBackend() = default;

bool SdlInputBackend::IsAvailable() const { return m_kControllers.IsHeld() && m_spHub->IsAvailable(); }

InputResult SdlInputBackend::EnumerateDevices(std::vector<InputDeviceInfo>* pkDevices) {
    if (pkDevices == nullptr || !IsAvailable()) return InputResult::Failed;
    pkDevices->clear();
    pkDevices->push_back(SdlKeyboardDevice::Describe());
    pkDevices->push_back(SdlMouseDevice::Describe());
    // Takes in controllers plugged in or out since the last look.
    SDL_GameControllerUpdate();
    for (int iDevice = 0; iDevice < SDL_NumJoysticks(); ++iDevice) {
        // Joysticks for which SDL has no controller mapping are left out.
        if (!SDL_IsGameController(iDevice)) continue;
        pkDevices->push_back(SdlGamepadDevice::Describe(SDL_JoystickGetDeviceInstanceID(iDevice), ControllerName(iDevice)));
    }
    return InputResult::Ok;
}

InputResult SdlInputBackend::CreateDevice(InputInstanceId uiInstanceId, std::unique_ptr<InputDevice>* ppkDevice) {
    if (ppkDevice == nullptr || !IsAvailable()) return InputResult::Failed;
    // Destroys a device the caller still held there, which lets go of its controller before a new
    // one is opened, and leaves null on every failure below.
    ppkDevice->reset();
    if (uiInstanceId == kSystemKeyboardId) {
        *ppkDevice = std::make_unique<SdlKeyboardDevice>(m_spHub);
        return InputResult::Ok;
    }
    if (uiInstanceId == kSystemMouseId) {
        *ppkDevice = std::make_unique<SdlMouseDevice>(m_spHub);
        return InputResult::Ok;
    }
    const std::int32_t iJoystick = SdlGamepadDevice::JoystickInstanceOf(uiInstanceId);
    if (iJoystick < 0) return InputResult::Failed;
    // The id may come from an old enumeration. One SDL no longer lists ends as Unplugged below the
    // loop; one that is listed but cannot be used as a controller is Failed.
    for (int iDevice = 0; iDevice < SDL_NumJoysticks(); ++iDevice) {
        if (SDL_JoystickGetDeviceInstanceID(iDevice) != iJoystick) continue;
        if (!SDL_IsGameController(iDevice)) return InputResult::Failed;
        // The use opened here passes to the device, whose destructor ends it.
        const SdlControllerHandle hController = SdlControllerList::Get().Open(iJoystick);
        if (hController.IsNone()) return InputResult::Failed;
        *ppkDevice = std::make_unique<SdlGamepadDevice>(m_spHub, hController,
                                                        SdlGamepadDevice::Describe(iJoystick, ControllerName(iDevice)));
        return InputResult::Ok;
    }
    return InputResult::Unplugged;
}

}  // namespace platform
