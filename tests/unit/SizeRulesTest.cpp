// Size rules of the render targets and the frame. Every expected value is worked out by
// hand from the rules: field height, render scale and size, stabilised input, echo,
// state and pre sizes.
#include "SizeRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace fx {
// Readable sizes in failure messages.
std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << size.width << " x " << size.height;
}
}  // namespace fx

namespace {

using fx::Size;

TEST(FieldSize, IsFixedWidthAtTheViewportAspect) {
  struct Case {
    Size viewport;
    int height;
  } const cases[] = {
      {{1920, 1080}, 270},  // 480 * 1080 / 1920
      {{1080, 1920}, 853},  // 853.33 rounds down
      {{640, 480}, 360},
      {{4000, 100}, 16},   // 12 lifted to the minimum
      {{10000, 100}, 16},  // 4.8 lifted to the minimum
      {{0, 0}, 480},       // an empty viewport counts as 1 x 1
      {{480, 1920}, 1920},  // the tallest aspect kept as it is
      {{8, 1920}, 1920},    // taller strips are capped
      {{1, 100000}, 1920},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "viewport " << c.viewport);
    EXPECT_EQ(fx::FieldHeight(c.viewport.width, c.viewport.height), c.height);
    EXPECT_EQ(fx::FieldSize(c.viewport.width, c.viewport.height), (Size{480, c.height}));
  }
}

TEST(RenderScale, AutoScalesOnlyWellAbove3840x2160) {
  struct Case {
    Size frame;
    float scale;
  } const cases[] = {
      {{1920, 1080}, 1.0f},  // r = 2
      {{3840, 2160}, 1.0f},  // r = 1
      {{4096, 2160}, 1.0f},  // r = 0.968, at or above 0.92
      {{7680, 4320}, 0.5f},  // r = 0.5
      {{4200, 2400}, 0.90711f},  // r = sqrt(8294400 / 10080000), below 0.92
      {{0, 0}, 1.0f},        // no pixels
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame);
    EXPECT_NEAR(fx::RenderScale(fx::kRenderScaleAuto, c.frame.width, c.frame.height), c.scale,
                1e-5f);
  }
}

TEST(RenderScale, FixedOptionsIgnoreTheFrameAndOtherIndicesAreAuto) {
  struct Case {
    int index;
    float scale;
  } const cases[] = {
      {fx::kRenderScaleFull, 1.0f}, {fx::kRenderScale75, 0.75f}, {fx::kRenderScale50, 0.5f},
      {4, 0.5f},  // unknown: auto, which gives 0.5 at 7680 x 4320
      {-1, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index);
    EXPECT_EQ(fx::RenderScale(c.index, 7680, 4320), c.scale);
  }
  EXPECT_EQ(fx::RenderScaleOptionIndex(2.5f), 3);  // halves away from zero
  EXPECT_EQ(fx::RenderScaleOptionIndex(0.49f), 0);
  EXPECT_EQ(fx::RenderScaleOptionIndex(1.0f), 1);
  EXPECT_TRUE(fx::IsScaled(0.75f));
  EXPECT_TRUE(fx::IsScaled(0.998f));
  EXPECT_FALSE(fx::IsScaled(0.999f));
  EXPECT_FALSE(fx::IsScaled(1.0f));
}

TEST(RenderSize, RoundsHalvesAwayAndKeepsAtLeast16) {
  struct Case {
    Size frame;
    float scale;
    Size render;
    int unclampedHeight;
  } const cases[] = {
      {{20, 20}, 0.5f, {16, 16}, 10},  // "50%" on a tiny viewport: the minimum
      {{7680, 4320}, 0.5f, {3840, 2160}, 2160},
      {{1920, 1080}, 0.75f, {1440, 810}, 810},
      {{1366, 768}, 0.75f, {1025, 576}, 576},  // 1024.5 rounds up
      {{4200, 2400}, 0.907114f, {3810, 2177}, 2177},
      {{1920, 1080}, 1.0f, {1920, 1080}, 1080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " at " << c.scale);
    EXPECT_EQ(fx::RenderSize(c.frame, c.scale), c.render);
    EXPECT_EQ(fx::UnclampedRenderHeight(c.frame.height, c.scale), c.unclampedHeight);
  }
}

TEST(StabilisedInputSize, IsTheAllocatedSizeCappedAtTheRenderSizeWhenScaled) {
  struct Case {
    const char* what;
    std::uint32_t hardwareWidth, hardwareHeight;
    Size render;
    bool scaled;
    Size expected;
  } const cases[] = {
      {"full scale keeps padding", 1920, 1088, {1920, 1080}, false, {1920, 1088}},
      {"scaled caps both sides", 1920, 1088, {960, 540}, true, {960, 540}},
      {"scaled smaller input stays", 640, 480, {3840, 2160}, true, {640, 480}},
      {"scaled caps one side", 1920, 400, {960, 540}, true, {960, 400}},
      {"empty input is 1 x 1", 0, 0, {1920, 1080}, false, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fx::StabilisedInputSize(c.hardwareWidth, c.hardwareHeight, c.render, c.scaled),
              c.expected);
  }
}

TEST(MemorySize, HistoryAndStateFitTheFullHdBudget) {
  struct Case {
    Size frame;
    float scale;
    Size expected;
  } const cases[] = {
      {{1280, 720}, 0.5f, {640, 360}},
      {{3840, 2160}, 0.5f, {1920, 1080}},  // exactly the budget: not reduced
      {{7680, 4320}, 0.5f, {1920, 1080}},  // 3840 x 2160 reduced by 0.5
      // 2048 x 1080 exceeds the budget by 1/15: f = 0.968246, sides truncated
      // (1982.97 and 1045.71).
      {{4096, 2160}, 0.5f, {1982, 1045}},
      {{10, 10}, 0.5f, {8, 8}},  // at least 8 x 8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " at " << c.scale);
    EXPECT_EQ(fx::HistorySize(c.frame, c.scale), c.expected);
    EXPECT_EQ(fx::StateSize(c.frame, c.scale), c.expected);  // the same rule
  }
  EXPECT_EQ(fx::HistorySize({1280, 720}), (Size{640, 360}));  // default scale 0.5
  EXPECT_EQ(fx::StateSize({1280, 720}), (Size{1280, 720}));   // default scale 1
  EXPECT_EQ(fx::StateSize({3840, 2160}), (Size{1920, 1080}));
}

TEST(PreShape, KeepsAtLeast720LinesAndFitsTheBudget) {
  struct Case {
    const char* what;
    Size render;
    int unclampedHeight;
    float preScale;
    int budget;
    Size expected;
  } const cases[] = {
      {"720 lines or fewer: full size", {1280, 720}, 720, 0.5f, 1036800, {1280, 720}},
      {"scaled small output: full size", {640, 360}, 360, 0.5f, 1036800, {640, 360}},
      // 0.5 would give 540 lines: ps becomes 720 / 1080.
      {"raised to 720 lines", {1920, 1080}, 1080, 0.5f, 1036800, {1280, 720}},
      // 1920 x 1080 is twice the budget: both sides times 1/sqrt(2), truncated.
      {"4K reduced by the budget", {3840, 2160}, 2160, 0.5f, 1036800, {1357, 763}},
      // 3840 x 2160 is eight times the budget: 1/sqrt(8).
      {"8K reduced by the budget", {7680, 4320}, 4320, 0.5f, 1036800, {1357, 763}},
      // A tiny budget is raised to 4096 pixels: 256 x 256 / 4 per side.
      {"budget at least 4096", {256, 256}, 256, 0.5f, 0, {64, 64}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fx::PreTargetShape shape =
        fx::PreShape(c.render, c.unclampedHeight, c.preScale, c.budget);
    EXPECT_EQ(shape.size, c.expected);
    EXPECT_FALSE(shape.fullFloat);
  }
}

TEST(PreShape, AFixedSizeWinsAndIsFullFloat) {
  const fx::PreTargetShape shape =
      fx::PreShape({3840, 2160}, 2160, 0.5f, fx::kDefaultPrePixelBudget, {40, 3});
  EXPECT_EQ(shape.size, (Size{40, 3}));
  EXPECT_TRUE(shape.fullFloat);
  // A fixed width of 0 means no fixed size.
  EXPECT_FALSE(fx::PreShape({1280, 720}, 720, 0.5f, fx::kDefaultPrePixelBudget, {0, 3}).fullFloat);
}

}  // namespace
