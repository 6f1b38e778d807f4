// The picture rule for a change of how frames are drawn, over two folders of frames that
// ffgl-render wrote (frame_00000.png ...), the same render before and after the change:
//
//   picture_compare BEFORE AFTER [SHEET.png]
//
// Compared as the plugin drew them (premultiplied; the files hold straight alpha), every
// channel in 8-bit steps. It prints the mean difference over all frames and the worst
// frame's, and the largest share of a frame's pixels with a channel more than 2 steps off;
// the rule asks a mean of at most 0.2 steps and at most 2 % of such pixels in every frame.
// With SHEET, writes six frames spread over the render as before | after | difference x 8,
// opaque over black, each at most 640 pixels wide (the difference keeps the largest of the
// pixels it shrinks, so that no lone pixel drops out). Exit 0 when the rule holds, 1 when
// not, 2 for bad input.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Image.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMeanLimit = 0.2;     // steps of 1/255, over the frame's channels
constexpr int kStepLimit = 2;          // a pixel counts as off above this many steps
constexpr double kShareLimit = 0.02;   // of a frame's pixels
constexpr int kSheetFrames = 6;
constexpr uint32_t kSheetWidth = 640;  // of each picture on the sheet, at most

std::vector<fs::path> Frames(const std::string& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("no PNG frames in " + folder);
  return files;
}

struct FrameDifference {
  double mean = 0;   // steps, over every channel of every pixel
  double share = 0;  // of the pixels with a channel more than kStepLimit steps off
};

FrameDifference Difference(const host::Image& a, const host::Image& b) {
  long total = 0, off = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    int largest = 0;
    for (size_t c = 0; c < 4; ++c) {
      const int d = std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
      total += d;
      largest = std::max(largest, d);
    }
    off += largest > kStepLimit;
  }
  const double pixels = double(a.rgba.size() / 4);
  return {double(total) / (pixels * 4), double(off) / pixels};
}

// Before | after | difference x 8, one row per sheet frame.
class Sheet {
 public:
  explicit Sheet(host::Size frame)
      : scale_(std::max(1u, (frame.width + kSheetWidth - 1) / kSheetWidth)),
        cell_{frame.width / scale_, frame.height / scale_},
        image_(cell_.width * 3, cell_.height * kSheetFrames) {}

  void Add(int row, const host::Image& before, const host::Image& after) {
    const host::Image shownBefore = host::OverBlack(host::Scaled(before, cell_));
    const host::Image shownAfter = host::OverBlack(host::Scaled(after, cell_));
    for (uint32_t y = 0; y < cell_.height; ++y)
      for (uint32_t x = 0; x < cell_.width; ++x) {
        const uint32_t to = uint32_t(row) * cell_.height + y;
        std::copy_n(shownBefore.Pixel(x, y), 4, image_.Pixel(x, to));
        std::copy_n(shownAfter.Pixel(x, y), 4, image_.Pixel(x + cell_.width, to));
        uint8_t* d = image_.Pixel(x + 2 * cell_.width, to);
        for (uint32_t sy = y * scale_; sy < (y + 1) * scale_; ++sy)
          for (uint32_t sx = x * scale_; sx < (x + 1) * scale_; ++sx)
            for (int c = 0; c < 3; ++c) {
              const int step = std::abs(int(before.Pixel(sx, sy)[c]) - int(after.Pixel(sx, sy)[c]));
              d[c] = uint8_t(std::max(int(d[c]), std::min(255, 8 * step)));
            }
        d[3] = 255;
      }
  }
  void Write(const std::string& path) const { host::WritePng(image_, path); }

 private:
  uint32_t scale_;
  host::Size cell_;
  host::Image image_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: picture_compare BEFORE AFTER [SHEET.png]\n");
    return 2;
  }
  try {
    const std::vector<fs::path> before = Frames(argv[1]), after = Frames(argv[2]);
    if (before.size() != after.size())
      throw std::runtime_error(std::to_string(before.size()) + " frames before, " +
                               std::to_string(after.size()) + " after");
    const size_t count = before.size();
    double meanSum = 0;
    FrameDifference worst;
    std::optional<Sheet> sheet;
    for (size_t i = 0; i < count; ++i) {
      const host::Image a = host::Premultiplied(host::ReadPng(before[i].string()));
      const host::Image b = host::Premultiplied(host::ReadPng(after[i].string()));
      if (a.Dimensions() != b.Dimensions())
        throw std::runtime_error(before[i].filename().string() + ": sizes differ");
      const FrameDifference d = Difference(a, b);
      meanSum += d.mean;
      worst.mean = std::max(worst.mean, d.mean);
      worst.share = std::max(worst.share, d.share);
      if (argc == 4) {
        if (!sheet) sheet.emplace(a.Dimensions());
        // Frames at the middles of six equal parts of the render.
        for (int row = 0; row < kSheetFrames; ++row)
          if (i == (2 * size_t(row) + 1) * count / (2 * kSheetFrames)) sheet->Add(row, a, b);
      }
    }
    const double mean = meanSum / double(count);
    const bool pass = mean <= kMeanLimit && worst.share <= kShareLimit;
    std::printf("%zu frames: mean %.3f/255 (worst frame %.3f), at most %.2f %% of a frame's pixels > %d/255: %s\n",
                count, mean, worst.mean, 100 * worst.share, kStepLimit, pass ? "pass" : "FAIL");
    if (sheet) sheet->Write(argv[3]);
    return pass ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "picture_compare: %s\n", error.what());
    return 2;
  }
}
