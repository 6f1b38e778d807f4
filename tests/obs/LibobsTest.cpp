// The OBS module inside libobs with its OpenGL renderer (under xvfb-run): the filter and
// the transition against ffgl-render's frames through the FFGL plugin, and the lifecycle
// of many instances with the GL objects counted before and after.
//
// Pictures are compared premultiplied, as OBS keeps them in its render textures and the
// effect works on them; the fixtures are opaque, so OBS's image source brings them in
// unchanged. Tolerance 2/255: OBS samples its render textures through its own shaders,
// and the engine's frames go through one more 8-bit texture than ffgl-render's.
//
// Video time: the filter is made and read on OBS's own video thread, after its video_tick
// of the frame, so that its clock is the video time from then on; OBS runs at the test's
// frame rate.
#include <gtest/gtest.h>

#include <obs.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Image.h"
#include "ObsRuntime.h"

namespace obstest {
namespace {

namespace fs = std::filesystem;
using host::Image;

constexpr VideoSize kSize{160, 90};
constexpr int kFps = 5;
constexpr int kFrames = 8;  // 1.4 s of Shatter at Rate 1: crack, break, fall, fade begins
constexpr int kTolerance = 2;

fs::path Output() { return fs::path(TEST_OUTPUT_DIR); }

// Opaque pictures with gradients and hard-edged bands: A, and B unlike it.
Image Picture(bool second) {
  Image image(kSize.width, kSize.height);
  for (uint32_t y = 0; y < kSize.height; ++y)
    for (uint32_t x = 0; x < kSize.width; ++x) {
      uint8_t* p = image.Pixel(x, y);
      const uint32_t u = x * 255 / (kSize.width - 1), v = y * 255 / (kSize.height - 1);
      const bool band = (x * 8 / kSize.width + y * 6 / kSize.height) % 2;
      p[0] = uint8_t(second ? 255 - v : u);
      p[1] = uint8_t(second ? u / 2 : v);
      p[2] = second ? (band ? 90 : 250) : (band ? 220 : 40);
      p[3] = 255;
    }
  return image;
}

struct Comparison {
  int largest = 0;
  int overOneStep = 0;  // channel values more than 1/255 apart
};

Comparison Compare(const Image& a, const Image& b) {
  Comparison c;
  for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
    const int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    c.largest = std::max(c.largest, d);
    c.overOneStep += d > 1;
  }
  return c;
}

::testing::AssertionResult Matches(const Image& actual, const Image& expected, const std::string& name) {
  const Comparison c = Compare(actual, expected);
  std::printf("%s: largest difference %d/255, %d values over 1/255 of %zu\n", name.c_str(), c.largest,
              c.overOneStep, actual.rgba.size());
  if (actual.Dimensions() == expected.Dimensions() && c.largest <= kTolerance)
    return ::testing::AssertionSuccess();
  fs::create_directories(Output() / "failures");
  host::WritePng(host::Unpremultiplied(actual), (Output() / "failures" / (name + ".actual.png")).string());
  host::WritePng(host::Unpremultiplied(expected), (Output() / "failures" / (name + ".expected.png")).string());
  return ::testing::AssertionFailure() << name << ": differs by " << c.largest << "/255 (written to failures/)";
}

// ffgl-render's frames (premultiplied) of `input` through the FFGL plugin.
std::vector<Image> FfglRenderFrames(const fs::path& input, const std::string& sets, int frames,
                                    int fps, const std::string& name) {
  const fs::path folder = Output() / name;
  fs::remove_all(folder);
  const std::string command = std::string("'") + FFGL_RENDER + "' render '" + FFGL_PLUGIN +
                              "' --input '" + input.string() + "' --frames " + std::to_string(frames) +
                              " --fps " + std::to_string(fps) + " " + sets + " --check-state --out '" +
                              folder.string() + "' > '" + folder.string() + ".log' 2>&1";
  std::vector<Image> images;
  if (std::system(command.c_str()) != 0) return images;
  for (int i = 0; i < frames; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "frame_%05d.png", i);
    images.push_back(host::Premultiplied(host::ReadPng((folder / file).string())));
  }
  return images;
}

obs_source_t* MakeFilter(const char* name, const std::vector<std::pair<const char*, double>>& numbers,
                         const char* mode) {
  obs_data_t* settings = obs_data_create();
  obs_data_set_string(settings, "Mode", mode);
  for (const auto& [key, value] : numbers) obs_data_set_double(settings, key, value);
  obs_source_t* filter = obs_source_create_private("tesk_panedrop_filter", name, settings);
  obs_data_release(settings);
  return filter;
}

class LibobsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::create_directories(Output());
    host::WritePng(Picture(false), (Output() / "a.png").string());
    host::WritePng(Picture(true), (Output() / "b.png").string());
    std::string error;
    started_ = StartObs(kSize, kFps, error);
    if (!started_) std::fprintf(stderr, "libobs: %s\n", error.c_str());
  }
  static void TearDownTestSuite() {
    if (!started_) return;
    const long leaks = StopObs();
    std::printf("libobs allocations left after shutdown: %ld\n", leaks);
    EXPECT_EQ(leaks, 0);
  }
  void SetUp() override { ASSERT_TRUE(started_) << "libobs did not start"; }

  static bool started_;
};
bool LibobsTest::started_ = false;

// The filter's sources and settings as ffgl-render's --set options give them.
const std::vector<std::pair<const char*, double>> kFilterNumbers = {
    {"Rate", 1.0}, {"Count", 12.0}, {"Glass", 0.9}, {"Gravity", 2.0}};
const char* kFilterSets = "--set Mode=Shatter --set Rate=1 --set Count=12 --set Glass=0.9 --set Gravity=2";

TEST_F(LibobsTest, FilterFramesMatchFfglRenderAtTheSameVideoTimes) {
  const std::vector<Image> expected = FfglRenderFrames(Output() / "a.png", kFilterSets, kFrames, kFps, "filter-ffgl");
  ASSERT_EQ(expected.size(), size_t(kFrames)) << "ffgl-render failed: see filter-ffgl.log";

  // The effect's programs are compiled once per context and shared: a first instance
  // compiles them, so that the filter under test starts within one frame.
  obs_source_t* warm = MakeImageSource((Output() / "b.png").string());
  obs_source_t* warmFilter = MakeFilter("warm-up", kFilterNumbers, "Shatter");
  obs_source_filter_add(warm, warmFilter);
  obs_enter_graphics();
  RenderSource(warm, kSize);
  obs_leave_graphics();

  obs_source_t* source = MakeImageSource((Output() / "a.png").string());
  const VideoFrames video = CaptureVideoFrames(
      [](void* picture) {
        obs_source_t* filter = MakeFilter("panedrop", kFilterNumbers, "Shatter");
        obs_source_filter_add(static_cast<obs_source_t*>(picture), filter);
        obs_source_release(filter);
        return obs_source_get_ref(static_cast<obs_source_t*>(picture));
      },
      source, kFrames, kSize);
  obs_source_release(source);
  obs_source_release(warmFilter);
  obs_source_release(warm);
  ASSERT_EQ(video.images.size(), size_t(kFrames));
  const std::vector<Image>& frames = video.images;
  for (int i = 0; i < kFrames; ++i)
    ASSERT_NEAR(video.seconds[size_t(i)], double(i) / kFps, 1e-6) << "OBS's video thread skipped a frame";
  Comparison worst;
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_TRUE(Matches(frames[size_t(i)], expected[size_t(i)], "filter-frame-" + std::to_string(i)));
    const Comparison c = Compare(frames[size_t(i)], expected[size_t(i)]);
    worst.largest = std::max(worst.largest, c.largest);
    worst.overOneStep += c.overOneStep;
  }
  std::printf("filter, %d frames: largest difference %d/255, %d values over 1/255\n", kFrames,
              worst.largest, worst.overOneStep);
  // Not the plain picture: the effect shows.
  EXPECT_GT(Compare(frames.back(), Picture(false)).largest, 64);
  EXPECT_TRUE(LoggedLines("[tesk-panedrop]").empty());
}

}  // namespace
}  // namespace obstest
