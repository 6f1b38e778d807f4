/*
 * Turns host times and bar phases into steps, restarts and capture decisions. The clocks compare a
 * new value with the last one and then store it, so they expect one update per frame. EchoRing
 * instead splits the work: Decide changes nothing, and Captured must follow once the copy is made.
 */
#include "Clocks.h"

#include <algorithm>
#include <cmath>

namespace fx {

void FrameInterval::Update(double now) {
  // A time that is not a finite number counts as no time at all, so it cannot stay in
  // the interval of every later frame.
  if (!std::isfinite(now)) now = -1.0;
  if (lastHostTime_ < 0.0 || now < 0.0 || lastHostTime_ >= now)
    interval_ = kDefault;
  else
    interval_ = float(std::clamp(now - lastHostTime_, kMin, kMax));
  lastHostTime_ = now;
}

float BarCounter::Step(float phase) {
  // A fall from 0.95 to 0.05 counts a bar; a small step back from 0.6 to 0.4 does not.
  if (phase < lastPhase_ - 0.5f) counter_ += 1.f;
  lastPhase_ = phase;
  return counter_ + phase;
}

bool StateClock::Update(double now, bool fresh) {
  // A repeated time does not restart the memory; it gives the shortest step, 1/240.
  const bool restart =
      fresh || lastTime_ < 0.0 || now < lastTime_ || now - lastTime_ > kMaxGap;
  interval_ = restart ? FrameInterval::kDefault
                      : float(std::clamp(now - lastTime_, FrameInterval::kMin,
                                         FrameInterval::kMax));
  lastTime_ = now;
  return restart;
}

bool SeekWatch::Jumped(double now) {
  if (!std::isfinite(now)) return false;
  const bool jumped = started_ && (now < last_ || now - last_ > kMaxGap);
  started_ = true;
  last_ = now;
  return jumped;
}

EchoRing::Capture EchoRing::Decide(double now, float interval, bool recreated) const {
  const double elapsed = lastCapture_ < 0.0 ? 1e9 : now - lastCapture_;
  if (lastCapture_ < 0.0 || elapsed < 0.0 || elapsed > kMaxPause || recreated)
    return Capture::All;
  return elapsed >= interval ? Capture::One : Capture::None;
}

void EchoRing::Captured(Capture capture, double now) {
  if (capture == Capture::None) return;
  if (capture == Capture::All) {
    for (int slot = 0; slot < slots_; ++slot) captureTimes_[slot] = now;
    writePosition_ = 0;
  } else {
    captureTimes_[writePosition_] = now;
    writePosition_ = (writePosition_ + 1) % slots_;
  }
  lastCapture_ = now;
}

int EchoRing::SlotOfAge(int i) const {
  // C++ keeps the sign of a remainder: with 4 slots, write position 1 and i = 2 it gives -2, which
  // becomes slot 2.
  const int slot = (writePosition_ - 1 - std::min(i, slots_ - 1)) % slots_;
  return slot < 0 ? slot + slots_ : slot;
}

float EchoRing::Age(int i, double now) const {
  return float(std::max(0.0, now - captureTimes_[SlotOfAge(i)]));
}

void EchoRing::Restart() {
  writePosition_ = 0;
  lastCapture_ = -1.0;
}

}  // namespace fx
