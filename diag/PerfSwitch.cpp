/*
 * Turns the environment and a marker file into the log's on/off state and folder. Refresh limits
 * how often Scan touches the disk, and Scan rebuilds both results from scratch, so a removed
 * marker takes effect at the next scan.
 */
#include "PerfSwitch.h"

#include "Platform.h"

namespace diag {

std::vector<std::string> SettingsFolderCandidates() {
  std::vector<std::string> folders;
  for (const std::string& parent : platform::SettingsParentFolders())
    folders.push_back(parent + platform::kPathSeparator + "TeskFX" + platform::kPathSeparator);
  return folders;
}

PerfSwitch& PerfSwitch::Process() {
  static PerfSwitch perfSwitch;
  return perfSwitch;
}

void PerfSwitch::Refresh(double now) {
  // If now falls back from 100 to 50 while nextScan_ is 103, the wait of 53 exceeds 10 and forces
  // a scan.
  if (!scanned_ || now >= nextScan_ || nextScan_ - now > kLargestWait) Scan(now);
}

void PerfSwitch::Scan(double now) {
  scanned_ = true;
  nextScan_ = now + kScanPeriod;
  on_ = platform::GetEnv("FX_PERF").has_value();
  folder_.clear();
  const std::vector<std::string>& candidates = Candidates();
  for (const std::string& folder : candidates)
    if (platform::PathExists(folder + "perf_on")) {
      on_ = true;
      folder_ = folder;
      return;
    }
  // Switched on by the variable alone, the log uses the first candidate, or the current folder
  // when there are none.
  if (on_ && !candidates.empty()) folder_ = candidates.front();
}

const std::vector<std::string>& PerfSwitch::Candidates() {
  if (candidates_.empty()) candidates_ = SettingsFolderCandidates();
  return candidates_;
}

}  // namespace diag
