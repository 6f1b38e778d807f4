/*
 * Advances the physics and spring fields by one frame, then low-passes the result for the main
 * pass. PhysicsPass reads the newest mask field, so the mask pass has to run before it;
 * InertiaPass reads the physics pair after its flip, so it comes last. The flow terms are only an
 * intermediate, redrawn on each run.
 */
#include "PhysicsPass.h"

#include "shaders/FlowTerms.h"
#include "shaders/Inertia.h"
#include "shaders/Physics.h"

namespace fx {

bool PhysicsPass::Compile() {
  return flowTerms_.Compile(kFlowTermsFS) && program_.Compile(kPhysicsFS);
}

void PhysicsPass::Run(FieldSet& fields, float interval, float inertia,
                      const ffglex::FFGLScreenQuad& quad) {
  const Size size = fields.RecordedSize();
  PingPongPair& physics = fields.PhysicsPair();
  const float warm = physics.IgnoresHistory() ? 0.f : 1.f;
  // The mask pair's Read() holds this frame's field, while SpringRead() still holds the last
  // frame's spring, because the physics pair has not flipped yet.
  flowTerms_.Draw(fields.FlowTerms(), quad, [&](ffglex::FFGLShader&, PassTextures& textures) {
    textures.Bind("fieldTex", 0, fields.MaskPair().Read().TextureName());
    textures.Bind("physVTex", 1, fields.SpringRead().TextureName());
  });
  // One draw updates spring and physics field together. Both are read from the current index and
  // written to the other one, so no texture is source and target at once.
  program_.Draw(fields.PhysicsWriteFramebuffer(), size, quad,
                [&](ffglex::FFGLShader& shader, PassTextures& textures) {
                  textures.Bind("fieldTex", 0, fields.MaskPair().Read().TextureName());
                  textures.Bind("physTex", 1, physics.Read().TextureName());
                  textures.Bind("physVTex", 2, fields.SpringRead().TextureName());
                  textures.Bind("flowTex", 3, fields.FlowTerms().TextureName());
                  shader.Set("fieldTexel", 1.f / float(size.width), 1.f / float(size.height));
                  shader.Set("dt", interval);
                  shader.Set("warm", warm);
                  shader.Set("inertia", inertia);
                });
  // This flips the spring pair too, which has no index of its own: SpringRead() now returns what
  // was just drawn.
  physics.Flip();
  physics.CountDownWarmup();
}

bool InertiaPass::Compile() { return program_.Compile(kInertiaFS); }

// Needs a field set created with generic inertia, since the target is not allocated otherwise.
void InertiaPass::Run(FieldSet& fields, float aspectYX, const ffglex::FFGLScreenQuad& quad) {
  program_.Draw(fields.Inertia(), quad, [&](ffglex::FFGLShader& shader, PassTextures& textures) {
    textures.Bind("physTex", 0, fields.PhysicsPair().Read().TextureName());
    shader.Set("aspYX", aspectYX);
  });
}

}  // namespace fx
