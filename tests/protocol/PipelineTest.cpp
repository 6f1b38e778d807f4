// The frame pipeline seen from a host: where the main pass draws at each render scale,
// the pre table's shape, and what a failing frame leaves behind.
#include <array>
#include <cmath>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

constexpr std::array<float, 4> kMarker = {0.25f, 0.5f, 0.75f, 1.f};

// One-pixel black and white checks: reproduced exactly at full size, averaged to an even
// grey when the frame is drawn at half size and upscaled.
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

host::Image Solid(host::Size size, uint8_t r, uint8_t g, uint8_t b) {
  host::Image image(size.width, size.height);
  for (uint32_t i = 0; i < size.width * size.height; ++i) {
    uint8_t* p = &image.rgba[i * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  }
  return image;
}

}  // namespace

TEST(Pipeline, RenderScaleDrawsOffscreenAndUpscalesIntoTheViewportOnly) {
  // The host target is larger than the viewport: outside it nothing may change.
  const std::array<int, 4> viewport = {8, 4, 32, 32};
  struct Case {
    const char* scale;
    bool halved;
  };
  for (const Case& c : {Case{"Auto", false}, Case{"Full", false}, Case{"50%", true}}) {
    SCOPED_TRACE(c.scale);
    auto plugin = LoadChecked(PASS_PROBE_PATH);
    host::Instance instance(*plugin, {32, 32});
    instance.Set("Render_Scale", c.scale);
    host::InputTexture input;
    input.Upload(Checker({32, 32}));
    FloatTarget target({48, 40});
    target.Fill(kMarker);
    ASSERT_EQ(target.Process(*plugin, instance.Handle(), input, viewport), FF_SUCCESS);

    for (uint32_t y = 0; y < 40; ++y)
      for (uint32_t x = 0; x < 48; ++x) {
        const bool inside = x >= 8 && x < 40 && y >= 4 && y < 36;
        const std::array<float, 4> pixel = target.Pixel(x, y);
        if (!inside) {
          ASSERT_EQ(pixel, kMarker) << x << "," << y;
          continue;
        }
        // The picture's top row is shown at the top.
        const float check = ((x - 8) + (35 - y)) % 2 ? 1.f : 0.f;
        ASSERT_NEAR(pixel[0], c.halved ? 0.5f : check, 1.5f / 255.f) << x << "," << y;
        ASSERT_EQ(pixel[3], 1.f);
      }
    input.Release();
    instance.Close();
  }
}

TEST(Pipeline, TwoInstancesAtOneScaledSizeRenderOneAfterTheOther) {
  auto plugin = LoadChecked(PASS_PROBE_PATH);
  host::Instance red(*plugin, {16, 16}), blue(*plugin, {16, 16});
  red.Set("Render_Scale", "50%");
  blue.Set("Render_Scale", "50%");
  host::InputTexture redInput, blueInput;
  redInput.Upload(Solid({16, 16}, 255, 0, 0));
  blueInput.Upload(Solid({16, 16}, 0, 0, 255));
  FloatTarget redTarget({16, 16}), blueTarget({16, 16});
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(redTarget.Process(*plugin, red.Handle(), redInput), FF_SUCCESS);
    ASSERT_EQ(blueTarget.Process(*plugin, blue.Handle(), blueInput), FF_SUCCESS);
    for (uint32_t y = 0; y < 16; y += 5)
      for (uint32_t x = 0; x < 16; x += 5) {
        EXPECT_EQ(redTarget.Pixel(x, y), (std::array<float, 4>{1.f, 0.f, 0.f, 1.f}));
        EXPECT_EQ(blueTarget.Pixel(x, y), (std::array<float, 4>{0.f, 0.f, 1.f, 1.f}));
      }
  }
  redInput.Release();
  blueInput.Release();
  red.Close();
  blue.Close();
}

TEST(Pipeline, TallNarrowViewportsRender) {
  // Vertical strips: fields at these aspects would exceed the GL texture size limit.
  auto plugin = LoadChecked(PASS_PROBE_PATH);
  host::InputTexture input;
  input.Upload(Solid({16, 16}, 0, 255, 0));
  FloatTarget target({16, 16});
  for (host::Size viewport : {host::Size{8, 1920}, host::Size{40, 1440}, host::Size{100, 3500},
                              host::Size{1, 100000}}) {
    SCOPED_TRACE(std::to_string(viewport.width) + "x" + std::to_string(viewport.height));
    host::Instance instance(*plugin, viewport);
    target.Fill(kMarker);
    ASSERT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS);
    EXPECT_EQ(target.Pixel(3, 3), (std::array<float, 4>{0.f, 1.f, 0.f, 1.f}));
    instance.Close();
  }
  input.Release();
}

TEST(Pipeline, FixedPreTableIsFullFloatAtEverySizeAndScale) {
  auto plugin = LoadChecked(PRE_PROBE_PATH);
  for (host::Size size : {host::Size{16, 16}, host::Size{64, 36}, host::Size{200, 120}})
    for (const char* scale : {"Auto", "Full", "75%", "50%"}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + scale);
      host::Instance instance(*plugin, size);
      instance.Set("Render_Scale", scale);
      host::InputTexture input;
      input.Upload(Gradient(size));
      FloatTarget target(size);
      ASSERT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS);
      // A scaled frame passes through an 8-bit target: one step of tolerance.
      const std::array<float, 4> pixel = target.Pixel(size.width / 2, size.height / 2);
      EXPECT_NEAR(pixel[0], 4.f / 64.f, 1.f / 255.f);
      EXPECT_NEAR(pixel[1], 1.f / 8.f, 1.f / 255.f);
      EXPECT_EQ(pixel[2], 1.f);
      input.Release();
      instance.Close();
    }
}

TEST(Pipeline, SamplersWithoutATextureReadTransparentBlack) {
  // Unbound samplers would read unit 0, the input; in a host they may read any texture
  // another plugin left bound.
  auto plugin = LoadChecked(BLANK_PROBE_PATH);
  host::InputTexture input;
  input.Upload(Solid({16, 16}, 255, 255, 255));
  for (const char* scale : {"Full", "50%"}) {
    SCOPED_TRACE(scale);
    host::Instance instance(*plugin, {16, 16});
    instance.Set("Render_Scale", scale);
    FloatTarget target({16, 16});
    target.Fill(kMarker);
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS);
      for (uint32_t y = 0; y < 16; y += 3)
        for (uint32_t x = 0; x < 16; x += 3)
          ASSERT_EQ(target.Pixel(x, y), (std::array<float, 4>{0.f, 0.f, 0.f, 0.f})) << x << "," << y;
    }
    instance.Close();
  }
  input.Release();
}

TEST(Pipeline, PastFramesHoldOnlyThePicture) {
  // A green picture in a texture padded with magenta and wrapped with GL_REPEAT: filtering
  // across any edge of the picture would bring in red.
  auto plugin = LoadChecked(ECHO_PROBE_PATH);
  host::InputTexture input;
  input.Upload(Solid({8, 6}, 0, 255, 0), 5);
  for (host::Size size : {host::Size{64, 40}, host::Size{16, 12}, host::Size{8, 8}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    host::Instance instance(*plugin, size);
    FloatTarget target(size);
    ASSERT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS);
    const std::vector<float> pixels = target.Pixels();
    for (size_t i = 0; i < pixels.size(); i += 4)
      ASSERT_EQ(pixels[i], 0.f) << "pixel " << i / 4 % size.width << "," << i / 4 / size.width;
    instance.Close();
  }
  input.Release();
}
