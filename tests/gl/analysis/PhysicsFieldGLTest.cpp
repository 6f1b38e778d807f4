// The physics field from a keyed edge that moves at a known speed and from hand-set
// spring states: the body velocity the flow finds, its decay when the body stops, the
// spring's overshoot and settling, the drive by Inertia and the displacement's bound.
#include <cmath>

#include "AnalysisParams.h"
#include "AnalysisRig.h"

namespace {

using analysis_test::Fill;
using analysis_test::Picture;
using analysis_test::Readback;
using analysis_test::Rig;
using analysis_test::Texel;
using gltest::FloatTexture;

constexpr int kFieldWidth = 120, kFieldHeight = 40;
constexpr int kInputWidth = 480, kInputHeight = 160;

// An opaque grey body left of `edge` (in picture units), with a soft rim two input texels
// wide, on a transparent background.
FloatTexture EdgeAt(double edge) {
  return FloatTexture(kInputWidth, kInputHeight,
                      Picture(kInputWidth, kInputHeight, [&](int x, int) {
                        const double u = (x + 0.5) / kInputWidth;
                        const float a = float(std::clamp(0.5 + (edge - u) * kInputWidth / 2.0, 0.0, 1.0));
                        return Texel{0.5f * a, 0.5f * a, 0.5f * a, a};
                      }),
                      GL_LINEAR);
}

class PhysicsField : public analysis_test::RigTest {
 protected:
  PhysicsField() : RigTest(fx::Size{kFieldWidth, kFieldHeight}) {}

  // A frame of the fields over the edge at `edge`; returns the physics field.
  Readback Frame(double edge, float interval = 1.f / 60.f, float inertia = 1.f) {
    FloatTexture input = EdgeAt(edge);
    rig_->Fields(input.id, interval, inertia);
    return Readback(rig_->fields.PhysicsPair().Read());
  }

  // The largest |displacement| over the field.
  static float LargestDisplacement(const Readback& field) {
    float largest = 0;
    for (int y = 0; y < field.height; ++y)
      for (int x = 0; x < field.width; ++x)
        largest = std::max({largest, std::abs(field.At(x, y)[2]), std::abs(field.At(x, y)[3])});
    return largest;
  }

};

TEST_F(PhysicsField, AMovingEdgeGivesItsVelocityAndAStoppedOneComesToRest) {
  const double speed = 0.12;  // picture widths per second, rightwards
  double edge = 0.4;
  for (int frame = 0; frame < 2; ++frame) {
    const Readback warm = Frame(edge += speed / 60);
    EXPECT_EQ(warm.At(48, 20)[0], 0.f) << "warm-up frame " << frame;
  }
  Readback field = Frame(edge);
  for (int frame = 0; frame < 40; ++frame) field = Frame(edge += speed / 60);

  // At the edge the flow finds the speed (the solve's regularisation and the blend with
  // the remembered velocity keep it a few percent below), and no vertical motion.
  const int at = int(edge * kFieldWidth);
  const Texel t = field.At(at, kFieldHeight / 2);
  EXPECT_NEAR(t[0], speed, 0.25 * speed);
  EXPECT_NEAR(t[1], 0.0, 0.1 * speed);
  // The displacement never leaves its bound.
  EXPECT_LT(LargestDisplacement(field), 0.08f + 1e-4f);

  // The body stops: its velocity and the spring return to rest.
  for (int frame = 0; frame < 180; ++frame) field = Frame(edge);
  for (int x = 0; x < kFieldWidth; x += 3) {
    EXPECT_LT(std::abs(field.At(x, kFieldHeight / 2)[0]), 0.05 * speed) << "x " << x;
    EXPECT_LT(std::abs(field.At(x, kFieldHeight / 2)[2]), 1e-3f) << "x " << x;
  }
}

TEST_F(PhysicsField, InertiaDrivesTheSpringAndTheDisplacementStaysBounded) {
  struct Case {
    float inertia;
    bool moves;
  };
  for (const Case c : {Case{0.f, false}, Case{2.f, true}}) {
    rig_->fields.Release();
    ASSERT_EQ(rig_->fields.Ensure(fx::Size{kFieldWidth, kFieldHeight}, true, true),
              fx::FieldSet::Result::Recreated);
    // The body jumps back and forth: the hardest drive the flow can report.
    float largest = 0;
    for (int frame = 0; frame < 60; ++frame) {
      const Readback field = Frame(frame % 8 < 4 ? 0.45 : 0.5, 1.f / 15.f, c.inertia);
      ASSERT_TRUE(field.AllFinite());
      largest = std::max(largest, LargestDisplacement(field));
    }
    if (c.moves) {
      EXPECT_GT(largest, 0.01f) << "Inertia " << c.inertia;
      EXPECT_LE(largest, 0.08f + 1e-4f) << "Inertia " << c.inertia;  // half-float rounding
    } else {
      EXPECT_EQ(largest, 0.f) << "Inertia " << c.inertia;
    }
  }
}

TEST_F(PhysicsField, TheSpringOvershootsByAboutAThirdAndSettlesAtAnyFrameInterval) {
  // A whole-frame subject at rest: nothing for the flow, so the spring swings freely from
  // a displacement set by hand. Damping ratio 0.35: the first swing past rest reaches
  // exp(-pi 0.35 / sqrt(1 - 0.35^2)) = 0.31 of the start.
  const double overshoot = std::exp(-M_PI * 0.35 / std::sqrt(1.0 - 0.35 * 0.35));
  FloatTexture input(8, 8, Picture(8, 8, [](int, int) { return Texel{0.5f, 0.5f, 0.5f, 1}; }));
  for (const float interval : {1.f / 60.f, 1.f / 15.f}) {
    rig_->fields.Release();
    ASSERT_EQ(rig_->fields.Ensure(fx::Size{kFieldWidth, kFieldHeight}, true, true),
              fx::FieldSet::Result::Recreated);
    rig_->Fields(input.id, interval);
    rig_->Fields(input.id, interval);
    const float start = 0.05f;
    Fill(rig_->fields.PhysicsPair().Read(), Texel{0, 0, start, -start});
    Fill(rig_->fields.SpringRead(), Texel{0, 0, 1, 0.5f});

    float lowest = start, last = start;
    for (double t = 0; t < 3.0; t += interval) {
      rig_->Fields(input.id, interval);
      const Texel d = Readback(rig_->fields.PhysicsPair().Read()).At(60, 20);
      EXPECT_NEAR(d[3], -d[2], 1e-4f);
      EXPECT_LE(std::abs(d[2]), start + 1e-4f) << "interval " << interval;
      lowest = std::min(lowest, d[2]);
      last = d[2];
    }
    if (interval < 0.02f) {
      EXPECT_NEAR(-lowest / start, overshoot, 0.05) << "interval " << interval;
    }
    EXPECT_LT(std::abs(last), 0.01f * start) << "interval " << interval;
  }
}

}  // namespace
