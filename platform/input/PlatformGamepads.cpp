#include "platform/input/PlatformGamepads.h"

#include <SDL.h>

#include <algorithm>
#include <iterator>

namespace platform {
namespace {

struct ButtonBit {
    SDL_GameControllerButton button;
    std::uint16_t bit;
};

constexpr ButtonBit kButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kGamepadDpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kGamepadDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kGamepadDpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kGamepadDpadRight},
    {SDL_CONTROLLER_BUTTON_START, kGamepadStart},
    {SDL_CONTROLLER_BUTTON_BACK, kGamepadBack},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kGamepadLeftStickPress},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kGamepadRightStickPress},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kGamepadLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kGamepadRightShoulder},
    {SDL_CONTROLLER_BUTTON_A, kGamepadA},
    {SDL_CONTROLLER_BUTTON_B, kGamepadB},
    {SDL_CONTROLLER_BUTTON_X, kGamepadX},
    {SDL_CONTROLLER_BUTTON_Y, kGamepadY},
};

// The top of the system's axis range; the bottom is one further from 0.
constexpr std::int32_t kAxisMax = 32767;
constexpr std::int32_t kTriggerByteMax = 255;

// The system counts vertical stick axes downwards; the game counts them upwards. The
// bottom of the range has no opposite and becomes the top.
std::int16_t Upwards(std::int16_t value) {
    return static_cast<std::int16_t>(std::min(kAxisMax, -static_cast<std::int32_t>(value)));
}

// Triggers come as 0 to kAxisMax and are kept as a byte, rounded to nearest.
std::uint8_t TriggerByte(std::int16_t value) {
    const std::int32_t clamped = std::clamp<std::int32_t>(value, 0, kAxisMax);
    return static_cast<std::uint8_t>((clamped * kTriggerByteMax + kAxisMax / 2) / kAxisMax);
}

}  // namespace

GamepadPorts::GamepadPorts() : m_kSdl(kSdlGameController) {
    if (!IsAvailable()) return;
    // The game reads the pads itself each update; queued controller events would only pile up.
    SDL_GameControllerEventState(SDL_IGNORE);
    Update();
}

GamepadPorts::~GamepadPorts() {
    for (Slot& slot : m_akSlots) SdlControllerList::Get().Close(slot.controller);
}

void GamepadPorts::Update() {
    if (!IsAvailable()) return;
    // Also looks for controllers plugged in or out since the last call.
    SDL_GameControllerUpdate();
    ReleaseUnplugged();
    TakeNewPads();
    for (Slot& slot : m_akSlots) {
        if (!slot.controller.IsNone()) RefreshState(slot);
    }
}

void GamepadPorts::ReleaseUnplugged() {
    for (Slot& slot : m_akSlots) {
        // A controller found unplugged is closed by the list; the stale handle is let go.
        if (!slot.controller.IsNone() && SdlControllerList::Get().Lookup(slot.controller) == nullptr) {
            SdlControllerList::Get().Close(slot.controller);
            slot = Slot{};
        }
    }
}

void GamepadPorts::TakeNewPads() {
    const int deviceCount = SDL_NumJoysticks();
    for (int device = 0; device < deviceCount; ++device) {
        if (!SDL_IsGameController(device)) continue;
        const SDL_JoystickID instanceId = SDL_JoystickGetDeviceInstanceID(device);
        const bool known = std::any_of(m_akSlots.begin(), m_akSlots.end(),
                                       [&](const Slot& slot) { return slot.instanceId == instanceId; });
        if (known) continue;
        auto freeSlot = std::find_if(m_akSlots.begin(), m_akSlots.end(),
                                     [](const Slot& slot) { return slot.controller.IsNone(); });
        if (freeSlot == m_akSlots.end()) return;
        const SdlControllerHandle controller = SdlControllerList::Get().Open(instanceId);
        if (controller.IsNone()) continue;
        freeSlot->controller = controller;
        freeSlot->instanceId = instanceId;
        freeSlot->state = GamepadState{};
    }
}

void GamepadPorts::RefreshState(Slot& slot) {
    SDL_GameController* controller = SdlControllerList::Get().Lookup(slot.controller);
    if (controller == nullptr) return;
    GamepadState fresh;
    for (const ButtonBit& entry : kButtonBits) {
        if (SDL_GameControllerGetButton(controller, entry.button)) fresh.buttons |= entry.bit;
    }
    fresh.leftTrigger = TriggerByte(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    fresh.rightTrigger = TriggerByte(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    fresh.leftStickX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    fresh.leftStickY = Upwards(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    fresh.rightStickX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    fresh.rightStickY = Upwards(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));

    fresh.packetNumber = slot.state.packetNumber;
    if (!(fresh == slot.state)) ++fresh.packetNumber;
    slot.state = fresh;
}

bool GamepadPorts::Read(std::uint32_t slot, GamepadState* state) const {
    const bool connected = IsConnected(slot);
    if (state) *state = connected ? m_akSlots[slot].state : GamepadState{};
    return connected;
}

bool GamepadPorts::IsConnected(std::uint32_t slot) const {
    return slot < kSlotCount && !m_akSlots[slot].controller.IsNone();
}

}  // namespace platform
