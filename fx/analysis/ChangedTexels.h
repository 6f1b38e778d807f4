// The texels of the stabilised input that changed enough since the last frame to count
// for the motion history (1, else 0). The stabilisation pass draws them beside the new
// stabilised frame, so the reveal reads one byte per texel instead of comparing two
// frames at each of its nine neighbours.
#pragma once

#include "GLObjects.h"
#include "RenderTarget.h"

namespace fx {

class ChangedTexels {
 public:
  // Creates the target at the size of `stabilised` and, for each member of the pair, a
  // framebuffer that draws into the member (output 0) and the target (output 1). All or
  // nothing; the pair's members must not change while these exist.
  bool Create(const PingPongPair& stabilised);
  void Release();
  bool Exists() const { return target_.Exists(); }

  const RenderTarget& Target() const { return target_; }
  // The framebuffer that draws the pair's next member and the changed texels.
  GLuint FramebufferFor(const PingPongPair& stabilised) const {
    return framebuffers_[1 - stabilised.Index()].Name();
  }

 private:
  RenderTarget target_;
  ffglex::Framebuffer framebuffers_[2];  // by the member of the pair they draw into
};

}  // namespace fx
