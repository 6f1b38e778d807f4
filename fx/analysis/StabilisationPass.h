// Smooths the input's alpha over time into the stabilised input pair, whose newest member
// then stands in for the host's input for the rest of the frame.
#pragma once

#include "AnalysisProgram.h"

namespace fx {

class StabilisationPass {
 public:
  bool Compile();
  void Release() { program_.Release(); }

  // Draws into the pair's next member from `hostInput` and the pair's newest, flips the
  // pair and counts its warm-up down. `amin`: the weight small alpha changes follow.
  void Run(PingPongPair& pair, GLuint hostInput, float amin,
           const ffglex::FFGLScreenQuad& quad);

 private:
  AnalysisProgram program_;
};

}  // namespace fx
