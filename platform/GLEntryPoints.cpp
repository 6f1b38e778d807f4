// Loading the OpenGL entry points, alike on every system. GLEW's load is taken only from
// a context of OpenGL 4.1 or later in which every function the engine calls resolved:
// a first context that is an old software renderer or lacks a function leaves nothing
// behind, and the load is made again in the next context that offers what it lacked.
#include "GLEntryPoints.h"
#include "Platform.h"

#include <GL/glew.h>

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

// Whether the current context is OpenGL 4.1 or later, read from its version text, which
// every version has (asking GL_MAJOR_VERSION of a 2.1 context would leave an error).
bool CurrentContextIsGL41() {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (!text || std::sscanf(text, "%d.%d", &major, &minor) != 2) return false;
  return major > 4 || (major == 4 && minor >= 1);
}

// Every function the engine and its fronts call beyond OpenGL 1.1, except those they
// call only when the context says it has them.
bool EngineFunctionsLoaded() {
  const bool loaded[] = {
      glActiveTexture != nullptr, glAttachShader != nullptr, glBeginQuery != nullptr,
      glBindBuffer != nullptr, glBindBufferBase != nullptr, glBindFramebuffer != nullptr,
      glBindSampler != nullptr, glBindVertexArray != nullptr, glBlendEquation != nullptr,
      glBlendEquationSeparate != nullptr, glBlendFuncSeparate != nullptr,
      glBufferData != nullptr, glCheckFramebufferStatus != nullptr, glClearBufferfv != nullptr,
      glCompileShader != nullptr, glCreateProgram != nullptr, glCreateShader != nullptr,
      glDeleteBuffers != nullptr, glDeleteFramebuffers != nullptr, glDeleteProgram != nullptr,
      glDeleteQueries != nullptr, glDeleteShader != nullptr, glDeleteVertexArrays != nullptr,
      glDetachShader != nullptr, glDrawArraysInstanced != nullptr, glDrawBuffers != nullptr,
      glEnableVertexAttribArray != nullptr, glEndQuery != nullptr,
      glFramebufferTexture2D != nullptr, glGenBuffers != nullptr, glGenFramebuffers != nullptr,
      glGenQueries != nullptr, glGenVertexArrays != nullptr, glGetActiveUniform != nullptr,
      glGetProgramInfoLog != nullptr, glGetProgramiv != nullptr,
      glGetQueryObjectui64v != nullptr, glGetQueryObjectuiv != nullptr,
      glGetShaderInfoLog != nullptr, glGetShaderiv != nullptr, glGetStringi != nullptr,
      glGetUniformBlockIndex != nullptr, glGetUniformLocation != nullptr,
      glIsProgram != nullptr, glLinkProgram != nullptr, glQueryCounter != nullptr,
      glShaderSource != nullptr, glTransformFeedbackVaryings != nullptr, glUniform1f != nullptr,
      glUniform1i != nullptr, glUniform2f != nullptr, glUniform2i != nullptr,
      glUniform4f != nullptr, glUniformBlockBinding != nullptr, glUseProgram != nullptr,
      glVertexAttribPointer != nullptr,
  };
  for (bool function : loaded)
    if (!function) return false;
  return true;
}

}  // namespace

bool LoadGLEntryPoints() {
  // Without a context there is nothing to load from yet (a host may make it later).
  if (!CurrentGLContext() || !CurrentContextIsGL41()) return false;
  static std::mutex mutex;
  static bool loaded = false;
  std::lock_guard<std::mutex> lock(mutex);
  if (!loaded) {
    glewExperimental = GL_TRUE;
    loaded = detail::InitialiseGLEW() && EngineFunctionsLoaded();
  }
  return loaded;
}

}  // namespace platform
