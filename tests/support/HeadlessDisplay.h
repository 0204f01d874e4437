#pragma once
// No test may open a window on a person's desktop or depend on one: the X and Wayland displays
// are hidden from SDL and the platform layer, and SDL draws through a video driver that needs no
// screen ("dummy", or "offscreen" where a test wants OpenGL windows through EGL).

#include <string_view>

namespace test_support {

class ScopedEnvironment;

// Hides the desktop's displays for the rest of the process (message boxes go to standard error).
void HideDesktopDisplays();

// Hides the displays and selects SDL's video driver for the rest of the process.
void UseHeadlessVideo(std::string_view driver = "dummy");

// The same, undone when the environment goes out of scope.
void UseHeadlessVideo(ScopedEnvironment& environment, std::string_view driver = "dummy");

}  // namespace test_support
