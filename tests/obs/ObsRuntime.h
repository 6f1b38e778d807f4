// libobs started once for a test program, with its OpenGL renderer on the X display
// (xvfb-run) or, when Qt programs are sent to Wayland (QT_QPA_PLATFORM=wayland, as
// wayland-run does), on the Wayland display; the image source and our module loaded by
// path, and helpers that render a source on the test's own thread and read it back through
// a staging surface.
#pragma once

#include <obs.h>

#include <string>
#include <vector>

#include "Image.h"

namespace obstest {

struct VideoSize {
  uint32_t width, height;
};

// The window system libobs renders on: "wayland" or "x11".
std::string WindowSystem();

// Starts libobs (false with a message on failure); Stop() shuts it down and answers the
// number of libobs allocations left.
bool StartObs(VideoSize base, int fps, std::string& error);
long StopObs();

// The lines libobs and the modules logged so far that contain `text`.
std::vector<std::string> LoggedLines(const std::string& text);

// Draws `source` as OBS draws a scene item's picture (into a cleared render texture,
// premultiplied) and reads it back, top row first. In OBS's graphics context.
host::Image RenderSource(obs_source_t* source, VideoSize size);

// Frames of OBS's own video thread: on the first, after that frame's video_tick,
// `start` makes the source to read (and whatever ticks with it, made there so that its
// first tick is the next frame's); then `count` frames are read from it, each with its
// video time in seconds from the first. The source is released after.
struct VideoFrames {
  std::vector<host::Image> images;
  std::vector<double> seconds;
};
VideoFrames CaptureVideoFrames(obs_source_t* (*start)(void*), void* param, int count, VideoSize size);

// GL objects alive in OBS's context (textures, framebuffers, buffers, vertex arrays,
// programs, shaders, samplers), counted by name.
int CountGLObjects();

// A private image source showing the PNG at `path`.
obs_source_t* MakeImageSource(const std::string& path);

}  // namespace obstest
