// The mask field from small inputs: the three mask sources, the luma key's soft band, the
// two blurs against the Gaussian kernel sums of a step edge, and the temporal smoothing.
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

// Half floats hold about three decimal digits.
constexpr float kHalf = 2e-3f;

class MaskField : public analysis_test::RigTest {
 protected:
  MaskField() : RigTest(fx::Size{kWidth, kHeight}) {}

  // The mask field after one frame (the first, which takes the raw field).
  Readback FirstFrame(const FloatTexture& input, int maskMode, float lumaKey = 0.12f) {
    fx::MaskPass::Inputs in;
    in.input = input.id;
    in.maskMode = maskMode;
    in.lumaKey = lumaKey;
    rig_->mask.Run(rig_->fields, in, rig_->quad);
    return Readback(rig_->fields.MaskPair().Read());
  }

  static constexpr int kWidth = 96, kHeight = 16;
};

TEST_F(MaskField, SourcesOnATransparentAndAnOpaquePicture) {
  struct Case {
    const char* what;
    Texel input;
    int mode;
    float mask, luma;
  };
  const Case cases[] = {
      {"transparent, alpha", {0, 0, 0, 0}, 0, 0, 0},
      {"transparent, luma key", {0, 0, 0, 0}, 1, 0, 0},
      {"transparent, whole frame", {0, 0, 0, 0}, 2, 1, 0},
      {"half-covered grey, alpha", {0.25f, 0.25f, 0.25f, 0.5f}, 0, 0.5f, 0.25f},
      {"opaque white, luma key", {1, 1, 1, 1}, 1, 1, 1},
      {"unknown mode reads alpha", {0.3f, 0.3f, 0.3f, 0.6f}, 7, 0.6f, 0.3f},
  };
  for (const Case& c : cases) {
    FloatTexture input(8, 8, Picture(8, 8, [&](int, int) { return c.input; }));
    const Readback field = FirstFrame(input, c.mode);
    for (int y = 0; y < kHeight; y += 5)
      for (int x = 0; x < kWidth; x += 7) {
        const Texel t = field.At(x, y);
        EXPECT_NEAR(t[0], c.mask, kHalf) << c.what;
        EXPECT_NEAR(t[1], c.mask, kHalf) << c.what;  // blurs of a uniform mask
        EXPECT_NEAR(t[2], c.mask, kHalf) << c.what;
        EXPECT_NEAR(t[3], c.luma, kHalf) << c.what;
      }
  }
}

TEST_F(MaskField, WholeFrameGivesTheFieldsOfAnOpaquePictureUnderAlpha) {
  // The whole frame draws single samples in place of the blurs; an opaque picture under
  // the alpha source runs the blurs and must give the same fields, frame after frame
  // through the smoothing, as both then cover everything.
  Rig alpha(fx::Size{kWidth, kHeight});
  for (int frame = 0; frame < 4; ++frame) {
    FloatTexture input(kWidth, kHeight, Picture(kWidth, kHeight, [&](int x, int y) {
      const float r = float((x * 7 + y * 3 + frame * 11) % 23) / 22.f;
      return Texel{r, 1.f - r, float((x + frame) % 5) / 4.f, 1.f};
    }));
    fx::MaskPass::Inputs in;
    in.input = input.id;
    in.amin = fx::EdgeSmoothingWeight(0.8f, 1.f / 60.f);
    alpha.mask.Run(alpha.fields, in, alpha.quad);
    in.maskMode = fx::MaskPass::kWholeFrame;
    rig_->mask.Run(rig_->fields, in, rig_->quad);

    const Readback expected(alpha.fields.MaskPair().Read());
    const Readback wholeFrame(rig_->fields.MaskPair().Read());
    for (size_t i = 0; i < expected.rgba.size(); ++i)
      ASSERT_EQ(wholeFrame.rgba[i], expected.rgba[i])
          << "frame " << frame << ", texel " << i / 4 << ", channel " << i % 4;
  }
}

TEST_F(MaskField, LumaKeyHasASoftBandAroundTheKey) {
  // Opaque greys: key 0.12 takes nothing below 0.08 and everything above 0.16.
  for (const float grey : {0.05f, 0.08f, 0.1f, 0.12f, 0.14f, 0.16f, 0.3f}) {
    FloatTexture input(8, 8, Picture(8, 8, [&](int, int) { return Texel{grey, grey, grey, 1}; }));
    const Readback field = FirstFrame(input, 1, 0.12f);
    EXPECT_NEAR(field.At(40, 8)[0], Smoothstep(0.08, 0.16, grey), kHalf) << "grey " << grey;
  }
}

TEST_F(MaskField, BlursAreTheGaussiansOfAStepEdge) {
  // Alpha 0 left of texel column 48, 1 from there on, at the field's own resolution.
  FloatTexture input(kWidth, kHeight,
                     Picture(kWidth, kHeight, [](int x, int) { return Texel{0, 0, 0, x >= 48 ? 1.f : 0.f}; }));
  const Readback field = FirstFrame(input, 0);

  // Reference: the kernel sums over the step, with the edge clamped, written out from
  // the kernels (small: exp(-i^2/8), i = -4..4; large: exp(-i^2/32) every third texel,
  // i = -7..7). The vertical pass leaves a picture that is uniform in y unchanged.
  auto stepBlur = [](int x, int reach, double spread, int stride) {
    double sum = 0, weights = 0;
    for (int i = -reach; i <= reach; ++i) {
      const double w = std::exp(-double(i * i) / spread);
      const int at = std::clamp(x + i * stride, 0, kWidth - 1);
      sum += w * (at >= 48 ? 1.0 : 0.0);
      weights += w;
    }
    return sum / weights;
  };
  for (int x = 20; x < 76; ++x) {
    const Texel t = field.At(x, 8);
    EXPECT_NEAR(t[0], x >= 48 ? 1.f : 0.f, kHalf) << "x " << x;
    EXPECT_NEAR(t[1], stepBlur(x, 4, 8.0, 1), kHalf) << "x " << x;
    EXPECT_NEAR(t[2], stepBlur(x, 7, 32.0, 3), kHalf) << "x " << x;
  }
}

TEST_F(MaskField, SmoothingFollowsSmallChangesAtTheRateAndLargeOnesAtOnce) {
  const float amin = fx::EdgeSmoothingWeight(0.8f, 1.f / 60.f);
  auto frame = [&](float alpha) {
    FloatTexture input(8, 8, Picture(8, 8, [&](int, int) { return Texel{0, 0, 0, alpha}; }));
    fx::MaskPass::Inputs in;
    in.input = input.id;
    in.amin = amin;
    rig_->mask.Run(rig_->fields, in, rig_->quad);
    return Readback(rig_->fields.MaskPair().Read()).At(40, 8)[0];
  };
  // Two warm-up frames take the raw field.
  EXPECT_NEAR(frame(0.2f), 0.2f, kHalf);
  EXPECT_NEAR(frame(0.25f), 0.25f, kHalf);
  // A change of 0.05 (below 0.06) moves by amin of it; one of 0.5 passes at once.
  EXPECT_NEAR(frame(0.3f), 0.25f + amin * 0.05f, kHalf);
  EXPECT_NEAR(frame(0.85f), 0.85f, kHalf);
}

}  // namespace
