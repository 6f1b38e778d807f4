/*
 * Parses picture sizes, converts between straight and premultiplied alpha, resamples, and reads
 * and writes PNG files through libpng's simplified API. The conversions take their picture by
 * value, change that copy and return it, so the caller's picture stays as it was unless it is
 * moved in. Channel results pass through one rounding helper that also clamps. Failures in parsing
 * and file access surface as exceptions.
 */
#include "Image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace host {

Size ParseSize(const std::string& text) {
  unsigned long width = 0, height = 0;
  char x = 0;
  int consumed = 0;
  // %n does not count towards the 3 and records how far the match got, so trailing text is
  // refused: "640x360p" matches 7 of its 8 characters.
  if (std::sscanf(text.c_str(), "%lu%c%lu%n", &width, &x, &height, &consumed) != 3 ||
      (x != 'x' && x != 'X') || consumed != int(text.size()) || text[0] == '-')
    throw std::runtime_error("size must look like 640x360, got \"" + text + "\"");
  if (width == 0 || height == 0 || width > 16384 || height > 16384)
    throw std::runtime_error("size must be between 1x1 and 16384x16384, got " + text);
  return {uint32_t(width), uint32_t(height)};
}

namespace {

// Clamping comes first, so the largest sum is 255.5, which truncates to 255 and cannot wrap.
uint8_t Rounded(float value) { return uint8_t(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

}  // namespace

Image Premultiplied(Image image) {
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    const float alpha = image.rgba[i + 3] / 255.0f;
    // Colour 200 at alpha 128 gives 100.4, stored as 100; going back gives 199.2, stored as 199,
    // so a round trip can lose a little.
    for (int c = 0; c < 3; ++c) image.rgba[i + c] = Rounded(image.rgba[i + c] * alpha);
  }
  return image;
}

Image Unpremultiplied(Image image) {
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    // At alpha 0 the colour cannot be recovered and becomes black, which also avoids dividing by
    // zero.
    const uint8_t alpha = image.rgba[i + 3];
    for (int c = 0; c < 3; ++c)
      image.rgba[i + c] = alpha ? Rounded(image.rgba[i + c] * 255.0f / alpha) : 0;
  }
  return image;
}

Image OverBlack(Image image) {
  // Premultiplied colour over black is already the final colour, so only alpha changes.
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

Image Scaled(const Image& image, Size size) {
  if (image.Dimensions() == size) return image;
  Image result(size.width, size.height);
  const float sx = float(image.width) / size.width, sy = float(image.height) / size.height;
  for (uint32_t y = 0; y < size.height; ++y) {
    // Sample positions at pixel centres, clamped to the picture's edge pixels.
    const float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.0f, float(image.height - 1));
    const uint32_t y0 = uint32_t(fy), y1 = std::min(y0 + 1, image.height - 1);
    const float wy = fy - y0;
    for (uint32_t x = 0; x < size.width; ++x) {
      // Going from 4 pixels to 2, x = 0 lands at 0.5 and averages pixels 0 and 1; going from 2 to
      // 4 it lands at -0.25 and is clamped to 0.
      const float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.0f, float(image.width - 1));
      const uint32_t x0 = uint32_t(fx), x1 = std::min(x0 + 1, image.width - 1);
      const float wx = fx - x0;
      for (int c = 0; c < 4; ++c) {
        const float top = image.Pixel(x0, y0)[c] * (1 - wx) + image.Pixel(x1, y0)[c] * wx;
        const float bottom = image.Pixel(x0, y1)[c] * (1 - wx) + image.Pixel(x1, y1)[c] * wx;
        result.Pixel(x, y)[c] = Rounded(top * (1 - wy) + bottom * wy);
      }
    }
  }
  return result;
}

Image ReadPng(const std::string& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str()))
    throw std::runtime_error("cannot read PNG " + path + ": " + png.message);
  // Asking for RGBA makes libpng convert whatever layout the file has, so four bytes per pixel
  // always fit the buffer.
  png.format = PNG_FORMAT_RGBA;
  Image image(png.width, png.height);
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    throw std::runtime_error("cannot read PNG " + path + ": " + png.message);
  }
  return image;
}

void WritePng(const Image& image, const std::string& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr))
    throw std::runtime_error("cannot write PNG " + path + ": " + png.message);
}

}  // namespace host
