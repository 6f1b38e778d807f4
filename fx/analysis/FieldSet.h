// The analysis fields: screen-wide maps at 480 texels across that the field passes keep
// and every effect pass reads (mask, motion, physics, the inertia low-pass). Created all
// together at the instance viewport's aspect and recreated when it changes.
#pragma once

#include "GLObjects.h"
#include "RenderTarget.h"
#include "SizeRules.h"

namespace fx {

class FieldSet {
 public:
  enum class Result { Kept, Recreated, Failed };

  // Makes sure every field exists at `size`. All or nothing: after a failure the set
  // counts as absent and the next call starts again. Recreated fields restart their
  // warm-up; the motion, physics, spring and inertia fields start cleared.
  Result Ensure(Size size, bool motionAnalysis, bool genericInertia);
  void Release();

  Size RecordedSize() const { return size_; }

  RenderTarget& Mask() { return mask_; }
  RenderTarget& BlurScratch() { return blurScratch_; }
  // The optical flow's terms for the physics pass, one texel wider than the field on
  // every side.
  RenderTarget& FlowTerms() { return flowTerms_; }
  RenderTarget& Inertia() { return inertia_; }
  PingPongPair& MaskPair() { return maskPair_; }
  PingPongPair& MotionPair() { return motionPair_; }
  // The physics field pair. Its index and warm-up also govern the spring pair, so the
  // two always flip together.
  PingPongPair& PhysicsPair() { return physicsPair_; }
  RenderTarget& SpringRead() { return spring_[physicsPair_.Index()]; }
  RenderTarget& SpringWrite() { return spring_[1 - physicsPair_.Index()]; }
  // One framebuffer that draws into both SpringWrite() (colour output 0) and the physics
  // pair's Write() (output 1), so that one draw updates the two.
  GLuint PhysicsWriteFramebuffer() const {
    return physicsWrite_[1 - physicsPair_.Index()].Name();
  }

 private:
  bool Create(Size size, bool motionAnalysis, bool genericInertia);

  Size size_;
  RenderTarget mask_;
  RenderTarget blurScratch_;
  RenderTarget flowTerms_;
  RenderTarget inertia_;
  PingPongPair maskPair_;
  PingPongPair motionPair_;
  PingPongPair physicsPair_;
  RenderTarget spring_[2];
  ffglex::Framebuffer physicsWrite_[2];  // by the member both attachments have
};

}  // namespace fx
