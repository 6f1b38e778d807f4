// The fields feed themselves frame after frame, so one non-finite value would stay for
// good. Inputs with every kind of extreme texel and parameters that are not numbers or lie
// far outside their ranges, then sane frames: no field ever holds NaN or infinity.
#include <cmath>
#include <limits>

#include "AnalysisParams.h"
#include "AnalysisRig.h"

namespace {

using analysis_test::Picture;
using analysis_test::Readback;
using analysis_test::Rig;
using analysis_test::Texel;
using gltest::FloatTexture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AnalysisParams, NonNumbersFallBackAndOtherValuesStayInRange) {
  struct Case {
    float sent, expected;
  };
  // Inertia: range 0..2, default 1.
  const Case cases[] = {{kNaN, 1.f}, {kInf, 2.f}, {-kInf, 0.f}, {1e30f, 2.f},
                        {-3.f, 0.f}, {0.5f, 0.5f}, {2.f, 2.f}};
  for (const Case& c : cases) {
    fx::AnalysisParams params;
    params.inertia = c.sent;
    EXPECT_EQ(params.Sanitised().inertia, c.expected) << "sent " << c.sent;
  }
  fx::AnalysisParams wild;
  wild.edgeSmooth = kNaN;
  wild.motionSens = 7.f;
  wild.motionDecay = 1.f;
  wild.lumaKey = -kInf;
  const fx::AnalysisParams safe = wild.Sanitised();
  EXPECT_EQ(safe.edgeSmooth, 0.8f);
  EXPECT_EQ(safe.motionSens, 1.f);
  EXPECT_EQ(safe.motionDecay, 0.999f);
  EXPECT_EQ(safe.lumaKey, 0.f);
}

class Poisoning : public gltest::GLTest {};

TEST_F(Poisoning, ExtremeInputsAndParametersNeverReachTheFields) {
  constexpr int kSize = 32;
  const float extremes[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 65504.f, 0.5f};
  FloatTexture wild(kSize, kSize, Picture(kSize, kSize, [&](int x, int y) {
                      return Texel{extremes[(x + y) % 7], extremes[(x * 3 + y) % 7],
                                   extremes[(x + 5 * y) % 7], extremes[(2 * x + y) % 7]};
                    }),
                    GL_LINEAR);
  FloatTexture sane(kSize, kSize, Picture(kSize, kSize, [](int x, int) {
                      const float a = x < 16 ? 1.f : 0.f;
                      return Texel{0.4f * a, 0.6f * a, 0.2f * a, a};
                    }),
                    GL_LINEAR);

  fx::AnalysisParams wildParams;
  wildParams.edgeSmooth = kNaN;
  wildParams.motionSens = -kInf;
  wildParams.motionDecay = kInf;
  wildParams.inertia = 1e30f;
  wildParams.lumaKey = kNaN;
  const fx::AnalysisParams params = wildParams.Sanitised();

  Rig rig{fx::Size{48, 16}};
  auto render = [&](const FloatTexture& input, int maskMode) {
    fx::StabStage::Request request;
    request.personScope = true;
    request.edgeSmooth = params.edgeSmooth;
    request.revealWanted = true;
    request.hardwareWidth = request.hardwareHeight = kSize;
    request.render = fx::Size{kSize, kSize};
    rig.stab.Prepare(request);
    fx::StabStage::PassValues values;
    values.hostInput = input.id;
    values.amin = fx::EdgeSmoothingWeight(params.edgeSmooth, 1.f / 60.f);
    values.threshold = 0.14f - 0.11f * params.motionSens;
    values.decay = fx::MotionDecayFactor(params.motionDecay, 1.f / 60.f);
    const GLuint current = rig.stab.Run(values, rig.quad);

    fx::MaskPass::Inputs mask;
    mask.input = current;
    mask.maskMode = maskMode;
    mask.lumaKey = params.lumaKey;
    mask.amin = values.amin;
    fx::MotionPass::Inputs motion;
    motion.input = current;
    motion.sensitivity = params.motionSens;
    motion.decay = values.decay;
    rig.Fields(mask, motion, 1.f / 15.f, params.inertia);
    rig.inertia.Run(rig.fields, 0.5625f, rig.quad);
  };
  auto expectFinite = [&](const char* when) {
    const fx::RenderTarget* targets[] = {
        &rig.fields.MaskPair().Read(),  &rig.fields.MotionPair().Read(),
        &rig.fields.PhysicsPair().Read(), &rig.fields.SpringRead(),
        &rig.fields.Inertia(),          &rig.stab.Stabilised().Read(),
        &rig.stab.Reveal().Read()};
    for (const fx::RenderTarget* target : targets)
      EXPECT_TRUE(Readback(*target).AllFinite()) << when;
  };

  // Wild frames in every mask mode, alternating with a sane subject so the flow and the
  // spring are driven as hard as they can be; then sane frames only.
  for (int frame = 0; frame < 12; ++frame) {
    render(frame % 2 == 0 ? wild : sane, frame % 3);
    expectFinite("during the wild frames");
  }
  for (int frame = 0; frame < 30; ++frame) render(sane, 0);
  expectFinite("after the sane frames");
  // The smoothed mask has recovered the subject.
  const Readback mask(rig.fields.MaskPair().Read());
  EXPECT_NEAR(mask.At(8, 8)[0], 1.f, 2e-3f);
  EXPECT_NEAR(mask.At(40, 8)[0], 0.f, 2e-3f);
}

}  // namespace
