// The first stage of the frame: the input's alpha stabilised over time and, when motion
// reveal is wanted, the motion history drawn from the stabilised frames. Decides every
// frame what runs, sizes the targets from the input and restarts their warm-up whenever
// the stage switches on or its targets change.
#pragma once

#include <cstdint>

#include "ChangedTexels.h"
#include "RevealPass.h"
#include "SizeRules.h"
#include "StabilisationPass.h"

namespace fx {

class StabStage {
 public:
  struct Request {
    bool personScope = true;
    float edgeSmooth = 0.f;
    bool revealWanted = false;
    std::uint32_t hardwareWidth = 1;
    std::uint32_t hardwareHeight = 1;
    Size render;
    bool scaled = false;
  };
  // What the passes are given when they run.
  struct PassValues {
    GLuint hostInput = 0;
    float amin = 1.f;       // stabilisation: the weight small alpha changes follow
    float threshold = 0.f;  // reveal: the change a texel needs to count (ChangedTexels)
    float decay = 0.f;      // reveal: the trail's factor for this frame
  };

  // The stabilisation program, built at GL initialisation.
  bool Compile() { return stabilisation_.Compile(); }
  void Release();
  // Drops the targets and what they remember, keeping the programs: the next frame starts
  // the stage as a new instance does.
  void Forget();

  // Decides what runs this frame and sizes the targets. True when the stabilised pair
  // exists and the stabilisation pass may draw.
  bool Prepare(const Request& request);
  // Runs what Prepare decided. Returns the frame's current input from now on: the
  // newest stabilised frame, or the host's input when the stage drew nothing.
  GLuint Run(const PassValues& values, const ffglex::FFGLScreenQuad& quad);

  bool StabActive() const { return stabActive_; }
  bool RevealActive() const { return revealActive_; }
  PingPongPair& Stabilised() { return stabilised_; }
  PingPongPair& Reveal() { return reveal_; }

 private:
  bool EnsureStabilised(const Request& request);
  void EnsureReveal();

  StabilisationPass stabilisation_;
  RevealPass revealPass_;
  bool stabActive_ = false;
  bool revealActive_ = false;
  bool stabReady_ = false;
  PingPongPair stabilised_;
  ChangedTexels changed_;  // with the reveal pair
  PingPongPair reveal_;
  Size size_;
};

}  // namespace fx
