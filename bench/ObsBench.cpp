// obs_bench W H [FRAMES]: what the OBS filter costs against what ffgl-render's frame costs,
// each against a plain copy of the same size in its own process, in one run (under
// xvfb-run). In libobs: an image source of W x H drawn with the filter (the source drawn
// into the engine's input, the effect, its output drawn back) and a plain texture copy
// through OBS's default effect, frames in turns, each finished on the GPU; then ffgl-render --bench over the same picture and settings. Times are the
// process's CPU time (the renderer's threads included), the fastest of the frames.
#include <obs.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Image.h"
#include "ObsRuntime.h"

namespace {

double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// A plain texture copy through OBS's default effect (no sRGB conversion, no blending),
// finished; its CPU time: the yardstick, as ffgl-render's copy is its own.
double TimedCopy(gs_texture_t* texture, gs_texrender_t* target, uint32_t width, uint32_t height) {
  const double start = CpuMilliseconds();
  gs_texrender_reset(target);
  if (gs_texrender_begin(target, width, height)) {
    gs_ortho(0.f, float(width), 0.f, float(height), -100.f, 100.f);
    gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    const bool srgb = gs_framebuffer_srgb_enabled();
    gs_enable_framebuffer_srgb(false);
    gs_blend_state_push();
    gs_reset_blend_state();
    gs_enable_blending(false);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture);
    while (gs_effect_loop(effect, "Draw")) gs_draw_sprite(texture, 0, width, height);
    gs_blend_state_pop();
    gs_enable_framebuffer_srgb(srgb);
    gs_texrender_end(target);
  }
  glFinish();
  return CpuMilliseconds() - start;
}

// One frame of `source` into a render texture, finished; its CPU time.
double TimedFrame(obs_source_t* source, gs_texrender_t* target, uint32_t width, uint32_t height) {
  const double start = CpuMilliseconds();
  gs_texrender_reset(target);
  if (gs_texrender_begin(target, width, height)) {
    gs_ortho(0.f, float(width), 0.f, float(height), -100.f, 100.f);
    obs_source_video_render(source);
    gs_texrender_end(target);
  }
  glFinish();
  return CpuMilliseconds() - start;
}

// "median frame in CPU time = X copy-equivalents" from ffgl-render --bench.
double FfglRenderCopyEquivalents(const std::string& picture, uint32_t width, uint32_t height) {
  const std::string command = std::string("'") + FFGL_RENDER + "' render '" + FFGL_PLUGIN + "' --input '" +
                              picture + "' --size " + std::to_string(width) + "x" + std::to_string(height) +
                              " --frames 8 --set Mode=Shatter --set Rate=1 --bench 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char line[256];
  double value = 0.0;
  while (pipe && std::fgets(line, sizeof line, pipe.get()))
    std::sscanf(line, "median frame in CPU time = %lf", &value);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t width = argc > 1 ? uint32_t(std::atoi(argv[1])) : 1920;
  const uint32_t height = argc > 2 ? uint32_t(std::atoi(argv[2])) : 1080;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 6;
  const std::string picture = "/tmp/obs_bench_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
  host::Image image(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = image.Pixel(x, y);
      p[0] = uint8_t(x * 255 / (width - 1));
      p[1] = uint8_t(y * 255 / (height - 1));
      p[2] = (x * 8 / width + y * 6 / height) % 2 ? 220 : 40;
      p[3] = 255;
    }
  host::WritePng(image, picture);

  const double ffglBefore = FfglRenderCopyEquivalents(picture, width, height);
  std::string error;
  if (!obstest::StartObs({width, height}, 30, error)) {
    std::fprintf(stderr, "obs_bench: %s\n", error.c_str());
    return 1;
  }
  obs_source_t* source = obstest::MakeImageSource(picture);
  obs_data_t* settings = obs_data_create();
  obs_data_set_string(settings, "Mode", "Shatter");
  obs_data_set_double(settings, "Rate", 1.0);
  obs_source_t* filter = obs_source_create_private("tesk_panedrop_filter", "bench", settings);
  obs_data_release(settings);
  obs_source_filter_add(source, filter);

  std::vector<double> filtered, copies;
  obs_enter_graphics();
  gs_texrender_t* target = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
  gs_texrender_t* copyTarget = gs_texrender_create(GS_RGBA_UNORM, GS_ZS_NONE);
  const uint8_t* levels[] = {image.rgba.data()};
  gs_texture_t* plain = gs_texture_create(width, height, GS_RGBA_UNORM, 1, levels, 0);
  for (int i = 0; i < frames + 3; ++i) {  // 3 to warm up
    const double frame = TimedFrame(source, target, width, height);
    const double copy = TimedCopy(plain, copyTarget, width, height);
    if (i >= 3) {
      filtered.push_back(frame);
      copies.push_back(copy);
    }
  }
  gs_texrender_destroy(target);
  gs_texrender_destroy(copyTarget);
  gs_texture_destroy(plain);
  obs_leave_graphics();
  obs_source_release(filter);
  obs_source_release(source);
  obstest::StopObs();
  const double ffglAfter = FfglRenderCopyEquivalents(picture, width, height);

  const double frame = *std::min_element(filtered.begin(), filtered.end());
  const double copy = *std::min_element(copies.begin(), copies.end());
  const double ffgl = (ffglBefore + ffglAfter) / 2.0;
  std::printf("OBS filter at %ux%u: frame %.1f ms, copy %.2f ms (CPU, fastest of %d): %.2f copy-equivalents\n",
              width, height, frame, copy, frames, frame / copy);
  std::printf("ffgl-render at %ux%u: %.2f and %.2f copy-equivalents (CPU, median), before and after\n", width,
              height, ffglBefore, ffglAfter);
  std::printf("the OBS filter's frame costs %.2f times ffgl-render's\n", frame / copy / ffgl);
  return 0;
}
