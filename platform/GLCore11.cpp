// The OpenGL 1.0 and 1.1 functions our code calls, on Linux and macOS. GLEW loads only
// what came later and leaves these to the system's GL library, which our libraries do not
// link (a Linux filter would need libOpenGL, often missing; a plugin lives in its host's
// GL; macOS's framework is not at hand when we build): each is looked up at its first
// call through TeskGLProcAddress, the lookup GLEW's entry points come from.
#include "GLProcAddress.h"

#include <GL/glew.h>

#include <atomic>

namespace {

// The function behind `slot`, looked up until found. Without one (no context current yet)
// a call does nothing and answers 0, as the system's GL library does then.
template <typename Function>
Function Resolve(std::atomic<Function>& slot, const char* name) {
  Function function = slot.load(std::memory_order_acquire);
  if (!function) {
    function = reinterpret_cast<Function>(TeskGLProcAddress(name));
    if (function) slot.store(function, std::memory_order_release);
  }
  return function;
}

}  // namespace

// FORWARD(result, name, (parameters), (arguments))
#define FORWARD(result, name, parameters, arguments)                  \
  extern "C" result GLAPIENTRY name parameters {                     \
    using Function = result(GLAPIENTRY*) parameters;                  \
    static std::atomic<Function> slot{nullptr};                       \
    const Function function = Resolve(slot, #name);                   \
    return function ? function arguments : static_cast<result>(0);    \
  }

FORWARD(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
FORWARD(void, glBlendFunc, (GLenum source, GLenum destination), (source, destination))
FORWARD(void, glClear, (GLbitfield mask), (mask))
FORWARD(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
FORWARD(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
FORWARD(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
FORWARD(void, glDepthFunc, (GLenum comparison), (comparison))
FORWARD(void, glDepthMask, (GLboolean flag), (flag))
FORWARD(void, glDisable, (GLenum capability), (capability))
FORWARD(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
FORWARD(void, glEnable, (GLenum capability), (capability))
FORWARD(void, glFinish, (void), ())
FORWARD(void, glFlush, (void), ())
FORWARD(void, glFrontFace, (GLenum mode), (mode))
FORWARD(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures))
FORWARD(void, glGetBooleanv, (GLenum name, GLboolean* data), (name, data))
FORWARD(GLenum, glGetError, (void), ())
FORWARD(void, glGetFloatv, (GLenum name, GLfloat* data), (name, data))
FORWARD(void, glGetIntegerv, (GLenum name, GLint* data), (name, data))
FORWARD(const GLubyte*, glGetString, (GLenum name), (name))
FORWARD(GLboolean, glIsEnabled, (GLenum capability), (capability))
FORWARD(GLboolean, glIsTexture, (GLuint texture), (texture))
FORWARD(void, glPixelStorei, (GLenum name, GLint value), (name, value))
FORWARD(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode))
FORWARD(void, glReadPixels,
        (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
         void* pixels),
        (x, y, width, height, format, type, pixels))
FORWARD(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height),
        (x, y, width, height))
FORWARD(void, glTexImage2D,
        (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
         GLint border, GLenum format, GLenum type, const void* pixels),
        (target, level, internalFormat, width, height, border, format, type, pixels))
FORWARD(void, glTexParameteri, (GLenum target, GLenum name, GLint value),
        (target, name, value))
FORWARD(void, glTexSubImage2D,
        (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
         GLenum format, GLenum type, const void* pixels),
        (target, level, x, y, width, height, format, type, pixels))
FORWARD(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height),
        (x, y, width, height))
