// PaneDrop's layer and main programs compiled for a frame's settings (its mode, and what
// Frost 0, Volume_3D 0, Inertia 0 and motion reveal off leave out) draw what the general
// programs draw with the same settings: both are run on pane tables from the real pre pass, with
// a subject in the mask, a displacement in the physics and inertia fields and motion in
// the reveal field, so every path a define removes would show if it drifted.
#include "EffectParameters.h"
#include "GLTestSupport.h"
#include "PICT_PaneDrop.h"
#include "PaneDropShaders.h"
#include "Specialisation.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

using gltest::FloatTexture;

constexpr int kWidth = 64, kHeight = 32, kField = 16;
// Half a step of an 8-bit output: the two programs may fold the same arithmetic in a
// different order, never by a visible amount.
constexpr double kTolerance = 0.5 / 255;

// A field of kField x kField / 2 texels from f(u, v).
template <typename F>
std::unique_ptr<FloatTexture> Field(F f) {
  std::vector<float> texels;
  for (int y = 0; y < kField / 2; ++y)
    for (int x = 0; x < kField; ++x) {
      const auto v = f((x + 0.5f) / kField, (y + 0.5f) / (kField / 2));
      texels.insert(texels.end(), v.begin(), v.end());
    }
  return std::make_unique<FloatTexture>(kField, kField / 2, texels, GL_LINEAR);
}

class Specialised : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    general_ = std::make_unique<PaneDropPasses>();
    ASSERT_EQ(general_->Failure(), "");
    specialisations_ = PaneDropSpecialisations();
    for (fx::Specialisation& s : fx::WrapperSpecialisations(true, true))
      specialisations_.push_back(std::move(s));

    // A premultiplied picture with partly transparent parts, a round subject on the left,
    // a body displaced to the right and moving at the top.
    std::vector<float> picture;
    for (int y = 0; y < kHeight * 2; ++y)
      for (int x = 0; x < kWidth * 2; ++x) {
        const float u = (x + 0.5f) / (kWidth * 2), v = (y + 0.5f) / (kHeight * 2);
        const float a = 0.55f + 0.45f * std::cos(9 * u * v);
        picture.insert(picture.end(), {u * a, v * a, 0.3f * a, a});
      }
    input_ = std::make_unique<FloatTexture>(kWidth * 2, kHeight * 2, picture, GL_LINEAR);
    mask_ = Field([](float u, float v) {
      const float in = std::hypot(u * 2 - 0.5f, v - 0.5f) < 0.3f ? 1.f : 0.f;
      return std::array<float, 4>{in, in, in, 0.5f};
    });
    physics_ = Field([](float u, float v) {
      return std::array<float, 4>{0, 0, 0.015f * std::sin(6 * v), -0.012f * u};
    });
    inertia_ = Field([](float u, float v) {
      return std::array<float, 4>{0.015f * std::sin(6 * v), -0.012f * u, 0, 1};
    });
    reveal_ = Field([](float, float v) { return std::array<float, 4>{v, 0, 0, 0}; });
  }

  std::string Defines(const Settings& settings) const {
    return fx::SpecialisationDefines(specialisations_, [&](const char* name) {
      const auto found = settings.find(name);
      return found == settings.end() ? std::nullopt : std::optional<float>(found->second);
    });
  }

  // The frame of `passes` at `settings` and `time`.
  std::vector<float> Draw(const PaneDropPasses& passes, const Settings& settings, float time) const {
    FrameInputs inputs;
    inputs.input = input_->id;
    inputs.mask = mask_->id;
    inputs.physics = physics_->id;
    inputs.reveal = reveal_->id;
    inputs.inertia = inertia_->id;
    inputs.field = {kField, kField / 2};
    return passes.Frame(settings, time, {kWidth, kHeight}, inputs);
  }

  std::unique_ptr<PaneDropPasses> general_;
  std::vector<fx::Specialisation> specialisations_;
  std::unique_ptr<FloatTexture> input_, mask_, physics_, reveal_, inertia_;
};

TEST_F(Specialised, EveryVariantDrawsAsTheGeneralProgram) {
  struct Case {
    const char* what;
    Settings changes;
    float time;
    std::vector<const char*> compiledIn;
  };
  const Settings allOff = {{"Frost", 0}, {"Volume_3D", 0}, {"Inertia", 0}, {"Motion_Mode", 0}};
  const Settings allOn = {{"Frost", 0.6f}, {"Volume_3D", 0.8f}, {"Inertia", 2}, {"Motion_Mode", 1},
                          {"Motion", 0.8f}, {"Thickness", 1}};
  const std::vector<const char*> offNames = {"PANE_NO_FROST", "PANE_NO_VOLUME", "FX_INERTIA_OFF",
                                             "FX_REVEAL_OFF"};
  std::vector<Case> cases;
  const char* const modes[] = {"falling mirrors", "shatter", "horizontal strips", "vertical strips"};
  for (int mode = 0; mode < 4; ++mode) {
    Settings off = allOff, on = allOn;
    off["Mode"] = on["Mode"] = float(mode);
    cases.push_back({modes[mode], off, 1.3f, offNames});
    cases.push_back({modes[mode], on, 1.3f, {}});
  }
  cases.push_back({"shatter while it cracks, Count 4", {{"Mode", 1}, {"Count", 4}, {"Frost", 0}}, 0.3f,
                   {"PANE_NO_FROST", "PANE_NO_VOLUME", "FX_REVEAL_OFF"}});
  cases.push_back({"mirrors, 40 pieces of the picture", {{"Count", 40}, {"Content", 1}}, 2.1f,
                   {"PANE_NO_VOLUME", "FX_REVEAL_OFF"}});
  cases.push_back({"reveal asked for at Motion 0", {{"Motion_Mode", 1}, {"Motion", 0}}, 1.3f,
                   {"PANE_NO_VOLUME", "FX_REVEAL_OFF"}});
  cases.push_back({"volume just above its threshold", {{"Volume_3D", 0.002f}}, 1.3f, {"FX_REVEAL_OFF"}});

  for (const Case& c : cases) {
    Settings settings = PaneDropDefaults();
    for (const auto& [name, value] : c.changes) settings[name] = value;
    const std::string defines = Defines(settings);
    SCOPED_TRACE(std::string(c.what) + "\n" + defines);
    EXPECT_NE(defines.find("#define PANE_MODE " + std::to_string(int(settings["Mode"]))),
              std::string::npos);
    for (const char* name : offNames) {
      const bool expected = std::find(c.compiledIn.begin(), c.compiledIn.end(), std::string(name)) !=
                            c.compiledIn.end();
      EXPECT_EQ(defines.find(name) != std::string::npos, expected) << name;
    }
    const PaneDropPasses specialised(defines);
    ASSERT_EQ(specialised.Failure(), "");

    const std::vector<float> expected = Draw(*general_, settings, c.time);
    const std::vector<float> actual = Draw(specialised, settings, c.time);
    double worst = 0;
    for (size_t k = 0; k < expected.size(); ++k) worst = std::max(worst, double(std::abs(actual[k] - expected[k])));
    EXPECT_LE(worst, kTolerance);
  }
}

TEST_F(Specialised, TheFieldsMakeEverySwitchShow) {
  // Each switch turned on alone changes the general program's picture: the comparisons
  // above would see a variant that dropped its work.
  Settings off = PaneDropDefaults();
  for (const auto& [name, value] : Settings{{"Frost", 0}, {"Volume_3D", 0}, {"Inertia", 0}}) off[name] = value;
  const std::vector<float> plain = Draw(*general_, off, 1.3f);
  for (const auto& [name, value] :
       Settings{{"Frost", 0.6f}, {"Volume_3D", 0.8f}, {"Inertia", 2}, {"Motion_Mode", 1}}) {
    Settings on = off;
    on[name] = value;
    const std::vector<float> shown = Draw(*general_, on, 1.3f);
    double largest = 0;
    for (size_t k = 0; k < plain.size(); ++k) largest = std::max(largest, double(std::abs(shown[k] - plain[k])));
    EXPECT_GT(largest, 0.01) << name;
  }
}

}  // namespace
