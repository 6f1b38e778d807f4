/*
 * Builds the passes and fields the tests share, runs one frame of field passes over them, and
 * copies targets to and from plain floats. A Rig needs a current GL context from construction to
 * destruction. Each Fields call advances the stored history by one frame, so tests repeat it to
 * get past warm-up.
 */
#include "AnalysisRig.h"

#include <cmath>

#include "AnalysisParams.h"
#include "Scopes.h"

namespace analysis_test {

Readback::Readback(const fx::RenderTarget& target)
    : width(target.Width()), height(target.Height()), rgba(size_t(width) * height * 4) {
  // glReadPixels reads from the read framebuffer, so the caller's binding is saved here and put
  // back afterwards.
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.FramebufferName());
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
}

Texel Readback::At(int x, int y) const {
  // Four floats per texel, row by row: in a field 96 wide, (40, 8) starts at (8 * 96 + 40) * 4 =
  // 3232. Coordinates are not range-checked.
  const float* p = &rgba[(size_t(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

bool Readback::AllFinite() const {
  for (float v : rgba)
    if (!std::isfinite(v)) return false;
  return true;
}

Rig::Rig(fx::Size fieldSize) {
  quad.Initialise();
  EXPECT_TRUE(mask.CompileSampling() && mask.CompileBlur() && mask.CompileSmoothing() &&
              motion.Compile() && physics.Compile() && inertia.Compile() && stab.Compile());
  EXPECT_EQ(fields.Ensure(fieldSize, true, true), fx::FieldSet::Result::Recreated);
}

Rig::~Rig() {
  fields.Release();
  stab.Release();
  mask.Release();
  motion.Release();
  physics.Release();
  inertia.Release();
  quad.Release();
}

void Rig::Fields(const fx::MaskPass::Inputs& maskInputs,
                 const fx::MotionPass::Inputs& motionInputs, float interval, float inertiaValue) {
  mask.Run(fields, maskInputs, quad);
  motion.Run(fields, motionInputs, quad);
  physics.Run(fields, interval, inertiaValue, quad);
}

void Rig::Fields(GLuint input, float interval, float inertiaValue) {
  fx::MaskPass::Inputs maskInputs;
  maskInputs.input = input;
  // At 1/60 s this gives 0.28; longer intervals give a larger weight.
  maskInputs.amin = fx::EdgeSmoothingWeight(0.8f, interval);
  fx::MotionPass::Inputs motionInputs;
  motionInputs.input = input;
  motionInputs.decay = fx::MotionDecayFactor(0.92f, interval);
  Fields(maskInputs, motionInputs, interval, inertiaValue);
}

void Fill(const fx::RenderTarget& target, const Texel& value) {
  ffglex::ScopedFBOBinding framebuffer(target.FramebufferName());
  ffglex::ScopedViewport viewport(0, 0, target.Width(), target.Height());
  glClearColor(value[0], value[1], value[2], value[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  // The clear colour is context state that the scoped bindings do not cover, so it goes back to
  // zero.
  glClearColor(0.f, 0.f, 0.f, 0.f);
}

}  // namespace analysis_test
