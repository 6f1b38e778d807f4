// Smooths the input's alpha over time into the stabilised input pair, whose newest member
// then stands in for the host's input for the rest of the frame; on the way it marks the
// texels that changed enough for the motion history.
#pragma once

#include "AnalysisProgram.h"

namespace fx {

class StabilisationPass {
 public:
  bool Compile();
  void Release() { program_.Release(); }

  // Draws into the pair's next member from `hostInput` and the pair's newest, flips the
  // pair and counts its warm-up down. `amin`: the weight small alpha changes follow.
  // `framebuffer`: the next member's own, or one of ChangedTexels, which then takes the
  // texels whose luma or alpha (times 0.8) changed by `threshold` or more.
  void Run(PingPongPair& pair, GLuint framebuffer, GLuint hostInput, float amin,
           float threshold, const ffglex::FFGLScreenQuad& quad);

 private:
  AnalysisProgram program_;
};

}  // namespace fx
