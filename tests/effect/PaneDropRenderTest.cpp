// Tesk PaneDrop rendered through plugMain at small sizes, with the context check after
// every call, and read back from a float target: properties of the picture that a fault
// in the main pass would break. This program runs with FX_DEMO_CLOCK set, so the shader
// clock `time` is the host time each frame is given.
#include <GL/glew.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GpuHashes.h"
#include "PaneMotion.h"
#include "Patterns.h"
#include "ProtocolSupport.h"

namespace {

using pane_motion::Params;
using Settings = std::vector<std::pair<std::string, std::string>>;
using Pixel = std::array<float, 4>;

// An 8-bit input value carried through a few float operations into a float target.
constexpr float kExact = 1e-5f;
// The same through the panes' half-float layer, which keeps 11 bits of each value (a step
// of 4.9e-4 at 0.5 to 1): a quarter of an 8-bit step.
constexpr float kThroughLayer = 1e-3f;

// Only the pane's own picture: no glass looks, no shadow, no inertial lag.
const Settings kPlain = {{"Glass", "0"}, {"Tint", "0"},   {"Frost", "0"},
                         {"Thickness", "0"}, {"Shadow", "0"}, {"Inertia", "0"}};

Settings operator+(Settings a, const Settings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A frame read back whole, rows bottom-up.
struct Frame {
  uint32_t width = 0, height = 0;
  std::vector<float> rgba;
  Pixel At(uint32_t x, uint32_t y) const {
    const float* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// The input pixel under output pixel (x, y) (counted from the bottom), premultiplied.
Pixel InputAt(const host::Image& image, uint32_t x, uint32_t y) {
  const uint8_t* p = image.Pixel(x, image.height - 1 - y);
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

// The gradient with alpha falling from 1 on the left to about 0.25 on the right.
host::Image SeeThrough(host::Size size) {
  host::Image image = protocol_test::Gradient(size);
  for (uint32_t y = 0; y < size.height; ++y)
    for (uint32_t x = 0; x < size.width; ++x) {
      uint8_t* p = image.Pixel(x, y);
      const int alpha = 255 - int(x * 191 / (size.width - 1));
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * alpha / 255);
      p[3] = uint8_t(alpha);
    }
  return image;
}

host::Image Transparent(host::Size size) { return host::Image(size.width, size.height); }

// FF_PROCESS_OPENGL into a float host framebuffer of the input's size; the whole picture.
Frame Process(host::Plugin& plugin, void* instance, const host::InputTexture& input,
              host::Size size) {
  protocol_test::FloatTarget target(size);
  EXPECT_EQ(target.Process(plugin, instance, input), FF_SUCCESS);
  return Frame{size.width, size.height, target.Pixels()};
}

class PaneDropRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plugin_ = protocol_test::LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH)); }
  static void TearDownTestSuite() { plugin_.reset(); }

  // The first frame of a new instance at host time `time`, `settings` over the defaults.
  static Frame Render(const host::Image& input, const Settings& settings, double time) {
    protocol_test::MainContext();
    host::Instance instance(*plugin_, input.Dimensions());
    for (const auto& [name, value] : settings) instance.Set(name, value);
    instance.SetTime(time);
    host::InputTexture texture;
    texture.Upload(input);
    Frame frame = Process(*plugin_, instance.Handle(), texture, input.Dimensions());
    texture.Release();
    instance.Close();
    return frame;
  }

  // The hashes of the panes of `params` at `time`, as the shader works them out.
  static pane_motion::GpuHashes& Hashes(const Params& params, double time) {
    protocol_test::MainContext();
    static pane_motion::GpuHashes hashes;
    hashes.Read(params, time);
    return hashes;
  }

  // The panes of `params` at `time` for a picture of `size`, from the motion model.
  static std::vector<pane_motion::Pane> Panes(const Params& params, double time, host::Size size) {
    pane_motion::GpuHashes& hashes = Hashes(params, time);
    std::vector<pane_motion::Pane> panes;
    for (int i = 0; i < 40; ++i)
      panes.push_back(pane_motion::Motion(i, params, float(time),
                                          double(size.width) / double(size.height), hashes));
    return panes;
  }

  static std::unique_ptr<host::Plugin> plugin_;
};

std::unique_ptr<host::Plugin> PaneDropRender::plugin_;

std::string Where(const char* what, double time) {
  std::ostringstream text;
  text << what << " at time " << time;
  return text.str();
}

void ExpectPixelNear(const Pixel& actual, const Pixel& expected, float tolerance, uint32_t x,
                     uint32_t y) {
  for (int c = 0; c < 4; ++c)
    ASSERT_NEAR(actual[c], expected[c], tolerance) << "pixel " << x << "," << y << " channel " << c;
}

TEST_F(PaneDropRender, MixZeroReturnsTheInput) {
  const host::Image input = SeeThrough({64, 36});
  for (const char* mode : {"Falling Mirrors", "Shatter", "Slices H", "Slices V"})
    for (double time : {0.3, 2.6}) {
      SCOPED_TRACE(Where(mode, time));
      const Frame frame = Render(input, {{"Mode", mode}, {"Mix", "0"}, {"Inertia", "0"}}, time);
      for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x)
          ExpectPixelNear(frame.At(x, y), InputAt(input, x, y), kExact, x, y);
    }
}

// The keyed figure walking at 15 frames per second for 3.5 s, premultiplied as the plugin
// sees it: it stops dead at 3 s and leaves the spring of the inertial lag swinging. A
// wide picture keeps the analysis fields small (480 x 90). Each instance of `instances`
// gets the same frames; `check` sees the input and every instance's output of each frame.
const host::Size kWalk{192, 36};
void WalkTheFigure(host::Plugin& plugin, const std::vector<Settings>& instances,
                   const std::function<void(const host::Image& input,
                                            const std::vector<Frame>& outputs)>& check) {
  protocol_test::MainContext();
  std::vector<std::unique_ptr<host::Instance>> running;
  for (const Settings& settings : instances) {
    running.push_back(std::make_unique<host::Instance>(plugin, kWalk));
    for (const auto& [name, value] : settings) running.back()->Set(name, value);
  }
  host::InputTexture texture;
  for (int frame = 0; frame <= 52 && !::testing::Test::HasFatalFailure(); ++frame) {
    const double time = frame / 15.0;
    SCOPED_TRACE(Where("the walk", time));
    const host::Image input = host::Premultiplied(host::FigureFrame(kWalk, time));
    texture.Upload(input);
    std::vector<Frame> outputs;
    for (auto& instance : running) {
      instance->SetTime(time);
      outputs.push_back(Process(plugin, instance->Handle(), texture, kWalk));
    }
    check(input, outputs);
  }
  texture.Release();
  for (auto& instance : running) instance->Close();
}

TEST_F(PaneDropRender, MixZeroIsTheInputWhereverTheInertialLagSwings) {
  // Inertia at its most moves the effect with the figure; the input side of Mix stays at
  // each pixel's own place, in every mode. Motion reveal passes the picture through the
  // stabilised input, whose soft edges follow Edge_Smooth: there the frame with the lag
  // must be the frame without it.
  constexpr float kStep = 1.f / 255.f;
  const Settings mixZero = {{"Mix", "0"}, {"Material", "None"}, {"Inertia", "2"}};
  const Settings reveal = mixZero + Settings{{"Mode", "Shatter"}, {"Motion_Mode", "Motion"}};
  const std::vector<Settings> instances = {
      mixZero + Settings{{"Mode", "Falling Mirrors"}}, mixZero + Settings{{"Mode", "Shatter"}},
      mixZero + Settings{{"Mode", "Slices H"}}, mixZero + Settings{{"Mode", "Slices V"}},
      reveal, reveal + Settings{{"Inertia", "0"}}};
  WalkTheFigure(*plugin_, instances,
                [&](const host::Image& input, const std::vector<Frame>& out) {
                  for (uint32_t y = 0; y < kWalk.height; ++y)
                    for (uint32_t x = 0; x < kWalk.width; ++x) {
                      for (size_t mode = 0; mode < 4; ++mode) {
                        SCOPED_TRACE(instances[mode][3].second);
                        ExpectPixelNear(out[mode].At(x, y), InputAt(input, x, y), kStep, x, y);
                      }
                      SCOPED_TRACE("motion reveal");
                      ExpectPixelNear(out[4].At(x, y), out[5].At(x, y), kStep, x, y);
                      if (HasFatalFailure()) return;
                    }
                });
}

TEST_F(PaneDropRender, MixHalfIsTheHalfWayBlendOfTheInputAndTheEffect) {
  // Mix blends straight colour and coverage: at 0.5 each is half-way between the input's
  // (black where it is transparent) and the Mix 1 frame's, read back from its float
  // target. Volume_3D is 0 by default, so the Mix 1 frame's colour is all there is of
  // the effect side, also where it is transparent (black).
  const Settings lagging = {{"Inertia", "2"}, {"Material", "None"}};
  std::vector<Settings> instances;
  for (const char* mode : {"Falling Mirrors", "Shatter"})
    for (const char* mix : {"0.5", "1"})
      instances.push_back(lagging + Settings{{"Mode", mode}, {"Mix", mix}});
  WalkTheFigure(*plugin_, instances, [&](const host::Image& input, const std::vector<Frame>& out) {
    for (size_t half = 0; half < instances.size(); half += 2) {
      SCOPED_TRACE(instances[half][2].second);
      for (uint32_t y = 0; y < kWalk.height; ++y)
        for (uint32_t x = 0; x < kWalk.width; ++x) {
          const Pixel in = InputAt(input, x, y), effect = out[half + 1].At(x, y);
          const float alpha = 0.5f * (in[3] + effect[3]);
          Pixel blend{0, 0, 0, alpha};
          for (int c = 0; c < 3; ++c) {
            const float original = in[3] > 0 ? in[c] / in[3] : 0.f;
            const float effectColour = effect[3] > 0 ? effect[c] / effect[3] : 0.f;
            blend[c] = 0.5f * (original + effectColour) * alpha;
          }
          ExpectPixelNear(out[half].At(x, y), blend, 2.f / 255.f, x, y);
          if (HasFatalFailure()) return;
        }
    }
  });
}

TEST_F(PaneDropRender, StripsAtTheStartOfACycleShowTheirPieceOfThePicture) {
  // At time 0 every strip is at its place, turned only by its slight starting tilt, so at
  // its centre it shows the input there; strip i of N lies at z = i / N and is drawn
  // with colour and opacity times 1 - z / 4. The sizes put every centre on a pixel centre.
  // Of 20 strips the bottom one's place lies below the floor's resting height: it stays.
  struct Case {
    const char* mode;
    int count;
    host::Size size;
  };
  for (const Case& c : {Case{"Slices H", 4, {65, 36}}, Case{"Slices V", 4, {68, 37}},
                        Case{"Slices H", 20, {107, 60}}}) {
    SCOPED_TRACE(std::string(c.mode) + " x " + std::to_string(c.count));
    const host::Image input = protocol_test::Gradient(c.size);
    const Frame frame =
        Render(input, kPlain + Settings{{"Mode", c.mode}, {"Count", std::to_string(c.count)}}, 0.0);
    const bool horizontal = std::string(c.mode) == "Slices H";
    for (int i = 0; i < c.count; ++i) {
      SCOPED_TRACE("strip " + std::to_string(i));
      const double centre = (i + 0.5) / c.count;
      const uint32_t x = horizontal ? c.size.width / 2 : uint32_t(centre * c.size.width);
      const uint32_t y = horizontal ? uint32_t(centre * c.size.height) : c.size.height / 2;
      const float weight = 1.f - float(i) / float(c.count) * 0.25f;
      const Pixel in = InputAt(input, x, y);
      ExpectPixelNear(frame.At(x, y),
                      {in[0] * weight * weight, in[1] * weight * weight, in[2] * weight * weight, weight},
                      kThroughLayer, x, y);
      // Near both ends the strip still covers its own place: the starting tilt is slight.
      for (double along : {0.15, 0.85}) {
        const uint32_t ex = horizontal ? uint32_t(along * c.size.width) : x;
        const uint32_t ey = horizontal ? y : uint32_t(along * c.size.height);
        EXPECT_NEAR(frame.At(ex, ey)[3], weight, 1e-3) << "at " << ex << "," << ey;
      }
    }
  }
}

// A host may draw into a viewport other than the size it last announced: the panes are
// laid out for the frame they are drawn in, so at the start of a cycle the strips still
// cover the whole picture.
TEST_F(PaneDropRender, StripsCoverTheFrameDrawnWhateverSizeWasAnnounced) {
  protocol_test::MainContext();
  const host::Size frameSize{36, 36};
  for (host::Size announced : {host::Size{36, 36}, host::Size{64, 36}, host::Size{36, 80}}) {
    SCOPED_TRACE(std::to_string(announced.width) + "x" + std::to_string(announced.height));
    host::Instance instance(*plugin_, announced);
    for (const auto& [name, value] : kPlain + Settings{{"Mode", "Slices H"}, {"Count", "4"}})
      instance.Set(name, value);
    instance.SetTime(0.0);
    host::InputTexture texture;
    texture.Upload(protocol_test::Gradient(frameSize));
    const Frame frame = Process(*plugin_, instance.Handle(), texture, frameSize);
    int uncovered = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
      for (uint32_t x = 0; x < frame.width; ++x) uncovered += frame.At(x, y)[3] < 0.5f;
    EXPECT_EQ(uncovered, 0);
    texture.Release();
    instance.Close();
  }
}

// A green picture in a texture padded with magenta and wrapped with GL_REPEAT, drawn
// larger, as large and smaller than it is: filtering across any edge of the picture would
// bring in red.
// The host may draw the frame at an origin inside its framebuffer: the panes are drawn into
// layers of the frame's own size and read back at the main pass's pixel, so the frame is
// the one drawn at the framebuffer's corner (without frost, whose grain follows the
// framebuffer's pixels), and nothing outside the viewport changes.
TEST_F(PaneDropRender, AFrameDrawnAtAnOriginIsTheFrameDrawnAtTheCorner) {
  protocol_test::MainContext();
  const host::Size size{64, 36};
  const std::array<int, 4> viewport = {8, 5, int(size.width), int(size.height)};
  const host::Image input = protocol_test::Gradient(size);
  for (const char* mode : {"Falling Mirrors", "Shatter", "Slices H"}) {
    SCOPED_TRACE(mode);
    const Settings settings = {{"Mode", mode}, {"Frost", "0"}, {"Inertia", "0"}, {"Shadow", "1"}};
    const Frame corner = Render(input, settings, 2.3);
    host::Instance instance(*plugin_, size);
    for (const auto& [name, value] : settings) instance.Set(name, value);
    instance.SetTime(2.3);
    host::InputTexture texture;
    texture.Upload(input);
    const host::Size framebuffer{size.width + 12, size.height + 9};
    protocol_test::FloatTarget target(framebuffer);
    target.Fill({0.25f, 0.5f, 0.75f, 1.f});
    ASSERT_EQ(target.Process(*plugin_, instance.Handle(), texture, viewport), FF_SUCCESS);
    texture.Release();
    instance.Close();
    int outsideChanged = 0;
    double worst = 0;
    for (uint32_t y = 0; y < framebuffer.height; ++y)
      for (uint32_t x = 0; x < framebuffer.width; ++x) {
        const Pixel pixel = target.Pixel(x, y);
        const bool inside = int(x) >= viewport[0] && int(x) < viewport[0] + viewport[2] &&
                            int(y) >= viewport[1] && int(y) < viewport[1] + viewport[3];
        if (!inside) {
          outsideChanged += pixel != Pixel{0.25f, 0.5f, 0.75f, 1.f};
          continue;
        }
        const Pixel expected = corner.At(x - uint32_t(viewport[0]), y - uint32_t(viewport[1]));
        for (int c = 0; c < 4; ++c) worst = std::max(worst, double(std::abs(pixel[c] - expected[c])));
      }
    EXPECT_EQ(outsideChanged, 0);
    EXPECT_LE(worst, kExact);
  }
}

TEST_F(PaneDropRender, EdgesShowOnlyThePicture) {
  protocol_test::MainContext();
  host::Image green(16, 9);
  for (uint32_t i = 0; i < 16 * 9; ++i) green.rgba[i * 4 + 1] = green.rgba[i * 4 + 3] = 255;
  host::InputTexture texture;
  texture.Upload(green, 5);
  for (host::Size size : {host::Size{64, 36}, host::Size{16, 9}, host::Size{10, 6}})
    for (const char* mix : {"0", "1"}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " Mix " + mix);
      host::Instance instance(*plugin_, size);
      for (const auto& [name, value] :
           kPlain + Settings{{"Mode", "Slices H"}, {"Count", "4"}, {"Mix", mix}})
        instance.Set(name, value);
      instance.SetTime(0.0);
      const Frame frame = Process(*plugin_, instance.Handle(), texture, size);
      for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x)
          ASSERT_LE(frame.At(x, y)[0], 1.f / 255.f) << "pixel " << x << "," << y;
      instance.Close();
    }
  texture.Release();
}

TEST_F(PaneDropRender, StripRimsStayAFewPixelsWide) {
  // Over a transparent picture only the glass shows, with opacity (0.9 rim + 0.25 streak +
  // 0.12) x Glass. Twelve pixels in from a strip's ends, past its rim, the opacity stays
  // within 0.37: in vertical strips as in horizontal ones.
  const host::Size size{240, 135};
  const Settings glassOnly = {{"Glass", "1"}, {"Tint", "0"},   {"Frost", "0"},  {"Thickness", "0"},
                              {"Shadow", "0"}, {"Inertia", "0"}, {"Count", "20"}};
  for (const char* mode : {"Slices H", "Slices V"}) {
    SCOPED_TRACE(mode);
    const bool horizontal = std::string(mode) == "Slices H";
    const Frame frame = Render(Transparent(size), glassOnly + Settings{{"Mode", mode}}, 0.0);
    const uint32_t length = horizontal ? size.width : size.height;
    for (int i = 0; i < 20; ++i) {
      const uint32_t across = uint32_t((i + 0.5) / 20 * (horizontal ? size.height : size.width));
      for (uint32_t along : {12u, length / 2, length - 13}) {
        const uint32_t x = horizontal ? along : across, y = horizontal ? across : along;
        EXPECT_LE(frame.At(x, y)[3], 0.37f + 1e-3f) << "strip " << i << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(PaneDropRender, PanesPastCountNeverDraw) {
  // With Count 4 the pre table still holds panes 4 and up (worked out for N = 4). Wherever
  // the motion model puts one of them on screen, away from panes 0 to 3, nothing shows.
  const host::Size size{96, 54};
  const double aspect = double(size.width) / size.height;
  Params params;
  params.count = 4;
  int checked = 0;
  for (double time = 0.5; time < 30 && checked < 3; time += 0.5) {
    const std::vector<pane_motion::Pane> panes = Panes(params, time, size);
    // Outside these discs panes 0 to 3 cannot draw (their outline and side face reach less
    // than 1.5 sizes from the centre, and some room).
    auto nearShownPane = [&](double px, double py) {
      for (int i = 0; i < 4; ++i) {
        const double reach = 0.22 * panes[i].scale * 1.5 + 0.02;
        if (std::hypot(px - panes[i].posX, py - panes[i].posY) < reach) return true;
      }
      return false;
    };
    bool hiddenPaneOnScreen = false;
    for (int i = 4; i < 10; ++i) {
      const pane_motion::Pane& p = panes[i];
      hiddenPaneOnScreen |= p.alpha > 0.3 && p.posX > 0.05 && p.posX < aspect - 0.05 &&
                            p.posY > 0.05 && p.posY < 0.95 && !nearShownPane(p.posX, p.posY);
    }
    if (!hiddenPaneOnScreen) continue;
    ++checked;
    SCOPED_TRACE(Where("Count 4", time));
    const Frame frame = Render(protocol_test::Gradient(size),
                               {{"Count", "4"}, {"Shadow", "0"}, {"Inertia", "0"}}, time);
    for (uint32_t y = 0; y < size.height; ++y)
      for (uint32_t x = 0; x < size.width; ++x) {
        if (nearShownPane((x + 0.5) / size.height, (y + 0.5) / size.height)) continue;
        ASSERT_EQ(frame.At(x, y)[3], 0.f) << "pixel " << x << "," << y;
      }
  }
  EXPECT_EQ(checked, 3) << "too few times found where a pane past Count would be on screen";
}

TEST_F(PaneDropRender, TheFloorStopsThePanesAndCastsTheShadow) {
  // Strips at 0.8 of their cycle have all let go; falling at up to 4.9 units per second
  // they are long gone below the picture, unless the floor holds them or nothing pulls.
  const host::Image input = protocol_test::Gradient({64, 36});
  const double time = 0.8 / 0.35;
  auto coverage = [](const Frame& frame, uint32_t fromRow, uint32_t toRow) {
    double sum = 0;
    for (uint32_t y = fromRow; y < toRow; ++y)
      for (uint32_t x = 0; x < frame.width; ++x) sum += frame.At(x, y)[3];
    return sum / ((toRow - fromRow) * frame.width);
  };
  struct Case {
    const char* what;
    Settings settings;
    double bottomAtLeast, bottomAtMost, topAtLeast, topAtMost;  // mean alpha, rows 0-5 / 18-35
  };
  const std::vector<Case> cases = {
      {"no floor: everything fell out, no shadow", {{"Floor", "0"}, {"Shadow", "1"}}, 0, 0, 0, 0},
      {"floor: strips rest on it", {{"Floor", "1"}, {"Shadow", "0"}}, 0.3, 1, 0, 0},
      {"floor and shadow: the shadow darkens beside the strips, its tail barely reaches up",
       {{"Floor", "1"}, {"Shadow", "1"}}, 0.3, 1, 0, 1e-3},
      {"no gravity, no floor: strips drift a little and stay", {{"Floor", "0"}, {"Gravity", "0"}},
       0.25, 1, 0.25, 1},
  };
  std::vector<double> bottoms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Frame frame = Render(
        input, Settings{{"Mode", "Slices H"}, {"Count", "4"}, {"Inertia", "0"}} + c.settings, time);
    const double bottom = coverage(frame, 0, 6), top = coverage(frame, 18, 36);
    EXPECT_GE(bottom, c.bottomAtLeast);
    EXPECT_LE(bottom, c.bottomAtMost);
    EXPECT_GE(top, c.topAtLeast);
    EXPECT_LE(top, c.topAtMost);
    bottoms.push_back(bottom);
  }
  EXPECT_GT(bottoms[2], bottoms[1]) << "the shadow adds nothing";
}

TEST_F(PaneDropRender, ShatterKeepsThePictureWholeForAQuarterCycle) {
  // Before a quarter of the cycle the output is the input, except for the cracks within
  // 1.2 x smoothstep(0, 0.25, phase) of the impact point; after it the cells fly.
  const host::Size size{96, 54};
  const double aspect = double(size.width) / size.height;
  const host::Image input = protocol_test::Gradient(size);
  struct Case {
    const char* what;
    float rate;
    double time;
    const char* glass;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"phase 0: not a crack yet", 0.35f, 0.0, "0.7", true},
      {"phase 0.1: cracks spread", 0.35f, 0.1 / 0.35, "0.7", true},
      {"phase 0.24 of a 20-second cycle", 0.05f, 4.8, "1", true},
      {"phase 0.2 without glass: no cracks drawn", 0.35f, 0.2 / 0.35, "0", true},
      {"phase 0.3: broken", 0.35f, 0.3 / 0.35, "0.7", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Params params;
    params.mode = 1;
    params.rate = c.rate;
    // The impact point, from the same hashes the shader uses.
    pane_motion::GpuHashes& hashes = Hashes(params, c.time);
    const float cycle = std::floor(float(c.time) * c.rate);
    const double impactX = aspect * (double(0.3f) + double(0.4f) * hashes.Hash21(cycle, 1.f));
    const double impactY = double(0.4f) + double(0.3f) * hashes.Hash21(cycle, 2.f);
    const double phase = float(c.time) * c.rate - cycle;
    const double reach = 1.2 * pane_motion::Smoothstep(0, 0.25, phase) + 2.0 / size.height;

    const Frame frame = Render(input,
                               {{"Mode", "Shatter"}, {"Rate", std::to_string(c.rate)},
                                {"Glass", c.glass}, {"Inertia", "0"}},
                               c.time);
    int changedInside = 0, changedOutside = 0;
    for (uint32_t y = 0; y < size.height; ++y)
      for (uint32_t x = 0; x < size.width; ++x) {
        const Pixel out = frame.At(x, y), in = InputAt(input, x, y);
        bool same = true;
        for (int ch = 0; ch < 4; ++ch) same &= std::abs(out[ch] - in[ch]) <= kExact;
        const double dx = (x + 0.5) / size.height - impactX, dy = (y + 0.5) / size.height - impactY;
        (std::hypot(dx, dy) < reach ? changedInside : changedOutside) += same ? 0 : 1;
      }
    if (!c.whole) {
      EXPECT_GT(changedInside + changedOutside, int(size.width * size.height) / 2) << "still whole";
      continue;
    }
    EXPECT_EQ(changedOutside, 0);
    if (phase > 0 && std::string(c.glass) != "0") {
      EXPECT_GT(changedInside, 0) << "no cracks";
    } else {
      EXPECT_EQ(changedInside, 0);
    }
  }
}

// Transparent, or a pixel of the thick-glass edge band that Thickness 0 still leaves
// (1e-4 wide, so it lands on a pixel centre now and then): its teal (0.04, 0.16, 0.14)
// over nothing, at most 0.8 opaque.
void ExpectTransparentOrBandSliver(const Pixel& p, uint32_t x, uint32_t y) {
  if (p == Pixel{0, 0, 0, 0}) return;
  ASSERT_LE(p[3], 0.8f) << "pixel " << x << "," << y;
  ASSERT_NEAR(p[1], p[0] * 4.f, 1e-3f * p[3]) << "pixel " << x << "," << y;
  ASSERT_NEAR(p[2], p[0] * 3.5f, 1e-3f * p[3]) << "pixel " << x << "," << y;
}

TEST_F(PaneDropRender, TransparentInputGivesTransparentOutputWithoutGlass) {
  // A pane shows its piece of the input, which is transparent here; only the glass looks
  // (rim, streak, band, side faces, cracks) and the floor shadow add coverage of their own.
  const host::Image input = Transparent({64, 36});
  for (const char* mode : {"Falling Mirrors", "Shatter", "Slices H", "Slices V"})
    for (double time : {0.2, 1.1, 2.4, 7.7}) {
      SCOPED_TRACE(Where(mode, time));
      const Frame frame = Render(input, kPlain + Settings{{"Mode", mode}}, time);
      for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x)
          ExpectTransparentOrBandSliver(frame.At(x, y), x, y);
    }
}

// One straight colour over the whole picture at `alpha`, premultiplied in 8 bits.
host::Image Uniform(host::Size size, const std::array<int, 3>& straight, int alpha) {
  host::Image image(size.width, size.height);
  for (uint32_t i = 0; i < size.width * size.height; ++i) {
    for (int c = 0; c < 3; ++c)
      image.rgba[i * 4 + size_t(c)] = uint8_t((straight[size_t(c)] * alpha + 127) / 255);
    image.rgba[i * 4 + 3] = uint8_t(alpha);
  }
  return image;
}

TEST_F(PaneDropRender, PanesKeepTheStraightColourOfASeeThroughInput) {
  // Over a picture of one colour C at alpha A, every pane shows C frosted and tinted
  // (Frost 1, Tint 1), times its depth (0.75 to 1) and 0.7 on its back: straight K x s
  // with s in 0.525..1, whatever the pane's coverage. Compositing panes averages their
  // straight colours, so every pixel, un-premultiplied, shows K x s. Colour scaled by
  // alpha twice, or a lift added to premultiplied values, changes the colour by A; colour
  // above alpha is clamped to 1 in one channel and no longer follows K. Pixels of the
  // thin edge band have colours of their own: a pixel off K must be one (it shows over a
  // transparent input too). Over a cycle of each mode; in the first quarter of its cycle
  // Shatter shows the input itself, C.
  const host::Size size{64, 36};
  const std::array<int, 3> straight = {242, 140, 51};
  const Settings looks = kPlain + Settings{{"Frost", "1"}, {"Tint", "1"}, {"Volume_3D", "0"}};
  auto frostedAndTinted = [](const std::array<double, 3>& c) {
    std::array<double, 3> k;
    const double lift[3] = {0.1, 0.13, 0.13}, tint[3] = {0.55, 0.85, 0.82};
    for (int i = 0; i < 3; ++i) {
      const double frosted = c[i] + (c[i] * 0.85 + lift[i] - c[i]) * 0.6;
      k[i] = frosted * tint[i] + tint[i] * 0.08;
    }
    return k;
  };
  for (int alpha : {96, 255}) {
    const host::Image input = Uniform(size, straight, alpha);
    std::array<double, 3> seen;  // the straight colour the effect reads back
    for (int c = 0; c < 3; ++c) seen[size_t(c)] = double(input.rgba[size_t(c)]) / alpha;
    for (const char* mode : {"Falling Mirrors", "Shatter", "Slices H", "Slices V"})
      for (int step = 0; step < 4; ++step) {
        // Modes with a cycle repeat every 1 / Rate; a falling pane lives 3.6 / (2 Rate).
        const double cycle = std::string(mode) == "Falling Mirrors" ? 3.6 / 0.7 : 1 / 0.35;
        const double time = (step + 0.5) / 4 * cycle;
        const char* count = step % 2 ? "40" : "4";
        const std::string what =
            std::string(mode) + " x " + count + ", alpha " + std::to_string(alpha);
        SCOPED_TRACE(Where(what.c_str(), time));
        const bool whole = std::string(mode) == "Shatter" && step == 0;
        const std::array<double, 3> k = whole ? seen : frostedAndTinted(seen);
        const double kk = k[0] * k[0] + k[1] * k[1] + k[2] * k[2];
        const Settings settings = looks + Settings{{"Mode", mode}, {"Count", count}};
        const Frame frame = Render(input, settings, time);
        int shown = 0;
        std::vector<std::pair<std::array<uint32_t, 2>, std::string>> offColour;
        for (uint32_t y = 0; y < size.height; ++y)
          for (uint32_t x = 0; x < size.width; ++x) {
            const Pixel p = frame.At(x, y);
            if (p[3] < 1e-3f) continue;
            ++shown;
            const std::array<double, 3> u = {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
            const double s = (u[0] * k[0] + u[1] * k[1] + u[2] * k[2]) / kk;
            double off = 0;
            for (int c = 0; c < 3; ++c)
              off = std::max(off, std::abs(u[size_t(c)] - k[size_t(c)] * s));
            if (s > 0.525 - 1e-3 && s < 1 + 1e-3 && off < 2e-3) continue;
            std::ostringstream text;
            text << "pixel " << x << "," << y << ": straight (" << u[0] << ", " << u[1] << ", "
                 << u[2] << ") at alpha " << p[3] << ", K x " << s;
            offColour.push_back({{x, y}, text.str()});
          }
        EXPECT_GT(shown, 0) << "no pane shows";
        if (offColour.empty()) continue;
        const Frame band = Render(Transparent(size), settings, time);
        for (const auto& [at, what] : offColour)
          EXPECT_GT(band.At(at[0], at[1])[3], 0.f) << what;
      }
  }
}

}  // namespace
