/*
 * Builds the reveal program on demand and advances the motion history by one frame, from the
 * changed texels and the previous trail.
 */
#include "RevealPass.h"

#include "shaders/Reveal.h"

namespace fx {

bool RevealPass::EnsureBuilt() {
  // `failed_` keeps a broken shader from being compiled again on every frame; Release clears it.
  if (!program_.IsReady() && !failed_) failed_ = !program_.Compile(kRevealFS);
  return program_.IsReady();
}

void RevealPass::Release() {
  program_.Release();
  failed_ = false;
}

void RevealPass::Run(PingPongPair& reveal, const PingPongPair& stabilised,
                     const RenderTarget& changed, float decay,
                     const ffglex::FFGLScreenQuad& quad) {
  const RenderTarget& target = reveal.Write();
  // Both pairs must be warm: after a restart of the stabilised pair there is no valid earlier
  // frame behind the changed texels, even if the trail itself is intact.
  const bool warm = !reveal.IgnoresHistory() && !stabilised.IgnoresHistory();
  program_.Draw(target, quad, [&](ffglex::FFGLShader& shader, PassTextures& textures) {
    textures.Bind("changedTex", 0, changed.TextureName());
    textures.Bind("histTex", 2, reveal.Read().TextureName());
    shader.Set("texel", 1.f / float(target.Width()), 1.f / float(target.Height()));
    shader.Set("decay", decay);
    shader.Set("warm", warm ? 1.f : 0.f);
  });
  reveal.Flip();
  reveal.CountDownWarmup();
}

}  // namespace fx
