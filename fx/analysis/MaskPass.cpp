/*
 * Draws the frame's mask field: samples the input into the mask target, blurs that in two
 * directions, then blends it with the previous field. Run needs a field set that Ensure has
 * accepted, and the three programs built. The pair flips last, so the passes that follow find the
 * new field in Read().
 */
#include "MaskPass.h"

#include "shaders/Blur.h"
#include "shaders/Mask.h"
#include "shaders/MaskSmoothing.h"

namespace fx {

bool MaskPass::CompileSampling() { return sampling_.Compile(kMaskFS); }
bool MaskPass::CompileBlur() { return blur_.Compile(kBlurFS); }
bool MaskPass::CompileSmoothing() { return smoothing_.Compile(kMaskSmoothingFS); }

void MaskPass::Release() {
  sampling_.Release();
  blur_.Release();
  smoothing_.Release();
}

void MaskPass::Run(FieldSet& fields, const Inputs& in, const ffglex::FFGLScreenQuad& quad) {
  const Size size = fields.RecordedSize();
  const float texelX = 1.f / float(size.width), texelY = 1.f / float(size.height);

  sampling_.Draw(fields.Mask(), quad, [&](ffglex::FFGLShader& shader, PassTextures& textures) {
    textures.Bind("inputTexture", 0, in.input);
    shader.Set("maxUV", in.maxU, in.maxV);
    shader.Set("fieldTexel", texelX, texelY);
    shader.Set("maskMode", float(in.maskMode));
    shader.Set("lumaKey", in.lumaKey);
  });

  // The whole frame's mask is 1 everywhere and so are both blurs of it: the mask draw
  // writes them.
  auto blurInto = [&](RenderTarget& target, const RenderTarget& source, float dirX, float dirY,
                      float passIndex) {
    blur_.Draw(target, quad, [&](ffglex::FFGLShader& shader, PassTextures& textures) {
      textures.Bind("src", 0, source.TextureName());
      shader.Set("dir", dirX, dirY);
      shader.Set("passIndex", passIndex);
    });
  };
  if (in.maskMode != kWholeFrame) {
    // A target cannot be read while it is drawn into, so the horizontal blur goes to the scratch
    // target and the vertical one comes back to the mask.
    blurInto(fields.BlurScratch(), fields.Mask(), texelX, 0.f, 0.f);
    blurInto(fields.Mask(), fields.BlurScratch(), 0.f, texelY, 1.f);
  }

  PingPongPair& pair = fields.MaskPair();
  smoothing_.Draw(pair.Write(), quad, [&](ffglex::FFGLShader& shader, PassTextures& textures) {
    textures.Bind("curTex", 0, fields.Mask().TextureName());
    textures.Bind("prevTex", 1, pair.Read().TextureName());
    shader.Set("amin", in.amin);
    // During warm-up the previous member holds nothing worth blending, and 0 tells the shader so.
    shader.Set("warm", pair.IgnoresHistory() ? 0.f : 1.f);
  });
  pair.Flip();
  // Counted only after the draw has asked IgnoresHistory, so this frame still counts as a warm-up
  // frame.
  pair.CountDownWarmup();
}

}  // namespace fx
