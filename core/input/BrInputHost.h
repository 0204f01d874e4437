#pragma once
// What the input mapping reads of the application that owns it: the input system, the main
// window (its rectangle is the cursor's area) and whether it fills the screen. The
// application implements it; the answers are read each time, so a change of mode is seen at
// once.

#include "platform/window/WindowTypes.h"

class BrInputDevices;

class BrInputHost {
public:
    virtual ~BrInputHost() = default;

    // Null when the application has no input system.
    virtual BrInputDevices* GetInputDevices() = 0;
    virtual platform::WindowHandle GetMainWindow() const = 0;
    // Clear for a window with a frame and a caption.
    virtual bool IsFullScreen() const = 0;
};
