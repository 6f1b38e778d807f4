// The parameter values the analysis passes work from, taken as the host sent them and made
// safe on the way in: the fields feed themselves frame after frame, so a value that is not
// a number or lies far outside its range would stay in them for good. Non-numbers fall
// back to the default, everything else is held inside the parameter's range.
#pragma once

namespace fx {

struct AnalysisParams {
  float edgeSmooth = 0.8f;   // "Edge_Smooth", 0..1
  float motionSens = 0.6f;   // "Motion_Sens", 0..1
  float motionDecay = 0.92f; // "Motion_Decay", 0..0.999
  float inertia = 1.f;       // "Inertia", 0..2
  float lumaKey = 0.12f;     // "Luma_Key", 0..1

  // Every field replaced by its safe form.
  AnalysisParams Sanitised() const;
};

// `value` when it is a number, held within lo..hi; `fallback` otherwise.
float SaneValue(float value, float lo, float hi, float fallback);

// 1 - (0.9 * edgeSmooth)^(60 * interval), the weight small alpha and mask changes follow
// per frame; 1 (no smoothing) when edgeSmooth is 0.001 or below.
float EdgeSmoothingWeight(float edgeSmooth, float interval);
// motionDecay^(60 * interval): the trails' fading per frame at any frame rate.
float MotionDecayFactor(float motionDecay, float interval);

}  // namespace fx
