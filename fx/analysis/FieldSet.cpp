/*
 * Allocates the analysis fields as one set and keeps them while the size stays the same. Ensure
 * compares sizes and leaves the building to Create, which stops at the first failure. The recorded
 * size tells the passes their texel step and tells Ensure whether the set is current.
 */
#include "FieldSet.h"

namespace fx {

namespace {

constexpr GLenum kFieldFormat = GL_RGBA16F;

bool RecreateCleared(RenderTarget& target, Size size) {
  if (!target.Recreate(size.width, size.height, kFieldFormat)) return false;
  target.Clear();
  return true;
}

}  // namespace

// The two flags count only when the set is built: a call with the same size and other flags
// returns Kept and adds no field.
FieldSet::Result FieldSet::Ensure(Size size, bool motionAnalysis, bool genericInertia) {
  if (size_ == size && mask_.Exists() && blurScratch_.Exists()) return Result::Kept;
  if (Create(size, motionAnalysis, genericInertia)) return Result::Recreated;
  // Create records the size before its later steps can fail, so it is reset here; otherwise the
  // next call could take a half-built set for a complete one.
  size_ = Size{};
  return Result::Failed;
}

bool FieldSet::Create(Size size, bool motionAnalysis, bool genericInertia) {
  const int w = size.width, h = size.height;
  if (!mask_.Recreate(w, h, kFieldFormat) || !blurScratch_.Recreate(w, h, kFieldFormat) ||
      !maskPair_.Recreate(w, h, kFieldFormat) ||
      !flowTerms_.Recreate(w + 2, h + 2, GL_RGBA32F))
    return false;
  size_ = size;

  // Fields that feed themselves start at rest; new textures hold nothing defined.
  if (motionAnalysis) {
    if (!motionPair_.Recreate(w, h, kFieldFormat)) return false;
    motionPair_.Member(0).Clear();
    motionPair_.Member(1).Clear();
  }
  for (int member = 0; member < 2; ++member) {
    // Both textures must exist before the framebuffer that attaches them is made. The spring is
    // output 0 and the physics field output 1, the order the physics program writes in.
    if (!RecreateCleared(physicsPair_.Member(member), size) ||
        !RecreateCleared(spring_[member], size) ||
        !CreateTwoOutputFramebuffer(physicsWrite_[member], spring_[member].TextureName(),
                                    physicsPair_.Member(member).TextureName()))
      return false;
  }
  // The members were recreated one by one, not through the pair, so its warm-up is restarted by
  // hand.
  physicsPair_.RestartWarmup();
  return !genericInertia || RecreateCleared(inertia_, size);
}

void FieldSet::Release() {
  mask_.Release();
  blurScratch_.Release();
  flowTerms_.Release();
  inertia_.Release();
  maskPair_.Release();
  motionPair_.Release();
  physicsPair_.Release();
  spring_[0].Release();
  spring_[1].Release();
  physicsWrite_[0].Release();
  physicsWrite_[1].Release();
  size_ = Size{};
}

}  // namespace fx
