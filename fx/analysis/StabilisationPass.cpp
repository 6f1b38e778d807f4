#include "StabilisationPass.h"

#include "shaders/Stabilise.h"

namespace fx {

bool StabilisationPass::Compile() { return program_.Compile(kStabiliseFS); }

void StabilisationPass::Run(PingPongPair& pair, GLuint hostInput, float amin,
                            const ffglex::FFGLScreenQuad& quad) {
  program_.Draw(pair.Write(), quad, [&](ffglex::FFGLShader& shader, PassTextures& textures) {
    textures.Bind("inputTexture", 0, hostInput);
    textures.Bind("prevTex", 1, pair.Read().TextureName());
    shader.Set("amin", amin);
    shader.Set("warm", pair.IgnoresHistory() ? 0.f : 1.f);
  });
  pair.Flip();
  pair.CountDownWarmup();
}

}  // namespace fx
