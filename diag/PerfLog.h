// The performance log of one effect instance: frame rate, GPU time and CPU time per
// frame, averaged over five seconds and appended as one line to "perf.log" in the folder
// the process-wide switch names. GPU time comes from timestamps read back only once they
// are available, so the log never waits for the GPU.
#pragma once

#include <GL/glew.h>

#include <array>
#include <string>

#include "GLObjects.h"
#include "PerfSwitch.h"

namespace diag {

// Seconds on the platform's monotonic clock.
double MonotonicSeconds();

// The sums of one averaging period.
struct PeriodFigures {
  int frames = 0;
  int gpuSamples = 0;
  double cpuSum = 0.0, cpuMax = 0.0;  // milliseconds
  double gpuSum = 0.0, gpuMax = 0.0;  // milliseconds

  void AddCpu(double ms);
  void AddGpu(double ms);
};

// One line of "perf.log", newline included. `elapsed` is the period's length in seconds
// and `scale` the render scale (1 = full size).
std::string PerfLogLine(const std::string& localTime, const std::string& pluginName, int width,
                        int height, float scale, double elapsed, const PeriodFigures& figures);

// A ring of GPU timestamp pairs around frames. A slot whose results have not arrived
// yet is skipped, not waited for.
class GpuFrameTimer {
 public:
  static constexpr int kSlots = 4;

  bool Created() const { return created_; }
  void Create();
  // Adds every measurement whose result is available to `figures`.
  void Collect(PeriodFigures& figures);
  void FrameStart();
  void FrameEnd();
  void Release();

 private:
  struct Slot {
    ffglex::Query start, end;
    bool pending = false;
  };
  std::array<Slot, kSlots> slots_;
  int current_ = 0;
  bool created_ = false;
};

// Tells the user through the log hook, once per process, where the log writes, or which
// folder it looked for and found missing (it creates none).
class PerfLogNotices {
 public:
  static PerfLogNotices& Process();

  // While logging is on, with the folder the switch names (empty: the current folder).
  void LoggingOn(const std::string& folder);

 private:
  bool toldWhere_ = false;
  bool toldMissing_ = false;
};

class PerfLog {
 public:
  using Clock = double (*)();
  static constexpr double kCheckPeriod = 3.0;  // seconds between looks at the switch
  static constexpr double kLinePeriod = 5.0;   // seconds covered by one line

  explicit PerfLog(PerfSwitch& perfSwitch = PerfSwitch::Process(),
                   Clock clock = &MonotonicSeconds,
                   PerfLogNotices& notices = PerfLogNotices::Process())
      : switch_(perfSwitch), clock_(clock), notices_(notices) {}

  // Right after the frame viewport is read, before any pass.
  void FrameStart();
  // After the last pass: the frame viewport's size and the render scale.
  void FrameEnd(int width, int height, float scale);
  // The timestamp queries, at GL teardown.
  void Release() { gpu_.Release(); }

 private:
  void StartPeriod(double now);

  PerfSwitch& switch_;
  Clock clock_;
  PerfLogNotices& notices_;
  bool on_ = false;
  GpuFrameTimer gpu_;
  double nextCheck_ = 0.0;
  double nextWrite_ = 0.0;
  double periodStart_ = 0.0;
  double frameStart_ = 0.0;
  PeriodFigures figures_;
  std::string folder_;
};

}  // namespace diag
