// Bookkeeping of the first stage of the frame: whether the input's alpha is stabilised
// and the motion history (reveal) is kept, and the targets both draw into, sized from
// the input. The stage starts its warm-up whenever it switches on or its targets change.
#pragma once

#include <cstdint>

#include "RenderTarget.h"
#include "SizeRules.h"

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

  // Decides what runs this frame and sizes the targets. True when the stabilised pair
  // exists and the stabilisation pass may draw.
  bool Prepare(const Request& request);
  void Release();

  bool StabActive() const { return stabActive_; }
  bool RevealActive() const { return revealActive_; }
  PingPongPair& Stabilised() { return stabilised_; }
  PingPongPair& Reveal() { return reveal_; }

 private:
  bool EnsureStabilised(const Request& request);
  void EnsureReveal();

  bool stabActive_ = false;
  bool revealActive_ = false;
  PingPongPair stabilised_;
  PingPongPair reveal_;
  Size size_;
};

}  // namespace fx
