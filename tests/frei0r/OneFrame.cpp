// frei0r-one-frame: loads the filter in a process of its own, renders one 64x36 frame
// of Falling Mirrors at time 0 and prints how many pixels the effect changed. The
// filter's own lines go to standard error. For the tests of what the filter decides once
// per process from its environment.
#include <cstdio>
#include <exception>

#include "FilterLibrary.h"

int main() {
  using namespace frei0r::test;
  try {
    FilterLibrary library;
    Frame input(64, 36), output(64, 36);
    for (unsigned y = 0; y < input.height; ++y)
      for (unsigned x = 0; x < input.width; ++x)
        input.pixels[y * input.width + x] = Rgba(uint8_t(x * 4), uint8_t(y * 7), 90, 255);
    f0r_instance_t instance = library.construct(input.width, input.height);
    library.update(instance, 0.0, input.pixels.data(), output.pixels.data());
    library.destruct(instance);
    size_t changed = 0;
    for (size_t i = 0; i < input.pixels.size(); ++i) changed += input.pixels[i] != output.pixels[i];
    std::printf("%zu\n", changed);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "frei0r-one-frame: %s\n", error.what());
    return 1;
  }
}
