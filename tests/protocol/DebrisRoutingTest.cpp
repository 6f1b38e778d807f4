// Where the frame goes when debris is on: the main pass draws into the effect output at
// the render size, even at full scale, and the debris stage writes the host's viewport
// (nothing outside it). A debris stage that cannot be prepared leaves the frame exactly
// as without debris. Every call is followed by the context check.
#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

constexpr std::array<float, 4> kMarker = {0.25f, 0.5f, 0.75f, 1.f};
const std::array<int, 4> kViewport = {8, 4, 32, 32};

// One-pixel black and white checks: exact at full size, an even grey at half size.
host::Image Checker(host::Size size) {
  host::Image image(size.width, size.height);
  for (uint32_t y = 0; y < size.height; ++y)
    for (uint32_t x = 0; x < size.width; ++x) {
      uint8_t* p = image.Pixel(x, y);
      p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0;
      p[3] = 255;
    }
  return image;
}

// White at half alpha: colour above alpha, which only the debris stage's output clamps.
host::Image Overbright(host::Size size) {
  host::Image image(size.width, size.height);
  for (uint32_t i = 0; i < size.width * size.height; ++i) {
    uint8_t* p = &image.rgba[i * 4];
    p[0] = p[1] = p[2] = 255, p[3] = 128;
  }
  return image;
}

// Two frames of the pass-through probe over `picture` into a larger host target, with
// the given material and render scale; the host target's pixels after the second frame.
std::vector<float> Render(const char* library, const char* material, const char* scale,
                          host::Image (*picture)(host::Size) = Checker) {
  auto plugin = LoadChecked(library);
  host::Instance instance(*plugin, {32, 32});
  instance.Set("Material", material);
  instance.Set("Render_Scale", scale);
  host::InputTexture input;
  input.Upload(picture({32, 32}));
  FloatTarget target({48, 40});
  target.Fill(kMarker);
  for (int frame = 0; frame < 2; ++frame)
    EXPECT_EQ(target.Process(*plugin, instance.Handle(), input, kViewport), FF_SUCCESS);
  std::vector<float> pixels = target.Pixels();
  input.Release();
  instance.Close();
  return pixels;
}

TEST(DebrisRouting, DebrisDrawsTheEffectIntoTheViewportAtEveryScale) {
  struct Case {
    const char* scale;
    bool halved;
  };
  for (const Case& c : {Case{"Full", false}, Case{"50%", true}}) {
    SCOPED_TRACE(c.scale);
    // No piece is born over this probe's full-frame scope, so the picture is the effect's.
    const std::vector<float> pixels = Render(PASS_PROBE_PATH, "Solid", c.scale);
    for (uint32_t y = 0; y < 40; ++y)
      for (uint32_t x = 0; x < 48; ++x) {
        const float* pixel = &pixels[(y * 48 + x) * 4];
        const bool inside = x >= 8 && x < 40 && y >= 4 && y < 36;
        if (!inside) {
          for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(pixel[ch], kMarker[ch]) << x << "," << y;
          continue;
        }
        // Through the 8-bit effect output: one step of tolerance.
        const float check = ((x - 8) + (35 - y)) % 2 ? 1.f : 0.f;
        ASSERT_NEAR(pixel[0], c.halved ? 0.5f : check, 1.5f / 255.f) << x << "," << y;
        ASSERT_NEAR(pixel[3], 1.f, 1e-6f);
      }
  }
}

// Samples drawn by the second of two debris frames into `viewport` of a host target
// filled with the marker; the pixels outside the viewport must keep it.
uint64_t SamplesOfSecondFrame(const char* scale, const std::array<int, 4>& viewport) {
  auto plugin = LoadChecked(PASS_PROBE_PATH);
  host::Instance instance(*plugin, {32, 32});
  instance.Set("Material", "Solid");
  instance.Set("Render_Scale", scale);
  host::InputTexture input;
  input.Upload(Checker({32, 32}));
  FloatTarget target({64, 56});
  target.Fill(kMarker);
  EXPECT_EQ(target.Process(*plugin, instance.Handle(), input, viewport), FF_SUCCESS);
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_SAMPLES_PASSED, query);
  EXPECT_EQ(target.Process(*plugin, instance.Handle(), input, viewport), FF_SUCCESS);
  glEndQuery(GL_SAMPLES_PASSED);
  GLuint64 samples = 0;
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
  glDeleteQueries(1, &query);
  const std::vector<float> pixels = target.Pixels();
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= viewport[0] && x < viewport[0] + viewport[2] && y >= viewport[1] &&
                          y < viewport[1] + viewport[3];
      if (inside) continue;
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(pixels[(y * 64 + x) * 4 + ch], kMarker[ch]) << x << "," << y;
    }
  input.Release();
  instance.Close();
  return samples;
}

TEST(DebrisRouting, TheHostFramebufferIsWrittenOncePerPixel) {
  // Everything a debris frame draws but the main pass and the final picture is the same
  // at any viewport (fields, pieces, atlas), so growing the viewport by some pixels adds
  // exactly the main pass's growth at the render size plus one write of each new pixel.
  // The picture brought to the host twice (the blit besides the debris stage) or the main
  // pass drawn at the viewport size would add more.
  struct Case {
    const char* scale;
    int renderSmall, renderLarge;  // render-size areas of the two viewports
  };
  const std::array<int, 4> small = {8, 4, 32, 32}, large = {4, 2, 48, 40};
  const int grown = 48 * 40 - 32 * 32;
  for (const Case& c : {Case{"Full", 32 * 32, 48 * 40}, Case{"50%", 16 * 16, 24 * 20}}) {
    SCOPED_TRACE(c.scale);
    const uint64_t before = SamplesOfSecondFrame(c.scale, small);
    const uint64_t after = SamplesOfSecondFrame(c.scale, large);
    EXPECT_EQ(after - before, uint64_t(grown + c.renderLarge - c.renderSmall));
  }
}

TEST(DebrisRouting, TheDebrisStageWritesTheFinalPicture) {
  // The effect passes colour above alpha through; the debris stage's picture never has it.
  for (const char* scale : {"Full", "50%"}) {
    SCOPED_TRACE(scale);
    const std::vector<float> with = Render(PASS_PROBE_PATH, "Solid", scale, Overbright);
    const std::vector<float> without = Render(PASS_PROBE_PATH, "None", scale, Overbright);
    const size_t centre = (20 * 48 + 24) * 4;
    EXPECT_NEAR(without[centre], 1.f, 1.5f / 255.f);
    EXPECT_NEAR(with[centre + 3], 128.f / 255.f, 1.5f / 255.f);
    EXPECT_NEAR(with[centre], with[centre + 3], 1e-6f);
  }
}

TEST(DebrisRouting, DebrisThatCannotBePreparedLeavesTheFrameAsWithout) {
  for (const char* scale : {"Full", "50%"}) {
    SCOPED_TRACE(scale);
    testing::internal::CaptureStdout();
    const std::vector<float> broken = Render(BROKEN_DEBRIS_PROBE_PATH, "Solid", scale, Overbright);
    const std::string log = testing::internal::GetCapturedStdout();
    const std::vector<float> without = Render(PASS_PROBE_PATH, "None", scale, Overbright);
    EXPECT_EQ(broken, without);
    // The failed build is reported once and not retried on the second frame.
    const size_t first = log.find("Fragment Shader error: ");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Fragment Shader error: ", first + 1), std::string::npos) << log;
  }
}

}  // namespace
