// One small move-only owner per GL object kind. An owner starts empty (name 0) and
// needs no context for that; Create() and Release() run in the GL context. The
// destructor makes no GL call: release is explicit and safe to repeat.
#pragma once

#include <GL/glew.h>

#include <utility>

#include "ContextLeftovers.h"
#include "Platform.h"

namespace ffglex {

template <void (*Generate)(GLuint&), void (*Delete)(GLuint)>
class GLObject {
 public:
  GLObject() = default;
  GLObject(const GLObject&) = delete;
  GLObject& operator=(const GLObject&) = delete;
  GLObject(GLObject&& other) noexcept
      : name_(std::exchange(other.name_, 0)), context_(std::exchange(other.context_, nullptr)) {}
  GLObject& operator=(GLObject&& other) noexcept {
    std::swap(name_, other.name_);
    std::swap(context_, other.context_);
    return *this;
  }

  // Creates a new object in the current context, releasing any held one first.
  void Create() {
    Release();
    Generate(name_);
    context_ = platform::CurrentGLContext();
  }
  // Empties the owner. The object is deleted only while the context it was made in is
  // current: in any other context the same name is someone else's object, and the
  // object waits for its own context (ContextLeftovers).
  void Release() {
    if (name_ != 0) ContextLeftovers::Process().Delete(context_, Delete, name_);
    name_ = 0;
    context_ = nullptr;
  }
  GLuint Name() const { return name_; }
  explicit operator bool() const { return name_ != 0; }

 private:
  GLuint name_ = 0;
  platform::ContextHandle context_ = nullptr;
};

namespace detail {
inline void GenTexture(GLuint& n) { glGenTextures(1, &n); }
inline void DeleteTexture(GLuint n) { glDeleteTextures(1, &n); }
inline void GenFramebuffer(GLuint& n) { glGenFramebuffers(1, &n); }
inline void DeleteFramebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
inline void GenBuffer(GLuint& n) { glGenBuffers(1, &n); }
inline void DeleteBuffer(GLuint n) { glDeleteBuffers(1, &n); }
inline void GenVertexArray(GLuint& n) { glGenVertexArrays(1, &n); }
inline void DeleteVertexArray(GLuint n) { glDeleteVertexArrays(1, &n); }
inline void GenQuery(GLuint& n) { glGenQueries(1, &n); }
inline void DeleteQuery(GLuint n) { glDeleteQueries(1, &n); }
// Unlike the others, deleting a name that is no program is an error.
inline void DeleteProgram(GLuint n) {
  if (glIsProgram(n)) glDeleteProgram(n);
}
}  // namespace detail

using Texture = GLObject<detail::GenTexture, detail::DeleteTexture>;
using Framebuffer = GLObject<detail::GenFramebuffer, detail::DeleteFramebuffer>;
using Buffer = GLObject<detail::GenBuffer, detail::DeleteBuffer>;
using VertexArray = GLObject<detail::GenVertexArray, detail::DeleteVertexArray>;
using Query = GLObject<detail::GenQuery, detail::DeleteQuery>;

}  // namespace ffglex
