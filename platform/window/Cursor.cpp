/*
 * Answers cursor questions through SDL in desktop coordinates, while SDL's own window calls work
 * relative to one window. The functions keep no state: each of the cursor calls first checks that
 * SDL's video part is in use, and those that go through a window add or subtract its desktop
 * origin to convert.
 */
#include "platform/window/Cursor.h"

#include "platform/PlatformSdl.h"
#include "platform/window/PlatformWindowSdl.h"

#include <SDL.h>

namespace platform {
namespace {

bool DesktopOpen() { return SdlUseCount(kSdlVideo) > 0; }

// The window's top left corner on the desktop.
SDL_Point WindowOrigin(SDL_Window* window) {
    SDL_Point origin{0, 0};
    SDL_GetWindowPosition(window, &origin.x, &origin.y);
    return origin;
}

}  // namespace

bool ShowCursor(bool show) {
    if (!DesktopOpen()) return false;
    return SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE) >= 0;
}

bool IsCursorShown() { return DesktopOpen() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

// On false neither output is written, so the caller's values stay as they were.
bool GetCursorPosition(std::int32_t* x, std::int32_t* y) {
    if (!DesktopOpen() || x == nullptr || y == nullptr) return false;
    int cursorX = 0;
    int cursorY = 0;
    // Over one of our windows the window's own position is exact on every desktop; elsewhere
    // only the desktop can say where the cursor is.
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        SDL_GetMouseState(&cursorX, &cursorY);
        // With the window at (100, 50) and the mouse at (20, 30) inside it, the answer is (120,
        // 80).
        const SDL_Point origin = WindowOrigin(focus);
        cursorX += origin.x;
        cursorY += origin.y;
    } else {
        SDL_GetGlobalMouseState(&cursorX, &cursorY);
    }
    *x = cursorX;
    *y = cursorY;
    return true;
}

bool SetCursorPosition(std::int32_t x, std::int32_t y) {
    if (!DesktopOpen()) return false;
    // A non-zero result means the desktop refused the move, and the window under the mouse, then
    // the one with the keyboard, is tried instead.
    if (SDL_WarpMouseGlobal(x, y) == 0) return true;
    SDL_Window* window = SDL_GetMouseFocus();
    if (window == nullptr) window = SDL_GetKeyboardFocus();
    if (window == nullptr) return false;
    const SDL_Point origin = WindowOrigin(window);
    SDL_WarpMouseInWindow(window, x - origin.x, y - origin.y);
    return true;
}

bool ClipCursor(WindowHandle window, const WindowRect* rect) {
    if (!DesktopOpen()) return false;
    SDL_Window* sdlWindow = SdlWindowOf(window);
    if (sdlWindow == nullptr) return false;
    if (rect == nullptr) return SDL_SetWindowMouseRect(sdlWindow, nullptr) == 0;
    const SDL_Point origin = WindowOrigin(sdlWindow);
    // Only the corner is shifted, the size stays: left 300 with the window at 100 becomes 200.
    const SDL_Rect inWindow{rect->m_iLeft - origin.x, rect->m_iTop - origin.y, rect->Width(), rect->Height()};
    return SDL_SetWindowMouseRect(sdlWindow, &inWindow) == 0;
}

std::int32_t GetFrameMetric(FrameMetric /*metric*/) { return 0; }

}  // namespace platform
