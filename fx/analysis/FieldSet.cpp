/*
 * Creates, clears and releases the textures that the field passes draw into and read. Ensure
 * compares the recorded size with the wanted one and has Create rebuild the set when they differ.
 * Resume then compares the fields this frame needs with those of the last one, and restarts the
 * ones that sat idle, whose content is out of date.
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

// A sampler the linked program does not use has location -1, so it counts as not read; a program
// that is not built reads nothing.
FieldNeeds FieldsReadBy(ffglex::FFGLShader& program) {
  if (!program.IsReady()) return kNoFields;
  auto reads = [&program](const char* sampler) { return program.FindUniform(sampler) >= 0; };
  return {reads("maskField"), reads("motionField"), reads("physField"), reads("inertiaField")};
}

FieldSet::Result FieldSet::Ensure(Size size, bool motionAnalysis, bool genericInertia) {
  // The two flags matter only while creating: at an unchanged size the set is kept whatever they
  // say.
  if (size_ == size && mask_.Exists() && blurScratch_.Exists()) return Result::Kept;
  if (Create(size, motionAnalysis, genericInertia)) return Result::Recreated;
  // Create records the size before the later fields exist, so it is wiped here; otherwise the next
  // call could take a half-made set for a complete one.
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
  computed_ = FieldNeeds{};
  if (motionAnalysis) {
    if (!motionPair_.Recreate(w, h, kFieldFormat)) return false;
    ClearMotion();
  }
  // Spring, physics member and framebuffer of the same index belong together, with the spring as
  // output 0.
  for (int member = 0; member < 2; ++member) {
    if (!physicsPair_.Member(member).Recreate(w, h, kFieldFormat) ||
        !spring_[member].Recreate(w, h, kFieldFormat) ||
        !CreateTwoOutputFramebuffer(physicsWrite_[member], spring_[member].TextureName(),
                                    physicsPair_.Member(member).TextureName()))
      return false;
  }
  ClearPhysics();
  return !genericInertia || RecreateCleared(inertia_, size);
}

void FieldSet::Resume(const FieldNeeds& needs) {
  if (needs.mask && !computed_.mask) maskPair_.RestartWarmup();
  // The motion pair exists only if Create was asked for motion analysis, though the needs may
  // still name it.
  if (needs.motion && !computed_.motion && motionPair_.Member(0).Exists()) ClearMotion();
  if (needs.physics && !computed_.physics) ClearPhysics();
  computed_ = needs;
}

void FieldSet::ClearMotion() {
  motionPair_.Member(0).Clear();
  motionPair_.Member(1).Clear();
  motionPair_.RestartWarmup();
}

void FieldSet::ClearPhysics() {
  for (int member = 0; member < 2; ++member) {
    physicsPair_.Member(member).Clear();
    spring_[member].Clear();
  }
  physicsPair_.RestartWarmup();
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
