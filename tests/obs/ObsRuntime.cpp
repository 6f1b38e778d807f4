/*
 * Runs libobs inside a test process and reads back what it draws. StartObs comes first, since
 * rendering, capture and object counting need the graphics it sets up, and StopObs ends the run.
 * RenderSource does the drawing and readback; CaptureVideoFrames has it called from libobs's
 * render callback and waits on the test thread until the frames have gathered in a mutex-guarded
 * Capture. Log lines from any thread collect in one locked list, which LoggedLines searches.
 */
#include "ObsRuntime.h"

#include <obs-nix-platform.h>
#include <wayland-client.h>
#include <X11/Xlib.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "LibraryPath.h"

namespace obstest {
namespace {

std::mutex logLock;
std::vector<std::string> logLines;

// Text beyond 4095 characters is cut. Lower levels are more severe, so warnings and errors reach
// stderr by default, while info lines need OBS_TEST_LOG to be set; every line is kept either way.
void KeepLogLine(int level, const char* format, va_list args, void*) {
  char text[4096];
  std::vsnprintf(text, sizeof text, format, args);
  std::lock_guard<std::mutex> lock(logLock);
  logLines.emplace_back(text);
  if (level <= LOG_WARNING || std::getenv("OBS_TEST_LOG")) std::fprintf(stderr, "obs: %s\n", text);
}

bool LoadModule(const char* path, const char* data, std::string& error) {
  obs_module_t* module = nullptr;
  const int result = obs_open_module(&module, path, data);
  if (result != MODULE_SUCCESS) {
    error = std::string("cannot open ") + path + " (" + std::to_string(result) + ")";
    return false;
  }
  if (!obs_init_module(module)) {
    error = std::string("cannot initialise ") + path;
    return false;
  }
  return true;
}

}  // namespace

std::string WindowSystem() {
  const char* qt = std::getenv("QT_QPA_PLATFORM");
  // Only the exact value counts: "wayland;xcb" or an unset variable gives "x11".
  return qt && std::strcmp(qt, "wayland") == 0 ? "wayland" : "x11";
}

bool StartObs(VideoSize base, int fps, std::string& error) {
  // Installed before obs_startup so that the lines logged during startup are kept too.
  base_set_log_handler(KeepLogLine, nullptr);
  if (WindowSystem() == "wayland") {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
      error = "no Wayland display (run under wayland-run)";
      return false;
    }
    // libobs reads the platform and display as it starts, so both are set before obs_startup and
    // obs_reset_video.
    obs_set_nix_platform(OBS_NIX_PLATFORM_WAYLAND);
    obs_set_nix_platform_display(display);
  } else {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
      error = "no X display (run under xvfb-run)";
      return false;
    }
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
  }
  if (!obs_startup("en-US", nullptr, nullptr)) {
    error = "obs_startup failed";
    return false;
  }
  obs_video_info video = {};
  video.graphics_module = "libobs-opengl";
  video.fps_num = uint32_t(fps);
  video.fps_den = 1;
  video.base_width = video.output_width = base.width;
  video.base_height = video.output_height = base.height;
  video.output_format = VIDEO_FORMAT_RGBA;
  video.colorspace = VIDEO_CS_SRGB;
  video.range = VIDEO_RANGE_FULL;
  video.scale_type = OBS_SCALE_BICUBIC;
  video.gpu_conversion = true;
  if (const int result = obs_reset_video(&video); result != OBS_VIDEO_SUCCESS) {
    error = "obs_reset_video failed (" + std::to_string(result) + ")";
    return false;
  }
  // The second module is tried only if the first loads, so `error` describes the first failure.
  return LoadModule(OBS_IMAGE_SOURCE_MODULE, OBS_IMAGE_SOURCE_DATA, error) &&
         LoadModule(LIBRARY_PATH(OBS_FRONT_MODULE), LIBRARY_PATH(OBS_FRONT_DATA), error);
}

long StopObs() {
  obs_shutdown();
  // Counted after the shutdown, so that what libobs frees there is not taken for a leftover.
  return bnum_allocs();
}

std::vector<std::string> LoggedLines(const std::string& text) {
  std::lock_guard<std::mutex> lock(logLock);
  std::vector<std::string> lines;
  for (const std::string& line : logLines)
    if (line.find(text) != std::string::npos) lines.push_back(line);
  return lines;
}

host::Image RenderSource(obs_source_t* source, VideoSize size) {
  host::Image image(size.width, size.height);
  gs_texrender_t* render = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
  if (gs_texrender_begin_with_color_space(render, size.width, size.height, GS_CS_SRGB)) {
    vec4 clear;
    vec4_zero(&clear);
    gs_clear(GS_CLEAR_COLOR, &clear, 0.f, 0);
    gs_ortho(0.f, float(size.width), 0.f, float(size.height), -100.f, 100.f);
    gs_blend_state_push();
    // The source's colour is taken as already multiplied by its alpha. Over the cleared target, a
    // half-transparent white stays 0.5 in every channel; a source-alpha factor would multiply it
    // again, to 0.25.
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
    obs_source_video_render(source);
    gs_blend_state_pop();
    gs_texrender_end(render);
    gs_stagesurf_t* stage = gs_stagesurface_create(size.width, size.height, GS_RGBA);
    gs_stage_texture(stage, gs_texrender_get_texture(render));
    uint8_t* data = nullptr;
    uint32_t lineSize = 0;
    if (gs_stagesurface_map(stage, &data, &lineSize)) {
      // Rows are copied one at a time because the mapped surface may pad them: at 451 pixels a row
      // holds 1804 bytes, but lineSize can be larger.
      for (uint32_t y = 0; y < size.height; ++y)
        std::memcpy(image.Pixel(0, y), data + size_t(y) * lineSize, size_t(size.width) * 4);
      gs_stagesurface_unmap(stage);
    }
    gs_stagesurface_destroy(stage);
  }
  gs_texrender_destroy(render);
  return image;
}

namespace {

// Lives on the stack of CaptureVideoFrames and is shared with the video thread; `lock` guards the
// source, the first time and the frames.
struct Capture {
  obs_source_t* (*start)(void*);
  void* param;
  int count;
  VideoSize size;
  obs_source_t* source = nullptr;
  uint64_t firstTime = 0;
  VideoFrames frames;
  std::mutex lock;
  std::condition_variable done;
};

void CaptureFrame(void* param, uint32_t, uint32_t) {
  auto* capture = static_cast<Capture*>(param);
  std::lock_guard<std::mutex> lock(capture->lock);
  // The callback can run again between the last frame's notification and its removal; extra frames
  // are dropped here.
  if (int(capture->frames.images.size()) >= capture->count) return;
  if (!capture->source) {
    capture->source = capture->start(capture->param);
    // Taken in the same call as the first frame, so the first entry in `seconds` is 0; at 30
    // frames per second the next is about 0.033.
    capture->firstTime = obs_get_video_frame_time();
  }
  capture->frames.images.push_back(RenderSource(capture->source, capture->size));
  capture->frames.seconds.push_back(double(obs_get_video_frame_time() - capture->firstTime) / 1e9);
  if (int(capture->frames.images.size()) == capture->count) capture->done.notify_all();
}

}  // namespace

VideoFrames CaptureVideoFrames(obs_source_t* (*start)(void*), void* param, int count, VideoSize size) {
  Capture capture{start, param, count, size};
  obs_add_main_render_callback(CaptureFrame, &capture);
  {
    std::unique_lock<std::mutex> lock(capture.lock);
    // The predicate also covers frames that were finished before the wait began. After 120 seconds
    // the wait gives up, and fewer than `count` frames may be returned.
    capture.done.wait_for(lock, std::chrono::seconds(120),
                          [&] { return int(capture.frames.images.size()) == count; });
  }
  // Removed before `capture` goes out of scope, as the callback points at it. The block above has
  // released the lock by now: holding it here could deadlock with a callback that is waiting for
  // it.
  obs_remove_main_render_callback(CaptureFrame, &capture);
  std::lock_guard<std::mutex> lock(capture.lock);
  obs_source_release(capture.source);
  // A member of a local is not moved implicitly, so without std::move every image would be copied.
  return std::move(capture.frames);
}

namespace {

// Above every name GL has given so far: Mesa gives each new name of a kind above all
// earlier ones, so a fresh name of every kind bounds the names in use.
GLuint NameBound() {
  GLuint texture = 0, framebuffer = 0, buffer = 0, vertexArray = 0, sampler = 0, query = 0;
  glGenTextures(1, &texture);
  glGenFramebuffers(1, &framebuffer);
  glGenBuffers(1, &buffer);
  glGenVertexArrays(1, &vertexArray);
  glGenSamplers(1, &sampler);
  glGenQueries(1, &query);
  const GLuint shader = glCreateShader(GL_VERTEX_SHADER);  // programs share these names
  const GLuint bound = std::max({texture, framebuffer, buffer, vertexArray, sampler, query, shader});
  glDeleteTextures(1, &texture);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteBuffers(1, &buffer);
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteSamplers(1, &sampler);
  glDeleteQueries(1, &query);
  glDeleteShader(shader);
  // The floor keeps the scan wide even when the fresh names are low: a highest name of 300 still
  // gives 4096.
  return std::max(bound, 4096u);
}

}  // namespace

int CountGLObjects() {
  obs_enter_graphics();
  int count = 0;
  const GLuint bound = NameBound();
  // Each glIs call answers 1 or 0. Kinds have separate name spaces, so texture 5 and buffer 5 add
  // two. Names generated but never bound are not yet objects for most kinds and add nothing.
  for (GLuint name = 1; name < bound; ++name)
    count += glIsTexture(name) + glIsFramebuffer(name) + glIsBuffer(name) +
             glIsVertexArray(name) + glIsProgram(name) + glIsShader(name) + glIsSampler(name) +
             glIsQuery(name);
  obs_leave_graphics();
  return count;
}

obs_source_t* MakeImageSource(const std::string& path) {
  obs_data_t* settings = obs_data_create();
  obs_data_set_string(settings, "file", path.c_str());
  obs_source_t* source = obs_source_create_private("image_source", "picture", settings);
  // The source holds its own reference to the settings, so only this function's is dropped. The
  // returned source belongs to the caller, who must release it.
  obs_data_release(settings);
  return source;
}

}  // namespace obstest
