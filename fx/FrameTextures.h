// The textures that the engine's frames make for their own targets, by GL context. A
// host's input never names one of them: texture names repeat across contexts, so such an
// input was meant for another context, and a target recreated during the frame would
// delete it while the frame still reads it. The textures a front makes outside frames
// for its own pictures (frei0r's transfer targets) are not among them.
#pragma once

#include <GL/glew.h>

#include "Platform.h"

namespace fx::FrameTextures {

// While one lives on this thread, the targets made are the frame's own.
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

// Records `texture` of the current context when a Scope lives on this thread; answers
// the context it was recorded for, or null when it was not.
platform::ContextHandle Record(GLuint texture);
void Forget(platform::ContextHandle context, GLuint texture);
// Whether `texture` of the current context is a frame's own.
bool Holds(GLuint texture);

}  // namespace fx::FrameTextures
