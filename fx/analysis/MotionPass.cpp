/*
 * Draws the next motion field from the current input and the previous field, then flips the pair
 * so that Read() gives the new one. The field set must have been created with motion analysis,
 * which is what allocates this pair.
 */
#include "MotionPass.h"

#include "shaders/Motion.h"

namespace fx {

bool MotionPass::Compile() { return program_.Compile(kMotionFS); }

void MotionPass::Run(FieldSet& fields, const Inputs& in, const ffglex::FFGLScreenQuad& quad) {
  const Size size = fields.RecordedSize();
  PingPongPair& pair = fields.MotionPair();
  program_.Draw(pair.Write(), quad, [&](ffglex::FFGLShader& shader, PassTextures& textures) {
    textures.Bind("inputTexture", 0, in.input);
    textures.Bind("prevTex", 1, pair.Read().TextureName());
    shader.Set("maxUV", in.maxU, in.maxV);
    shader.Set("fieldTexel", 1.f / float(size.width), 1.f / float(size.height));
    shader.Set("sens", in.sensitivity);
    shader.Set("decay", in.decay);
    // Taken before the count-down below, so the first draw after a restart still ignores the old
    // trail.
    shader.Set("warm", pair.IgnoresHistory() ? 0.f : 1.f);
  });
  pair.Flip();
  pair.CountDownWarmup();
}

}  // namespace fx
