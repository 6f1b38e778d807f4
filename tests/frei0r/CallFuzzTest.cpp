// Seeded random sequences of f0r_* calls, as clients make them and as some should not:
// instances from 1 x 1 up to large frames and beyond what GL can hold, values that are not
// numbers, infinite or huge, times that jump back and far ahead, updates on several
// threads at once while another thread sets and reads values, instances destructed on
// another thread than the one that rendered them, f0r_deinit and f0r_init at any moment,
// and the library unloaded and loaded again once no instance is left.
//
// After every call: the guard words on both sides of every frame are as they were, the
// input frame is as it was, a value read back is the one sent, clamped to 0..1 (not a
// number ignored), and the filter has logged nothing but that a frame too large for GL
// passes unchanged and that a time it cannot use moves the clock on 1/30 s.
//
// FX_FUZZ_SEED=N replays one seed; FX_FUZZ_CALLS=N sets the calls per seed and
// FX_FUZZ_PIXELS=N the most pixels of one frame (longer runs; 8294400 is 3840 x 2160).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FilterLibrary.h"

namespace frei0r::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// No GL this filter meets holds a texture side above this.
constexpr unsigned kLargestTextureSide = 16384;

uint32_t EnvNumber(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  return text ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

// A finding: what was called and what went wrong.
struct Finding : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A client frame of width x height pixels with guard words on both sides.
class GuardedFrame {
 public:
  static constexpr size_t kGuard = 64;

  GuardedFrame(unsigned width, unsigned height, std::mt19937& random)
      : pixels_(size_t(width) * height), words_(pixels_ + 2 * kGuard), guard_(random()) {
    for (size_t i = 0; i < kGuard; ++i) words_[i] = words_[kGuard + pixels_ + i] = guard_ + i;
    // Random pixels, with runs of transparent and opaque ones.
    uint32_t word = random();
    for (size_t i = 0; i < pixels_; ++i) {
      if (i % 61 == 0) word = random();
      words_[kGuard + i] = word ^ uint32_t(i);
    }
  }

  uint32_t* Pixels() { return words_.data() + kGuard; }
  std::vector<uint32_t> Copy() const {
    return {words_.begin() + long(kGuard), words_.begin() + long(kGuard + pixels_)};
  }
  bool SameAs(const std::vector<uint32_t>& copy) const {
    return std::equal(copy.begin(), copy.end(), words_.begin() + long(kGuard));
  }
  // The first guard word that changed, as "before word 3" or "after word 0"; empty if none.
  std::string BrokenGuard() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (words_[kGuard - 1 - i] != guard_ + kGuard - 1 - i)
        return "before the frame, word " + std::to_string(i);
      if (words_[kGuard + pixels_ + i] != guard_ + i)
        return "after the frame, word " + std::to_string(i);
    }
    return {};
  }

 private:
  size_t pixels_;
  std::vector<uint32_t> words_;
  uint32_t guard_;
};

// One client instance and what the client knows of it.
struct ClientInstance {
  f0r_instance_t handle = nullptr;
  unsigned width = 0, height = 0;
  std::vector<double> values;  // what a read must give, index by index
  double time = 0.0;
};

std::string SizeText(unsigned width, unsigned height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string NumberText(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

class Fuzzer {
 public:
  Fuzzer(uint32_t seed, uint32_t largestFrame)
      : random_(seed), largestFrame_(largestFrame), library_(std::make_unique<FilterLibrary>()) {
    Initialise();
  }

  ~Fuzzer() {
    // Instances are destructed wherever the sequence ended, after f0r_deinit as MLT does.
    library_->deinit();
    for (ClientInstance& instance : live_) library_->destruct(instance.handle);
  }

  // Frames given to f0r_update or f0r_update2, and values set and read while other
  // threads rendered.
  uint64_t Frames() const { return frames_; }
  uint64_t FullHdFrames() const { return fullHdFrames_; }  // of 1920 x 1080 pixels or more
  uint64_t ChangesWhileRendering() const { return changesWhileRendering_; }

  // One random step; `what` describes it, for the failure message, before it is made.
  void Step(std::string& what) {
    // Frames cost tens of milliseconds each in llvmpipe, whatever their size; the calls
    // around them almost nothing.
    const uint32_t roll = random_() % 100;
    if (live_.empty() || roll < 10) return Construct(what);
    if (roll < 16) return Destruct(what);
    if (roll < 30) return Update(what, live_[random_() % live_.size()], random_);
    if (roll < 34) return Concurrently(what);
    if (roll < 64) return SetValue(what);
    if (roll < 76) return GetValue(what);
    if (roll < 86) return AskInfo(what);
    if (roll < 90) return UpdateWithoutFrames(what);
    if (roll < 98) {
      what = "f0r_deinit and f0r_init again";
      library_->deinit();
      return Initialise();
    }
    return Reload(what);
  }

 private:
  bool OneIn(uint32_t n) { return random_() % n == 0; }

  void Initialise() {
    if (library_->init() != 1) throw Finding("f0r_init did not answer 1");
    f0r_plugin_info_t info{};
    library_->pluginInfo(&info);
    parameters_ = info.num_params;
    if (parameters_ <= 0) throw Finding("no parameters listed");
  }

  // Sizes of every kind, most of them small so that a sequence stays quick.
  std::pair<unsigned, unsigned> Size() {
    switch (random_() % 16) {
      case 0: return {1, 1};
      case 1: case 2: case 3: return {1 + random_() % 8, 1 + random_() % 8};
      case 4: return {1 + random_() % 3, 200 + random_() % 3000};  // a column
      case 5: return {200 + random_() % 3000, 1 + random_() % 3};  // a row
      case 6: {  // more than GL can hold: the frame passes unchanged
        const unsigned side = kLargestTextureSide + 1 + random_() % 9000;
        return OneIn(2) ? std::pair{side, 1u} : std::pair{1u, side};
      }
      case 7: return Large();
      default: return {1 + random_() % 200, 1 + random_() % 120};
    }
  }

  // A frame size a video may have, or a random one, within the pixel budget of the run.
  std::pair<unsigned, unsigned> Large() {
    static const std::pair<unsigned, unsigned> kVideo[] = {
        {320, 240}, {640, 360}, {720, 576}, {1280, 720}, {1366, 768},
        {1920, 1080}, {2560, 1440}, {3840, 2160}, {4096, 2160}};
    std::pair<unsigned, unsigned> size = OneIn(2)
        ? kVideo[random_() % std::size(kVideo)]
        : std::pair{1 + unsigned(random_() % 4096), 1 + unsigned(random_() % 2160)};
    // Over the budget: both sides shrunk by one factor.
    const double pixels = double(size.first) * size.second;
    if (pixels > largestFrame_) {
      const double factor = std::sqrt(largestFrame_ / pixels);
      size = {std::max(1u, unsigned(size.first * factor)),
              std::max(1u, unsigned(size.second * factor))};
    }
    return size;
  }

  double OddValue() {
    static const double kValues[] = {kNaN, kInf, -kInf, 1e308, -1e308, DBL_MAX, -DBL_MAX,
                                     DBL_MIN / 4, -0.0, 0.0, 1.0, 0.5, -1.0, 2.0, 1e-300,
                                     std::nextafter(1.0, 2.0), std::nextafter(0.0, -1.0)};
    if (OneIn(2)) return double(random_()) / double(std::mt19937::max());
    return kValues[random_() % std::size(kValues)];
  }

  int Index() {
    switch (random_() % 8) {
      case 0: return -1 - int(random_() % 4);
      case 1: return parameters_ + int(random_() % 8);
      case 2: return OneIn(2) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
      default: return int(random_() % uint32_t(parameters_));
    }
  }

  static double NextTime(double& clock, std::mt19937& random) {
    switch (random() % 12) {
      case 0: return kNaN;
      case 1: return random() % 2 ? kInf : -kInf;
      case 2: return random() % 2 ? 1e308 : -1e308;
      case 3: return -7.2e17;                          // ffmpeg's pts of a frame without one
      case 4: return 1e7 + double(random() % 3) - 1.0;  // at the edge of any clip
      case 5: return clock -= double(random() % 500) / 100.0;  // back
      case 6: return clock += 1e6;                     // far ahead
      case 7: return DBL_MIN / 4;
      default: return clock += random() % 2 ? 1.0 / 30.0 : 1.0 / 60.0;
    }
  }

  void Construct(std::string& what) {
    if (live_.size() >= 5) return Destruct(what);
    if (OneIn(12)) {
      const unsigned side = 1 + random_() % 100;
      const bool noWidth = OneIn(2);
      const unsigned width = noWidth ? 0 : side, height = noWidth ? side : 0;
      what = "f0r_construct(" + SizeText(width, height) + ")";
      if (f0r_instance_t instance = library_->construct(width, height)) {
        library_->destruct(instance);
        throw Finding("an instance of no pixels was made");
      }
      return;
    }
    const auto [width, height] = Size();
    what = "f0r_construct(" + SizeText(width, height) + ")";
    ClientInstance instance;
    instance.handle = library_->construct(width, height);
    if (!instance.handle) throw Finding("no instance");
    instance.width = width;
    instance.height = height;
    for (int i = 0; i < parameters_; ++i) {
      double value = kNaN;
      library_->getParam(instance.handle, &value, i);
      if (!(value >= 0.0 && value <= 1.0))
        throw Finding("default of parameter " + std::to_string(i) + " is " + NumberText(value));
      instance.values.push_back(value);
    }
    live_.push_back(std::move(instance));
  }

  void Destruct(std::string& what) {
    if (OneIn(20)) {
      what = "f0r_destruct(null)";
      return library_->destruct(nullptr);
    }
    const size_t index = random_() % live_.size();
    what = "f0r_destruct of a " + SizeText(live_[index].width, live_[index].height) + " instance";
    library_->destruct(live_[index].handle);
    live_.erase(live_.begin() + long(index));
  }

  // One frame through f0r_update or f0r_update2, in place now and then.
  void Update(std::string& what, ClientInstance& instance, std::mt19937& random) const {
    const double time = NextTime(instance.time, random);
    const bool inPlace = random() % 10 == 0, second = random() % 2 == 0;
    what = std::string(second ? "f0r_update2" : "f0r_update") + " of " +
           SizeText(instance.width, instance.height) + " at " + NumberText(time) +
           (inPlace ? ", in place" : "");
    GuardedFrame input(instance.width, instance.height, random);
    GuardedFrame output(instance.width, instance.height, random);
    const std::vector<uint32_t> sent = input.Copy();
    uint32_t* out = inPlace ? input.Pixels() : output.Pixels();
    if (second)
      library_->update2(instance.handle, time, input.Pixels(), random() % 2 ? input.Pixels() : nullptr,
                        nullptr, out);
    else
      library_->update(instance.handle, time, input.Pixels(), out);
    ++frames_;
    if (double(instance.width) * instance.height >= 1920.0 * 1080.0) ++fullHdFrames_;
    for (const GuardedFrame* frame : {&input, &output})
      if (const std::string broken = frame->BrokenGuard(); !broken.empty())
        throw Finding(std::string(frame == &input ? "input" : "output") + " guard changed " + broken);
    if (!inPlace && !input.SameAs(sent)) throw Finding("the input frame was written");
  }

  // f0r_update with a frame missing: nothing is written.
  void UpdateWithoutFrames(std::string& what) {
    ClientInstance& instance = live_[random_() % live_.size()];
    GuardedFrame frame(instance.width, instance.height, random_);
    const std::vector<uint32_t> before = frame.Copy();
    const bool noInput = OneIn(2);
    what = std::string("f0r_update without ") + (noInput ? "an input" : "an output") + " frame";
    if (noInput)
      library_->update(instance.handle, NextTime(instance.time, random_), nullptr, frame.Pixels());
    else
      library_->update(instance.handle, NextTime(instance.time, random_), frame.Pixels(), nullptr);
    if (!frame.SameAs(before) || !frame.BrokenGuard().empty()) throw Finding("a frame was written");
  }

  // Up to three instances update on threads of their own (MLT's way) while this thread
  // sets and reads their values (GStreamer's).
  void Concurrently(std::string& what) {
    std::vector<size_t> chosen;
    for (size_t i = 0; i < live_.size(); ++i) chosen.push_back(i);
    std::shuffle(chosen.begin(), chosen.end(), random_);
    chosen.resize(std::min<size_t>(chosen.size(), 1 + random_() % 3));
    what = std::to_string(chosen.size()) + " instances updating on threads of their own";

    std::mutex findingLock;
    std::string finding;
    std::atomic<size_t> running{chosen.size()};
    std::vector<std::thread> threads;
    for (size_t index : chosen) {
      threads.emplace_back([&, index, seed = random_(), frames = 1 + random_() % 3] {
        std::mt19937 random(seed);
        std::string step;
        try {
          for (uint32_t frame = 0; frame < frames; ++frame) Update(step, live_[index], random);
        } catch (const Finding& error) {
          std::lock_guard<std::mutex> lock(findingLock);
          finding += step + ": " + error.what() + "; ";
        }
        --running;
      });
    }
    // The values' draws come from a generator of their own: how long the threads take
    // must not change the rest of the sequence.
    std::mt19937 sequence = random_;
    random_.seed(uint32_t(sequence()));
    std::string step;
    try {
      for (int change = 0; running > 0 && change < 5000; ++change) {
        ClientInstance& instance = live_[chosen[random_() % chosen.size()]];
        SetValueOf(step, instance);
        ReadValueOf(step, instance);
        changesWhileRendering_ += 2;
      }
    } catch (const Finding& error) {
      finding += step + ": " + error.what();
    }
    for (std::thread& thread : threads) thread.join();
    random_ = sequence;
    if (!finding.empty()) throw Finding(finding);
  }

  void SetValue(std::string& what) { SetValueOf(what, live_[random_() % live_.size()]); }
  void GetValue(std::string& what) { ReadValueOf(what, live_[random_() % live_.size()]); }

  void SetValueOf(std::string& what, ClientInstance& instance) {
    const int index = Index();
    double value = OddValue();
    what = "f0r_set_param_value(" + NumberText(value) + ", " + std::to_string(index) + ")";
    if (OneIn(20)) {
      what += " through a null pointer";
      return library_->setParam(instance.handle, nullptr, index);
    }
    library_->setParam(instance.handle, &value, index);
    if (index >= 0 && index < parameters_ && !std::isnan(value))
      instance.values[size_t(index)] = std::clamp(value, 0.0, 1.0);
  }

  void ReadValueOf(std::string& what, const ClientInstance& instance) {
    const int index = Index();
    what = "f0r_get_param_value(" + std::to_string(index) + ")";
    if (OneIn(20)) {
      what += " through a null pointer";
      return library_->getParam(instance.handle, nullptr, index);
    }
    constexpr double kUntouched = -12345.0;
    double value = kUntouched;
    library_->getParam(instance.handle, &value, index);
    const double expected =
        index >= 0 && index < parameters_ ? instance.values[size_t(index)] : kUntouched;
    if (!(value == expected))
      throw Finding("read " + NumberText(value) + ", expected " + NumberText(expected));
  }

  void AskInfo(std::string& what) {
    if (OneIn(3)) {
      what = "f0r_get_plugin_info";
      f0r_plugin_info_t info{};
      library_->pluginInfo(OneIn(4) ? nullptr : &info);
      return;
    }
    const int index = Index();
    what = "f0r_get_param_info(" + std::to_string(index) + ")";
    if (OneIn(6)) return library_->paramInfo(nullptr, index);
    f0r_param_info_t info{"untouched", -1, "untouched"};
    library_->paramInfo(&info, index);
    const bool listed = index >= 0 && index < parameters_;
    if (listed && (!info.name || !info.explanation || info.type != F0R_PARAM_DOUBLE))
      throw Finding("a listed parameter without a name, an explanation or its type");
    if (!listed && (std::string(info.name) != "untouched" || info.type != -1))
      throw Finding("a parameter that is not listed was described");
  }

  // Every instance destructed, then the library unloaded and loaded again.
  void Reload(std::string& what) {
    what = "every instance destructed, the library unloaded and loaded again";
    for (ClientInstance& instance : live_) library_->destruct(instance.handle);
    live_.clear();
    library_->deinit();
    library_.reset();
    library_ = std::make_unique<FilterLibrary>();
    Initialise();
  }

  std::mt19937 random_;
  mutable std::atomic<uint64_t> frames_{0}, fullHdFrames_{0};
  uint64_t changesWhileRendering_ = 0;
  const double largestFrame_;
  std::unique_ptr<FilterLibrary> library_;
  int parameters_ = 0;
  std::vector<ClientInstance> live_;
};

// Log lines other than a frame too large for GL ("tesk_panedrop: cannot make WxH frames in
// GL; frames pass unchanged" with a side beyond kLargestTextureSide) and the notice of a
// time the filter cannot use (once for each load of the library).
std::string UnexpectedLogLines(const std::string& log) {
  std::istringstream lines(log);
  std::string line, unexpected;
  while (std::getline(lines, line)) {
    unsigned width = 0, height = 0;
    const bool tooLarge =
        std::sscanf(line.c_str(), "tesk_panedrop: cannot make %ux%u frames in GL", &width,
                    &height) == 2 &&
        std::max(width, height) > kLargestTextureSide;
    const bool unusableTime =
        line.rfind("tesk_panedrop: the client gave a frame without a usable time", 0) == 0;
    if (!tooLarge && !unusableTime) unexpected += line + "\n";
  }
  return unexpected;
}

// Standard error into a file for the scope: the filter's log lines, and a sanitizer's
// report, which stays in the file when the process dies.
class StandardErrorToFile {
 public:
  explicit StandardErrorToFile(std::string path) : path_(std::move(path)) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    close(file);
  }
  // Standard error back as it was; what went to the file.
  std::string Restore() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::ifstream file(path_);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

 private:
  std::string path_;
  int saved_ = -1;
};

TEST(Frei0rCallFuzz, RandomCallSequencesKeepFramesValuesAndTheProcessSound) {
  const uint32_t calls = EnvNumber("FX_FUZZ_CALLS", 200);
  const uint32_t largestFrame = EnvNumber("FX_FUZZ_PIXELS", 640 * 360);
  std::vector<uint32_t> seeds = {1, 2, 3};
  if (std::getenv("FX_FUZZ_SEED")) seeds = {EnvNumber("FX_FUZZ_SEED", 1)};
  for (uint32_t seed : seeds) {
    const std::string logPath = "frei0r_call_fuzz_" + std::to_string(seed) + ".log";
    std::printf("seed %u, %u calls, standard error in %s\n", seed, calls, logPath.c_str());
    std::fflush(stdout);
    StandardErrorToFile log(logPath);
    std::string what, failure;
    uint32_t call = 0;
    uint64_t frames = 0, fullHd = 0, changes = 0;
    {
      Fuzzer fuzzer(seed, largestFrame);
      for (; call < calls && failure.empty(); ++call) {
        try {
          fuzzer.Step(what);
        } catch (const Finding& error) {
          failure = error.what();
        }
      }
      frames = fuzzer.Frames();
      fullHd = fuzzer.FullHdFrames();
      changes = fuzzer.ChangesWhileRendering();
    }
    const std::string unexpected = UnexpectedLogLines(log.Restore());
    ASSERT_TRUE(failure.empty()) << "seed " << seed << " (replay with FX_FUZZ_SEED=" << seed
                                 << "), call " << call - 1 << ", " << what << ": " << failure;
    EXPECT_EQ(unexpected, "") << "seed " << seed << " logged";
    std::printf("seed %u: %llu frames (%llu of 1920x1080 or more), %llu values set and read "
                "while frames ran\n", seed, (unsigned long long)frames,
                (unsigned long long)fullHd, (unsigned long long)changes);
  }
}

}  // namespace
}  // namespace frei0r::test
