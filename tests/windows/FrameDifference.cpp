// frame-difference A.png B.png TOLERANCE: compares two frames the way the plugin drew
// them (premultiplied; PNGs hold straight alpha) and prints the largest difference of
// any channel in 8-bit steps. Exit 1 when it is above TOLERANCE or the sizes differ.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Image.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: frame-difference A.png B.png TOLERANCE\n");
    return 2;
  }
  try {
    const host::Image a = host::Premultiplied(host::ReadPng(argv[1]));
    const host::Image b = host::Premultiplied(host::ReadPng(argv[2]));
    if (a.Dimensions() != b.Dimensions()) {
      std::printf("frame-difference: %ux%u against %ux%u\n", a.width, a.height, b.width, b.height);
      return 1;
    }
    int largest = 0;
    size_t differing = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
      int pixel = 0;
      for (size_t c = 0; c < 4; ++c) pixel = std::max(pixel, std::abs(a.rgba[i + c] - b.rgba[i + c]));
      largest = std::max(largest, pixel);
      differing += pixel > 0;
    }
    std::printf("largest difference %d step(s) of 255 over %ux%u, %zu pixel(s) differ\n", largest, a.width,
                a.height, differing);
    return largest <= std::atoi(argv[3]) ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "frame-difference: %s\n", error.what());
    return 1;
  }
}
