// The physics field: body velocity from optical flow on the mask field, and a damped
// spring per texel that lags behind the body's motion and overshoots it. A first draw
// gathers the flow's terms per texel; the second writes the spring pair and the physics
// field pair, which flip together.
#pragma once

#include "AnalysisProgram.h"
#include "FieldSet.h"

namespace fx {

class PhysicsPass {
 public:
  bool Compile();
  void Release() {
    flowTerms_.Release();
    program_.Release();
  }

  // `interval`: this frame's interval in seconds; `inertia`: how hard the body's
  // acceleration drives the spring.
  void Run(FieldSet& fields, float interval, float inertia, const ffglex::FFGLScreenQuad& quad);

 private:
  AnalysisProgram flowTerms_;  // first, into the field set's flow terms
  AnalysisProgram program_;
};

// The spring displacement low-passed at field resolution, for outputs too big to take
// the nine taps per pixel.
class InertiaPass {
 public:
  bool Compile();
  void Release() { program_.Release(); }

  // `aspectYX`: frame height over width.
  void Run(FieldSet& fields, float aspectYX, const ffglex::FFGLScreenQuad& quad);

 private:
  AnalysisProgram program_;
};

// The largest spring displacement within reach of the low-pass taps that the main pass
// takes itself (outputs that are not big), per block of field texels, so that it can
// leave the taps out where they can only give no displacement. Two draws: across into
// the field set's across target, then down.
// How far the main wrapper's low-pass taps (0.04 of the frame height around a pixel, on
// a round spiral) and their linear filtering reach into a field of `field` texels, across
// and down, for a frame `heightOverWidth` high.
Size InertiaTapReach(Size field, double heightOverWidth);

class InertiaReachPass {
 public:
  bool Compile();
  void Release() { program_.Release(); }

  // `reach`: how far the taps and their filtering reach, in field texels across and down.
  void Run(FieldSet& fields, Size reach, const ffglex::FFGLScreenQuad& quad);

 private:
  AnalysisProgram program_;
};

}  // namespace fx
