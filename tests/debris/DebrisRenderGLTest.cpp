// The final picture of the debris stage: the effect output wherever no piece reaches,
// pieces behind the subject hidden by it and those flying at the camera over it, valid
// premultiplied colour everywhere, and the digital pixels on their grid, blinking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "DebrisFixture.h"
#include "DebrisReference.h"

namespace debristest {
namespace {

constexpr int kSolid = 1, kLight = 6, kSparks = 7, kSandDust = 8, kDigital = 9;
constexpr int kWidth = 96, kHeight = 54;

// The picture: an opaque subject on the left half, transparent on the right.
std::array<float, 4> HalfOpaque(float x, float) {
  return x < 0.5f ? std::array<float, 4>{0.8f, 0.4f, 0.2f, 1.f} : std::array<float, 4>{};
}

// The 8-bit value the picture holds for `c`.
float Stored(float c) { return std::lround(c * 255.f) / 255.f; }
// The sampler's conversion of 8-bit values may differ from n / 255 in the last place.
constexpr float kUlp = 1e-6f;

// A piece resting in mid-air (no gravity, no speed, at full life) at (x, y), depth z.
Piece Resting(float x, float y, float z, float size) {
  Piece p;
  p.s0 = {x, y, 0.f, 0.f};
  p.s1 = {1.f, 0.f, 0.f, 0.f};
  p.s2 = {size, 10.f, 0.f, 1.f};
  p.s3 = {z, 0.f, 0.f, 0.f};
  return p;
}

class DebrisRender : public DebrisTest {
 protected:
  // Where a piece at frame position (x, y) and depth z appears: nearer is bigger and
  // further from the centre (camera 2 frame heights away).
  static std::pair<float, float> Projected(float x, float y, float z) {
    const float persp = 2.f / std::max(2.f + z, 0.35f);
    return {0.5f + (x - 0.5f) * persp, 0.5f + (y - 0.5f) * persp};
  }
  // The pixel whose centre is nearest to frame position (x, y).
  std::array<float, 4> At(float x, float y) const {
    return Output(int(x * kWidth), int(y * kHeight));
  }
};

TEST_F(DebrisRender, PixelsNoPieceReachesShowExactlyTheEffect) {
  Prepare(kWidth, kHeight, kSandDust);
  PaintPicture(HalfOpaque);
  FillAtlas({0.2f, 0.6f, 0.9f, 1.f});
  WritePiece(0, Resting(0.75f, 0.6f, 0.f, 0.05f));
  Run();
  EXPECT_GT(At(0.75f, 0.6f)[3], 0.5f) << "the piece is drawn";
  const std::vector<float> pixels = OutputPixels();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float fx = (x + 0.5f) / kWidth, fy = (y + 0.5f) / kHeight;
      // Well outside the piece's reach (1.7 sizes) and above the floor shadow band.
      if (std::hypot((fx - 0.75f) * kWidth / kHeight, fy - 0.6f) < 0.12f || fy < 0.1f) continue;
      const std::array<float, 4> f = HalfOpaque(fx, fy);
      for (int c = 0; c < 4; ++c)
        ASSERT_NEAR(pixels[(size_t(y) * kWidth + x) * 4 + c], Stored(f[c]), kUlp) << x << "," << y;
    }
}

TEST_F(DebrisRender, SubjectHidesPiecesBehindItAndPiecesFlyingAtTheCameraCoverIt) {
  struct Case {
    const char* what;
    float x, z;
    bool shows;  // differs from the effect at the piece's centre
  };
  const Case cases[] = {
      {"behind the opaque subject", 0.25f, 0.f, false},
      {"just behind the layer boundary", 0.25f, -0.05f, false},
      {"flying at the camera over the subject", 0.25f, -0.3f, true},
      {"behind, where the effect is transparent", 0.75f, 0.f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system_.Release();
    Prepare(kWidth, kHeight, kSandDust);
    PaintPicture(HalfOpaque);
    FillAtlas({0.2f, 0.6f, 0.9f, 1.f});
    WritePiece(0, Resting(c.x, 0.6f, c.z, 0.05f));
    Run();
    const auto [x, y] = Projected(c.x, 0.6f, c.z);
    const std::array<float, 4> f = HalfOpaque(x, y);
    const std::array<float, 4> pixel = At(x, y);
    bool same = true;
    for (int ch = 0; ch < 4; ++ch) same = same && std::abs(pixel[ch] - Stored(f[ch])) <= kUlp;
    EXPECT_EQ(!same, c.shows) << pixel[0] << " " << pixel[1] << " " << pixel[2] << " " << pixel[3];
  }
}

TEST_F(DebrisRender, ColourNeverExceedsAlphaWhateverTheGlowAdds) {
  for (int preset : {kLight, kSparks, kSolid}) {
    SCOPED_TRACE(preset);
    system_.Release();
    Prepare(kWidth, kHeight, preset);
    PaintPicture([](float x, float) {
      return x < 0.5f ? std::array<float, 4>{0.9f, 0.9f, 0.9f, 1.f}
                      : std::array<float, 4>{0.1f, 0.05f, 0.f, 0.2f};
    });
    FillAtlas({1.f, 1.f, 1.f, 1.f});
    // Overlapping pieces in both layers, some moving, on both halves.
    for (int i = 0; i < 12; ++i) {
      Piece p = Resting(0.3f + 0.04f * i, 0.3f + 0.03f * i, i % 2 ? -0.4f : 0.2f, 0.04f);
      p.s0[2] = 0.3f * (i % 3);
      WritePiece(i, p);
    }
    Run();
    const std::vector<float> pixels = OutputPixels();
    float brightest = 0.f;
    for (size_t p = 0; p < pixels.size(); p += 4) {
      for (int c = 0; c < 3; ++c) ASSERT_LE(pixels[p + c], pixels[p + 3]) << "pixel " << p / 4;
      ASSERT_LE(pixels[p + 3], 1.f);
      brightest = std::max(brightest, pixels[p + 3]);
    }
    EXPECT_GT(brightest, 0.2f) << "the pieces are drawn";
  }
}

TEST_F(DebrisRender, DigitalPiecesSitOnTheirGridAndBlink) {
  constexpr int kSize = 128;  // square frame: aspect 1
  const float size = 0.05f;   // grid step 0.05: cells of 6.4 pixels
  int shown = 0, hidden = 0;
  Prepare(kSize, kSize, kDigital, {0.f, 0.f, 0.f, 0.f});
  FillAtlas({0.2f, 0.6f, 0.9f, 1.f});
  inputs_.frameInterval = 1.f / 40.f;  // every frame in a new 1/15 s step or the next
  for (int frame = 0; frame < 24; ++frame) {
    const int piece = 17;
    WritePiece(piece, Resting(0.512f, 0.437f, 0.f, size));
    Run();
    // The square sits on the cell (floor(c / q) + 0.5) * q around the centre c.
    const float cellX = (std::floor(0.512f / size) + 0.5f) * size;
    const float cellY = (std::floor(0.437f / size) + 0.5f) * size;
    const bool blinkedOff = H21(float(piece), std::floor(system_.ParticleTime() * 15.f)) < 0.18f;
    const std::array<float, 4> centre = Output(int(cellX * kSize), int(cellY * kSize));
    if (blinkedOff) {
      ++hidden;
      EXPECT_EQ(centre[3], 0.f) << "frame " << frame << ": off in this step";
      continue;
    }
    ++shown;
    EXPECT_GT(centre[3], 0.9f) << "frame " << frame;
    // The square's half-width is 0.7 sizes: drawn inside, empty just outside, on every side.
    const float in = 0.6f * size, out = 0.8f * size;
    for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
      EXPECT_GT(Output(int((cellX + dx * in) * kSize), int((cellY + dy * in) * kSize))[3], 0.9f);
      EXPECT_EQ(Output(int((cellX + dx * out) * kSize), int((cellY + dy * out) * kSize))[3], 0.f);
    }
  }
  EXPECT_GT(shown, 0);
  EXPECT_GT(hidden, 0) << "the piece blinks within 0.6 s";
}

}  // namespace
}  // namespace debristest
