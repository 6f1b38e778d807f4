/*
 * Turns client times into host seconds, continuing from its last result: an unusable time after
 * 2.0 gives about 2.033.
 */
#include "ClientClock.h"

#include <cmath>

namespace frei0r {

double ClientClock::Next(double clientTime, double secondsPerUnit) {
  const double seconds = clientTime * secondsPerUnit;
  lastUsable_ = std::isfinite(seconds) && std::fabs(seconds) <= kLongestTime;
  last_ = lastUsable_ ? seconds : last_ + kNominalFrame;
  return last_;
}

}  // namespace frei0r
