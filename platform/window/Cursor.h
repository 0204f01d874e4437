#pragma once
// The system cursor: shown or hidden, placed, and confined to a rectangle of a window.
// Positions and rectangles are desktop coordinates, the ones GetWindowRect gives top-level
// windows. Each function answers false while no desktop is open (the video part of SDL is not
// running) and does nothing then.

#include <cstdint>

#include "platform/window/WindowTypes.h"

namespace platform {

bool ShowCursor(bool show);
bool IsCursorShown();

bool GetCursorPosition(std::int32_t* x, std::int32_t* y);
// Desktops that do not let a program move the cursor anywhere (Wayland) still let it be
// moved inside the window that has the mouse or the keyboard; false when there is none.
bool SetCursorPosition(std::int32_t x, std::int32_t y);

// Keeps the cursor inside the rectangle while it is over the window (the window's own top-level
// window for a child); a null rectangle lets it go. False for a stale window or when the desktop
// cannot confine the cursor.
bool ClipCursor(WindowHandle window, const WindowRect* rect);

// The sizes of a window's frame around its client area.
enum class FrameMetric {
    DialogFrameWidth,   // left and right sides
    DialogFrameHeight,  // top and bottom
    CaptionHeight,
};

// Always 0: the desktop draws frame and caption outside the rectangle GetWindowRect answers
// (see PlatformWindow.h), so nothing of them lies inside it.
std::int32_t GetFrameMetric(FrameMetric metric);

}  // namespace platform
