// The program of one analysis pass: the engine's full-screen vertex stage with the shared
// analysis prelude and the pass's fragment body, drawn over a whole target.
#pragma once

#include "PassTextures.h"
#include "RenderTarget.h"
#include "ScreenQuad.h"
#include "Scopes.h"
#include "Shader.h"
#include "SizeRules.h"

namespace fx {

class AnalysisProgram {
 public:
  // Compiles the prelude followed by `body`; false (logged) when it does not build.
  bool Compile(const char* body);
  void Release() { shader_.Release(); }
  bool IsReady() const { return shader_.IsReady(); }

  // Draws one quad into `target` over its whole size. `send(shader, textures)` sets the
  // pass's uniforms and binds its textures; bindings, program and viewport are put back.
  template <typename Send>
  void Draw(const RenderTarget& target, const ffglex::FFGLScreenQuad& quad, Send&& send) {
    Draw(target.FramebufferName(), Size{target.Width(), target.Height()}, quad, send);
  }
  // The same into `framebuffer`, whose attachments are all `size`.
  template <typename Send>
  void Draw(GLuint framebuffer, Size size, const ffglex::FFGLScreenQuad& quad, Send&& send) {
    ffglex::ScopedFBOBinding binding(framebuffer);
    ffglex::ScopedViewport viewport(0, 0, size.width, size.height);
    ffglex::ScopedShaderBinding program(shader_.GetGLID());
    PassTextures textures(shader_);
    send(shader_, textures);
    quad.Draw();
  }

 private:
  ffglex::FFGLShader shader_;
};

}  // namespace fx
