// Textures one pass reads. Each is bound on its unit and its sampler uniform set; when the
// pass ends every unit it used is unbound and unit 0 is the active unit again, which is
// the state the host expects the context in.
#pragma once

#include <GL/glew.h>

#include <vector>

#include "Shader.h"

namespace fx {

class PassTextures {
 public:
  explicit PassTextures(ffglex::FFGLShader& shader) : shader_(shader) {}
  PassTextures(const PassTextures&) = delete;
  PassTextures& operator=(const PassTextures&) = delete;
  ~PassTextures() {
    for (GLuint unit : units_) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
  }

  // Binds `texture` on `unit` and points the sampler `name` at it.
  void Bind(const char* name, GLuint unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
    shader_.Set(name, int(unit));
    units_.push_back(unit);
  }

 private:
  ffglex::FFGLShader& shader_;
  std::vector<GLuint> units_;
};

}  // namespace fx
