#pragma once
// The input backend the engine's input devices run on: it lists the devices present and opens
// them. platform/input/sdl/SdlInputBackend.h is the one on the system; tests of the engine's
// input system put a scripted backend of their own in its place.
//
// Rules every backend keeps:
// - Enumeration lists the system keyboard (kSystemKeyboardId) first, the system mouse
//   (kSystemMouseId) second, both always present, then every game controller plugged in now,
//   each as a gamepad.
// - Keyboard: key controls only (kInputControlKey, counted as buttons), no records, and a
//   kKeyboardStateSize-byte state indexed by the scan codes of the classic PC keyboard layout
//   (Escape 0x01, Q 0x10, right Control 0x9D, Up 0xC8, left Windows 0xDB ...), kKeyDown while held.
// - Mouse: axes X, Y and wheel, eight buttons; buffered records only (InputTypes.h).
// - Gamepad: its axes, buttons and one point-of-view hat (the D-pad); buffered records of the
//   fixed action map (InputTypes.h) after SetActionFormat.
// - Foreground devices: Acquire answers OtherAppHasPriority while their window lacks the focus.
//   When the focus leaves, each acquired foreground device stops being acquired; its next read
//   answers InputLost, later ones NotAcquired. Background devices read on.
// - A record buffer never grows past its size: once full, newer records are dropped and the
//   next read answers BufferOverflow.
// - A gamepad whose controller is unplugged answers Unplugged from then on; enumerating again
//   finds the controller under a new id once it is plugged back in.
// - Everything runs on the main thread; nothing throws.
//
// How the engine's input devices sit on it: their cooperative flags foreground, background,
// exclusive and non-exclusive become kInputForeground, kInputBackground, kInputExclusive and
// kInputNonExclusive (the keyboard adds kInputNoWindowsKey); InputLost, NotAcquired and
// OtherAppHasPriority all mean the device is lost until re-acquired; AlreadyAcquired is not Ok;
// BufferOverflow still hands out the records that fitted; the mouse reads with SetBufferSize(64)
// and the pads with the game's action format (21 actions, 21 records) and SetDeadZone(2500).

#include "platform/input/InputDevice.h"
#include "platform/input/InputTypes.h"

#include <memory>
#include <vector>

namespace platform {

class InputBackend {
public:
    virtual ~InputBackend() = default;

    // Replaces *pkDevices with the devices present now. Failed when the backend could not start.
    virtual InputResult EnumerateDevices(std::vector<InputDeviceInfo>* pkDevices) = 0;

    // Opens the device with this id (one of the last enumeration's). Unplugged for a controller
    // no longer present, Failed for an id nothing answers to. A device may be opened more than
    // once; each opened device keeps its own acquisition and records.
    virtual InputResult CreateDevice(InputInstanceId uiInstanceId, std::unique_ptr<InputDevice>* ppkDevice) = 0;
};

}  // namespace platform
