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

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Image.h"
#include "LibraryPath.h"
#include "ObsRuntime.h"
#include "WindowSystem_linux.h"

namespace obstest {
namespace {

namespace fs = std::filesystem;
using host::Image;

constexpr VideoSize kSize{160, 90};
constexpr int kFps = 5;
constexpr int kFrames = 8;  // 1.4 s of Shatter at Rate 1: crack, break, fall, fade begins
constexpr int kTolerance = 2;
constexpr long kFiltersShowingAtShutdown = 2;

// One folder per window system: the runs on X11 and Wayland can go at the same time, and
// their frames are compared after.
fs::path Output() { return fs::path(TEST_OUTPUT_DIR) / WindowSystem(); }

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
  const std::string rate = fps ? std::to_string(fps) : "1.4";  // 0: the transition's phases
  const fs::path folder = Output() / name;
  fs::remove_all(folder);
  const std::string command = std::string("'") + FFGL_RENDER + "' render '" + LIBRARY_PATH(FFGL_PLUGIN) +
                              "' --input '" + input.string() + "' --frames " + std::to_string(frames) +
                              " --fps " + rate + " " + sets + " --check-state --out '" +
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

// libobs for the whole program: started once, shut down at the end with the number of
// its allocations left (our module's leaks among them) checked.
bool started = false;

class ObsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    fs::create_directories(Output());
    host::WritePng(Picture(false), (Output() / "a.png").string());
    host::WritePng(Picture(true), (Output() / "b.png").string());
    std::string error;
    started = StartObs(kSize, kFps, error);
    if (!started) std::fprintf(stderr, "libobs: %s\n", error.c_str());
  }
  void TearDown() override {
    if (!started) return;
    const long leaks = StopObs();
    std::printf("libobs allocations left after shutdown: %ld\n", leaks);
    // libobs 29 leaves one allocation of its own for each filter still showing when it
    // shuts down (its own color filter does the same); the lifecycle case leaves two. Its
    // threads race its shutdown, and on a loaded machine it has freed them by then: at
    // most that many, and one more would be ours.
    EXPECT_LE(leaks, kFiltersShowingAtShutdown);
    EXPECT_TRUE(LoggedLines("[tesk-panedrop]").empty());
  }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ObsEnvironment);

class LibobsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(started) << "libobs did not start"; }
};

// OBS renders with EGL on the window system the test was given (X11 under xvfb-run,
// Wayland under wayland-run), and the module's lookup finds that context as EGL's.
TEST_F(LibobsTest, RendersWithEGLOnTheWindowSystemItWasGiven) {
  // libobs's OpenGL renderer names its EGL platform so on each.
  const std::string platform = WindowSystem() == "wayland" ? "Using EGL/Wayland" : "Created EGLDisplay";
  EXPECT_EQ(LoggedLines(platform).size(), 1u) << "libobs did not log \"" << platform << "\"";
  obs_enter_graphics();
  EXPECT_NE(platform::windowsystem::CurrentEGLContext(), nullptr);
  EXPECT_EQ(platform::windowsystem::CurrentGLXContext(), nullptr);
  obs_leave_graphics();
}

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

  // OBS's video thread may fall behind on a loaded machine: a run with a skipped frame is
  // made again, with a new source and filter.
  const std::string path = (Output() / "a.png").string();
  const auto uniform = [](const VideoFrames& video) {
    for (size_t i = 0; i < video.seconds.size(); ++i)
      if (std::abs(video.seconds[i] - double(i) / kFps) > 1e-6) return false;
    return video.images.size() == size_t(kFrames);
  };
  VideoFrames video;
  for (int attempt = 0; attempt < 3 && !uniform(video); ++attempt)
    video = CaptureVideoFrames(
        [](void* picture) {
          obs_source_t* source = MakeImageSource(*static_cast<const std::string*>(picture));
          obs_source_t* filter = MakeFilter("panedrop", kFilterNumbers, "Shatter");
          obs_source_filter_add(source, filter);
          obs_source_release(filter);
          return source;
        },
        const_cast<std::string*>(&path), kFrames, kSize);
  obs_source_release(warmFilter);
  obs_source_release(warm);
  ASSERT_TRUE(uniform(video)) << "OBS's video thread skipped a frame in three runs";
  const std::vector<Image>& frames = video.images;
  // Kept, premultiplied values as they are, for the comparison of the runs on X11 and Wayland.
  fs::remove_all(Output() / "filter-obs");
  fs::create_directories(Output() / "filter-obs");
  for (int i = 0; i < kFrames; ++i)
    host::WritePng(frames[size_t(i)], (Output() / "filter-obs" / ("frame_" + std::to_string(i) + ".png")).string());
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

// Scene A breaks away over scene B. The model: ffgl-render's frame of A at the cycle's
// phase (host time phase / Rate, Rate the effect's default 0.35), composited over B
// (premultiplied: model = effect + (1 - effect alpha) x B). The transition's engine sees
// the phases 0, 0.25, 0.5, 0.75 in turn, as ffgl-render's frames at 1.4 fps.
class TransitionTest : public LibobsTest, public ::testing::WithParamInterface<const char*> {};


TEST_P(TransitionTest, BreaksAwayOneCycleOverTheSecondScene) {
  const std::string mode = GetParam();
  const std::string tag = mode == "Shatter" ? "shatter" : "slices-v";
  const std::vector<double> phases = {0.0, 0.25, 0.5, 0.75};
  const std::vector<Image> effect = FfglRenderFrames(
      Output() / "a.png", "--set 'Mode=" + mode + "' --set Glass=0.9 --set Count=12", int(phases.size()),
      0, "transition-" + tag + "-ffgl");
  ASSERT_EQ(effect.size(), phases.size()) << "ffgl-render failed";
  const Image b = Picture(true);

  obs_source_t* a = MakeImageSource((Output() / "a.png").string());
  obs_source_t* bSource = MakeImageSource((Output() / "b.png").string());
  obs_data_t* settings = obs_data_create();
  obs_data_set_string(settings, "Mode", mode.c_str());
  obs_data_set_double(settings, "Glass", 0.9);
  obs_data_set_double(settings, "Count", 12);
  obs_source_t* transition = obs_source_create_private("tesk_panedrop_transition", "panedrop", settings);
  obs_data_release(settings);
  ASSERT_NE(transition, nullptr);
  obs_transition_set_size(transition, kSize.width, kSize.height);
  obs_transition_set(transition, a);
  ASSERT_TRUE(obs_transition_start(transition, OBS_TRANSITION_MODE_MANUAL, 0, bSource));

  // The transition takes a manual time at its next video_tick, on OBS's video thread.
  const auto renderAt = [&](float t) {
    obs_transition_set_manual_time(transition, t);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * 1000 / kFps));
    obs_enter_graphics();
    Image frame = RenderSource(transition, kSize);
    obs_leave_graphics();
    return frame;
  };
  std::vector<Image> frames;
  for (double phase : phases) frames.push_back(renderAt(float(phase)));
  const Image end = renderAt(0.999f);  // the last piece has faded

  for (size_t k = 0; k < phases.size(); ++k) {
    Image model = effect[k];
    for (size_t i = 0; i < model.rgba.size(); i += 4) {
      const int keep = 255 - model.rgba[i + 3];
      for (size_t c = 0; c < 4; ++c)
        model.rgba[i + c] = uint8_t(std::min(255, model.rgba[i + c] + (b.rgba[i + c] * keep + 127) / 255));
    }
    EXPECT_TRUE(Matches(frames[k], model, "transition-" + tag + "-" + std::to_string(int(phases[k] * 100))));
  }
  // It starts from the whole of A and ends on B.
  EXPECT_TRUE(Matches(end, b, "transition-" + tag + "-end"));
  EXPECT_GT(Compare(frames[2], b).largest, 64);

  obs_transition_clear(transition);
  obs_source_release(transition);
  obs_source_release(bSource);
  obs_source_release(a);
  EXPECT_TRUE(LoggedLines("[tesk-panedrop]").empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, TransitionTest, ::testing::Values("Shatter", "Slices V"));

void Wait(int frames) { std::this_thread::sleep_for(std::chrono::milliseconds(frames * 1000 / kFps)); }

obs_scene_t* SceneWithFilters(const char* name, int sources, int filtersOnFirst) {
  obs_scene_t* scene = obs_scene_create_private(name);
  for (int i = 0; i < sources; ++i) {
    obs_source_t* picture = MakeImageSource((Output() / (i % 2 ? "b.png" : "a.png")).string());
    for (int f = 0; f < (i == 0 ? filtersOnFirst : 1); ++f) {
      obs_source_t* filter = MakeFilter(("panedrop-" + std::to_string(f)).c_str(), kFilterNumbers,
                                        f % 2 ? "Slices H" : "Shatter");
      obs_source_filter_add(picture, filter);
      obs_source_release(filter);
    }
    obs_sceneitem_t* item = obs_scene_add(scene, picture);
    const vec2 position{float(i * 40), float(i * 20)};
    obs_sceneitem_set_pos(item, &position);
    obs_source_release(picture);
  }
  return scene;
}

// Many filters at once on OBS's video thread (three sources, two filters on one), one
// disabled and one removed while the scene renders, the scene collection switched, and
// OBS shut down with the last scene still showing (the environment's end counts what
// libobs has left). Every GL object the filters made is gone once they are.
TEST_F(LibobsTest, FiltersComeAndGoWhileTheSceneRendersAndLeaveNoGLObject) {
  // A first round makes what OBS keeps once it has drawn such a scene.
  obs_scene_t* warm = SceneWithFilters("warm-up", 1, 1);
  obs_set_output_source(0, obs_scene_get_source(warm));
  Wait(3);
  obs_set_output_source(0, nullptr);
  obs_scene_release(warm);
  Wait(3);
  const int before = CountGLObjects();
  obs_scene_t* first = SceneWithFilters("first", 3, 2);
  obs_set_output_source(0, obs_scene_get_source(first));
  Wait(4);
  const int during = CountGLObjects();

  obs_source_t* picture = obs_sceneitem_get_source(obs_scene_find_source(first, "picture"));
  obs_source_t* secondFilter = obs_source_get_filter_by_name(picture, "panedrop-1");
  ASSERT_NE(secondFilter, nullptr);
  obs_source_set_enabled(secondFilter, false);
  Wait(2);
  obs_source_filter_remove(picture, secondFilter);
  obs_source_release(secondFilter);
  Wait(2);

  // A scene collection switch: the new scene shows, the old one goes.
  obs_scene_t* second = SceneWithFilters("second", 1, 1);
  obs_set_output_source(0, obs_scene_get_source(second));
  obs_scene_release(first);
  Wait(4);
  obs_set_output_source(0, nullptr);
  obs_scene_release(second);
  Wait(4);
  const int after = CountGLObjects();
  std::printf("GL objects: %d before, %d with the filters, %d after\n", before, during, after);
  EXPECT_GT(during, before);
  EXPECT_EQ(after, before);
  obs_enter_graphics();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  obs_leave_graphics();

  // Left showing for the shutdown.
  obs_scene_t* last = SceneWithFilters("last", 2, 1);
  obs_set_output_source(0, obs_scene_get_source(last));
  obs_scene_release(last);
  Wait(3);
}

}  // namespace
}  // namespace obstest
