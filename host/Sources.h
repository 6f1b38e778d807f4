// Where input pictures come from: a PNG still, a folder of PNGs, a video file through
// ffmpeg, or a built-in pattern ("pattern:scene", "pattern:figure").
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Image.h"

namespace host {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The picture (straight alpha) shown at `seconds`, the frame's host time; nothing
  // once a video has ended.
  virtual std::optional<Image> Next(double seconds) = 0;
  // Frames until the source repeats or ends; nothing when unknown (video).
  virtual std::optional<int> Length() const = 0;
};

constexpr Size kDefaultPatternSize{640, 360};

// Opens SRC; patterns are drawn at `patternSize`. Throws std::runtime_error with one line.
std::unique_ptr<FrameSource> OpenSource(const std::string& input, Size patternSize);

}  // namespace host
