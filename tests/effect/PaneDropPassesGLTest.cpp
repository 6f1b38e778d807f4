// The passes the GL tests draw are the engine's: PaneDrop's frame drawn by the engine, in
// the shared headless context, equals the frame the tests' fixture draws pass by pass from
// the same input at the same settings and time, in every mode and with the picture riding
// the body. A fixture that drew other vertex counts, blended otherwise or bound a texture
// elsewhere than the engine would show here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "HostTextures.h"
#include "PICT_PaneDrop.h"
#include "PaneDropShaders.h"
#include "Patterns.h"

namespace {

constexpr host::Size kSize{96, 54};
// The engine may draw a program compiled for the settings, the fixture draws the general
// one: they fold the same arithmetic differently, by at most half an 8-bit step (see the
// specialisation tests).
constexpr double kTolerance = 0.5 / 255;

class Engine : public PICT_PaneDrop {
 public:
  Engine() { SetClockSource(ClockSource::HostTime); }
  void Set(const std::string& name, float value) { FindParam(name.c_str())->SetValue(value); }
};

class PaneDropPassesMatch : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    passes_ = std::make_unique<PaneDropPasses>();
    ASSERT_EQ(passes_->Failure(), "");
    input_.Upload(host::Premultiplied(host::SceneFrame(kSize, 0.4)));
  }
  void TearDown() override { input_.Release(); }

  // The engine's first frame at `settings` and `time`.
  std::vector<float> EngineFrame(const Settings& settings, float time) {
    Engine engine;
    EXPECT_EQ(engine.InitGL(FFGLViewportStruct{0, 0, kSize.width, kSize.height}), FF_SUCCESS);
    for (const auto& [name, value] : settings) engine.Set(name, value);
    engine.SetTime(time);
    gltest::FloatTarget target(int(kSize.width), int(kSize.height));
    GLint framebuffer = 0, viewport[4];
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, GLsizei(kSize.width), GLsizei(kSize.height));
    FFGLTextureStruct texture = input_.Record();
    FFGLTextureStruct* inputs[] = {&texture};
    EXPECT_EQ(engine.ProcessOpenGL(ProcessOpenGLStruct{1, inputs, target.framebuffer}), FF_SUCCESS);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    engine.DeInitGL();
    return target.Read();
  }

  std::unique_ptr<PaneDropPasses> passes_;
  host::InputTexture input_;
};

TEST_F(PaneDropPassesMatch, TheFixtureDrawsTheEnginesFrame) {
  struct Case {
    const char* what;
    Settings changes;
    float time;
  };
  const Case cases[] = {
      {"falling mirrors, thick, Count 40", {{"Count", 40}, {"Thickness", 1}}, 2.3f},
      {"shatter flying", {{"Mode", 1}, {"Count", 23}}, 1.6f},
      {"horizontal strips on the floor", {{"Mode", 2}, {"Shadow", 1}}, 2.6f},
      {"vertical strips, Count 4", {{"Mode", 3}, {"Count", 4}}, 1.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings = PaneDropDefaults();
    settings["Inertia"] = 0;
    for (const auto& [name, value] : c.changes) settings[name] = value;
    const std::vector<float> engine = EngineFrame(settings, c.time);
    FrameInputs inputs;
    inputs.input = input_.Name();
    const std::vector<float> fixture =
        passes_->Frame(settings, c.time, {int(kSize.width), int(kSize.height)}, inputs);
    double worst = 0;
    for (size_t k = 0; k < engine.size(); ++k) worst = std::max(worst, double(std::abs(engine[k] - fixture[k])));
    EXPECT_LE(worst, kTolerance);

    // The panes change the picture: the comparison saw them.
    settings["Mix"] = 0;
    const std::vector<float> picture =
        passes_->Frame(settings, c.time, {int(kSize.width), int(kSize.height)}, inputs);
    size_t changed = 0;
    for (size_t k = 0; k < engine.size(); k += 4) changed += std::abs(engine[k] - picture[k]) > 0.02f;
    EXPECT_GT(changed, engine.size() / 4 / 20);
  }
}

}  // namespace
