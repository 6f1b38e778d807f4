// Scoped GL bindings. Each binds on construction and, at scope end, puts back the
// default binding (0 for programs, textures, buffers and vertex arrays, unit 0 for the
// active texture unit) or, for framebuffers and the viewport, what was there before.
#pragma once

#include <GL/glew.h>

#include <algorithm>

namespace ffglex {

class ScopedShaderBinding {
 public:
  explicit ScopedShaderBinding(GLuint program) { glUseProgram(program); }
  ~ScopedShaderBinding() { glUseProgram(0); }
  ScopedShaderBinding(const ScopedShaderBinding&) = delete;
  ScopedShaderBinding& operator=(const ScopedShaderBinding&) = delete;
};

class ScopedSamplerActivation {
 public:
  explicit ScopedSamplerActivation(GLuint unit) { glActiveTexture(GL_TEXTURE0 + unit); }
  ~ScopedSamplerActivation() { glActiveTexture(GL_TEXTURE0); }
  ScopedSamplerActivation(const ScopedSamplerActivation&) = delete;
  ScopedSamplerActivation& operator=(const ScopedSamplerActivation&) = delete;
};

// Binds a 2D texture on the active unit.
class Scoped2DTextureBinding {
 public:
  explicit Scoped2DTextureBinding(GLuint texture) { glBindTexture(GL_TEXTURE_2D, texture); }
  ~Scoped2DTextureBinding() { glBindTexture(GL_TEXTURE_2D, 0); }
  Scoped2DTextureBinding(const Scoped2DTextureBinding&) = delete;
  Scoped2DTextureBinding& operator=(const Scoped2DTextureBinding&) = delete;
};

class ScopedVAOBinding {
 public:
  explicit ScopedVAOBinding(GLuint vao) { glBindVertexArray(vao); }
  ~ScopedVAOBinding() { glBindVertexArray(0); }
  ScopedVAOBinding(const ScopedVAOBinding&) = delete;
  ScopedVAOBinding& operator=(const ScopedVAOBinding&) = delete;
};

// Blending on with one equation and factors (ignored by GL_MIN and GL_MAX) for colour and
// alpha; at scope end blending is off with GL's initial equation and factors again, the
// state a host hands its context over in.
class ScopedBlending {
 public:
  ScopedBlending(GLenum equation, GLenum source, GLenum destination) {
    glEnable(GL_BLEND);
    glBlendEquation(equation);
    glBlendFunc(source, destination);
  }
  ~ScopedBlending() {
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
  }
  ScopedBlending(const ScopedBlending&) = delete;
  ScopedBlending& operator=(const ScopedBlending&) = delete;
};

class ScopedBufferBinding {
 public:
  ScopedBufferBinding(GLenum target, GLuint buffer) : target_(target) {
    glBindBuffer(target, buffer);
  }
  ~ScopedBufferBinding() { glBindBuffer(target_, 0); }
  ScopedBufferBinding(const ScopedBufferBinding&) = delete;
  ScopedBufferBinding& operator=(const ScopedBufferBinding&) = delete;

 private:
  GLenum target_;
};

// The framebuffer bindings and the viewport in effect.
struct DrawTargets {
  GLint drawFramebuffer = 0;
  GLint readFramebuffer = 0;
  GLint viewport[4] = {};
};

namespace detail {
// The targets of the frame running on this thread, as the scopes below keep them; null
// outside a frame, where the scopes ask GL.
inline thread_local DrawTargets* frameTargets = nullptr;
}  // namespace detail

// Reads the framebuffer bindings and the viewport once, at the start of a frame: within
// it the scopes below know what is bound from what they set, without asking GL again.
class ScopedFrameTargets {
 public:
  ScopedFrameTargets() : outer_(detail::frameTargets) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &targets_.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &targets_.readFramebuffer);
    glGetIntegerv(GL_VIEWPORT, targets_.viewport);
    detail::frameTargets = &targets_;
  }
  ~ScopedFrameTargets() { detail::frameTargets = outer_; }
  ScopedFrameTargets(const ScopedFrameTargets&) = delete;
  ScopedFrameTargets& operator=(const ScopedFrameTargets&) = delete;

 private:
  DrawTargets targets_;
  DrawTargets* outer_;
};

// The viewport in effect: known within a frame, asked of GL outside one.
inline void CurrentViewport(GLint viewport[4]) {
  if (const DrawTargets* known = detail::frameTargets)
    std::copy(known->viewport, known->viewport + 4, viewport);
  else
    glGetIntegerv(GL_VIEWPORT, viewport);
}

// Binds one framebuffer for drawing and reading; restores both previous bindings.
class ScopedFBOBinding {
 public:
  explicit ScopedFBOBinding(GLuint framebuffer) : known_(detail::frameTargets) {
    if (known_) {
      previousDraw_ = known_->drawFramebuffer;
      previousRead_ = known_->readFramebuffer;
      known_->drawFramebuffer = known_->readFramebuffer = GLint(framebuffer);
    } else {
      glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw_);
      glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  }
  ~ScopedFBOBinding() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead_));
    if (known_) {
      known_->drawFramebuffer = previousDraw_;
      known_->readFramebuffer = previousRead_;
    }
  }
  ScopedFBOBinding(const ScopedFBOBinding&) = delete;
  ScopedFBOBinding& operator=(const ScopedFBOBinding&) = delete;

 private:
  DrawTargets* known_;
  GLint previousDraw_ = 0;
  GLint previousRead_ = 0;
};

// Sets the viewport; restores the previous one.
class ScopedViewport {
 public:
  ScopedViewport(GLint x, GLint y, GLsizei width, GLsizei height) : known_(detail::frameTargets) {
    CurrentViewport(previous_);
    glViewport(x, y, width, height);
    if (known_) {
      const GLint now[4] = {x, y, width, height};
      std::copy(now, now + 4, known_->viewport);
    }
  }
  ~ScopedViewport() {
    glViewport(previous_[0], previous_[1], previous_[2], previous_[3]);
    if (known_) std::copy(previous_, previous_ + 4, known_->viewport);
  }
  ScopedViewport(const ScopedViewport&) = delete;
  ScopedViewport& operator=(const ScopedViewport&) = delete;

 private:
  DrawTargets* known_;
  GLint previous_[4] = {};
};

}  // namespace ffglex
