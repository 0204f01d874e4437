/*
 * Edits the environment variables that SDL and display clients read, so it must run before SDL
 * starts its video.
 */
#include "tests/support/HeadlessDisplay.h"

#include <cstdlib>
#include <string>

#include "tests/support/ScopedEnvironment.h"

namespace test_support {

namespace {
constexpr const char* kDesktopDisplays[] = {"DISPLAY", "WAYLAND_DISPLAY"};
constexpr const char* kSdlVideoDriver = "SDL_VIDEODRIVER";
}  // namespace

void HideDesktopDisplays() {
    for (const char* name : kDesktopDisplays) unsetenv(name);
}

void UseHeadlessVideo(std::string_view driver) {
    HideDesktopDisplays();
    // The view may lack a terminating zero, hence the copy; the 1 replaces any value already set.
    setenv(kSdlVideoDriver, std::string(driver).c_str(), 1);
}

void UseHeadlessVideo(ScopedEnvironment& environment, std::string_view driver) {
    for (const char* name : kDesktopDisplays) environment.Unset(name);
    environment.Set(kSdlVideoDriver, driver);
}

}  // namespace test_support
