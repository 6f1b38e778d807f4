// What hosts hand a frame beyond the plain case: an input texture with mipmaps, parameter
// values outside their ranges, float framebuffers, a texture name of another context.
// Through plugMain, with the context check after every call. The shader clock follows the
// host time here (FX_DEMO_CLOCK), so two instances given the same frames draw the same
// pictures.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Patterns.h"
#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

constexpr double kInterval = 1.0 / 30.0;
constexpr int kFrames = 3;

using Settings = std::vector<std::pair<const char*, const char*>>;

struct Look {
  const char* what;
  Settings settings;
  bool figure;       // the keyed figure, else the opaque scene
  double start;      // host time of the first frame
  host::Size size;   // wider than the fields' 480 texels, the analysis passes shrink the input
  const char* library = TESK_PANEDROP_PATH;
};

// The last of kFrames frames of a new instance, each from the picture at its time handed
// with `levels`, read back from a float target.
std::vector<float> LastFrame(host::Plugin& plugin, const Look& look,
                             host::InputTexture::Levels levels) {
  host::Instance instance(plugin, look.size);
  for (const auto& [name, value] : look.settings) instance.Set(name, value);
  host::InputTexture input;
  FloatTarget target(look.size);
  for (int frame = 0; frame < kFrames; ++frame) {
    const double seconds = look.start + frame * kInterval;
    const host::Image picture = look.figure ? host::FigureFrame(look.size, seconds)
                                            : host::SceneFrame(look.size, seconds);
    input.Upload(host::Premultiplied(picture), 0, levels);
    instance.SetTime(seconds);
    EXPECT_EQ(target.Process(plugin, instance.Handle(), input), FF_SUCCESS);
  }
  std::vector<float> pixels = target.Pixels();
  input.Release();
  instance.Close();
  return pixels;
}

// A host's texture may carry mipmaps and mipmapped filtering. The plugin reads only its
// picture, the base level: every upper level is opaque green here, and any read of one
// (a shrunk pane, a pass at a smaller size, the jump of the sample position at a piece's
// edge) changes the frame. Both inputs give the same texels with the same weights, so
// the frames are equal exactly.
TEST(HostInputs, AMipmappedInputGivesTheFrameOfThePlainOne) {
  const host::Size small{160, 90}, wide{640, 360};
  const std::vector<Look> looks = {
      {"falling mirrors, whole source", {{"Mode", "Falling Mirrors"}}, false, 0.5, small},
      {"falling mirrors, piece of source",
       {{"Mode", "Falling Mirrors"}, {"Content", "Piece of Source"}}, false, 0.5, small},
      {"shatter, broken", {{"Mode", "Shatter"}}, false, 1.4, small},
      {"slices H", {{"Mode", "Slices H"}}, false, 1.0, small},
      {"slices V", {{"Mode", "Slices V"}}, false, 1.0, small},
      // The stabilised input at the half render size.
      {"person, render scale 50%", {{"Scope", "Person"}, {"Render_Scale", "50%"}}, true, 0.5,
       small},
      // No stabilisation: the mask field samples the host's input.
      {"person, no edge smoothing", {{"Scope", "Person"}, {"Edge_Smooth", "0"}}, true, 0.5, wide},
      {"motion reveal, render scale 50%",
       {{"Motion_Mode", "Motion"}, {"Render_Scale", "50%"}}, true, 0.5, small},
      // Mask and motion fields from the host's input, and the debris over the frame.
      {"debris over the full frame", {{"Material", "Solid"}, {"Scope", "Full Frame"}}, true, 0.5,
       wide},
      // Past frames are copied at half size.
      {"echo frames", {}, false, 0.5, small, ECHO_PROBE_PATH},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.what);
    auto plugin = LoadChecked(look.library);
    const std::vector<float> plain = LastFrame(*plugin, look, host::InputTexture::Levels::Base);
    const std::vector<float> mipmapped =
        LastFrame(*plugin, look, host::InputTexture::Levels::LoudMipmaps);
    ASSERT_EQ(mipmapped.size(), plain.size());
    ASSERT_NE(std::count(plain.begin(), plain.end(), 0.f), std::ptrdiff_t(plain.size()))
        << "the frame shows nothing";
    size_t differing = 0;
    for (size_t i = 0; i < plain.size(); ++i) differing += mipmapped[i] != plain[i];
    EXPECT_EQ(differing, 0u) << "of " << plain.size() << " channel values";
  }
}

// FF_SET_PARAMETER of a float, and the value FF_GET_PARAMETER answers after it.
float SetAndGet(host::Plugin& plugin, void* instance, uint32_t index, float value) {
  SetParameterStruct record{index, {}};
  std::memcpy(&record.NewParameterValue.UIntValue, &value, sizeof value);
  EXPECT_EQ(plugin.Call(FF_SET_PARAMETER, Pointer(&record), instance).UIntValue, FF_SUCCESS);
  return AsFloat(plugin.Call(FF_GET_PARAMETER, Number(index), instance));
}

// Where a pixel of `pixels` (RGBA floats) is not valid premultiplied colour: a value
// that is not finite, below 0 or above 1, or a colour above its alpha. Empty if none is.
std::string FirstInvalidPixel(const std::vector<float>& pixels) {
  for (size_t i = 0; i < pixels.size(); i += 4) {
    const float* p = &pixels[i];
    bool valid = std::isfinite(p[3]) && p[3] >= 0.f && p[3] <= 1.f;
    for (int c = 0; c < 3; ++c) valid = valid && std::isfinite(p[c]) && p[c] >= 0.f && p[c] <= p[3];
    if (!valid)
      return "pixel " + std::to_string(i / 4) + " = (" + std::to_string(p[0]) + ", " +
             std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]) + ")";
  }
  return {};
}

// A range parameter sent outside its range is taken as the nearest end: the host reads
// that end back, and a value inside the range is kept as sent. Not a number keeps the
// value the parameter had.
TEST(HostInputs, ARangeValueOutsideItsRangeIsTakenAsTheNearestEnd) {
  auto plugin = LoadChecked(TESK_PANEDROP_PATH);
  host::Instance instance(*plugin, {64, 36});
  const float inf = std::numeric_limits<float>::infinity();
  for (const host::ParameterInfo& param : plugin->Parameters()) {
    if (param.type != FF_TYPE_STANDARD) continue;
    SCOPED_TRACE(param.name);
    const auto [min, max] = *param.range;
    const float inside = min + (max - min) * 0.3f;
    struct Case { float sent, read; };
    for (Case c : std::vector<Case>{{inside, inside}, {min, min}, {max, max},
                                    {min - 1.f, min}, {max + 0.5f, max}, {-1e30f, min},
                                    {1e30f, max}, {-inf, min}, {inf, max},
                                    {std::nanf(""), max}})
      EXPECT_EQ(SetAndGet(*plugin, instance.Handle(), param.index, c.sent), c.read)
          << "sent " << c.sent;
  }
  instance.Close();
}

// Hosts with 16-bit processing bind float framebuffers, which keep whatever the frame
// draws: every range parameter at and beyond both ends, in each of the ways a frame
// reaches the host's framebuffer (directly with the motion reveal, through the upscale,
// through the debris pass), gives valid premultiplied colour, 0 <= colour <= alpha <= 1.
// One instance per way runs on from value to value, its frames alternating between an
// RGBA16F and an RGBA32F target, so that each value meets each format in one of the ways.
TEST(HostInputs, EveryRangeValueGivesValidPremultipliedColourInFloatTargets) {
  constexpr host::Size kSize{64, 36};
  const std::vector<std::pair<const char*, Settings>> routes = {
      {"motion reveal", {{"Motion_Mode", "Motion"}, {"Render_Scale", "Full"}}},
      {"upscaled shatter", {{"Mode", "Shatter"}, {"Render_Scale", "50%"}}},
      {"debris on the person",
       {{"Material", "Sparks"}, {"Scope", "Person"}, {"Mode", "Slices V"}}},
  };
  auto plugin = LoadChecked(TESK_PANEDROP_PATH);
  std::vector<const host::ParameterInfo*> ranges;
  for (const host::ParameterInfo& param : plugin->Parameters())
    if (param.type == FF_TYPE_STANDARD) ranges.push_back(&param);
  FloatTarget targets[] = {FloatTarget(kSize, FloatTarget::Format::RGBA16F),
                           FloatTarget(kSize, FloatTarget::Format::RGBA32F)};
  const char* formatNames[] = {"RGBA16F", "RGBA32F"};
  host::InputTexture input;
  int frame = 0;
  for (const auto& [route, settings] : routes) {
    SCOPED_TRACE(route);
    host::Instance instance(*plugin, kSize);
    for (const auto& [name, value] : settings) instance.Set(name, value);
    auto expectValidFrame = [&](const std::string& what) {
      const double seconds = 1.0 + frame * kInterval;
      const int format = frame++ % 2;
      input.Upload(host::Premultiplied(host::FigureFrame(kSize, seconds)));
      instance.SetTime(seconds);
      FloatTarget& target = targets[format];
      ASSERT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS) << what;
      const std::string invalid = FirstInvalidPixel(target.Pixels());
      EXPECT_TRUE(invalid.empty()) << what << " in " << formatNames[format] << ": " << invalid;
    };
    for (const host::ParameterInfo* param : ranges) {
      const auto [min, max] = *param->range;
      const float span = max - min;
      for (float value : {min, max, min - span - 1.f, max + span + 1.f}) {
        SetAndGet(*plugin, instance.Handle(), param->index, value);
        expectValidFrame(param->name + " = " + std::to_string(value));
      }
      SetAndGet(*plugin, instance.Handle(), param->index, param->defaultValue);
    }
    // And all of them beyond the same end at once, in both formats.
    for (bool above : {false, true}) {
      for (const host::ParameterInfo* param : ranges) {
        const auto [min, max] = *param->range;
        SetAndGet(*plugin, instance.Handle(), param->index,
                  above ? max + (max - min) + 1.f : min - (max - min) - 1.f);
      }
      const char* what = above ? "every range above its end" : "every range below its end";
      expectValidFrame(what);
      expectValidFrame(what);
    }
    instance.Close();
    ++frame;  // the next way starts on the other format
  }
  input.Release();
}

// The texture names of the current context, from LiveObjects.
std::set<unsigned> LiveTextures() {
  std::set<unsigned> textures;
  for (const std::string& object : LiveObjects())
    if (object.rfind("texture ", 0) == 0) textures.insert(unsigned(std::stoul(object.substr(8))));
  return textures;
}

// Names repeat across contexts: a host that sends a frame with the texture of another,
// unshared context may name one of the plugin's own textures in the frame's context,
// which the frame would read, or delete when it recreates that target and then read
// again. The frame is refused, with nothing drawn and no GL error left (the context
// check); the instance's next frame with a texture of its own works.
TEST(HostInputs, AnInputNamingATextureOfTheFramesOwnIsRefused) {
  auto plugin = LoadChecked(TESK_PANEDROP_PATH);
  host::InputTexture othersInput;  // the host's picture in its main context
  othersInput.Upload(Gradient({48, 30}), 2);
  {
    auto unshared = host::GLContext::Create();
    const host::Size size{64, 36};
    host::InputTexture input;
    input.Upload(Gradient(size));
    FloatTarget target(size);
    const std::set<unsigned> hostsTextures = LiveTextures();
    host::Instance instance(*plugin, size);
    instance.Set("Scope", "Person");  // the stabilisation pair, recreated for another input size
    instance.Set("Motion_Mode", "Motion");
    instance.SetTime(0.5);
    ASSERT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS);
    std::set<unsigned> pluginsTextures;
    for (unsigned name : LiveTextures())
      if (!hostsTextures.count(name)) pluginsTextures.insert(name);
    ASSERT_FALSE(pluginsTextures.empty());

    target.Fill({0.25f, 0.5f, 0.125f, 0.75f});
    const std::vector<float> before = target.Pixels();
    for (unsigned name : pluginsTextures) {
      SCOPED_TRACE("texture " + std::to_string(name));
      FFGLTextureStruct record = othersInput.Record();
      record.Handle = name;
      EXPECT_EQ(target.Process(*plugin, instance.Handle(), record), FF_FAIL);
    }
    EXPECT_EQ(target.Pixels(), before) << "a refused frame drew";
    instance.SetTime(0.6);
    EXPECT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS);
    instance.Close();
    input.Release();
  }
  MainContext();
  othersInput.Release();
}

}  // namespace
