/*
 * Shows a dialog model in an SDL window and feeds it events until the model has ended. Run makes
 * sure of video and a font first, then opens the model, and only then builds the DialogView, whose
 * pixel size the window and the canvas take. Each turn of the loop paints the canvas, copies it to
 * the window and waits for one event, which the view or the model passes on to the handler.
 */
#include "platform/dialog/DialogRunnerSdl.h"

#include "platform/PlatformSdl.h"
#include "platform/PlatformText.h"
#include "platform/dialog/DialogFont.h"
#include "platform/dialog/DialogView.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// SDL starts its dummy and offscreen drivers without complaint, so working video alone does not
// mean that a person can see a window.
bool HasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

// Copies the canvas to the window; false when the window has no surface to draw on.
bool Show(SDL_Window* window, const DialogCanvas& canvas) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    // Only the area both have is copied, so a surface of another size than the canvas is not
    // overrun.
    const int width = std::min(surface->w, canvas.GetWidth());
    const int height = std::min(surface->h, canvas.GetHeight());
    if (SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, canvas.GetPixels(),
                          canvas.GetWidth() * 4, surface->format->format, surface->pixels, surface->pitch) != 0) {
        return false;
    }
    return SDL_UpdateWindowSurface(window) == 0;
}

}  // namespace

bool DialogRunnerSdl::Run(WindowHandle, DialogModel& model) {
    const SdlUse video(kSdlVideo);
    if (!video.IsHeld() || !HasDisplay()) return false;
    const std::unique_ptr<DialogFont> font = DialogFont::Load(model.GetTemplate().m_usPointSize);
    if (!font) return false;

    model.Open();
    // The handler may end the dialog while filling it; no window is made then, and the result
    // already stands in the model.
    if (model.IsEnded()) return true;
    DialogView view(model, *font);
    // The title is read after Open because the handler may set it in OnInitDialog.
    const std::unique_ptr<SDL_Window, WindowDeleter> window(
        SDL_CreateWindow(NarrowToUtf8(model.GetTitle()).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         view.GetWidth(), view.GetHeight(), SDL_WINDOW_SHOWN));
    if (!window) return false;
    const std::uint32_t windowId = SDL_GetWindowID(window.get());
    DialogCanvas canvas(view.GetWidth(), view.GetHeight());
    bool quitRequested = false;

    while (!model.IsEnded()) {
        view.Paint(canvas);
        if (!Show(window.get(), canvas)) return false;
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) return false;
        switch (event.type) {
        case SDL_QUIT:
            quitRequested = true;
            // This only notifies the handler; the loop goes on unless the handler ends the dialog.
            model.SendCommand(kDialogIdCancel);
            break;
        case SDL_WINDOWEVENT:
            // SDL adds a quit event only when the last window closes, so the close box needs
            // handling of its own.
            if (event.window.windowID == windowId && event.window.event == SDL_WINDOWEVENT_CLOSE) {
                model.SendCommand(kDialogIdCancel);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == windowId && event.button.button == SDL_BUTTON_LEFT) {
                view.MouseDown(event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.windowID == windowId) view.Wheel(event.wheel.y);
            break;
        case SDL_KEYDOWN:
            if (event.key.windowID != windowId) break;
            switch (event.key.keysym.sym) {
            case SDLK_ESCAPE: view.KeyDown(DialogKey::Escape); break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: view.KeyDown(DialogKey::Return); break;
            case SDLK_UP: view.KeyDown(DialogKey::Up); break;
            case SDLK_DOWN: view.KeyDown(DialogKey::Down); break;
            default: break;
            }
            break;
        default: break;
        }
    }
    if (quitRequested) {
        // The loop took the quit event off the queue. It goes back only now, since inside the loop
        // SDL_WaitEvent would read it again.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    return true;
}

}  // namespace platform
