// Debris switched off ("Material" None, or "Debris" at 0.001 or below) keeps its pieces,
// their pictures, the particle clock and the frame counter exactly as they were, and
// switched on again the same pieces fly on. Driven through the engine's frame in the
// shared headless context, over a keyed disc that swings from side to side, with the
// stage's state read back before, during and after the pause.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FXBase.h"
#include "GLTestSupport.h"
#include "Scopes.h"
#include "shaders/PassProbe.h"

namespace {

constexpr int kWidth = 96, kHeight = 54;
constexpr double kFrameInterval = 1.0 / 30.0;
constexpr float kSolid = 3.f;  // "Material": None, Auto, Fragment, Solid, ...

// An effect of the family that shows its input, its person keyed by alpha.
class FigureEffect : public FXBase {
 public:
  FigureEffect() { BuildEffect(kPassProbeFS, false, 1, 0); }
  void Set(const char* name, float value) { FindParam(name)->SetValue(value); }
  using FXBase::Debris;
};

// Everything the debris stage keeps from one frame to the next.
struct Kept {
  std::vector<float> stages[debris::PieceState::kStages];  // 96 x RGBA each
  std::vector<std::uint8_t> atlas;
  float particleTime = 0.f;
  std::uint32_t frameCount = 0;

  float At(int stage, int piece, int channel) const { return stages[stage][piece * 4 + channel]; }
};

Kept Read(const debris::DebrisSystem& system) {
  Kept kept;
  const debris::PieceState& state = system.State();
  for (int stage = 0; stage < debris::PieceState::kStages; ++stage) {
    kept.stages[stage].resize(debris::PieceState::kPieces * 4);
    ffglex::ScopedFBOBinding binding(state.Current(stage).FramebufferName());
    glReadPixels(0, 0, debris::PieceState::kPieces, 1, GL_RGBA, GL_FLOAT, kept.stages[stage].data());
  }
  const fx::RenderTarget& atlas = state.CurrentAtlas();
  kept.atlas.resize(size_t(atlas.Width()) * atlas.Height() * 4);
  ffglex::ScopedFBOBinding binding(atlas.FramebufferName());
  glReadPixels(0, 0, atlas.Width(), atlas.Height(), GL_RGBA, GL_UNSIGNED_BYTE, kept.atlas.data());
  kept.particleTime = system.ParticleTime();
  kept.frameCount = system.FrameCount();
  return kept;
}

template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

void ExpectSame(const Kept& now, const Kept& before) {
  for (int stage = 0; stage < debris::PieceState::kStages; ++stage)
    EXPECT_TRUE(SameBits(now.stages[stage], before.stages[stage])) << "stage " << stage;
  EXPECT_TRUE(SameBits(now.atlas, before.atlas)) << "atlas";
  EXPECT_EQ(now.particleTime, before.particleTime);
  EXPECT_EQ(now.frameCount, before.frameCount);
}

class DebrisPause : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    glGenTextures(1, &input_);
    glBindTexture(GL_TEXTURE_2D, input_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    output_ = std::make_unique<gltest::FloatTarget>(kWidth, kHeight);
    effect_ = std::make_unique<FigureEffect>();
    ASSERT_EQ(effect_->InitGL(FFGLViewportStruct{0, 0, kWidth, kHeight}), FF_SUCCESS);
    effect_->Set("Material", kSolid);
    effect_->Set("Debris", 1.f);
  }
  void TearDown() override {
    effect_->DeInitGL();
    glDeleteTextures(1, &input_);
    output_.reset();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  // One host frame, a frame interval after the last, with the disc where it is then.
  void Frame() {
    const float centre = 0.5f + 0.25f * std::sin(float(frame_) * 0.3f);
    std::vector<std::uint8_t> picture;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const float dx = ((x + 0.5f) / kWidth - centre) * kWidth / kHeight;
        const float dy = (y + 0.5f) / kHeight - 0.5f;
        const bool inside = dx * dx + dy * dy < 0.3f * 0.3f;
        for (std::uint8_t c : {204, 153, 102, 255}) picture.push_back(inside ? c : 0);
      }
    glBindTexture(GL_TEXTURE_2D, input_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    effect_->SetTime(frame_ * kFrameInterval);
    FFGLTextureStruct texture{kWidth, kHeight, kWidth, kHeight, input_};
    FFGLTextureStruct* inputs[] = {&texture};
    ffglex::ScopedFBOBinding binding(output_->framebuffer);
    ffglex::ScopedViewport viewport(0, 0, kWidth, kHeight);
    ASSERT_EQ(effect_->ProcessOpenGL(ProcessOpenGLStruct{1, inputs, output_->framebuffer}), FF_SUCCESS);
    ++frame_;
  }

  int Living() const {
    const Kept kept = Read(effect_->Debris());
    int living = 0;
    for (int i = 0; i < debris::PieceState::kPieces; ++i) living += kept.At(1, i, 0) > 0.f;
    return living;
  }

  std::unique_ptr<FigureEffect> effect_;
  GLuint input_ = 0;
  std::unique_ptr<gltest::FloatTarget> output_;  // the host's framebuffer
  int frame_ = 0;
};

TEST_F(DebrisPause, SwitchedOffTheStageKeepsItsPiecesAndResumesThem) {
  struct Case {
    const char* what;
    const char* parameter;
    float off, on;
  };
  const Case cases[] = {
      {"Material None", "Material", 0.f, kSolid},
      {"Debris at 0.001", "Debris", 0.001f, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    do Frame();
    while (frame_ < 90 && Living() < 4);
    ASSERT_GE(Living(), 4) << "pieces are thrown off the swinging disc";

    const Kept before = Read(effect_->Debris());
    effect_->Set(c.parameter, c.off);
    for (int pause = 0; pause < 4; ++pause) {
      Frame();
      SCOPED_TRACE(pause);
      ExpectSame(Read(effect_->Debris()), before);
    }

    effect_->Set(c.parameter, c.on);
    Frame();
    const Kept after = Read(effect_->Debris());
    EXPECT_NEAR(after.particleTime, before.particleTime + kFrameInterval, 1e-5);
    EXPECT_EQ(after.frameCount, before.frameCount + 1);
    int continued = 0;
    for (int i = 0; i < debris::PieceState::kPieces; ++i) {
      const float life = before.At(1, i, 0);
      if (life < 0.05f) continue;  // dead, or may end in this frame
      SCOPED_TRACE(i);
      // Size, phase seed and life scale are set at birth only; a new piece in the slot
      // would have new ones, full life and the spawned flag.
      for (int channel : {0, 1, 3}) EXPECT_EQ(after.At(2, i, channel), before.At(2, i, channel));
      EXPECT_EQ(after.At(2, i, 2), 0.f) << "not born again";
      // One frame of ageing: 1/30 s of a life of at least 0.6 x 2.2 s.
      EXPECT_LT(after.At(1, i, 0), life);
      EXPECT_GT(after.At(1, i, 0), life - 0.03f);
      ++continued;
    }
    EXPECT_GT(continued, 0);
  }
}

}  // namespace
