// frei0r_bench W H [FRAMES]: what the frei0r filter costs a client against what the FFGL
// plugin costs a host, in one run with the frames taken in turns: the filter's frame
// (the client's pixels uploaded, premultiplied and flipped, the effect, flipped,
// un-premultiplied and read back, in its own context) and the plugin's frame through
// the host (input already a texture, output left on the GPU), both Shatter at the same
// times, and a plain texture copy of the same size as the yardstick. Times are the
// process's CPU time (the renderer's threads included), the fastest of the frames.
#include <dlfcn.h>

extern "C" {
#include <frei0r.h>
}

#include <GL/glew.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CopyPass.h"
#include "GLContext.h"
#include "HostTextures.h"
#include "Image.h"
#include "Plugin.h"

namespace {

double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

template <typename Function>
Function Symbol(void* library, const char* name) {
  auto function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function) {
    std::fprintf(stderr, "frei0r_bench: %s has no %s\n", FREI0R_FILTER, name);
    std::exit(1);
  }
  return function;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: frei0r_bench WIDTH HEIGHT [FRAMES]\n");
    return 2;
  }
  const host::Size size{uint32_t(std::atoi(argv[1])), uint32_t(std::atoi(argv[2]))};
  const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 8;
  constexpr int kWarmUp = 2;

  host::Image picture(size.width, size.height);
  for (uint32_t y = 0; y < size.height; ++y)
    for (uint32_t x = 0; x < size.width; ++x) {
      uint8_t* p = picture.Pixel(x, y);
      p[0] = uint8_t(x * 255 / size.width);
      p[1] = uint8_t(y * 255 / size.height);
      p[2] = uint8_t((x ^ y) & 255);
      p[3] = 255;
    }
  std::vector<uint32_t> clientIn(size_t(size.width) * size.height), clientOut(clientIn.size());
  std::copy(picture.rgba.begin(), picture.rgba.end(), reinterpret_cast<uint8_t*>(clientIn.data()));

  auto context = host::GLContext::Create();
  auto plugin = host::Plugin::Load(FFGL_PLUGIN, false);
  host::Instance instance(*plugin, size);
  instance.Set("Mode", "Shatter");
  host::InputTexture input;
  input.Upload(host::Premultiplied(picture));
  host::HostFramebuffer target;
  target.Resize(size);
  host::CopyPass copy;
  copy.Create();

  void* library = dlopen(FREI0R_FILTER, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "frei0r_bench: %s\n", dlerror());
    return 1;
  }
  auto construct = Symbol<decltype(&f0r_construct)>(library, "f0r_construct");
  auto destruct = Symbol<decltype(&f0r_destruct)>(library, "f0r_destruct");
  auto setParam = Symbol<decltype(&f0r_set_param_value)>(library, "f0r_set_param_value");
  auto update = Symbol<decltype(&f0r_update)>(library, "f0r_update");
  f0r_instance_t filter = construct(size.width, size.height);
  double shatter = 1.0 / 3.0;
  setParam(filter, &shatter, 0);

  std::vector<double> ffgl, frei0r, copies;
  for (int frame = 0; frame < kWarmUp + frames; ++frame) {
    const double seconds = frame / 30.0;
    double start = CpuMilliseconds();
    instance.SetTime(seconds);
    instance.Process(input, target);
    glFinish();
    const double ffglTime = CpuMilliseconds() - start;

    start = CpuMilliseconds();
    update(filter, seconds, clientIn.data(), clientOut.data());
    const double frei0rTime = CpuMilliseconds() - start;

    start = CpuMilliseconds();
    copy.Draw(input, target);
    glFinish();
    const double copyTime = CpuMilliseconds() - start;
    if (frame < kWarmUp) continue;
    ffgl.push_back(ffglTime);
    frei0r.push_back(frei0rTime);
    copies.push_back(copyTime);
  }
  destruct(filter);
  dlclose(library);
  instance.Close();
  copy.Release();
  input.Release();
  target.Release();
  plugin->Deinitialise();

  const double c = Fastest(copies), g = Fastest(ffgl), f = Fastest(frei0r);
  std::printf("%ux%u, %d frames of Shatter, CPU ms (fastest): copy %.2f  ffgl %.2f  frei0r %.2f\n",
              size.width, size.height, frames, c, g, f);
  std::printf("frei0r / ffgl = %.3f; ffgl %.2f, frei0r %.2f copy-equivalents; upload, conversions "
              "and readback %.2f copy-equivalents\n",
              f / g, g / c, f / c, (f - g) / c);
  return 0;
}
