// The process-wide switch of the performance log: on when FX_PERF is set or a "perf_on"
// marker exists in one of the settings folders, looked at again every few seconds so that
// the marker can be made or removed while the host runs.
#pragma once

#include <string>
#include <vector>

namespace diag {

// The folders where the plugin family keeps its settings, in the order they are tried:
// "TeskFX" in each of the platform's settings parent folders (the documents folders on
// Windows and Linux, Application Support on macOS), each path ending with a separator.
std::vector<std::string> SettingsFolderCandidates();

class PerfSwitch {
 public:
  static constexpr double kScanPeriod = 3.0;  // seconds between two looks
  // A next scan further ahead than this means the clock jumped.
  static constexpr double kLargestWait = 10.0;

  // The one switch every instance of the process follows.
  static PerfSwitch& Process();

  // Scans when the next scan is due at `now` (monotonic seconds).
  void Refresh(double now);

  bool On() const { return on_; }
  // The folder "perf.log" goes into, with its trailing separator; empty means the
  // current folder of the process.
  const std::string& Folder() const { return folder_; }

 private:
  void Scan(double now);
  // Built on first need and kept, unless nothing was found.
  const std::vector<std::string>& Candidates();

  std::vector<std::string> candidates_;
  bool on_ = false;
  std::string folder_;
  double nextScan_ = 0.0;
  bool scanned_ = false;
};

}  // namespace diag
