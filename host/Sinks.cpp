/*
 * Writes rendered frames to the output that the path's extension selects. OpenSink prepares the
 * parent folder and picks the sink; the caller then passes frames to Write in order and calls
 * Finish once at the end. Finish matters for the single PNG, which is saved only then, and for
 * video, where it reports whether the encoder succeeded.
 */
#include "Sinks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "CommandPipe.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The dot is kept, so "Out.MP4" gives ".mp4"; a name without an extension gives an empty string.
std::string LowerExtension(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  return extension;
}

class PngFileSink : public FrameSink {
 public:
  explicit PngFileSink(std::string path) : path_(std::move(path)) {}
  // Each frame replaces the one before, so one image is held however long the render is. With no
  // frames, Finish writes no file.
  void Write(const Image& frame) override { last_ = frame; }
  void Finish() override {
    if (last_) WritePng(Unpremultiplied(*last_), path_);
  }

 private:
  std::string path_;
  std::optional<Image> last_;
};

class PngFolderSink : public FrameSink {
 public:
  explicit PngFolderSink(fs::path folder) : folder_(std::move(folder)) {
    std::error_code error;
    fs::create_directories(folder_, error);
    // Tests the result instead of the return value of create_directories, which is false for a
    // folder that already exists.
    if (!fs::is_directory(folder_, error))
      throw std::runtime_error("cannot create the folder " + folder_.string());
  }
  void Write(const Image& frame) override {
    char name[32];
    // Numbering starts at 0 and is padded to five digits: the thirteenth frame is frame_00012.png.
    std::snprintf(name, sizeof name, "frame_%05d.png", next_++);
    WritePng(Unpremultiplied(frame), (folder_ / name).string());
  }

 private:
  fs::path folder_;
  int next_ = 0;
};

// Frames composited over black, at the first frame's size, encoded by ffmpeg.
class VideoSink : public FrameSink {
 public:
  VideoSink(std::string path, double fps) : path_(std::move(path)), fps_(fps) {}

  void Write(const Image& frame) override {
    // Raw video carries no header, so ffmpeg must be told the size on its command line and can
    // start only when the first frame is known.
    if (!ffmpeg_) Start(frame.Dimensions());
    // ffmpeg cuts the stream into frames by byte count, so each one must match the declared size:
    // at 640x360 that is 640 * 360 * 4 = 921600 bytes.
    const Image picture = OverBlack(Scaled(frame, size_));
    if (std::fwrite(picture.rgba.data(), 1, picture.rgba.size(), ffmpeg_->Stream()) != picture.rgba.size())
      throw std::runtime_error("ffmpeg stopped while writing " + path_ + ": " + ffmpeg_->LastErrorLine());
  }
  void Finish() override {
    if (ffmpeg_ && !ffmpeg_->Close())
      throw std::runtime_error("ffmpeg cannot write " + path_ + ": " + ffmpeg_->LastErrorLine());
  }

 private:
  void Start(Size size) {
    size_ = size;
    // Options before -i describe the raw input on standard input; those appended later apply to
    // the output file, whose path must come last.
    std::vector<std::string> arguments = {
        "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "rawvideo", "-pix_fmt", "rgba",
        "-s", std::to_string(size.width) + "x" + std::to_string(size.height),
        "-r", std::to_string(fps_), "-i", "-"};
    if (LowerExtension(path_) != ".gif") {
      // The usual 4:2:0 video needs even sides.
      arguments.insert(arguments.end(),
                       {"-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-pix_fmt", "yuv420p"});
    }
    arguments.push_back(path_);
    ffmpeg_.emplace(arguments, CommandPipe::Direction::kWrite);
  }

  std::string path_;
  double fps_;
  Size size_;
  std::optional<CommandPipe> ffmpeg_;
};

bool IsVideo(const std::string& extension) {
  for (const char* video : {".mp4", ".mov", ".webm", ".mkv", ".gif"})
    if (extension == video) return true;
  return false;
}

}  // namespace

std::unique_ptr<FrameSink> OpenSink(const std::string& path, double fps) {
  const std::string extension = LowerExtension(path);
  const fs::path parent = fs::path(path).parent_path();
  std::error_code error;
  // An existing folder is tested first, because create_directories returns false for it and would
  // look like a failure.
  if (!parent.empty() && !fs::is_directory(parent, error) && !fs::create_directories(parent, error))
    throw std::runtime_error("cannot create the folder " + parent.string());
  if (extension == ".png") return std::make_unique<PngFileSink>(path);
  if (IsVideo(extension)) {
    RequireCommand("ffmpeg", "writing video");
    return std::make_unique<VideoSink>(path, fps);
  }
  // Any other extension, or none, is taken as a folder name.
  return std::make_unique<PngFolderSink>(path);
}

}  // namespace host
