#include "platform/window/Cursor.h"

#include "platform/PlatformSdl.h"
#include "platform/window/PlatformWindowSdl.h"

#include <SDL.h>

namespace platform {
namespace {

bool DesktopOpen() { return SdlUseCount(kSdlVideo) > 0; }

}  // namespace

bool ShowCursor(bool show) {
    if (!DesktopOpen()) return false;
    return SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE) >= 0;
}

bool IsCursorShown() { return DesktopOpen() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

bool GetCursorPosition(std::int32_t* x, std::int32_t* y) {
    if (!DesktopOpen() || x == nullptr || y == nullptr) return false;
    int cursorX = 0;
    int cursorY = 0;
    // Over one of our windows the window's own position is exact on every desktop; elsewhere
    // only the desktop can say where the cursor is.
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        int windowX = 0;
        int windowY = 0;
        SDL_GetMouseState(&cursorX, &cursorY);
        SDL_GetWindowPosition(focus, &windowX, &windowY);
        cursorX += windowX;
        cursorY += windowY;
    } else {
        SDL_GetGlobalMouseState(&cursorX, &cursorY);
    }
    *x = cursorX;
    *y = cursorY;
    return true;
}

bool SetCursorPosition(std::int32_t x, std::int32_t y) {
    if (!DesktopOpen()) return false;
    if (SDL_WarpMouseGlobal(x, y) == 0) return true;
    SDL_Window* window = SDL_GetMouseFocus();
    if (window == nullptr) window = SDL_GetKeyboardFocus();
    if (window == nullptr) return false;
    int windowX = 0;
    int windowY = 0;
    SDL_GetWindowPosition(window, &windowX, &windowY);
    SDL_WarpMouseInWindow(window, x - windowX, y - windowY);
    return true;
}

bool ClipCursor(WindowHandle window, const WindowRect* rect) {
    if (!DesktopOpen()) return false;
    SDL_Window* sdlWindow = SdlWindowOf(window);
    if (sdlWindow == nullptr) return false;
    if (rect == nullptr) return SDL_SetWindowMouseRect(sdlWindow, nullptr) == 0;
    int windowX = 0;
    int windowY = 0;
    SDL_GetWindowPosition(sdlWindow, &windowX, &windowY);
    const SDL_Rect inWindow{rect->m_iLeft - windowX, rect->m_iTop - windowY, rect->Width(), rect->Height()};
    return SDL_SetWindowMouseRect(sdlWindow, &inWindow) == 0;
}

std::int32_t GetFrameMetric(FrameMetric /*metric*/) { return 0; }

}  // namespace platform
