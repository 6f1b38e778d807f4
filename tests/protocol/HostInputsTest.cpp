// What hosts hand a frame beyond the plain case: an input texture with mipmaps. Through
// plugMain, with the context check after every call. The shader clock follows the host
// time here (FX_DEMO_CLOCK), so two instances given the same frames draw the same pictures.
#include <GL/glew.h>

#include <algorithm>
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
  host::Size size;   // above the fields' 480 texels, the analysis passes shrink the input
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

}  // namespace
