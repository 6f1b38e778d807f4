// The reveal history from uniform grey inputs: once the picture holds still, a trail fades
// at the rate Motion_Decay asks per sixtieth of a second, at any frame rate, all the way
// to nothing.
#include <cmath>

#include "AnalysisParams.h"
#include "AnalysisRig.h"

namespace {

using analysis_test::Picture;
using analysis_test::Readback;
using analysis_test::Texel;
using gltest::FloatTexture;

constexpr int kSize = 8;

class RevealField : public analysis_test::RigTest {
 protected:
  RevealField() : RigTest(fx::Size{16, 16}) {}

  // One frame of the stab stage with the reveal over an opaque grey; returns the reveal
  // texel (the history in r).
  Texel Frame(float grey, float motionDecay, float interval) {
    FloatTexture input(kSize, kSize, Picture(kSize, kSize, [&](int, int) {
                         return Texel{grey, grey, grey, 1};
                       }));
    fx::StabStage::Request request;
    request.revealWanted = true;
    request.hardwareWidth = request.hardwareHeight = kSize;
    request.render = fx::Size{kSize, kSize};
    EXPECT_TRUE(rig_->stab.Prepare(request));
    fx::StabStage::PassValues values;
    values.hostInput = input.id;
    values.threshold = 0.14f - 0.11f * 0.6f;
    values.decay = fx::MotionDecayFactor(motionDecay, interval);
    rig_->stab.Run(values, rig_->quad);
    return Readback(rig_->stab.Reveal().Read()).At(3, 4);
  }
};

TEST_F(RevealField, ATrailFadesAtTheDecaysRateToNothingAtAnyFrameRate) {
  // A full change starts the trail at 1. A second later d^60 of it is left (half floats
  // lose up to a step of 1/2048 a frame in storage); by the time d^(60 t) falls below a
  // thousandth, and one second more, it is below a thousandth too. Stored in 8 bits it
  // stopped where one frame's decay was less than half a step.
  for (const float decay : {0.9f, 0.99f})
    for (const int fps : {60, 30}) {
      SCOPED_TRACE(testing::Message() << "Motion_Decay " << decay << " at " << fps << " fps");
      const float interval = 1.f / float(fps);
      for (int frame = 0; frame < 3; ++frame) Frame(0.1f, decay, interval);  // past the warm-up
      ASSERT_EQ(Frame(0.9f, decay, interval)[0], 1.f);

      const double fadeSeconds = std::log(1e-3) / (60.0 * std::log(double(decay)));
      const int frames = int(std::ceil((fadeSeconds + 1.0) * fps));
      for (int frame = 1; frame <= frames; ++frame) {
        const Texel t = Frame(0.9f, decay, interval);
        if (frame == fps) {
          EXPECT_NEAR(t[0], std::pow(decay, 60.0), 0.03) << "after a second";
        }
        if (frame == frames) {
          EXPECT_LT(t[0], 1e-3f) << "after " << frame << " frames";
        }
      }
    }
}

}  // namespace
