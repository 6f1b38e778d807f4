// Textures one pass reads. Each is bound on its unit and its sampler uniform set; when the
// pass ends every unit it used is unbound and unit 0 is the active unit again, which is
// the state the host expects the context in.
#pragma once

#include <GL/glew.h>

#include <cstdint>

#include "Shader.h"

namespace fx {

class PassTextures {
 public:
  explicit PassTextures(ffglex::FFGLShader& shader) : shader_(shader) {}
  PassTextures(const PassTextures&) = delete;
  PassTextures& operator=(const PassTextures&) = delete;
  ~PassTextures() {
    for (GLuint unit = 0; unit < 32; ++unit) {
      if (!(units_ & (1u << unit))) continue;
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
  }

  // Binds `texture` on `unit` (below 32) and points the sampler `name` at it.
  void Bind(const char* name, GLuint unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
    shader_.Set(name, int(unit));
    units_ |= 1u << unit;
  }

 private:
  ffglex::FFGLShader& shader_;
  std::uint32_t units_ = 0;  // one bit per unit used
};

}  // namespace fx
