// Textures one pass reads. Each is bound on its unit and its sampler uniform set; when the
// pass ends every unit it used is unbound and unit 0 is the active unit again, which is
// the state the host expects the context in.
#pragma once

#include <GL/glew.h>

#include <algorithm>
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
    const GLint location = shader_.FindUniform(name);
    if (texture != 0 && location >= 0 && bound_ < kMaxBound) boundLocations_[bound_++] = location;
  }

  // Points every 2D sampler of the program that has no texture of this pass at `blank`
  // on kBlankUnit, so that none reads whatever another pass or instance left on its unit.
  // Samplers bound afterwards take their own unit again.
  void BindBlankToTheRest(GLuint blank) {
    bool blankBound = false;
    for (GLint location : shader_.SamplerLocations()) {
      if (std::find(boundLocations_, boundLocations_ + bound_, location) !=
          boundLocations_ + bound_)
        continue;
      if (!blankBound) {
        glActiveTexture(GL_TEXTURE0 + kBlankUnit);
        glBindTexture(GL_TEXTURE_2D, blank);
        glActiveTexture(GL_TEXTURE0);
        units_ |= 1u << kBlankUnit;
        blankBound = true;
      }
      glUniform1i(location, GLint(kBlankUnit));
    }
  }

  // The unit of the blank texture: one that no effect pass binds anything else on.
  static constexpr GLuint kBlankUnit = 14;

 private:
  static constexpr int kMaxBound = 32;
  ffglex::FFGLShader& shader_;
  std::uint32_t units_ = 0;  // one bit per unit used
  GLint boundLocations_[kMaxBound] = {};  // samplers pointed at a texture of this pass
  int bound_ = 0;
};

}  // namespace fx
