/*
 * Keeps the OpenGL entry points as a table of typed function pointers, so that calls go through an
 * object and not through functions linked into the program. One macro list drives everything: the
 * struct expands it to declare a null pointer per entry, and Load expands it again to fetch each
 * of them, so the two cannot drift apart. The table has to be loaded before the first call through
 * it, and Load's answer tells whether it is complete. To use another OpenGL function, add one line
 * to the list, with a backslash on every line but the last.
 */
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
    X(PFNGLSTENCILMASKPROC, glStencilMask)                                  \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                  \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                            \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                  \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                              \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                    \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                              \
    X(PFNGLTEXIMAGE3DPROC, glTexImage3D)                                    \
    X(PFNGLTEXSUBIMAGE3DPROC, glTexSubImage3D)                              \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                              \
    X(PFNGLTEXPARAMETERIVPROC, glTexParameteriv)                            \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                  \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                            \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                  \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                      \
    X(PFNGLSAMPLERPARAMETERFVPROC, glSamplerParameterfv)                    \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                  \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                    \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                              \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                    \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                    \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                              \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                            \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                  \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                          \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                    \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                          \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                  \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)          \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)        \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                            \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                              \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                  \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                        \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                              \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                    \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                  \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                              \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                    \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                    \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                      \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                      \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                    \
    X(PFNGLUNIFORM4IVPROC, glUniform4iv)                                    \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv)                                    \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                      \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                      \
    X(PFNGLPROVOKINGVERTEXPROC, glProvokingVertex)                          \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                              \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                        \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                    \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex)            \
    X(PFNGLCULLFACEPROC, glCullFace)                                        \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                      \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                      \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                      \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)              \
    X(PFNGLBLENDCOLORPROC, glBlendColor)                                    \
    X(PFNGLPOLYGONMODEPROC, glPolygonMode)                                  \
    X(PFNGLSTENCILFUNCPROC, glStencilFunc)                                  \
    X(PFNGLSTENCILOPPROC, glStencilOp)

// Each member bears the exact name of its OpenGL function, because Load turns that name into the
// string it asks the driver for; a misspelt entry still compiles if its type exists, and shows
// only as a failed load. The type must be the one that belongs to the name, since the fetched
// pointer is cast to it unchecked and a wrong one would call the driver with the wrong arguments.
// Listing a function twice does not compile, as it would declare the member twice. The members
// start as null, so calling through a table that was not loaded is undefined. The table owns
// nothing and needs no clean-up.
struct GlFunctions {
#define CAREMONT_GL_MEMBER(type, name) type name = nullptr;
    CAREMONT_GL_FUNCTIONS(CAREMONT_GL_MEMBER)
#undef CAREMONT_GL_MEMBER

    // Fetches every entry point through `getProcAddress`; false when one is missing.
    using Loader = void (*(*)(const char*))();
    // Have the context current when calling this: on Windows the lookup needs one, and the
    // pointers it gives belong to that context's driver. There wglGetProcAddress alone answers
    // null for the OpenGL 1.1 functions such as glEnable, so the loader passed in must find those
    // as well. Each pointer is stored before it is tested, so one missing function does not stop
    // the rest from being fetched; after false the table is partly filled, with null for what was
    // not found. True means only that no lookup answered null: some platforms, GLX among them, may
    // return a pointer for a function the context does not support, so the version needs its own
    // check.
    bool Load(Loader getProcAddress);
};

}  // namespace gfx
