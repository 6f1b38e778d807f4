#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "Commands.h"
#include "CopyPass.h"
#include "GLContext.h"
#include "ParameterTracks.h"
#include "Plugin.h"
#include "Sinks.h"
#include "Sources.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBeatsPerBar = 4;
constexpr int kWarmUpFrames = 3;

float BarPhase(double seconds, double bpm) {
  const double bars = seconds * bpm / 60 / kBeatsPerBar;
  return float(bars - std::floor(bars));
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// "frame 37/120 (12.3 fps)" on stderr, rewritten in place, once a render takes over a second.
class Progress {
 public:
  ~Progress() {
    if (shown_) std::fputc('\n', stderr);
  }
  void Frame(int done, std::optional<int> total) {
    const double elapsed = SecondsSince(start_);
    if (elapsed < 1) return;
    shown_ = true;
    const std::string of = total ? "/" + std::to_string(*total) : "";
    std::fprintf(stderr, "\rframe %d%s (%.1f fps)", done, of.c_str(), done / elapsed);
    std::fflush(stderr);
  }

 private:
  Clock::time_point start_ = Clock::now();
  bool shown_ = false;
};

// CPU seconds of the whole process, every thread (the GL driver's included).
double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds of frames finished on the GPU, in wall time and in the process's CPU time
// (steadier on a machine that other work keeps busy, where the renderer runs on the CPU).
class FrameTimes {
 public:
  void Start() {
    start_ = Clock::now();
    cpuStart_ = ProcessCpuSeconds();
  }
  void Stop() {
    glFinish();
    times_.push_back(SecondsSince(start_) * 1000);
    cpuTimes_.push_back((ProcessCpuSeconds() - cpuStart_) * 1000);
  }
  size_t Count() const { return times_.size(); }
  double Median() const { return MedianOf(times_); }
  double CpuMedian() const { return MedianOf(cpuTimes_); }
  void Print(const char* label, Size size) const {
    std::printf("%s at %ux%u over %zu frames: min %.3f ms, median %.3f ms, max %.3f ms\n", label,
                size.width, size.height, times_.size(), *std::min_element(times_.begin(), times_.end()),
                Median(), *std::max_element(times_.begin(), times_.end()));
  }

 private:
  Clock::time_point start_;
  double cpuStart_ = 0;
  std::vector<double> times_, cpuTimes_;
};

// The same number of plain texture copies at the same size, as the yardstick of --bench.
FrameTimes TimeCopies(const InputTexture& input, const HostFramebuffer& target, size_t count) {
  CopyPass copy;
  copy.Create();
  FrameTimes times;
  for (size_t i = 0; i < kWarmUpFrames + count; ++i) {
    if (i == kWarmUpFrames) times = FrameTimes();
    times.Start();
    copy.Draw(input, target);
    times.Stop();
  }
  copy.Release();
  return times;
}

}  // namespace

void Render(const RenderOptions& options) {
  std::optional<Size> size;
  if (!options.size.empty()) size = ParseSize(options.size);
  if (options.frames && *options.frames < 1) throw std::runtime_error("--frames must be at least 1");
  if (!(options.fps > 0 && std::isfinite(options.fps))) throw std::runtime_error("--fps must be above 0");
  if (!(options.bpm > 0 && std::isfinite(options.bpm)))
    throw std::runtime_error("--bpm must be a number of beats per minute above 0");

  // Offline frames: effects of our family run their clock on the host time (frame / fps)
  // instead of the wall clock, so motion does not depend on render speed. A value the
  // user set stays.
  setenv("FX_DEMO_CLOCK", "1", 0);
  auto context = GLContext::Create();
  auto plugin = Plugin::Load(options.library, options.checkState);
  auto source = OpenSource(options.input, size.value_or(kDefaultPatternSize));
  const std::optional<int> total = options.frames ? options.frames : source->Length();
  ParameterTracks parameters(*plugin, options.settings, options.keys, total, options.fps);
  auto sink = options.out.empty() ? nullptr : OpenSink(options.out, options.fps);

  InputTexture input;
  HostFramebuffer target;
  std::unique_ptr<Instance> instance;
  // With --bench, frames after the first few (GPU warm-up) are timed.
  const int warmUp = total ? std::min(kWarmUpFrames, *total - 1) : kWarmUpFrames;
  FrameTimes frameTimes;
  Progress progress;
  for (int frame = 0; !total || frame < *total; ++frame) {
    const double seconds = frame / options.fps;
    std::optional<Image> picture = source->Next(seconds);
    if (!picture) break;
    Image premultiplied = Premultiplied(std::move(*picture));
    if (size) premultiplied = Scaled(premultiplied, *size);
    const Size frameSize = premultiplied.Dimensions();

    bool resized = instance && instance->Dimensions() != frameSize;
    bool fresh = !instance;
    if (resized && options.recreateOnResize) {
      instance->Close();
      instance.reset();
      fresh = true;
      resized = false;
    }
    if (!instance) instance = std::make_unique<Instance>(*plugin, frameSize);
    target.Resize(frameSize);
    input.Upload(premultiplied, options.hardwarePad,
                 options.mipmappedInput ? InputTexture::Levels::LoudMipmaps
                                        : InputTexture::Levels::Base);

    if (frame == warmUp) frameTimes = FrameTimes();
    frameTimes.Start();
    instance->SetTime(seconds);
    instance->SetBeat(float(options.bpm), BarPhase(seconds, options.bpm));
    parameters.Send(*instance, fresh, seconds);
    if (resized) instance->Resize(frameSize);
    instance->Process(input, target);
    if (options.bench) frameTimes.Stop();

    if (sink) sink->Write(target.Read());
    progress.Frame(frame + 1, total);
  }
  if (sink) sink->Finish();

  if (options.bench && frameTimes.Count() > 0) {
    const FrameTimes copies = TimeCopies(input, target, frameTimes.Count());
    frameTimes.Print("frame", target.Dimensions());
    copies.Print("texture copy", target.Dimensions());
    std::printf("median frame = %.2f copy-equivalents\n", frameTimes.Median() / copies.Median());
    std::printf("median frame in CPU time = %.2f copy-equivalents\n",
                frameTimes.CpuMedian() / copies.CpuMedian());
  }
  if (instance) instance->Close();
  plugin->Deinitialise();
  input.Release();
  target.Release();
}

}  // namespace host
