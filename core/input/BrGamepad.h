#pragma once
// The gamepad the input mapping reads, whichever kind it is. Buttons are the mapping's button
// numbers; a number a pad has no button for reads as up. Axes: 0 left stick X, 1 left stick Y,
// 2 right stick X, 3 right stick Y, each -1 to 1 with right and up positive; triggers: 0 left,
// 1 right, each 0 to 1. Other axis and trigger numbers read 0. The previous values are those
// of the update before.

#include <cstdint>

class BrGamepad {
public:
    virtual ~BrGamepad() = default;

    virtual bool IsButtonDown(std::int32_t iButton) const = 0;
    virtual bool WasButtonDown(std::int32_t iButton) const = 0;
    virtual float GetAxis(std::int32_t iAxis) const = 0;
    virtual float GetPreviousAxis(std::int32_t iAxis) const = 0;
    virtual float GetTrigger(std::int32_t iTrigger) const = 0;
    virtual float GetPreviousTrigger(std::int32_t iTrigger) const = 0;

protected:
    BrGamepad() = default;
    BrGamepad(const BrGamepad&) = default;
    BrGamepad& operator=(const BrGamepad&) = default;
};
