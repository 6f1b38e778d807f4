// The built filter through its f0r_* functions, as a client drives it: what it lists,
// how it takes values, the frames it gives back (orientation, alpha, Shatter's pieces
// landing at the bottom), bad values and times, odd sizes, and calls from two threads.
// Every test fails when the filter logs a line (a GL error or a set-up failure) other than
// its notice of an unusable time.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <sstream>
#include <thread>

#include "FilterLibrary.h"

namespace frei0r::test {
namespace {

constexpr double kShatter = 1.0 / 3.0;  // Mode: label 1 of 4

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override { ::testing::internal::CaptureStderr(); }
  // The filter logs to standard error. The notice of a time it cannot use is expected
  // where a test hands it such times; any other line is a fault.
  void TearDown() override {
    std::istringstream log(::testing::internal::GetCapturedStderr());
    for (std::string line; std::getline(log, line);)
      if (line.find("without a usable time") == std::string::npos)
        EXPECT_EQ(line.find("tesk_panedrop:"), std::string::npos) << line;
  }

  // One frame of `instance` at `time` (seconds) from `input`.
  Frame Render(f0r_instance_t instance, const Frame& input, double time) {
    Frame output(input.width, input.height, Rgba(1, 2, 3, 4));
    library_.update(instance, time, input.pixels.data(), output.pixels.data());
    return output;
  }

  FilterLibrary library_;
};

// Mean alpha (0..1) of rows [first, last).
double MeanAlpha(const Frame& frame, unsigned first, unsigned last) {
  double sum = 0.0;
  for (unsigned y = first; y < last; ++y)
    for (unsigned x = 0; x < frame.width; ++x) sum += frame.Pixel(x, y)[3];
  return sum / (255.0 * frame.width * (last - first));
}

// A straight-alpha picture whose halves differ (a flip shows) and whose rows go through
// opaque, half transparent and fully transparent pixels.
Frame TestPicture(unsigned width, unsigned height) {
  Frame frame(width, height);
  const uint8_t alphas[] = {255, 128, 37, 0};
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      uint8_t* p = frame.Pixel(x, y);
      p[0] = uint8_t(x * 255 / std::max(1u, width - 1));
      p[1] = y < height / 2 ? 230 : 20;
      p[2] = uint8_t((x * 7 + y * 13) % 256);
      p[3] = y % 8 < 4 ? alphas[y % 4] : 255;
    }
  return frame;
}

// What an 8-bit premultiplied round trip makes of a straight pixel: each colour stored
// as round(c * a / 255), then divided by alpha again. Transparent pixels lose their colour.
uint8_t RoundTrip(uint8_t colour, uint8_t alpha) {
  if (alpha == 0) return 0;
  const double premultiplied = std::round(colour * alpha / 255.0);
  return uint8_t(std::min(255.0, std::round(premultiplied * 255.0 / alpha)));
}

TEST_F(FilterTest, ListsItselfAsAnRgbaFilterWithThirtyDoubles) {
  EXPECT_EQ(library_.init(), 1);
  f0r_plugin_info_t info{};
  library_.pluginInfo(&info);
  EXPECT_STREQ(info.name, "Tesk PaneDrop");
  EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
  EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
  EXPECT_EQ(info.frei0r_version, 1);
  const char* const names[] = {
      "Mode", "Content", "Count", "Size", "Rate", "Gravity", "Spin", "Tilt_3D",
      "Glass", "Tint", "Floor", "Shadow", "Frost", "Thickness", "Volume_3D", "Mix",
      "Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay", "Debris", "Collide", "Ground",
      "Material", "Edge_Smooth", "Inertia", "Scope", "Mask_Source", "Luma_Key", "Render_Scale"};
  ASSERT_EQ(info.num_params, 30);
  for (int i = 0; i < 30; ++i) {
    f0r_param_info_t param{};
    library_.paramInfo(&param, i);
    EXPECT_STREQ(param.name, names[i]);
    EXPECT_EQ(param.type, F0R_PARAM_DOUBLE) << names[i];
    ASSERT_NE(param.explanation, nullptr);
  }
  f0r_param_info_t mode{};
  library_.paramInfo(&mode, 0);
  EXPECT_STREQ(mode.explanation, "Mode: 0 Falling Mirrors, 0.3333 Shatter, 0.6667 Slices H, 1 Slices V");
  f0r_param_info_t count{};
  library_.paramInfo(&count, 2);
  EXPECT_STREQ(count.explanation, "Count: 0..1 maps to 4 .. 40");
  library_.deinit();
}

TEST_F(FilterTest, DefaultsAreTheEffectsDefaultsOnZeroToOne) {
  f0r_instance_t instance = library_.construct(64, 36);
  ASSERT_NE(instance, nullptr);
  const struct {
    const char* name;
    double value;
  } defaults[] = {
      {"Mode", 0.0},                            // Falling Mirrors, first of four
      {"Count", (20.0 - 4.0) / (40.0 - 4.0)},   // 20 in 4 .. 40
      {"Rate", (0.35 - 0.05) / (2.0 - 0.05)},   // 0.35 in 0.05 .. 2
      {"Gravity", 1.0 / 3.0},                   // 1 in 0 .. 3
      {"Motion_Decay", 0.92 / 0.99},            // 0.92 in 0 .. 0.99
      {"Inertia", 0.5},                         // 1 in 0 .. 2
      {"Material", 0.0},                        // None
      {"Mix", 1.0},
  };
  for (const auto& d : defaults) EXPECT_NEAR(library_.Get(instance, d.name), d.value, 1e-6) << d.name;
  library_.destruct(instance);
}

TEST_F(FilterTest, ValuesOutsideZeroToOneAreClampedAndNotANumberIsIgnored) {
  f0r_instance_t instance = library_.construct(64, 36);
  const struct {
    double sent, kept;
  } cases[] = {{0.25, 0.25}, {std::nan(""), 0.25}, {7.0, 1.0}, {-2.0, 0.0},
               {std::numeric_limits<double>::infinity(), 1.0}};
  for (const auto& c : cases) {
    library_.Set(instance, "Tint", c.sent);
    EXPECT_EQ(library_.Get(instance, "Tint"), c.kept) << c.sent;
  }
  double value = 0.5;
  library_.setParam(instance, &value, 30);   // no such parameter
  library_.setParam(instance, &value, -1);
  library_.getParam(instance, &value, 99);
  EXPECT_EQ(value, 0.5);
  library_.destruct(instance);
}

TEST_F(FilterTest, MixZeroGivesTheStraightInputBackTheRightWayUp) {
  const Frame input = TestPicture(64, 36);
  f0r_instance_t instance = library_.construct(input.width, input.height);
  library_.Set(instance, "Mix", 0.0);
  const Frame output = Render(instance, input, 0.0);
  int largest = 0;
  for (unsigned y = 0; y < input.height; ++y)
    for (unsigned x = 0; x < input.width; ++x) {
      const uint8_t* in = input.Pixel(x, y);
      const uint8_t* out = output.Pixel(x, y);
      for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(out[c] - RoundTrip(in[c], in[3])));
      largest = std::max(largest, std::abs(out[3] - in[3]));
    }
  EXPECT_LE(largest, 1) << "one 8-bit step of rounding";
  library_.destruct(instance);
}

// Pixels outside what Render_Scale keeps (the render is at least 16 x 16) are
// resampled, so odd sizes get a plain picture, which resampling leaves as it is.
TEST_F(FilterTest, OddSizesRender) {
  const struct {
    unsigned width, height;
  } sizes[] = {{1, 1}, {8, 4000}, {4000, 8}};
  for (const auto& size : sizes) {
    const Frame input(size.width, size.height, Rgba(200, 100, 50, 255));
    f0r_instance_t instance = library_.construct(size.width, size.height);
    library_.Set(instance, "Mix", 0.0);
    const Frame output = Render(instance, input, 0.0);
    for (unsigned y : {0u, size.height / 2, size.height - 1})
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(output.Pixel(size.width - 1, y)[c], input.Pixel(0, 0)[c], 1)
            << size.width << "x" << size.height << " row " << y;
    library_.Set(instance, "Mix", 1.0);
    library_.Set(instance, "Mode", kShatter);
    Render(instance, input, 1.0);
    library_.destruct(instance);
  }
  EXPECT_EQ(library_.construct(0, 36), nullptr);
}

// The picture breaks at a quarter of Shatter's cycle (Rate 0.35: 2.86 s) and the pieces
// fall to the floor; 2.1 s in they lie at the bottom of the frame. An upside-down upload
// or readback puts them at the top.
TEST_F(FilterTest, ShatterPiecesLieAtTheBottomLateInTheCycle) {
  const Frame input(64, 36, Rgba(128, 192, 64, 255));
  f0r_instance_t instance = library_.construct(input.width, input.height);
  library_.Set(instance, "Mode", kShatter);
  const Frame first = Render(instance, input, 0.0);
  EXPECT_GT(MeanAlpha(first, 0, 12), 0.9) << "whole at the start";
  Frame late = first;
  for (int frame = 1; frame <= 21; ++frame) late = Render(instance, input, frame * 0.1);
  EXPECT_LT(MeanAlpha(late, 0, 12), 0.05) << "top third empty";
  EXPECT_GT(MeanAlpha(late, 27, 36), 0.6) << "bottom quarter covered";
  library_.destruct(instance);
}

// Times a client may send that mean nothing (not a number, infinite, ffmpeg's pts of a
// frame without one, seconds beyond any clip) and a step back. All of them here lie early
// in Shatter's cycle, before the picture breaks; an unusable time that reached the clock
// would land anywhere in the cycle.
TEST_F(FilterTest, UnusableTimesAndStepsBackKeepTheClockSound) {
  const Frame input(64, 36, Rgba(128, 192, 64, 255));
  f0r_instance_t instance = library_.construct(input.width, input.height);
  library_.Set(instance, "Mode", kShatter);
  const double inf = std::numeric_limits<double>::infinity();
  for (double time : {0.5, 0.2, std::nan(""), inf, -inf, -7.2e17, 3.3e300, 0.6}) {
    const Frame output = Render(instance, input, time);
    EXPECT_GT(MeanAlpha(output, 0, 36), 0.9) << "time " << time;
  }
  library_.destruct(instance);
}

// A keyed disc that moves across the frame with time: motion, inertia and debris all
// have something to follow.
Frame MovingFigure(unsigned width, unsigned height, double time) {
  Frame frame(width, height, Rgba(0, 0, 0, 0));
  const double cx = width * (0.2 + 0.6 * std::fmod(time * 0.4, 1.0)), cy = height * 0.5;
  const double r = height * 0.3;
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      if (std::hypot(x - cx, y - cy) < r)
        frame.pixels[size_t(y) * width + x] = Rgba(uint8_t(x * 255 / width), 160, 90, 255);
  return frame;
}

// An editor that seeks hands an instance a time far from the last one. What the engine
// carried over from the frames before (the person's smoothed mask, motion reveal, inertia,
// debris) would then belong to another part of the video; after the seek the instance
// must render what a new instance started there renders.
TEST_F(FilterTest, AfterASeekFramesAreThoseOfAnInstanceStartedThere) {
  constexpr unsigned kWidth = 96, kHeight = 54;
  constexpr double kFps = 25.0;
  const struct {
    const char* what;
    int playedFrom, seekTo;
  } cases[] = {{"ahead", 0, 60}, {"back", 40, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    f0r_instance_t played = library_.construct(kWidth, kHeight);
    f0r_instance_t started = library_.construct(kWidth, kHeight);
    for (f0r_instance_t instance : {played, started}) {
      library_.Set(instance, "Mode", kShatter);
      library_.Set(instance, "Scope", 1.0);        // Person
      library_.Set(instance, "Motion_Mode", 1.0);  // Motion
      library_.Set(instance, "Material", 3.0 / 11.0);  // Solid
      library_.Set(instance, "Debris", 0.8);
    }
    for (int frame = c.playedFrom; frame < c.playedFrom + 20; ++frame)
      Render(played, MovingFigure(kWidth, kHeight, frame / kFps), frame / kFps);
    for (int frame = c.seekTo; frame < c.seekTo + 5; ++frame) {
      const Frame input = MovingFigure(kWidth, kHeight, frame / kFps);
      const Frame afterSeek = Render(played, input, frame / kFps);
      const Frame fresh = Render(started, input, frame / kFps);
      size_t differing = 0;
      for (size_t i = 0; i < fresh.pixels.size(); ++i) differing += afterSeek.pixels[i] != fresh.pixels[i];
      EXPECT_EQ(differing, 0u) << "frame " << frame;
    }
    library_.destruct(played);
    library_.destruct(started);
  }
}

// GStreamer updates on its streaming thread and sets values and destructs from the
// application's; MLT renders instances on several threads at once.
TEST_F(FilterTest, UpdatesOnOneThreadWhileAnotherSetsAndDestructs) {
  const Frame input = TestPicture(64, 36);
  f0r_instance_t shared = library_.construct(input.width, input.height);
  f0r_instance_t other = library_.construct(input.width, input.height);
  library_.Set(other, "Mix", 0.0);
  std::atomic<bool> rendering{true};
  Frame last(input.width, input.height), otherLast(input.width, input.height);
  std::thread streaming([&] {
    for (int frame = 0; frame < 20; ++frame) last = Render(shared, input, frame / 30.0);
    rendering = false;
  });
  std::thread parallel([&] {
    for (int frame = 0; frame < 20; ++frame)
      library_.update2(other, frame / 30.0, input.pixels.data(), nullptr, nullptr,
                       otherLast.pixels.data());
  });
  for (int change = 0; rendering; ++change) {
    library_.Set(shared, "Mode", (change % 4) / 3.0);
    library_.Set(shared, "Mix", change % 2 ? 1.0 : 0.5);
  }
  streaming.join();
  parallel.join();
  library_.destruct(shared);  // on another thread than the one that rendered
  EXPECT_GT(MeanAlpha(last, 0, 36), 0.2);
  EXPECT_EQ(otherLast.pixels[0], Rgba(0, 230, 0, 255)) << "Mix 0 gives the first pixel back";
  library_.destruct(other);
}

}  // namespace
}  // namespace frei0r::test
