// Shared pieces of the host tests: the GL context of the test process and picture helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "GLContext.h"
#include "Image.h"

namespace host::test {

// One headless context for the whole test process, current on first use.
inline GLContext& Context() {
  static std::unique_ptr<GLContext> context = GLContext::Create();
  context->MakeCurrent();
  return *context;
}

// A folder of its own under the test output folder, emptied first.
inline std::string OutputFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(TEST_OUTPUT_DIR) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

// Pixels that differ from each other and from their mirror images, premultiplied.
inline Image DistinctPicture(Size size, uint8_t alpha = 255) {
  Image image(size.width, size.height);
  for (uint32_t y = 0; y < size.height; ++y)
    for (uint32_t x = 0; x < size.width; ++x) {
      uint8_t* p = image.Pixel(x, y);
      p[0] = uint8_t(x * 255 / std::max(1u, size.width - 1) * alpha / 255);
      p[1] = uint8_t(y * 255 / std::max(1u, size.height - 1) * alpha / 255);
      p[2] = uint8_t((x * 7 + y * 13) % 256 * alpha / 255);
      p[3] = alpha;
    }
  return image;
}

// Largest difference of any channel; 8-bit pictures that went through GL are compared
// with a tolerance of one step (1/255) for rounding in sampling and conversion.
inline int LargestDifference(const Image& a, const Image& b) {
  if (a.Dimensions() != b.Dimensions()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) largest = std::max(largest, std::abs(a.rgba[i] - b.rgba[i]));
  return largest;
}

// Pictures equal within `tolerance` steps; on failure both are written to the test
// output folder ("failures/NAME.actual.png", ".expected.png") to be looked at.
inline ::testing::AssertionResult SamePicture(const Image& actual, const Image& expected, int tolerance,
                                              const std::string& name) {
  const int difference = LargestDifference(actual, expected);
  if (difference <= tolerance) return ::testing::AssertionSuccess();
  const std::filesystem::path folder = std::filesystem::path(TEST_OUTPUT_DIR) / "failures";
  std::filesystem::create_directories(folder);
  WritePng(Unpremultiplied(actual), (folder / (name + ".actual.png")).string());
  WritePng(Unpremultiplied(expected), (folder / (name + ".expected.png")).string());
  return ::testing::AssertionFailure()
         << name << ": pictures differ by " << difference << " steps (" << actual.width << "x"
         << actual.height << " against " << expected.width << "x" << expected.height << "), written to "
         << folder.string();
}

}  // namespace host::test
