// Offscreen output of a scaled frame: the main pass draws into a pooled target of the
// render size, and the blit upscales it into the host's framebuffer.
#pragma once

#include "RenderTarget.h"
#include "ScreenQuad.h"
#include "Shader.h"
#include "SizeRules.h"

namespace fx {

class ScaledOutput {
 public:
  ScaledOutput() = default;
  ScaledOutput(const ScaledOutput&) = delete;
  ScaledOutput& operator=(const ScaledOutput&) = delete;

  // The target of the render size to draw the main pass into, or null when the blit
  // program or the pool fails: the main pass then draws directly. A failed build of
  // the blit program is not retried until Release.
  RenderTarget* Acquire(Size render);
  // Draws the target over the current viewport, replacing what is there.
  void Blit(const ffglex::FFGLScreenQuad& quad);
  // Gives the pooled target back and releases the program.
  void Release();

 private:
  ffglex::FFGLShader blit_;
  bool blitFailed_ = false;
  PooledTarget* output_ = nullptr;
  Size size_;
};

}  // namespace fx
