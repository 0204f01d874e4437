#pragma once
// The OpenGL 3.3 core entry points the device uses, fetched from the context's driver.

#include <GL/glcorearb.h>

namespace gfx {

// X(type, name) for every entry point; the table is filled once per context.
#define CAREMONT_GL_FUNCTIONS(X)                                            \
    X(PFNGLGETSTRINGPROC, glGetString)                                      \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                    \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                  \
    X(PFNGLGETFLOATVPROC, glGetFloatv)                                      \
    X(PFNGLGETERRORPROC, glGetError)                                        \
    X(PFNGLENABLEPROC, glEnable)                                            \
    X(PFNGLDISABLEPROC, glDisable)                                          \
    X(PFNGLFINISHPROC, glFinish)                                            \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                          \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                    \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                          \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)            \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)          \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                        \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                  \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                        \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample) \
    X(PFNGLGETRENDERBUFFERPARAMETERIVPROC, glGetRenderbufferParameteriv)    \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                          \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                    \
    X(PFNGLDRAWBUFFERPROC, glDrawBuffer)                                    \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                    \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                  \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                    \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                    \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                \
    X(PFNGLCLEARPROC, glClear)                                              \
    X(PFNGLSCISSORPROC, glScissor)                                          \
    X(PFNGLVIEWPORTPROC, glViewport)                                        \
    X(PFNGLDEPTHRANGEPROC, glDepthRange)                                    \
    X(PFNGLCOLORMASKPROC, glColorMask)                                      \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                      \
    X(PFNGLSTENCILMASKPROC, glStencilMask)

struct GlFunctions {
#define CAREMONT_GL_MEMBER(type, name) type name = nullptr;
    CAREMONT_GL_FUNCTIONS(CAREMONT_GL_MEMBER)
#undef CAREMONT_GL_MEMBER

    // Fetches every entry point through `getProcAddress`; false when one is missing.
    using Loader = void (*(*)(const char*))();
    bool Load(Loader getProcAddress);
};

}  // namespace gfx
