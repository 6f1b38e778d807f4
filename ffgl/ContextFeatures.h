// What the current GL context offers beyond OpenGL 4.1 core, and the limits the engine
// checks a host's input against, asked of the context itself: its version and its
// extension list, never GLEW's flags (which report a function whose pointer resolved,
// whatever the context has).
#pragma once

#include <GL/glew.h>

namespace ffglex {

struct ContextFeatures {
  // glGetTextureParameteriv: OpenGL 4.5 or ARB_direct_state_access, and a pointer for it.
  bool textureQueries = false;
  GLint maxTextureSize = 0;

  // Asks the current context, which is OpenGL 4.1 or later.
  static ContextFeatures OfCurrentContext();
};

}  // namespace ffglex
