// Where rendered frames go: a folder of PNG frames (frame_00000.png ...), a single PNG
// (the last frame), or a video file through ffmpeg (.mp4 .mov .webm .mkv .gif).
#pragma once

#include <memory>
#include <string>

#include "Image.h"

namespace host {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Write(const Image& premultiplied) = 0;
  // Completes the output; throws when it cannot be written.
  virtual void Finish() {}
};

// Throws std::runtime_error with one line.
std::unique_ptr<FrameSink> OpenSink(const std::string& path, double fps);

}  // namespace host
