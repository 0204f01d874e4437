/*
 * Makes OpenGL 3.3 core contexts through EGL or SDL and remembers which one is current on each
 * thread. Both factories take the same path: make the platform's context, put it into a GlContext,
 * make that current, then load the entry points. If a late step fails, dropping the half-built
 * object lets the destructor undo the earlier ones. A finished context holds either an EGL or an
 * SDL handle, and which one it holds decides the platform calls used to switch and destroy it.
 */
#include "platform/gfx/gl/GlContext.h"

#include "platform/PlatformSdl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace gfx {

namespace {

// The context current on this thread, so that making it current again costs nothing.
thread_local GlContext* t_pkCurrent = nullptr;

// The OpenGL version every context asks for, core profile.
constexpr int kGlMajorVersion = 3;
constexpr int kGlMinorVersion = 3;

// One EGL display for the process, made on first use and kept: EGL hands out the same
// display for the same platform anyway, and terminating it under a live context is not safe.
EGLDisplay HeadlessDisplay() {
    // A function-local static is initialised once even when threads race for it. A failure is kept
    // as well: later calls get EGL_NO_DISPLAY without another try.
    static const EGLDisplay s_kDisplay = []() -> EGLDisplay {
        // The software rasteriser, whatever the machine has: pixels must not depend on it.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // Both variables must be set before eglInitialize, which is when Mesa chooses its driver.
        // The last argument replaces a value already in the environment.
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        // Asked without a display, EGL lists its client extensions, or returns null when it
        // cannot.
        const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless")) {
            return EGL_NO_DISPLAY;
        }
        const auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            return EGL_NO_DISPLAY;
        }
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0;
        EGLint minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            return EGL_NO_DISPLAY;
        }
        return display;
    }();
    return s_kDisplay;
}

using LoaderFunction = void (*)();

LoaderFunction EglLoader(const char* name) { return eglGetProcAddress(name); }
LoaderFunction SdlLoader(const char* name) { return reinterpret_cast<LoaderFunction>(SDL_GL_GetProcAddress(name)); }

}  // namespace

std::unique_ptr<GlContext> GlContext::CreateHeadless() {
    EGLDisplay display = HeadlessDisplay();
    // EGL starts each thread on OpenGL ES, so desktop OpenGL has to be bound before the context is
    // made.
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) {
        return nullptr;
    }
    // clang-format off
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, kGlMajorVersion,
        EGL_CONTEXT_MINOR_VERSION, kGlMinorVersion,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE,
    };
    // clang-format on
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        return nullptr;
    }
    std::unique_ptr<GlContext> made(new GlContext());
    made->m_pvEglContext = context;
    // The object owns the context by now, so returning null here destroys it.
    if (!made->MakeCurrent() || !made->m_kGl.Load(&EglLoader)) {
        return nullptr;
    }
    return made;
}

std::unique_ptr<GlContext> GlContext::CreateForWindow(SDL_Window* window) {
    // The video subsystem taken here is given back below if no context comes, otherwise by the
    // destructor.
    if (!window || !platform::AcquireSdl(platform::kSdlVideo)) {
        return nullptr;
    }
    // SDL reads these attributes while creating the context, so they have to come first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlMajorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlMinorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        platform::ReleaseSdl(platform::kSdlVideo);
        return nullptr;
    }
    std::unique_ptr<GlContext> made(new GlContext());
    made->m_pvSdlContext = context;
    made->m_pkWindow = window;
    if (!made->MakeCurrent() || !made->m_kGl.Load(&SdlLoader)) {
        return nullptr;
    }
    return made;
}

GlContext::~GlContext() {
    // Forgetting the pointer matters: a later GlContext at the same address would otherwise pass
    // for current and never be bound.
    if (t_pkCurrent == this) {
        t_pkCurrent = nullptr;
        if (m_pvEglContext) {
            eglMakeCurrent(HeadlessDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        } else {
            SDL_GL_MakeCurrent(m_pkWindow, nullptr);
        }
    }
    if (m_pvEglContext) {
        eglDestroyContext(HeadlessDisplay(), static_cast<EGLContext>(m_pvEglContext));
    }
    if (m_pvSdlContext) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_pvSdlContext));
        platform::ReleaseSdl(platform::kSdlVideo);
    }
}

bool GlContext::MakeCurrent() {
    if (t_pkCurrent == this) {
        return true;
    }
    bool made = false;
    if (m_pvEglContext) {
        made = eglMakeCurrent(HeadlessDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE,
                              static_cast<EGLContext>(m_pvEglContext)) == EGL_TRUE;
    } else {
        made = SDL_GL_MakeCurrent(m_pkWindow, static_cast<SDL_GLContext>(m_pvSdlContext)) == 0;
    }
    // After a failure nothing counts as current, so the next call tries the platform again.
    t_pkCurrent = made ? this : nullptr;
    return made;
}

void GlContext::SwapWindow() {
    if (m_pkWindow && MakeCurrent()) {
        SDL_GL_SwapWindow(m_pkWindow);
    }
}

void GlContext::SetSwapInterval(int interval) {
    if (m_pkWindow && MakeCurrent()) {
        SDL_GL_SetSwapInterval(interval);
    }
}

}  // namespace gfx
