// The analysis fields at work in Tesk PaneDrop, through plugMain with the context check
// after every call: motion reveal limits the effect to what moves, the effect rides a
// moving body with its lag, and parameters and times that are not numbers leave no trace
// once sane values return.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ProtocolSupport.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

const host::Size kSize{96, 54};
constexpr float kStep = 2.f / 255.f;  // 8-bit input through the passes, two steps

// A square of 1-pixel black and white checks whose left edge is at `left`, over the
// gradient or, keyed, over nothing: moved one pixel a frame, every pixel of the square
// changes every frame.
host::Image CheckedSquare(int left, bool keyed = false) {
  host::Image image = keyed ? host::Image(kSize.width, kSize.height) : protocol_test::Gradient(kSize);
  for (uint32_t y = 20; y < 36; ++y)
    for (int x = left; x < left + 16; ++x) {
      uint8_t* p = image.Pixel(uint32_t(x), y);
      const uint8_t v = (x - left + y) % 2 ? 255 : 0;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  return image;
}

// An instance rendering frames into a float target of its size.
class Renderer {
 public:
  Renderer(host::Plugin& plugin, const Settings& settings, host::Size size = kSize)
      : plugin_(plugin), instance_(plugin, size), target_(size) {
    for (const auto& [name, value] : settings) instance_.Set(name, value);
  }
  ~Renderer() { instance_.Close(); }

  std::vector<float> Frame(const host::Image& picture, double time) {
    instance_.SetTime(time);
    host::InputTexture input;
    input.Upload(picture);
    EXPECT_EQ(target_.Process(plugin_, instance_.Handle(), input), FF_SUCCESS);
    input.Release();
    return target_.Pixels();
  }
  host::Instance& Instance() { return instance_; }

 private:
  host::Plugin& plugin_;
  host::Instance instance_;
  protocol_test::FloatTarget target_;
};

// The input picture as the plugin sees it, bottom row first, in 0..1.
std::vector<float> AsSeen(const host::Image& image) {
  std::vector<float> rgba;
  for (uint32_t y = image.height; y-- > 0;)
    for (uint32_t x = 0; x < image.width; ++x)
      for (int c = 0; c < 4; ++c) rgba.push_back(image.Pixel(x, y)[c] / 255.f);
  return rgba;
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b, uint32_t x,
                        uint32_t y, uint32_t width = kSize.width) {
  float largest = 0;
  for (int c = 0; c < 4; ++c) {
    const size_t i = (size_t(y) * width + x) * 4 + c;
    largest = std::max(largest, std::abs(a[i] - b[i]));
  }
  return largest;
}

class AnalysisRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plugin_ = protocol_test::LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH)); }
  static void TearDownTestSuite() { plugin_.reset(); }
  void SetUp() override { protocol_test::MainContext(); }

  static std::unique_ptr<host::Plugin> plugin_;
};

std::unique_ptr<host::Plugin> AnalysisRender::plugin_;

TEST_F(AnalysisRender, MotionRevealShowsTheEffectOnlyWhereThePictureMoves) {
  Renderer reveal(*plugin_, {{"Motion_Mode", "Motion"}, {"Motion", "1"}});
  Renderer effect(*plugin_, {});

  // A still picture: past the warm-up the untouched input everywhere.
  const host::Image still = protocol_test::Gradient(kSize);
  std::vector<float> out;
  for (int frame = 0; frame < 4; ++frame) out = reveal.Frame(still, frame / 30.0);
  const std::vector<float> seen = AsSeen(still);
  for (uint32_t y = 0; y < kSize.height; ++y)
    for (uint32_t x = 0; x < kSize.width; ++x)
      ASSERT_LE(LargestDifference(out, seen, x, y), kStep) << "still, pixel " << x << "," << y;

  // The checked square moves right a pixel a frame: on it the effect as it is without
  // reveal, far from its path the input.
  int left = 10;
  std::vector<float> full;
  host::Image picture = CheckedSquare(left);
  for (int frame = 4; frame < 16; ++frame, ++left) {
    picture = CheckedSquare(left);
    out = reveal.Frame(picture, frame / 30.0);
    full = effect.Frame(picture, frame / 30.0);
  }
  const std::vector<float> input = AsSeen(picture);
  const int last = left - 1;  // the last square's left edge; it started at 10
  int onSquare = 0, differsFromInput = 0;
  for (uint32_t y = 0; y < kSize.height; ++y)
    for (uint32_t x = 0; x < kSize.width; ++x) {
      const uint32_t row = kSize.height - 1 - y;  // the picture's row
      const bool inside = row >= 21 && row < 35 && int(x) > last && int(x) < last + 15;
      const bool farFromPath = row < 12 || row >= 44 || int(x) < 2 || int(x) > last + 24;
      if (inside) {
        ++onSquare;
        EXPECT_LE(LargestDifference(out, full, x, y), kStep) << "on the square, " << x << "," << y;
        if (LargestDifference(full, input, x, y) > 0.1f) ++differsFromInput;
      }
      if (farFromPath) {
        EXPECT_LE(LargestDifference(out, input, x, y), kStep) << "far from it, " << x << "," << y;
      }
    }
  // The comparison on the square means something only where the effect changes it.
  EXPECT_GT(differsFromInput, onSquare / 4);
}

// A bar of 1-pixel black and white checks, 64 pixels wide and as high as the gradient it
// lies on, with its left edge at `left`.
host::Image CheckedBar(int left, host::Size size) {
  host::Image image = protocol_test::Gradient(size);
  for (uint32_t y = 0; y < size.height; ++y)
    for (int x = left; x < left + 64; ++x) {
      uint8_t* p = image.Pixel(uint32_t(x), y);
      p[0] = p[1] = p[2] = (x - left + int(y)) % 2 ? 255 : 0;
    }
  return image;
}

TEST_F(AnalysisRender, TrailsFadeOutOnceThePictureStandsStill) {
  // The checked bar moves a pixel a frame for half a second, then stands still. Its trail
  // in the reveal history fades by Motion_Decay per sixtieth of a second and shows the
  // effect until it falls below 0.02: a second after the decay brings it there, the
  // output is the input everywhere, at either frame rate. A wide picture keeps the
  // analysis fields small (480 x 30) for the many frames.
  const host::Size wide{576, 36};
  for (const float decay : {0.9f, 0.99f})
    for (const int fps : {30, 60}) {
      SCOPED_TRACE(testing::Message() << "Motion_Decay " << decay << " at " << fps << " fps");
      Renderer reveal(*plugin_,
                      {{"Motion_Mode", "Motion"}, {"Motion", "1"}, {"Motion_Decay", std::to_string(decay)}},
                      wide);
      const int moving = fps / 2;
      const double fadeSeconds = std::log(0.02) / (60.0 * std::log(double(decay)));
      const int last = moving + int(std::ceil((fadeSeconds + 1.0) * fps));
      std::vector<float> out;
      for (int frame = 0; frame <= last; ++frame)
        out = reveal.Frame(CheckedBar(10 + std::min(frame, moving), wide), double(frame) / fps);
      const std::vector<float> input = AsSeen(CheckedBar(10 + moving, wide));
      int differing = 0;
      float largest = 0;
      for (uint32_t y = 0; y < wide.height; ++y)
        for (uint32_t x = 0; x < wide.width; ++x) {
          const float difference = LargestDifference(out, input, x, y, wide.width);
          differing += difference > 1.f / 255.f;
          largest = std::max(largest, difference);
        }
      EXPECT_EQ(differing, 0) << "pixels off the input by up to " << largest * 255 << "/255";
    }
}

TEST_F(AnalysisRender, TheEffectRidesTheBodyItsSpringMovesAndNothingElse) {
  // A keyed square runs right a pixel every other frame, then stops dead: its spring swings past
  // and the effect near it rides along with Inertia 2, while far from its path nothing
  // moves the picture and Inertia changes nothing.
  Renderer riding(*plugin_, {{"Scope", "Person"}, {"Inertia", "2"}});
  Renderer still(*plugin_, {{"Scope", "Person"}, {"Inertia", "0"}});
  std::vector<float> a, b;
  int left = 10;
  for (int frame = 0; frame < 40; ++frame) {
    if (frame < 30 && frame % 2 == 1) ++left;
    const host::Image picture = CheckedSquare(left, true);
    a = riding.Frame(picture, frame / 30.0);
    b = still.Frame(picture, frame / 30.0);
  }
  float nearBody = 0;
  for (uint32_t y = 0; y < kSize.height; ++y)
    for (uint32_t x = 0; x < kSize.width; ++x) {
      const uint32_t row = kSize.height - 1 - y;
      const bool farFromPath = row < 8 || row >= 48;
      if (farFromPath)
        ASSERT_LE(LargestDifference(a, b, x, y), kStep) << "far from the path, " << x << "," << y;
      else
        nearBody = std::max(nearBody, LargestDifference(a, b, x, y));
    }
  EXPECT_GT(nearBody, 0.1f);
}

TEST_F(AnalysisRender, NonNumbersInParametersAndTimeLeaveNoTraceAfterASecond) {
  const Settings person = {{"Scope", "Person"}, {"Motion_Mode", "Motion"}};
  Renderer poisoned(*plugin_, person);
  Renderer clean(*plugin_, person);

  // Every parameter not a number, infinite or huge, and times that are not numbers; the
  // clean instance gets the same frames with the defaults.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float wild[] = {nan, std::numeric_limits<float>::infinity(), -1e30f};
  const std::vector<host::ParameterInfo>& params = plugin_->Parameters();
  for (int frame = 0; frame < 3; ++frame) {
    for (const host::ParameterInfo& param : params) {
      host::ParameterSetting setting;
      setting.index = param.index;
      setting.value = wild[frame];
      poisoned.Instance().Set(setting);
    }
    const host::Image picture = CheckedSquare(10 + frame, true);
    poisoned.Frame(picture, frame == 1 ? double(nan) : 1e300);
    clean.Frame(picture, frame / 30.0);
  }
  for (const host::ParameterInfo& param : params) {
    host::ParameterSetting setting;
    setting.index = param.index;
    setting.value = param.defaultValue;
    poisoned.Instance().Set(setting);
  }
  for (const auto& [name, value] : person) poisoned.Instance().Set(name, value);

  // A second of sane frames: the picture is the clean instance's.
  std::vector<float> a, b;
  for (int frame = 0; frame < 30; ++frame) {
    const host::Image picture = CheckedSquare(13 + frame, true);
    a = poisoned.Frame(picture, (3 + frame) / 30.0);
    b = clean.Frame(picture, (3 + frame) / 30.0);
  }
  for (uint32_t y = 0; y < kSize.height; ++y)
    for (uint32_t x = 0; x < kSize.width; ++x)
      ASSERT_LE(LargestDifference(a, b, x, y), kStep) << "pixel " << x << "," << y;
}

}  // namespace
