// The analysis fields: screen-wide maps at 480 texels across that the field passes keep
// and the effect's passes read (mask, motion, physics, the inertia low-pass). Created all
// together at the instance viewport's aspect and recreated when it changes. A frame
// computes only the fields something reads (FieldNeeds).
#pragma once

#include "GLObjects.h"
#include "RenderTarget.h"
#include "Shader.h"
#include "SizeRules.h"

namespace fx {

// The fields a frame computes.
struct FieldNeeds {
  bool mask = true, motion = true, physics = true, inertia = true;

  FieldNeeds operator|(const FieldNeeds& other) const {
    return {mask || other.mask, motion || other.motion, physics || other.physics,
            inertia || other.inertia};
  }
  // What computing the fields needs besides: the inertia low-pass is drawn from the
  // physics field, and the physics field from the mask field.
  FieldNeeds WithSources() const {
    FieldNeeds needs = *this;
    needs.physics = physics || inertia;
    needs.mask = mask || needs.physics;
    return needs;
  }
};

// The fields whose samplers (maskField, motionField, physField, inertiaField) `program`
// uses. The linker drops a sampler that no path of the program reads; a driver that
// keeps one only makes a field be computed in vain.
FieldNeeds FieldsReadBy(ffglex::FFGLShader& program);
constexpr FieldNeeds kNoFields{false, false, false, false};

class FieldSet {
 public:
  enum class Result { Kept, Recreated, Failed };

  // Makes sure every field exists at `size`. All or nothing: after a failure the set
  // counts as absent and the next call starts again. Recreated fields restart their
  // warm-up; the motion, physics, spring and inertia fields start cleared.
  Result Ensure(Size size, bool motionAnalysis, bool genericInertia);
  void Release();

  // Before a frame's field passes: a field that was not computed last frame and is now
  // starts again as at its first frame, cleared and warming up.
  void Resume(const FieldNeeds& needs);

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
  void ClearMotion();
  void ClearPhysics();

  Size size_;
  FieldNeeds computed_;  // by the last frame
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
