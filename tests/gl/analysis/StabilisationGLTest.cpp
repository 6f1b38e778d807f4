// The stab stage on small inputs: the smoothed alpha against a model of the blend with
// 8-bit storage, the warm-up, the colour a vanishing pixel keeps, and the stabilised
// copy covering the whole allocated input.
#include <algorithm>
#include <cmath>

#include "AnalysisParams.h"
#include "AnalysisRig.h"

namespace {

using analysis_test::Picture;
using analysis_test::Readback;
using analysis_test::Rig;
using analysis_test::Texel;
using gltest::FloatTexture;

constexpr int kSize = 8;
constexpr float kStep = 1.f / 255.f;  // the stabilised pair is 8-bit

// Person scope, Edge_Smooth 0.8, no reveal, over a kSize x kSize input at full scale.
fx::StabStage::Request PersonRequest() {
  fx::StabStage::Request request;
  request.personScope = true;
  request.edgeSmooth = 0.8f;
  request.hardwareWidth = request.hardwareHeight = kSize;
  request.render = fx::Size{kSize, kSize};
  return request;
}

class Stabilisation : public analysis_test::RigTest {
 protected:
  Stabilisation() : RigTest(fx::Size{16, 16}) {}

  // One frame of the stage over a uniform input of straight colour `rgb` and `alpha`;
  // returns the stabilised texel.
  Texel Frame(const Texel& straight, float alpha, float amin) {
    const std::vector<float> texels = Picture(kSize, kSize, [&](int, int) {
      return Texel{straight[0] * alpha, straight[1] * alpha, straight[2] * alpha, alpha};
    });
    FloatTexture input(kSize, kSize, texels);
    EXPECT_TRUE(rig_->stab.Prepare(PersonRequest()));
    fx::StabStage::PassValues values;
    values.hostInput = input.id;
    values.amin = amin;
    const GLuint current = rig_->stab.Run(values, rig_->quad);
    EXPECT_EQ(current, rig_->stab.Stabilised().Read().TextureName());
    return Readback(rig_->stab.Stabilised().Read()).At(3, 4);
  }
  Texel Frame(const Texel& straight, float alpha) { return Frame(straight, alpha, kAmin); }

  // Edge_Smooth 0.8 at 60 frames per second: 1 - 0.72.
  const float kAmin = fx::EdgeSmoothingWeight(0.8f, 1.f / 60.f);
};

TEST_F(Stabilisation, SmoothingWeightFollowsTheRatePerSecond) {
  EXPECT_NEAR(kAmin, 0.28f, 1e-5f);
  // One frame at 30 per second keeps what two frames at 60 keep.
  EXPECT_NEAR(1.f - fx::EdgeSmoothingWeight(0.8f, 1.f / 30.f), 0.72f * 0.72f, 1e-5f);
  EXPECT_NEAR(fx::EdgeSmoothingWeight(1.f, 1.f / 60.f), 0.1f, 1e-5f);
  EXPECT_EQ(fx::EdgeSmoothingWeight(0.f, 1.f / 60.f), 1.f);
}

TEST_F(Stabilisation, WarmUpPassesAlphaThenSmallChangesAreSmoothedAndLargeOnesPass) {
  const Texel white{1, 1, 1, 1};
  // Warm-up: the input alpha unchanged, even where it flickers.
  EXPECT_NEAR(Frame(white, 0.5f)[3], 0.5f, kStep);
  EXPECT_NEAR(Frame(white, 0.6f)[3], 0.6f, kStep);

  // A flicker between 0.5 and 0.6 closes the fraction amin of the gap per frame (the
  // model stores each frame in 8 bits, as the pair does) and stays between the two.
  float model = std::round(0.6f * 255.f) / 255.f;
  for (int frame = 0; frame < 12; ++frame) {
    const float target = frame % 2 == 0 ? 0.5f : 0.6f;
    model = std::round((model + kAmin * (target - model)) * 255.f) / 255.f;
    const float alpha = Frame(white, target)[3];
    EXPECT_NEAR(alpha, model, 1.5f * kStep) << "frame " << frame;
    EXPECT_GT(alpha, 0.5f + kStep);
    EXPECT_LT(alpha, 0.6f - kStep);
  }

  // A step of 0.45 or more passes at once, both ways.
  EXPECT_NEAR(Frame(white, 0.f)[3], 0.f, kStep);
  EXPECT_NEAR(Frame(white, 1.f)[3], 1.f, kStep);
  EXPECT_NEAR(Frame(white, 0.f)[3], 0.f, kStep);
}

TEST_F(Stabilisation, AVanishingPixelKeepsItsLastColour) {
  const Texel orange{0.8f, 0.4f, 0.2f, 1}, blue{0, 0, 1, 1};
  for (int frame = 0; frame < 4; ++frame) Frame(orange, 0.1f);
  // The input nearly vanishes (and turns blue): a drop below 0.1 follows at the rate
  // amin, from the stored 26/255, and the colour stays the old orange.
  const Texel out = Frame(blue, 0.01f);
  const float stored = 26.f / 255.f;
  ASSERT_NEAR(out[3], stored + kAmin * (0.01f - stored), 1.5f * kStep);
  // Colour steps of 1/255 at an alpha of about 19/255.
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(out[c] / out[3], orange[c], 0.1f) << "channel " << c;
}

TEST_F(Stabilisation, AFadingPixelFadesAllTheWayOut) {
  // The input's alpha steps from 13/255 to 0, a change small enough to be smoothed. The
  // smoothed alpha follows 13/255 x (1 - amin)^n, never a whole step behind, and is 0 by
  // the frame after that has fallen below half a step: stored in 8 bits, a last move of
  // less than half a step would otherwise round back and hold it at 1/255 (at 4/255 with
  // Edge_Smooth 1) for good.
  const Texel white{1, 1, 1, 1};
  for (const float edgeSmooth : {0.8f, 1.f})
    for (const int fps : {60, 30}) {
      SCOPED_TRACE(testing::Message() << "Edge_Smooth " << edgeSmooth << " at " << fps << " fps");
      const float amin = fx::EdgeSmoothingWeight(edgeSmooth, 1.f / float(fps));
      Frame(white, 1.f, amin);  // large changes pass at once
      ASSERT_NEAR(Frame(white, 13 * kStep, amin)[3], 13 * kStep, 0.5f * kStep);
      const int frames = int(std::ceil(std::log(0.5 / 13) / std::log(1.0 - amin))) + 1;
      float alpha = 0;
      int firstBehind = 0;
      for (int frame = 1; frame <= frames; ++frame) {
        alpha = Frame(white, 0.f, amin)[3];
        if (!firstBehind && alpha >= 13 * kStep * std::pow(1.f - amin, float(frame)) + kStep)
          firstBehind = frame;
      }
      EXPECT_EQ(firstBehind, 0) << "a step behind the smoothing";
      EXPECT_EQ(alpha, 0.f) << "after " << frames << " frames";
    }
}

TEST_F(Stabilisation, CoversTheWholeAllocatedInputSoMaxUVKeepsItsMeaning) {
  // A 6 x 5 picture in an 8 x 8 texture; the padding is a loud red.
  const std::vector<float> texels = Picture(kSize, kSize, [](int x, int y) {
    return x < 6 && y < 5 ? Texel{0, float(x) / 8.f, float(y) / 8.f, 1} : Texel{1, 0, 0, 1};
  });
  FloatTexture input(kSize, kSize, texels);
  ASSERT_TRUE(rig_->stab.Prepare(PersonRequest()));
  fx::StabStage::PassValues values;
  values.hostInput = input.id;
  rig_->stab.Run(values, rig_->quad);

  const Readback out(rig_->stab.Stabilised().Read());
  ASSERT_EQ(out.width, kSize);
  ASSERT_EQ(out.height, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(out.At(x, y)[c], texels[(size_t(y) * kSize + x) * 4 + c], kStep)
            << x << "," << y;
}

TEST_F(Stabilisation, RevealCountsTheChangedTexelsAmongTheNineAroundEach) {
  // Opaque grey, then the same with a scatter of texels (corners and edges among them)
  // turned much lighter. A texel shows fresh motion by how many of the nine around it
  // changed, texels outside the picture repeating the edge: smoothstep(2.5, 5, count).
  auto changed = [](int x, int y) { return (x * 3 + y * 5) % 7 < 3 || (x == 0 && y == 0); };
  auto frame = [&](bool moved) {
    FloatTexture input(kSize, kSize, Picture(kSize, kSize, [&](int x, int y) {
      const float grey = moved && changed(x, y) ? 0.8f : 0.2f;
      return Texel{grey, grey, grey, 1};
    }));
    fx::StabStage::Request request = PersonRequest();
    request.revealWanted = true;
    EXPECT_TRUE(rig_->stab.Prepare(request));
    fx::StabStage::PassValues values;
    values.hostInput = input.id;
    values.amin = kAmin;
    values.threshold = 0.074f;
    values.decay = 0.9f;
    rig_->stab.Run(values, rig_->quad);
  };
  for (int warmUp = 0; warmUp < 3; ++warmUp) frame(false);
  frame(true);

  const Readback reveal(rig_->stab.Reveal().Read());
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      int count = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
          count += changed(std::clamp(x + i, 0, kSize - 1), std::clamp(y + j, 0, kSize - 1));
      const float fresh = float(analysis_test::Smoothstep(2.5, 5.0, count));
      // The history was empty: the fresh motion is all it holds.
      EXPECT_NEAR(reveal.At(x, y)[0], fresh, kStep) << x << "," << y << ": " << count << " changed";
    }
}

TEST_F(Stabilisation, StageSkipsWithoutPersonScopeOrSmoothingAndRunsForTheReveal) {
  FloatTexture input(kSize, kSize, std::vector<float>(kSize * kSize * 4, 0.5f));
  struct Case {
    bool personScope;
    float edgeSmooth;
    bool reveal;
    bool runs;
  };
  const Case cases[] = {{true, 0.8f, false, true},  {false, 0.8f, false, false},
                        {true, 0.001f, false, false}, {false, 0.f, true, true}};
  for (const Case& c : cases) {
    fx::StabStage::Request request;
    request.personScope = c.personScope;
    request.edgeSmooth = c.edgeSmooth;
    request.revealWanted = c.reveal;
    request.hardwareWidth = request.hardwareHeight = kSize;
    request.render = fx::Size{kSize, kSize};
    EXPECT_EQ(rig_->stab.Prepare(request), c.runs);
    fx::StabStage::PassValues values;
    values.hostInput = input.id;
    const GLuint current = rig_->stab.Run(values, rig_->quad);
    EXPECT_EQ(current != input.id, c.runs);
    EXPECT_EQ(rig_->stab.RevealActive(), c.reveal);
  }
}

}  // namespace
