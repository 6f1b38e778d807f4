// A field that nothing reads with the controls as they are is not computed, and a control
// change that needs it again brings it back on the next frame as at its first frame:
// cleared and warming up, with nothing of what it held before the pause. Driven through
// the engine's frame of PaneDrop in the shared headless context, over the walking figure.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "GLTestSupport.h"
#include "HostTextures.h"
#include "PICT_PaneDrop.h"
#include "Patterns.h"
#include "Scopes.h"

namespace {

constexpr host::Size kSize{96, 54};
constexpr double kInterval = 1.0 / 30.0;

class Probe : public PICT_PaneDrop {
 public:
  Probe() { SetClockSource(ClockSource::HostTime); }
  void Set(const char* name, float value) { FindParam(name)->SetValue(value); }
  using FXBase::Fields;
};

std::vector<float> Texels(const fx::RenderTarget& target) {
  std::vector<float> texels(size_t(target.Width()) * target.Height() * 4);
  ffglex::ScopedFBOBinding binding(target.FramebufferName());
  glReadPixels(0, 0, target.Width(), target.Height(), GL_RGBA, GL_FLOAT, texels.data());
  return texels;
}

// Whether channel `channel` (or every channel, -1) is 0 at every texel.
bool AllZero(const std::vector<float>& texels, int channel) {
  for (size_t i = 0; i < texels.size(); ++i)
    if ((channel < 0 || int(i % 4) == channel) && texels[i] != 0.f) return false;
  return true;
}

class SkippedFields : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    output_.Resize(kSize);
    probe_ = std::make_unique<Probe>();
    ASSERT_EQ(probe_->InitGL(FFGLViewportStruct{0, 0, kSize.width, kSize.height}), FF_SUCCESS);
  }
  void TearDown() override {
    probe_->DeInitGL();
    input_.Release();
    output_.Release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  void Frame() {
    const double seconds = frame_ * kInterval;
    input_.Upload(host::Premultiplied(host::FigureFrame(kSize, seconds)));
    probe_->SetTime(seconds);
    host::FramebufferScope scope(output_);
    FFGLTextureStruct texture = input_.Record();
    FFGLTextureStruct* inputs[] = {&texture};
    ASSERT_EQ(probe_->ProcessOpenGL(ProcessOpenGLStruct{1, inputs, output_.Name()}), FF_SUCCESS);
    ++frame_;
  }

  std::unique_ptr<Probe> probe_;
  host::InputTexture input_;
  host::HostFramebuffer output_;
  int frame_ = 0;
};

TEST_F(SkippedFields, AFieldNothingReadsStandsStillAndComesBackCleared) {
  struct Case {
    const char* what;
    std::function<void(Probe&, bool)> setNeeded;
    std::function<fx::RenderTarget&(Probe&)> field;
    int channel;  // what a first frame leaves at 0 (-1: everything)
  };
  const Case cases[] = {
      // Only the debris stage reads the motion field; its trail (r) starts empty.
      {"motion, read by the debris",
       [](Probe& p, bool on) {
         p.Set("Material", on ? 3.f : 0.f);  // Solid, or None
         p.Set("Debris", 1.f);
       },
       [](Probe& p) -> fx::RenderTarget& { return p.Fields().MotionPair().Read(); }, 0},
      // Only the inertia low-pass reads the physics field; a first frame holds no motion.
      {"physics, read through Inertia",
       [](Probe& p, bool on) { p.Set("Inertia", on ? 1.f : 0.f); },
       [](Probe& p) -> fx::RenderTarget& { return p.Fields().PhysicsPair().Read(); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setNeeded(*probe_, true);
    for (int i = 0; i < 20; ++i) Frame();
    const std::vector<float> before = Texels(c.field(*probe_));
    ASSERT_FALSE(AllZero(before, c.channel)) << "the walking figure moves the field";

    c.setNeeded(*probe_, false);
    for (int i = 0; i < 3; ++i) {
      Frame();
      const std::vector<float> paused = Texels(c.field(*probe_));
      EXPECT_EQ(std::memcmp(paused.data(), before.data(), before.size() * sizeof(float)), 0)
          << "not computed while nothing reads it";
    }

    c.setNeeded(*probe_, true);
    Frame();
    EXPECT_TRUE(AllZero(Texels(c.field(*probe_)), c.channel)) << "back as at a first frame";
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(AllZero(Texels(c.field(*probe_)), c.channel)) << "and moving again";
    c.setNeeded(*probe_, false);
  }
}

}  // namespace
