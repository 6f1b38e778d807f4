// The motion field from uniform grey inputs: the raw motion's thresholds at both ends of
// the sensitivity, the warm-up, trails that fade at the same rate per second at any frame
// rate, and a still picture fading to no motion while its luma stays.
#include <cmath>

#include "AnalysisParams.h"
#include "AnalysisRig.h"

namespace {

using analysis_test::Picture;
using analysis_test::Readback;
using analysis_test::Rig;
using analysis_test::Smoothstep;
using analysis_test::Texel;
using gltest::FloatTexture;

constexpr float kHalf = 2e-3f;

class MotionField : public analysis_test::RigTest {
 protected:
  MotionField() : RigTest(fx::Size{48, 16}) {}

  // One frame over an opaque grey; returns the motion field's texel (history, raw, luma).
  Texel Frame(float grey, float sens = 0.6f, float decay = 0.92f, float interval = 1.f / 60.f) {
    FloatTexture input(8, 8, Picture(8, 8, [&](int, int) { return Texel{grey, grey, grey, 1}; }));
    fx::MotionPass::Inputs in;
    in.input = input.id;
    in.sensitivity = sens;
    in.decay = fx::MotionDecayFactor(decay, interval);
    rig_->motion.Run(rig_->fields, in, rig_->quad);
    return Readback(rig_->fields.MotionPair().Read()).At(20, 8);
  }

};

TEST_F(MotionField, WarmUpReportsNoMotion) {
  for (const float grey : {0.1f, 0.9f}) {
    const Texel t = Frame(grey);
    EXPECT_EQ(t[0], 0.f);
    EXPECT_EQ(t[1], 0.f);
    EXPECT_NEAR(t[2], grey, kHalf);
  }
}

TEST_F(MotionField, RawMotionThresholdsFollowTheSensitivity) {
  // Sensitivity 0 counts luma changes from 0.14 and fully from 0.37; 1 from 0.012 to 0.05.
  struct Case {
    float sens, change;
  };
  const Case cases[] = {{0, 0.13f},  {0, 0.25f},  {0, 0.38f},
                        {1, 0.011f}, {1, 0.031f}, {1, 0.052f}};
  Frame(0.25f);
  Frame(0.25f);
  for (const Case& c : cases) {
    const double lo = c.sens == 0 ? 0.14 : 0.012, hi = c.sens == 0 ? 0.37 : 0.05;
    Frame(0.25f, c.sens, 0.f);  // back to the base, trail cleared by decay 0
    Frame(0.25f, c.sens, 0.f);
    const Texel t = Frame(0.25f + c.change, c.sens, 0.f);
    EXPECT_NEAR(t[1], Smoothstep(lo, hi, t[2] - 0.25), 0.01) << "sens " << c.sens << " change " << c.change;
    EXPECT_NEAR(t[0], t[1], kHalf);  // with no trail the history is the raw motion
  }
}

TEST_F(MotionField, TrailsFadeAtTheSameRatePerSecondAtAnyFrameRate) {
  // Decay 0.99 per sixtieth of a second: 0.99^60 of the trail is left after one second.
  // The half-float field loses up to a step (1/2048 here) per frame in storage, so 60
  // frames may fall up to 0.03 short.
  const double expected = std::pow(0.99, 60.0);
  for (const int fps : {60, 30}) {
    rig_->fields.Release();  // fresh fields: cleared, warming up
    ASSERT_EQ(rig_->fields.Ensure(fx::Size{48, 16}, true, true), fx::FieldSet::Result::Recreated);
    Frame(0.1f);
    Frame(0.1f);
    ASSERT_NEAR(Frame(0.9f)[0], 1.f, kHalf);  // a full change: the trail starts at 1
    Texel t{};
    for (int frame = 0; frame < fps; ++frame) t = Frame(0.9f, 0.6f, 0.99f, 1.f / float(fps));
    EXPECT_NEAR(t[0], expected - 0.015, 0.015) << fps << " frames per second";
    EXPECT_EQ(t[1], 0.f);
  }
}

TEST_F(MotionField, AStillPictureFadesToNoMotionAndKeepsItsLuma) {
  Frame(0.2f);
  Frame(0.2f);
  ASSERT_GT(Frame(0.7f)[0], 0.99f);
  Texel t{};
  for (int frame = 0; frame < 120; ++frame) t = Frame(0.7f);
  EXPECT_LT(t[0], 1e-3f);
  EXPECT_EQ(t[1], 0.f);
  EXPECT_NEAR(t[2], 0.7f, kHalf);
}

}  // namespace
