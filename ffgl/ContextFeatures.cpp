/*
 * Reads version, extensions and limits from the current GL context into a plain value, so a
 * context must be current when it runs.
 */
#include "ContextFeatures.h"

#include <cstring>

namespace ffglex {
namespace {

// Core profiles reject the single GL_EXTENSIONS string, so the names are fetched one by one and
// compared whole.
bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (extension && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

}  // namespace

ContextFeatures ContextFeatures::OfCurrentContext() {
  ContextFeatures features;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  const bool gl45 = major > 4 || (major == 4 && minor >= 5);
  // A null pointer rules the feature out at once, and 4.5 skips the walk through the extension
  // list.
  features.textureQueries = glGetTextureParameteriv != nullptr &&
                            (gl45 || HasExtension("GL_ARB_direct_state_access"));
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &features.maxTextureSize);
  return features;
}

}  // namespace ffglex
