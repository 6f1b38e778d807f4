/*
 * Blends the host's picture with the pair's newest member into the next one, then flips the pair
 * so that later reads get the fresh result.
 */
#include "StabilisationPass.h"

#include "shaders/Stabilise.h"

namespace fx {

bool StabilisationPass::Compile() { return program_.Compile(kStabiliseFS); }

void StabilisationPass::Run(PingPongPair& pair, GLuint framebuffer, GLuint hostInput,
                            float amin, float threshold, const ffglex::FFGLScreenQuad& quad) {
  const Size size{pair.Write().Width(), pair.Write().Height()};
  program_.Draw(framebuffer, size, quad, [&](ffglex::FFGLShader& shader, PassTextures& textures) {
    textures.Bind("inputTexture", 0, hostInput);
    textures.Bind("prevTex", 1, pair.Read().TextureName());
    shader.Set("amin", amin);
    shader.Set("warm", pair.IgnoresHistory() ? 0.f : 1.f);
    shader.Set("thr", threshold);
  });
  // The flip must follow the draw, which still needs Read() to be the previous result.
  pair.Flip();
  pair.CountDownWarmup();
}

}  // namespace fx
