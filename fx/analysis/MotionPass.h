// The motion field: where the picture's luma changes now (g) and changed recently (r, a
// trail that spreads a little and fades), at field resolution.
#pragma once

#include "AnalysisProgram.h"
#include "FieldSet.h"

namespace fx {

class MotionPass {
 public:
  struct Inputs {
    GLuint input = 0;  // the current input
    float maxU = 1.f, maxV = 1.f;
    float sensitivity = 0.6f;
    float decay = 0.f;  // the trail's factor for this frame
  };

  bool Compile();
  void Release() { program_.Release(); }

  void Run(FieldSet& fields, const Inputs& in, const ffglex::FFGLScreenQuad& quad);

 private:
  AnalysisProgram program_;
};

}  // namespace fx
