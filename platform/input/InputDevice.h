#pragma once
// One opened input device: the system keyboard, the system mouse or a gamepad. Made by an
// InputBackend (InputBackend.h states the rules every backend keeps); the caller owns it.
//
// Life of a device:
//   SetCooperativeLevel, SetBufferSize / SetDeadZone / SetActionFormat  (while not acquired)
//   Acquire -> reads (GetState, Poll + GetRecords) ... -> Unacquire
// A device collects records only while acquired; Unacquire drops what was waiting.
//
// Results every operation may give besides its own: Unplugged once a gamepad's controller is
// gone (the device then refuses every call and never touches the controller again), Failed for
// an operation the kind of device does not offer.

#include "platform/input/InputTypes.h"
#include "platform/window/WindowTypes.h"

#include <cstddef>

namespace platform {

class InputDevice {
public:
    virtual ~InputDevice() = default;

    virtual const InputDeviceInfo& GetInfo() const = 0;

    // Flags as in InputTypes.h. Failed for a refused combination, a foreground device without a
    // live window, or a device that is acquired. A device never given a level is background and
    // non-exclusive.
    virtual InputResult SetCooperativeLevel(WindowHandle hWindow, std::uint32_t uiFlags) = 0;
    // The records held between reads (mouse, gamepad); 0, the start value, buffers nothing.
    // Failed above kMaxRecordBufferSize or while acquired.
    virtual InputResult SetBufferSize(std::uint32_t uiRecords) = 0;
    // Gamepads: stick readings within this many ten-thousandths of the half range of the centre
    // read as centre; the rest of each half is stretched to reach its end. 0 at start; Failed
    // above kDeadZoneScale.
    virtual InputResult SetDeadZone(std::uint32_t uiTenThousandths) = 0;
    // Gamepads: binds the format's actions by position to the fixed action map, takes its
    // buffer size and axis range. Failed for more than kGamepadActionCount actions, a range
    // whose low is not below its high, or while acquired.
    virtual InputResult SetActionFormat(const GamepadActionFormat& kFormat) = 0;

    // Ok, AlreadyAcquired (nothing changes), or OtherAppHasPriority for a foreground device
    // whose window lacks the focus.
    virtual InputResult Acquire() = 0;
    virtual InputResult Unacquire() = 0;

    // Gamepads: takes a fresh reading of the controller and buffers a record for each action
    // whose data changed since the last poll (a new acquisition starts from rest: centred
    // sticks and D-pad, buttons up). Keyboard and mouse: Ok, nothing to do.
    virtual InputResult Poll() = 0;

    // Keyboard: the kKeyboardStateSize-byte key state, indexed by scan code. Failed for any
    // other size.
    virtual InputResult GetState(void* pvState, std::size_t uiSize) = 0;

    // Hands out up to *puiCount of the oldest records, oldest first, and sets *puiCount to the
    // number handed out. With null records the same number is dropped instead (kAllRecords
    // empties the buffer). BufferOverflow (with the records) when records were dropped since the
    // last read; Failed when the buffer size is 0.
    virtual InputResult GetRecords(InputRecord* pkRecords, std::uint32_t* puiCount) = 0;
};

}  // namespace platform
