// The pass timer: the GPU time of each stage of the frame, averaged over 30 frames and
// printed as one "passes ms: ..." line on standard error. It is a development aid, on for
// the life of the process when FX_PASS_TIMES is set as the library loads; while off,
// marking a stage is a flag test.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdio>

#include "GLObjects.h"

namespace diag {

// The stages of a frame, in their order; the words of the pass-time line.
enum Stage : int { kStab, kFields, kHist, kPre, kState, kMain, kBlit, kDebris, kStageCount };

// The sums of every instance's stage times and the line they make, process-wide.
class PassTimer {
 public:
  static constexpr int kFramesPerLine = 30;

  PassTimer(bool on, std::FILE* out) : on_(on), out_(out) {}

  // The timer every instance of the process adds its frames to.
  static PassTimer& Process();

  bool On() const { return on_; }
  // One frame's stage times in milliseconds; every 30th frame prints the line.
  void AddFrame(const std::array<double, kStageCount>& milliseconds);

 private:
  bool on_;
  std::FILE* out_;
  std::array<double, kStageCount> sums_{};  // milliseconds
  int frames_ = 0;
};

// One instance's stage queries, made in its GL context on first use: queries are objects
// of one context, so every instance times its frames with its own.
class StageTimer {
 public:
  explicit StageTimer(PassTimer& timer = PassTimer::Process()) : timer_(timer) {}

  // At the start of a stage, whether or not it draws anything: ends the stage before.
  void Mark(Stage stage) {
    if (timer_.On()) Begin(stage);
  }
  // After the last pass of a frame: waits for the frame's stage times.
  void FrameEnd() {
    if (timer_.On()) Collect();
  }
  // The queries, at GL teardown.
  void Release();

 private:
  void Begin(Stage stage);
  void Collect();

  PassTimer& timer_;
  std::array<ffglex::Query, kStageCount> queries_;
  std::array<bool, kStageCount> pending_{};
  int open_ = -1;
};

}  // namespace diag
