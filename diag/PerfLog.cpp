/*
 * Measures an instance's frames on CPU and GPU and appends an averaged line to perf.log for each
 * period. FrameStart follows the switch, gathers GPU results that have arrived from earlier frames
 * and stamps the start. FrameEnd stamps the end, adds the CPU time and, once the period is over,
 * writes the line and clears the figures. A GPU time therefore counts in the period in which it is
 * read, which can be later than the one its frame ran in.
 */
#include "PerfLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "LogHook.h"
#include "Platform.h"
#include "PluginInfo.h"

namespace diag {
namespace {

// The name in the library's identity record (16 characters at most), empty without one.
std::string PluginName() {
  const CFFGLPluginInfo* info = CurrentPluginInfo();
  if (!info) return {};
  const char* name = info->GetPluginInfo()->PluginName;
  // A name that fills the whole field has no terminating zero, so the length is bounded by the
  // field's size.
  return std::string(name, strnlen(name, sizeof info->GetPluginInfo()->PluginName));
}

// A line for the host's log, with the plugin's name in front when it has one.
void Say(const std::string& text) {
  const std::string name = PluginName();
  Log(name.empty() ? text : name + ": " + text);
}

}  // namespace

double MonotonicSeconds() { return double(platform::MonotonicNanoseconds()) / 1e9; }

void PeriodFigures::AddCpu(double ms) {
  cpuSum += ms;
  cpuMax = std::max(cpuMax, ms);
  ++frames;
}

void PeriodFigures::AddGpu(double ms) {
  gpuSum += ms;
  gpuMax = std::max(gpuMax, ms);
  // Counted apart from `frames`, since a frame can go without a GPU time.
  ++gpuSamples;
}

std::string PerfLogLine(const std::string& localTime, const std::string& pluginName, int width,
                        int height, float scale, double elapsed, const PeriodFigures& figures) {
  const char* format =
      "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms "
      "(max %5.2f)\n";
  // Without a GPU sample the average prints as -1.00, which no real measurement can give.
  const double gpuAverage = figures.gpuSamples > 0 ? figures.gpuSum / figures.gpuSamples : -1.0;
  const double cpuAverage = figures.cpuSum / std::max(figures.frames, 1);
  const auto print = [&](char* out, size_t size) {
    return std::snprintf(out, size, format, localTime.c_str(), pluginName.c_str(), width, height,
                         double(scale) * 100.0, figures.frames / elapsed, gpuAverage,
                         figures.gpuMax, cpuAverage, figures.cpuMax);
  };
  // The first pass, with no buffer, only measures. A formatting error gives a negative length,
  // taken as 0. The second pass may write one byte more than size(), the string's own terminator.
  std::string line(size_t(std::max(print(nullptr, 0), 0)), '\0');
  print(line.data(), line.size() + 1);
  return line;
}

void GpuFrameTimer::Create() {
  for (Slot& slot : slots_) {
    slot.start.Create();
    slot.end.Create();
    slot.pending = false;
  }
  current_ = 0;
  created_ = true;
}

void GpuFrameTimer::Collect(PeriodFigures& figures) {
  for (Slot& slot : slots_) {
    if (!slot.pending) continue;
    GLuint available = GL_FALSE;
    glGetQueryObjectuiv(slot.end.Name(), GL_QUERY_RESULT_AVAILABLE, &available);
    // The end stamp was issued after the start stamp, so once it is available the start can be
    // read without waiting too.
    if (!available) continue;
    GLuint64 start = 0, end = 0;
    glGetQueryObjectui64v(slot.start.Name(), GL_QUERY_RESULT, &start);
    glGetQueryObjectui64v(slot.end.Name(), GL_QUERY_RESULT, &end);
    slot.pending = false;
    if (start < end) figures.AddGpu(double(end - start) / 1e6);
  }
}

void GpuFrameTimer::FrameStart() {
  Slot& slot = slots_[size_t(current_)];
  // When all four slots are in flight the current one is still pending, and overwriting its start
  // would spoil that measurement.
  if (!slot.pending) glQueryCounter(slot.start.Name(), GL_TIMESTAMP);
}

void GpuFrameTimer::FrameEnd() {
  Slot& slot = slots_[size_t(current_)];
  if (slot.pending) return;  // its start was not recorded: this frame goes untimed
  glQueryCounter(slot.end.Name(), GL_TIMESTAMP);
  slot.pending = true;
  // Moves on only after a complete pair, in the order 0, 1, 2, 3, 0; a skipped frame tries the
  // same slot again.
  current_ = (current_ + 1) % kSlots;
}

void GpuFrameTimer::Release() {
  for (Slot& slot : slots_) {
    slot.start.Release();
    slot.end.Release();
    slot.pending = false;
  }
  created_ = false;
}

PerfLogNotices& PerfLogNotices::Process() {
  static PerfLogNotices notices;
  return notices;
}

void PerfLogNotices::LoggingOn(const std::string& folder) {
  // Once the location has been told nothing more is said, but a missing-folder notice can still be
  // followed by it if the folder appears later.
  if (toldWhere_) return;
  if (folder.empty() || platform::PathExists(folder)) {
    toldWhere_ = true;
    Say("performance log writes to " +
        (folder.empty() ? std::string("perf.log in the current folder") : folder + "perf.log"));
  } else if (!toldMissing_) {
    toldMissing_ = true;
    Say("performance log not written: folder " + folder +
        " does not exist (create it to get perf.log)");
  }
}

void PerfLog::FrameStart() {
  const double now = clock_();
  if (now >= nextCheck_) {
    nextCheck_ = now + kCheckPeriod;
    switch_.Refresh(now);
    folder_ = switch_.Folder();
    if (!switch_.On()) {
      on_ = false;
      return;
    }
    notices_.LoggingOn(folder_);
    // Only a change from off to on starts a period here; doing so at every check would push the
    // next write ahead each time, and no line would ever be due.
    if (!on_) StartPeriod(now);
    on_ = true;
  }
  if (!on_) return;

  frameStart_ = now;
  if (!gpu_.Created()) gpu_.Create();
  // Collecting before the start stamp can free the current slot in time for this frame.
  gpu_.Collect(figures_);
  gpu_.FrameStart();
}

void PerfLog::FrameEnd(int width, int height, float scale) {
  if (!on_) return;
  const double now = clock_();
  gpu_.FrameEnd();
  figures_.AddCpu((now - frameStart_) * 1000.0);
  if (now < nextWrite_) return;

  // The floor keeps the frame rate finite when the clock has hardly moved. 300 frames in 5 s give
  // 60.0 fps.
  const double elapsed = std::max(now - periodStart_, 0.001);
  platform::AppendToFile(folder_ + "perf.log",
                         PerfLogLine(platform::LocalTimeText(), PluginName(), width, height,
                                     scale, elapsed, figures_));
  // A line that could not be written is dropped; the next period starts all the same.
  StartPeriod(now);
}

void PerfLog::StartPeriod(double now) {
  figures_ = PeriodFigures();
  periodStart_ = now;
  // Counted from now rather than from the missed deadline, so a long pause yields one long period
  // and not a burst of lines.
  nextWrite_ = now + kLinePeriod;
}

}  // namespace diag
