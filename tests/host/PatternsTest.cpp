/*
 * Checks the two generated pictures by their properties instead of stored references: the same
 * time gives the same pixels, the scene is opaque and rich in colours, and the figure moves, rests
 * and turns back. For the figure, the alpha channel is reduced to pixel counts and the mean x of
 * the opaque pixels.
 */
#include <gtest/gtest.h>

#include <set>

#include "Patterns.h"

namespace host {
namespace {

constexpr Size kSize{96, 54};

struct AlphaCounts {
  int transparent = 0, soft = 0, opaque = 0;
  double opaqueCentreX = 0;
};

AlphaCounts CountAlpha(const Image& image) {
  AlphaCounts counts;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t alpha = image.Pixel(x, y)[3];
      if (alpha == 0) ++counts.transparent;
      else if (alpha == 255) ++counts.opaque, counts.opaqueCentreX += x;
      else ++counts.soft;
    }
  // Without opaque pixels the centre stays 0 instead of dividing by zero.
  if (counts.opaque) counts.opaqueCentreX /= counts.opaque;
  return counts;
}

TEST(Patterns, AreFunctionsOfTime) {
  for (auto draw : {SceneFrame, FigureFrame}) {
    EXPECT_EQ(draw(kSize, 1.25).rgba, draw(kSize, 1.25).rgba);
    EXPECT_NE(draw(kSize, 1.25).rgba, draw(kSize, 1.5).rgba);
    EXPECT_EQ(draw({17, 9}, 0.0).Dimensions(), (Size{17, 9}));
  }
}

TEST(Patterns, SceneIsOpaqueAndColourful) {
  const Image scene = SceneFrame(kSize, 2.0);
  std::set<uint32_t> colours;
  for (uint32_t y = 0; y < scene.height; ++y)
    for (uint32_t x = 0; x < scene.width; ++x) {
      const uint8_t* p = scene.Pixel(x, y);
      EXPECT_EQ(p[3], 255);
      // The three channels are packed into one 24-bit key, so the set counts distinct colours.
      colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    }
  EXPECT_GT(colours.size(), 500u);
}

TEST(Patterns, FigureIsKeyedWithSoftEdgeWalksAndStops) {
  const AlphaCounts early = CountAlpha(FigureFrame(kSize, 2.0));
  const AlphaCounts later = CountAlpha(FigureFrame(kSize, 2.5));
  // 96 * 54 / 2 = 2592, so more than half of the picture must be fully transparent.
  EXPECT_GT(early.transparent, int(kSize.width * kSize.height / 2));
  EXPECT_GT(early.opaque, 100);
  EXPECT_GT(early.soft, 20);
  EXPECT_GT(later.opaqueCentreX, early.opaqueCentreX + 2);
  // From 3 s to 4.5 s it stands still, then walks back.
  EXPECT_EQ(FigureFrame(kSize, 3.2).rgba, FigureFrame(kSize, 4.3).rgba);
  EXPECT_LT(CountAlpha(FigureFrame(kSize, 6.0)).opaqueCentreX,
            CountAlpha(FigureFrame(kSize, 4.4)).opaqueCentreX - 2);

  const Image figure = FigureFrame(kSize, 2.0);
  // The bottom right corner is not part of this check.
  for (auto [x, y] : {std::pair{0u, 0u}, {kSize.width - 1, 0u}, {0u, kSize.height - 1}})
    EXPECT_EQ(figure.Pixel(x, y)[3], 0);
}

}  // namespace
}  // namespace host
