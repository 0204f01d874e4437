#pragma once
// An OpenGL 3.3 core context with its entry points: headless through EGL on Mesa's
// surfaceless platform, or on a desktop window through SDL.

#include "platform/gfx/gl/GlFunctions.h"

#include <memory>

struct SDL_Window;

namespace gfx {

class GlContext {
public:
    // A context without any window, always on Mesa's software rasteriser (llvmpipe) so that
    // its pixels are the same on every machine. Null when EGL or the driver refuses.
    static std::unique_ptr<GlContext> CreateHeadless();
    // A context that draws into `window`'s default framebuffer. Null when refused.
    static std::unique_ptr<GlContext> CreateForWindow(SDL_Window* window);

    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes the context current on this thread when it is not already.
    bool MakeCurrent();
    const GlFunctions& Gl() const { return m_kGl; }
    SDL_Window* Window() const { return m_pkWindow; }
    // Windowed contexts: shows the default framebuffer; interval 0 does not wait for the display.
    void SwapWindow();
    void SetSwapInterval(int interval);

private:
    GlContext() = default;

    void* m_pvEglContext = nullptr;
    void* m_pvSdlContext = nullptr;
    SDL_Window* m_pkWindow = nullptr;
    GlFunctions m_kGl;
};

}  // namespace gfx
