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

// The spring displacement low-passed at field resolution, over nine taps 0.04 of the
// frame height around each texel; the main pass reads it to move the effect with the body.
class InertiaPass {
 public:
  bool Compile();
  void Release() { program_.Release(); }

  // `aspectYX`: frame height over width.
  void Run(FieldSet& fields, float aspectYX, const ffglex::FFGLScreenQuad& quad);

 private:
  AnalysisProgram program_;
};

}  // namespace fx
