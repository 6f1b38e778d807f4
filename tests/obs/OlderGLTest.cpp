// The OBS module in a context older than OpenGL 4.1 (this test runs with Mesa told to offer
// OpenGL 3.3, the least OBS itself needs): the filter passes the picture through unchanged
// and says so once in OBS's log, however many frames it is asked for.
#include <gtest/gtest.h>

#include <obs.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Image.h"
#include "ObsRuntime.h"

namespace obstest {
namespace {

namespace fs = std::filesystem;

constexpr VideoSize kSize{96, 54};

TEST(OlderGLTest, FilterPassesThePictureAndLogsOneLine) {
  std::string error;
  ASSERT_TRUE(StartObs(kSize, 30, error)) << error;

  obs_enter_graphics();
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  obs_leave_graphics();
  ASSERT_TRUE(major < 4 || (major == 4 && minor < 1))
      << "OBS's context is OpenGL " << major << "." << minor << ": the older-context case is not set up";

  // An opaque picture with a gradient, which a drawn effect would change.
  host::Image picture(kSize.width, kSize.height);
  for (uint32_t y = 0; y < kSize.height; ++y)
    for (uint32_t x = 0; x < kSize.width; ++x) {
      uint8_t* p = picture.Pixel(x, y);
      p[0] = uint8_t(x * 255 / (kSize.width - 1));
      p[1] = uint8_t(y * 255 / (kSize.height - 1));
      p[2] = (x / 8 + y / 8) % 2 ? 200 : 30;
      p[3] = 255;
    }
  const fs::path folder = fs::path(TEST_OUTPUT_DIR) / WindowSystem();
  fs::create_directories(folder);
  const std::string path = (folder / "older-gl.png").string();
  host::WritePng(picture, path);

  obs_source_t* source = MakeImageSource(path);
  // The image source loads its file at a tick of OBS's video thread, and makes its texture
  // after it knows the picture's size: the picture is opaque once it draws.
  const auto opaque = [](const host::Image& image) {
    for (size_t i = 3; i < image.rgba.size(); i += 4)
      if (image.rgba[i] != 255) return false;
    return true;
  };
  host::Image plain(kSize.width, kSize.height);
  for (int wait = 0; wait < 400 && !opaque(plain); ++wait) {
    if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    obs_enter_graphics();
    plain = RenderSource(source, kSize);
    obs_leave_graphics();
  }
  ASSERT_TRUE(opaque(plain)) << "the image source did not draw its file";

  obs_data_t* settings = obs_data_create();
  obs_data_set_string(settings, "Mode", "Shatter");
  obs_source_t* filter = obs_source_create_private("tesk_panedrop_filter", "panedrop", settings);
  obs_data_release(settings);
  obs_source_filter_add(source, filter);
  for (int frame = 0; frame < 3; ++frame) {
    obs_enter_graphics();
    const host::Image filtered = RenderSource(source, kSize);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    obs_leave_graphics();
    EXPECT_EQ(filtered.rgba, plain.rgba) << "frame " << frame;
  }
  obs_source_filter_remove(source, filter);
  obs_source_release(filter);
  obs_source_release(source);

  const std::vector<std::string> lines = LoggedLines("[tesk-panedrop]");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("older than OpenGL 4.1"), std::string::npos) << lines[0];
  StopObs();
}

}  // namespace
}  // namespace obstest
