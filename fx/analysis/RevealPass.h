// The motion history at the stabilised input's size: a crisp, fading trail of the parts
// that move, which the main pass uses to limit the effect to them. Its program is built
// the first time the pass is wanted.
#pragma once

#include "AnalysisProgram.h"

namespace fx {

class RevealPass {
 public:
  // Builds the program on first need. A failed build is not tried again until Release.
  bool EnsureBuilt();
  void Release();

  // Draws into the reveal pair's next member from the texels that changed between the
  // stabilised pair's two newest frames, flips it and counts its warm-up down. The
  // history starts once both pairs are past their warm-up.
  void Run(PingPongPair& reveal, const PingPongPair& stabilised, const RenderTarget& changed,
           float decay, const ffglex::FFGLScreenQuad& quad);

 private:
  AnalysisProgram program_;
  bool failed_ = false;
};

}  // namespace fx
