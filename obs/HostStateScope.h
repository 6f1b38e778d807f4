// OBS's GL state around one engine frame. OBS draws with its own state left in place
// (its program, textures and sampler objects on many units, blending on, sRGB writes as
// the source wants) and caches some of it, while the engine expects an FFGL host's
// default state and hands it back that way. The scope writes down everything the engine
// may touch or read, sets the default state for it, and at its end puts back exactly what
// OBS had. The framebuffer bindings and the viewport are kept: the engine draws into the
// bound framebuffer at the bound viewport and gives them back itself.
#pragma once

#include <GL/glew.h>

namespace obsfront {

class HostStateScope {
 public:
  static constexpr int kUnits = 16;  // texture units saved; the engine uses fewer

  HostStateScope();
  ~HostStateScope();
  HostStateScope(const HostStateScope&) = delete;
  HostStateScope& operator=(const HostStateScope&) = delete;

 private:
  GLint program_ = 0, activeUnit_ = 0, vertexArray_ = 0;
  GLint arrayBuffer_ = 0, uniformBuffer_ = 0, packBuffer_ = 0, unpackBuffer_ = 0;
  GLint textures2D_[kUnits] = {}, samplers_[kUnits] = {};
  GLboolean blend_ = GL_FALSE, depthTest_ = GL_FALSE, cull_ = GL_FALSE, scissor_ = GL_FALSE,
            stencil_ = GL_FALSE, srgbWrites_ = GL_FALSE, depthMask_ = GL_TRUE;
  GLboolean colourMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLint blendSrcRGB_ = GL_ONE, blendDstRGB_ = GL_ZERO, blendSrcAlpha_ = GL_ONE,
        blendDstAlpha_ = GL_ZERO, blendEquationRGB_ = GL_FUNC_ADD,
        blendEquationAlpha_ = GL_FUNC_ADD, depthFunc_ = GL_LESS, frontFace_ = GL_CCW;
  GLint polygonMode_[2] = {GL_FILL, GL_FILL};
  GLint unpackAlignment_ = 4, packAlignment_ = 4;
};

}  // namespace obsfront
