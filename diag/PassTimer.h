// The pass timer: the GPU time of each stage of the frame, averaged over 30 frames and
// printed as one "passes ms: ..." line on standard error. It is a development aid, on for
// the life of the process when FX_PASS_TIMES is set as the library loads; while off,
// marking a stage is a flag test.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdio>

namespace diag {

// The stages of a frame, in their order; the words of the pass-time line.
enum Stage : int { kStab, kFields, kHist, kPre, kState, kMain, kBlit, kDebris, kStageCount };

class PassTimer {
 public:
  static constexpr int kFramesPerLine = 30;

  PassTimer(bool on, std::FILE* out) : on_(on), out_(out) {}

  // The timer every instance of the process marks its stages on.
  static PassTimer& Process();

  bool On() const { return on_; }
  // At the start of a stage, whether or not it draws anything: ends the stage before.
  void Mark(Stage stage) {
    if (on_) Begin(stage);
  }
  // After the last pass of a frame: waits for the frame's stage times.
  void FrameEnd() {
    if (on_) Collect();
  }

 private:
  void Begin(Stage stage);
  void Collect();

  bool on_;
  std::FILE* out_;
  bool created_ = false;
  std::array<GLuint, kStageCount> queries_{};
  std::array<bool, kStageCount> pending_{};
  std::array<double, kStageCount> sums_{};  // milliseconds
  int open_ = -1;
  int frames_ = 0;
};

inline void MarkStage(Stage stage) { PassTimer::Process().Mark(stage); }
inline void EndStages() { PassTimer::Process().FrameEnd(); }

}  // namespace diag
