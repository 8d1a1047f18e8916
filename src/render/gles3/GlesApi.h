#pragma once
// The OpenGL ES 3.0 entry points the shader renderer calls, looked up once through the platform's
// loader when the renderer is made. Every one is taken from the loader, so the renderer runs the
// same on an ES 3 context and on a desktop 3.3 core context, and on systems whose GL library
// exports GL 1.1 only; the GL 1.1 functions fall back to the library's own symbols when the
// loader has none for them.
#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>
#include <string>

namespace render::gles3 {

// The GL 1.1 functions as the library declares them (there are no PFN types for these).
#define VX_GLES_CORE_FUNCTIONS(X)                                                            \
    X(glGetString) X(glGetIntegerv) X(glGetError) X(glViewport) X(glClear) X(glClearColor)   \
    X(glEnable) X(glDisable) X(glBlendFunc) X(glDepthMask) X(glDepthFunc) X(glCullFace)      \
    X(glFrontFace) X(glGenTextures) X(glDeleteTextures) X(glBindTexture) X(glTexImage2D)     \
    X(glTexSubImage2D) X(glTexParameteri) X(glPixelStorei) X(glCopyTexSubImage2D)            \
    X(glDrawArrays) X(glDrawElements) X(glReadPixels) X(glFinish) X(glFlush) X(glColorMask) \
    X(glScissor)

// Functions past GL 1.1, with the type glext.h gives each.
#define VX_GLES_EXTENDED_FUNCTIONS(X)                                                        \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                               \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                                     \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                               \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                                     \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                                     \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC)                                               \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                           \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                                     \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                                           \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                   \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                           \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                         \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC)                                             \
    X(glVertexAttrib1f, PFNGLVERTEXATTRIB1FPROC)                                             \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                                 \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                                 \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                               \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                   \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                         \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                                 \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                               \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                                 \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                   \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                                 \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                       \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                               \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                                     \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                     \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                                       \
    X(glUniform1f, PFNGLUNIFORM1FPROC)                                                       \
    X(glUniform2f, PFNGLUNIFORM2FPROC)                                                       \
    X(glUniform3f, PFNGLUNIFORM3FPROC)                                                       \
    X(glUniform1iv, PFNGLUNIFORM1IVPROC)                                                     \
    X(glUniform4iv, PFNGLUNIFORM4IVPROC)                                                     \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC)                                                     \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                           \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                     \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                           \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                                 \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                           \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                             \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                         \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                                   \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                         \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)

struct GlesApi {
#define VX_DECLARE_CORE(name) decltype(&::name) name = nullptr;
#define VX_DECLARE_EXTENDED(name, type) type name = nullptr;
    VX_GLES_CORE_FUNCTIONS(VX_DECLARE_CORE)
    VX_GLES_EXTENDED_FUNCTIONS(VX_DECLARE_EXTENDED)
#undef VX_DECLARE_CORE
#undef VX_DECLARE_EXTENDED

    using Loader = std::function<void*(const char* name)>;
    // Looks every function up through `loader` (the current context's). False, with the first
    // missing function's name in *missing, when one is not there.
    bool load(const Loader& loader, std::string* missing);
};

}  // namespace render::gles3
