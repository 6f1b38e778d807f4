// The filter at Mix 0 on a source that the scene draws scaled: the picture must be the one
// OBS draws of the same source without the filter, within one step of 1/255 (8-bit
// rounding of the filter's textures), at sizes below and above the source's own.
//
// The picture has hard-edged bands of very unlike colours, where the scaled draw's
// filtering shows how it mixes neighbouring pixels, a gradient, and a translucent part.
#include <gtest/gtest.h>

#include <obs.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Image.h"
#include "ObsRuntime.h"

namespace obstest {
namespace {

namespace fs = std::filesystem;
using host::Image;

constexpr uint32_t kWidth = 451, kHeight = 254;

Image BandedPicture() {
  Image image(kWidth, kHeight);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = image.Pixel(x, y);
      const bool band = (x / 7 + y / 11) % 2;
      p[0] = band ? 250 : 10;
      p[1] = uint8_t(x * 255 / (kWidth - 1));
      p[2] = band ? 20 : 235;
      p[3] = y < kHeight / 4 ? uint8_t(64 + x * 128 / kWidth) : 255;
    }
  return image;
}

struct Difference {
  int largest = 0;
  double overOneStep = 0;  // fraction of channel values more than 1/255 apart
};

Difference Compare(const Image& a, const Image& b) {
  Difference d;
  size_t over = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    const int step = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    d.largest = std::max(d.largest, step);
    over += step > 1;
  }
  d.overOneStep = double(over) / double(a.rgba.size());
  return d;
}

class ScaledSourceTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ScaledSourceTest, MixZeroIsThePlainPictureOfTheScaledSource) {
  ASSERT_TRUE(obs_initialized()) << "libobs did not start";
  const uint32_t shownWidth = GetParam();
  const float scale = float(shownWidth) / float(kWidth);
  const VideoSize size{shownWidth, uint32_t(std::ceil(float(kHeight) * scale))};

  const fs::path folder = fs::path(TEST_OUTPUT_DIR) / WindowSystem();
  fs::create_directories(folder);
  const std::string path = (folder / "banded.png").string();
  host::WritePng(BandedPicture(), path);

  obs_source_t* picture = MakeImageSource(path);
  obs_scene_t* scene = obs_scene_create_private("scaled");
  obs_sceneitem_t* item = obs_scene_add(scene, picture);
  const vec2 scaled{scale, scale};
  obs_sceneitem_set_scale(item, &scaled);
  obs_source_t* sceneSource = obs_scene_get_source(scene);

  obs_enter_graphics();
  const Image plain = RenderSource(sceneSource, size);
  obs_leave_graphics();

  obs_data_t* settings = obs_data_create();
  obs_data_set_string(settings, "Mode", "Shatter");
  obs_data_set_double(settings, "Mix", 0.0);
  obs_source_t* filter = obs_source_create_private("tesk_panedrop_filter", "panedrop", settings);
  obs_data_release(settings);
  obs_source_filter_add(picture, filter);
  obs_enter_graphics();
  RenderSource(sceneSource, size);  // the engine starts at its first frame
  const Image filtered = RenderSource(sceneSource, size);
  obs_leave_graphics();

  const Difference d = Compare(filtered, plain);
  std::printf("source %ux%u shown %ux%u: Mix 0 against the plain picture: largest %d/255, "
              "%.4f %% of values over 1/255\n",
              kWidth, kHeight, size.width, size.height, d.largest, 100.0 * d.overOneStep);
  EXPECT_LE(d.largest, 1);
  if (d.largest > 1) {
    fs::create_directories(folder / "failures");
    const std::string name = "scaled-" + std::to_string(shownWidth);
    host::WritePng(host::Unpremultiplied(filtered), (folder / "failures" / (name + ".actual.png")).string());
    host::WritePng(host::Unpremultiplied(plain), (folder / "failures" / (name + ".expected.png")).string());
  }

  obs_source_filter_remove(picture, filter);
  obs_source_release(filter);
  obs_scene_release(scene);
  obs_source_release(picture);
  EXPECT_TRUE(LoggedLines("[tesk-panedrop]").empty());
}

// Scaled down as in the report (451 to 320), further down, and up.
INSTANTIATE_TEST_SUITE_P(ShownWidths, ScaledSourceTest, ::testing::Values(320u, 145u, 600u));

}  // namespace
}  // namespace obstest
