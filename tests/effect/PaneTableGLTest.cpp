// PaneDrop's pre pass drawn as the engine draws it (the assembled pre variant behind the
// SDK prelude, into a 40 x 5 RGBA32F target with the uniforms the engine sends), read
// back and compared pane by pane with the motion model worked out on the CPU, and the
// values it derives from each pane's angles and seed with those worked out from the
// table's own.
#include "EffectParameters.h"
#include "GLTestSupport.h"
#include "GpuHashes.h"
#include "PaneMotion.h"
#include "PaneDropShaders.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <utility>

namespace {

using gltest::FloatTarget;
using gltest::Program;
using gltest::SetUniform;
using pane_motion::Params;

// Tolerance of a table value, GPU float against the CPU model in double with the GPU's
// hash values: |difference| <= kAbsolute + kRelative * |value|. The model adds terms of
// up to a few hundred (g tau age after tens of seconds of fall, spin rate x age) that
// cancel to a few units, so a float keeps about 1e-7 of the largest term; exp, sin and
// cos on the GPU are good to about 1e-6 relative. Seen: below 6e-6.
constexpr double kAbsolute = 2e-4;
constexpr double kRelative = 2e-5;

// Every parameter uniform at the value the engine would send: the defaults of the
// table, with the motion parameters of `params`.
void SendParameters(const Program& program, const Params& params) {
  const std::vector<std::pair<const char*, float>> values = {
      {"Mode", params.mode},     {"Content", 0},         {"Count", params.count},
      {"Size", params.size},     {"Rate", params.rate},  {"Gravity", params.gravity},
      {"Spin", params.spin},     {"Tilt_3D", params.tilt}, {"Glass", 0.7f},
      {"Tint", 0.25f},           {"Floor", params.floor}, {"Shadow", 0.6f},
      {"Frost", 0.35f},          {"Thickness", 0.5f},    {"Volume_3D", 0},
      {"Mix", 1},                {"Motion_Mode", 0},     {"Motion", 1},
      {"Motion_Sens", 0.6f},     {"Motion_Decay", 0.92f}, {"Debris", 0.35f},
      {"Collide", 1},            {"Ground", 1},          {"Material", 0},
      {"Edge_Smooth", 0.8f},     {"Inertia", 1},         {"Scope", 0},
      {"Mask_Source", 0},        {"Luma_Key", 0.12f},    {"Render_Scale", 0}};
  for (const auto& [name, value] : values) SetUniform(program, name, value);
}

constexpr int kRows = 5;
constexpr double kThickness = 0.5;  // as SendParameters() sends it
const char* const kValueNames[4 * kRows] = {
    "pos.x", "pos.y", "ang",    "flip",   "scale",   "alpha",   "z",     "sd",     "home.x", "home.y",
    "cos ang", "sin ang", "cos flip", "side.x", "side.y", "glint", "sides", "apothem", "row 4 z", "row 4 w"};

class PaneTable : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    pre_ = gltest::EffectProgram(PaneDropShaders().pre);
    ASSERT_NE(pre_->id, 0u) << pre_->log;
    hashes_ = std::make_unique<pane_motion::GpuHashes>();
  }

  // The table the pre pass draws for a render size of width x height at `time`.
  std::vector<float> Draw(const Params& params, float time, float width, float height) {
    SendParameters(*pre_, params);
    SetUniform(*pre_, "time", time);
    SetUniform(*pre_, "resolution", width, height);
    SetUniform(*pre_, "maxUV", 0.625f, 0.75f);  // a host texture larger than the picture
    SetUniform(*pre_, "preTexel", 1.0f / 40.0f, 1.0f / kRows);
    FloatTarget target(40, kRows);
    gltest::DrawQuad(*pre_, target);
    return target.Read();
  }

  std::unique_ptr<Program> pre_;
  std::unique_ptr<pane_motion::GpuHashes> hashes_;  // needs the context: made in SetUp
};

struct Case {
  const char* what;
  Params params;
  float width, height;
  std::vector<float> times;
};

Params With(Params params, float Params::*field, float value) {
  params.*field = value;
  return params;
}

TEST_F(PaneTable, EveryPaneFollowsTheMotionModel) {
  const Params mirrors;
  Params shatter, slicesH, slicesV;
  shatter.mode = 1;
  slicesH.mode = 2;
  slicesV.mode = 3;
  Params wild = mirrors;  // fast rain: many panes on the floor, bouncing and settling
  wild.gravity = 3, wild.spin = 3, wild.tilt = 1, wild.count = 40, wild.rate = 2;
  Params drift = With(mirrors, &Params::gravity, 0);  // life 13.2, no fall
  drift.size = 0.6f;

  const std::vector<Case> cases = {
      {"falling mirrors, defaults", mirrors, 160, 90, {0.f, 1.3f, 3.7f, 11.3f, 29.9f}},
      {"falling mirrors, heavy and fast: bounces and rests", wild, 160, 90, {0.4f, 2.2f, 7.9f}},
      {"falling mirrors, no gravity: drift to a stop", drift, 64, 48, {0.5f, 9.1f}},
      {"falling mirrors, no floor", With(mirrors, &Params::floor, 0), 160, 90, {5.3f, 17.7f}},
      {"falling mirrors, no spin", With(mirrors, &Params::spin, 0), 160, 90, {6.1f}},
      {"falling mirrors, spin without flip", With(mirrors, &Params::tilt, 0), 160, 90, {6.1f}},
      {"shatter: whole, flying, resting, fading", shatter, 160, 90,
       {0.2f, 1.0f, 2.3f, 2.75f, 6.5f}},
      {"shatter, 40 cells at 4:3, 20 s cycle", With(With(shatter, &Params::count, 40),
                                                     &Params::rate, 0.05f),
       64, 48, {4.9f, 7.5f, 19.5f}},
      {"shatter, 7 cells, no floor", With(With(shatter, &Params::count, 7), &Params::floor, 0),
       160, 90, {1.9f}},
      {"horizontal strips, 4", With(slicesH, &Params::count, 4), 64, 36, {0.f, 1.2f, 2.0f, 2.6f}},
      {"horizontal strips, Count 20.5 acts as 21; the bottom one starts below the floor line",
       With(slicesH, &Params::count, 20.5f), 160, 90, {0.f, 1.5f, 2.2f}},
      {"horizontal strips barely falling: they land slower than 0.05 per second",
       With(With(With(slicesH, &Params::count, 4), &Params::gravity, 0.01f), &Params::rate, 0.05f),
       64, 36, {15.f}},
      {"vertical strips, 40, no floor", With(With(slicesV, &Params::count, 40), &Params::floor, 0),
       160, 90, {0.7f, 1.9f}},
      {"vertical strips, Count 20.4 acts as 20, heavy", With(With(slicesV, &Params::count, 20.4f),
                                                              &Params::gravity, 3),
       160, 90, {2.1f}},
  };

  for (const Case& c : cases)
    for (float time : c.times) {
      std::ostringstream where;
      where << c.what << " at time " << time;
      SCOPED_TRACE(where.str());
      const std::vector<float> table = Draw(c.params, time, c.width, c.height);
      const double aspect = double(c.width) / double(c.height);

      hashes_->Read(c.params, time);

      // Columns past Count are never read by the main pass.
      const int count = int(c.params.count + 0.5f);
      for (int i = 0; i < count; ++i) {
        const pane_motion::Pane pane = pane_motion::Motion(i, c.params, time, aspect, *hashes_);
        ASSERT_GT(pane.margin, 1e-4) << "pane " << i << " sits on a decision: choose another time";
        const auto value = [&](int v) { return table[size_t((v / 4) * 40 + i) * 4 + v % 4]; };
        const auto motion = pane_motion::MotionRows(pane);
        for (int v = 0; v < int(motion.size()); ++v)
          EXPECT_NEAR(value(v), motion[v], kAbsolute + kRelative * std::abs(motion[v]))
              << "pane " << i << " " << kValueNames[v];
        // From the table's own angles and seed: GPU sin and cos are good to about 1e-6.
        const auto derived = pane_motion::DerivedRows(value(2), value(3), value(7), kThickness);
        for (int d = 0; d < int(derived.size()); ++d)
          EXPECT_NEAR(value(int(motion.size()) + d), derived[d], 1e-5)
              << "pane " << i << " " << kValueNames[motion.size() + d];
      }
    }
}

}  // namespace
