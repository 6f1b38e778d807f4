// The client's time as the effect's host time. ffmpeg up to 7.1 gives milliseconds (its
// frames' pts x time base x 1000), ffmpeg 8.1 on, MLT and GStreamer seconds; ffmpeg gives a pts it does not
// have (-7e17 ms for frames whose rows it re-packs), GStreamer one of 1.8e10 s for a
// buffer without a timestamp. A time that is not a number or lies beyond kLongestTime
// seconds either way is not used: the clock then moves one nominal frame on from the
// last time, so the effect keeps moving at a steady pace. Steps back (seeks) are kept:
// the engine handles them.
#pragma once

namespace frei0r {

class ClientClock {
 public:
  static constexpr double kLongestTime = 1e7;           // seconds, about 116 days
  static constexpr double kNominalFrame = 1.0 / 30.0;   // seconds

  // The host time in seconds for a client time given in units of `secondsPerUnit`.
  double Next(double clientTime, double secondsPerUnit);
  // Whether the time Next was last given was used.
  bool LastWasUsable() const { return lastUsable_; }

 private:
  bool lastUsable_ = true;
  double last_ = -kNominalFrame;  // so that a first unusable time gives 0
};

}  // namespace frei0r
