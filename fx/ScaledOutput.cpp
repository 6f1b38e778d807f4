/*
 * Lends out a pooled target for a reduced-size frame and later stretches it over the viewport with
 * its own program; Blit needs a preceding successful Acquire.
 */
#include "ScaledOutput.h"

#include "PassTextures.h"
#include "Scopes.h"
#include "shaders/Blit.h"
#include "shaders/FullScreen.h"

namespace fx {

RenderTarget* ScaledOutput::Acquire(Size render) {
  // Built on first use; the failure flag keeps later frames from compiling again.
  if (!blit_.IsReady() && !blitFailed_) blitFailed_ = !blit_.Compile(kFullScreenVS, kBlitFS);
  if (blit_.IsReady() && TargetPool::Instance().Acquire(output_, render.width, render.height)) {
    size_ = render;
    return &output_->target;
  }
  size_ = Size{};
  return nullptr;
}

void ScaledOutput::Blit(const ffglex::FFGLScreenQuad& quad) {
  ffglex::ScopedShaderBinding program(blit_.GetGLID());
  PassTextures textures(blit_);
  textures.Bind("src", 0, output_->target.TextureName());
  quad.Draw();
}

void ScaledOutput::Release() {
  TargetPool::Instance().Return(output_);
  blit_.Release();
  blitFailed_ = false;
  size_ = Size{};
}

}  // namespace fx
