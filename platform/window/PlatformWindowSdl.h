#pragma once
// For platform code only (the graphics layer): the desktop window behind a window handle.

#include "platform/window/WindowTypes.h"

struct SDL_Window;

namespace platform {

// The SDL window of a top-level window, or of a child's top-level window; null for a stale
// handle. The window was made with OpenGL when the video driver offers it.
SDL_Window* SdlWindowOf(WindowHandle window);

// The window's rectangle in its top-level window's client area (a top-level window gives
// 0, 0, width, height).
bool RectInTopLevel(WindowHandle window, WindowRect* rect);

}  // namespace platform
