// RGBA8 pictures in memory, their alpha conventions and PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Size {
  uint32_t width = 0, height = 0;
  bool operator==(const Size& other) const {
    return width == other.width && height == other.height;
  }
  bool operator!=(const Size& other) const { return !(*this == other); }
};

// "WxH" with both sides above zero; throws std::runtime_error otherwise.
Size ParseSize(const std::string& text);

// Four bytes per pixel, the top row first (as in files; GL's bottom-left origin is
// handled where pictures enter and leave GL).
struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;

  Image() = default;
  Image(uint32_t w, uint32_t h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}
  Size Dimensions() const { return {width, height}; }
  uint8_t* Pixel(uint32_t x, uint32_t y) { return &rgba[(size_t(y) * width + x) * 4]; }
  const uint8_t* Pixel(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Straight alpha (files, patterns) to premultiplied (what the plugin sees) and back.
Image Premultiplied(Image straight);
Image Unpremultiplied(Image premultiplied);
// A premultiplied picture composited over opaque black.
Image OverBlack(Image premultiplied);
// Bilinear resampling; meant for premultiplied pictures so that edges do not fringe.
Image Scaled(const Image& image, Size size);

// PNG files hold straight alpha. Both throw std::runtime_error naming the file.
Image ReadPng(const std::string& path);
void WritePng(const Image& straight, const std::string& path);

}  // namespace host
