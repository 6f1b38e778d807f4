/*
 * Turns one input string into a FrameSource that hands out pictures one at a time. OpenSource
 * tests the string in a fixed order, pattern names first, then folder, then file, and builds one
 * of four private sources behind the common interface. The folder and video sources keep a
 * position that moves on with each Next, so they ignore the time passed in; a pattern is drawn
 * from that time. A folder wraps round to its first picture, while a video returns nothing once
 * its stream ends.
 */
#include "Sources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "CommandPipe.h"
#include "Patterns.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// `extension` must be lower case with its dot, since only the path's side is lowered: "A.PNG"
// becomes ".png" and matches.
bool HasExtension(const fs::path& path, const char* extension) {
  std::string actual = path.extension().string();
  std::transform(actual.begin(), actual.end(), actual.begin(), ::tolower);
  return actual == extension;
}

class StillSource : public FrameSource {
 public:
  explicit StillSource(Image picture) : picture_(std::move(picture)) {}
  std::optional<Image> Next(double) override { return picture_; }
  std::optional<int> Length() const override { return 1; }

 private:
  Image picture_;
};

// The folder's PNGs in name order, starting over after the last.
class FolderSource : public FrameSource {
 public:
  explicit FolderSource(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file() && HasExtension(entry.path(), ".png")) files_.push_back(entry.path());
    // Next takes a remainder by files_.size(), so an empty list must not get past the constructor.
    if (files_.empty()) throw std::runtime_error("no PNG pictures in " + folder.string());
    // directory_iterator promises no order. The comparison is by text, so "10.png" comes before
    // "2.png".
    std::sort(files_.begin(), files_.end());
  }
  // With 3 files, calls 0, 1, 2, 3 read files 0, 1, 2, 0. Each call reads the file again.
  std::optional<Image> Next(double) override { return ReadPng(files_[next_++ % files_.size()]); }
  std::optional<int> Length() const override { return int(files_.size()); }

 private:
  std::vector<fs::path> files_;
  size_t next_ = 0;
};

class PatternSource : public FrameSource {
 public:
  using Draw = Image (*)(Size, double);
  PatternSource(Draw draw, Size size) : draw_(draw), size_(size) {}
  std::optional<Image> Next(double seconds) override { return draw_(size_, seconds); }
  std::optional<int> Length() const override { return 1; }

 private:
  Draw draw_;
  Size size_;
};

// Decoded by ffmpeg into a stream of PAM pictures, each announcing its own size.
class VideoSource : public FrameSource {
 public:
  // The rgba pixel format is what makes the headers say DEPTH 4 and MAXVAL 255, which Next insists
  // on.
  explicit VideoSource(const std::string& path)
      : path_(path),
        ffmpeg_({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "image2pipe", "-c:v", "pam",
                 "-pix_fmt", "rgba", "-"},
                CommandPipe::Direction::kRead) {}

  std::optional<Image> Next(double) override {
    std::FILE* in = ffmpeg_.Stream();
    unsigned width = 0, height = 0, depth = 0, maxValue = 0;
    char word[32] = {};
    // No further word means the stream is over; Close then tells a normal end from an ffmpeg
    // failure. The limit of 31 leaves room for the terminator.
    if (std::fscanf(in, " %31s", word) != 1) {
      if (!ffmpeg_.Close())
        throw std::runtime_error("ffmpeg cannot read " + path_ + ": " + ffmpeg_.LastErrorLine());
      return std::nullopt;
    }
    // Header words come as pairs such as "WIDTH 640". Unknown words and their values are passed
    // over one word at a time.
    while (std::string(word) != "ENDHDR") {
      if (std::string(word) == "WIDTH") std::fscanf(in, "%u", &width);
      else if (std::string(word) == "HEIGHT") std::fscanf(in, "%u", &height);
      else if (std::string(word) == "DEPTH") std::fscanf(in, "%u", &depth);
      else if (std::string(word) == "MAXVAL") std::fscanf(in, "%u", &maxValue);
      if (std::fscanf(in, " %31s", word) != 1) break;
    }
    std::fgetc(in);  // the newline after ENDHDR
    Image image(width, height);
    // A short read counts as a failure too, so a stream cut off inside a picture throws instead of
    // returning a partly filled one.
    if (depth != 4 || maxValue != 255 || width == 0 || height == 0 ||
        std::fread(image.rgba.data(), 1, image.rgba.size(), in) != image.rgba.size())
      throw std::runtime_error("unexpected picture data from ffmpeg for " + path_);
    return image;
  }
  std::optional<int> Length() const override { return std::nullopt; }

 private:
  std::string path_;
  CommandPipe ffmpeg_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenSource(const std::string& input, Size patternSize) {
  if (input == "pattern:scene") return std::make_unique<PatternSource>(SceneFrame, patternSize);
  if (input == "pattern:figure") return std::make_unique<PatternSource>(FigureFrame, patternSize);
  // Any other name with this prefix stops here, before it could be taken for a path.
  if (input.rfind("pattern:", 0) == 0)
    throw std::runtime_error("unknown pattern " + input + " (patterns: pattern:scene, pattern:figure)");
  std::error_code error;
  // The error_code overloads answer false instead of throwing, so a missing path reaches the
  // "input not found" message below.
  if (fs::is_directory(input, error)) return std::make_unique<FolderSource>(input);
  if (!fs::is_regular_file(input, error)) throw std::runtime_error("input not found: " + input);
  if (HasExtension(input, ".png")) return std::make_unique<StillSource>(ReadPng(input));
  // Any regular file without a .png extension is taken for a video. ffmpeg is required only here,
  // so the other inputs work without it.
  RequireCommand("ffmpeg", "reading video");
  return std::make_unique<VideoSource>(input);
}

}  // namespace host
