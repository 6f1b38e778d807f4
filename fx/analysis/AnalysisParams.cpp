/*
 * Holds the parameters in range and turns two of them into per-frame weights that depend on
 * elapsed time rather than on the number of frames.
 */
#include "AnalysisParams.h"

#include <algorithm>
#include <cmath>

namespace fx {

float SaneValue(float value, float lo, float hi, float fallback) {
  // NaN is tested first: its comparisons are all false, so clamp would hand it through.
  return std::isnan(value) ? fallback : std::clamp(value, lo, hi);
}

AnalysisParams AnalysisParams::Sanitised() const {
  const AnalysisParams defaults;
  AnalysisParams safe;
  safe.edgeSmooth = SaneValue(edgeSmooth, 0.f, 1.f, defaults.edgeSmooth);
  safe.motionSens = SaneValue(motionSens, 0.f, 1.f, defaults.motionSens);
  safe.motionDecay = SaneValue(motionDecay, 0.f, 0.999f, defaults.motionDecay);
  safe.inertia = SaneValue(inertia, 0.f, 2.f, defaults.inertia);
  safe.lumaKey = SaneValue(lumaKey, 0.f, 1.f, defaults.lumaKey);
  return safe;
}

float EdgeSmoothingWeight(float edgeSmooth, float interval) {
  if (!(edgeSmooth > 0.001f)) return 1.f;
  // With edgeSmooth 0.8, a 1/60 s frame gives 1 - 0.72 = 0.28 and a 1/30 s frame 1 - 0.72^2 =
  // 0.48, the same as two short frames.
  return float(1.0 - std::pow(0.9 * double(edgeSmooth), 60.0 * double(interval)));
}

float MotionDecayFactor(float motionDecay, float interval) {
  return float(std::pow(double(std::clamp(motionDecay, 0.f, 0.999f)), 60.0 * double(interval)));
}

}  // namespace fx
