// Time rules of the frame: the interval between host frames, the bar counter, the state
// memory's clock and the schedule of the echo captures. Pure bookkeeping on host times
// in seconds; no GL here.
#pragma once

namespace fx {

// Seconds between this host frame and the previous one, for the physics and decays.
// A first frame, a time that stands or runs back gives 1/60; otherwise the step is
// clamped to 1/240 .. 1/15.
class FrameInterval {
 public:
  static constexpr float kDefault = 1.f / 60.f;
  static constexpr double kMin = 1.0 / 240.0;
  static constexpr double kMax = 1.0 / 15.0;

  void Update(double now);
  // The next update yields the default interval.
  void Restart() { lastHostTime_ = -1.0; }
  float Seconds() const { return interval_; }

 private:
  double lastHostTime_ = -1.0;
  float interval_ = kDefault;
};

// Host bars elapsed: counts one bar whenever the bar phase drops by more than half a bar.
class BarCounter {
 public:
  // Advances with this frame's phase and returns counter + phase.
  float Step(float phase);
  // Counter as it stands, plus `phase`; for passes that run before the step.
  float Beat(float phase) const { return counter_ + phase; }

 private:
  float counter_ = 0.f;
  float lastPhase_ = 0.f;
};

// Clock of the state memory. The memory restarts (cleared, interval 1/60) when it is
// fresh, on its first frame, when the host time runs back or jumps more than a second.
class StateClock {
 public:
  static constexpr double kMaxGap = 1.0;

  // Returns true when the memory must restart.
  bool Update(double now, bool fresh);
  void Restart() { lastTime_ = -1.0; }
  float Seconds() const { return interval_; }

 private:
  double lastTime_ = -1.0;
  float interval_ = FrameInterval::kDefault;
};

// Seeks of the host time: a frame whose time runs back, or ahead by more than kMaxGap
// seconds, from the one before (a seek, a loop of the host's clock, frames that stopped
// while the clock ran on). A time that is not a finite number is no time and passes.
class SeekWatch {
 public:
  static constexpr double kMaxGap = StateClock::kMaxGap;

  // True when `now` is a seek from the last time given.
  bool Jumped(double now);

 private:
  double last_ = 0.0;
  bool started_ = false;
};

// Ring of up to four echo slots captured at an interval, newest first when read.
class EchoRing {
 public:
  static constexpr int kMaxSlots = 4;
  static constexpr double kMaxPause = 1.5;
  static constexpr float kMinInterval = 0.02f;

  explicit EchoRing(int slots) : slots_(slots) {}

  enum class Capture { None, One, All };
  // What to capture at host time `now`: every slot after a recreation, on the first
  // capture, when time ran back or paused longer than 1.5 s; one slot once `interval`
  // has passed; else nothing.
  Capture Decide(double now, float interval, bool recreated) const;
  // The slot an ordinary capture writes.
  int WritePosition() const { return writePosition_; }
  // Records a capture made at `now`.
  void Captured(Capture capture, double now);
  // Slot read as the i-th newest capture (i = 0..3); the oldest repeats when fewer.
  int SlotOfAge(int i) const;
  // Seconds since the i-th newest capture, never negative.
  float Age(int i, double now) const;
  void Restart();

 private:
  int slots_;
  double captureTimes_[kMaxSlots] = {};
  int writePosition_ = 0;
  double lastCapture_ = -1.0;
};

}  // namespace fx
