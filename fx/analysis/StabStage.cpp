/*
 * Decides each frame whether alpha is stabilised and a motion trail kept, then runs the passes for
 * it. Prepare comes before Run, which relies on its flags and targets and hands back the host's
 * input when there is no stabilised pair. The trail is optional: if its targets or program cannot
 * be made, stabilisation runs alone.
 */
#include "StabStage.h"

namespace fx {

namespace {

// Both members created and cleared, so their first reading is defined; all or nothing.
bool RecreateCleared(PingPongPair& pair, Size size, GLenum format) {
  if (!pair.Recreate(size.width, size.height, format)) return false;
  pair.Member(0).Clear();
  pair.Member(1).Clear();
  return true;
}

}  // namespace

bool StabStage::Prepare(const Request& request) {
  // The trail is drawn from stabilised frames, so wanting it switches the stage on even with
  // edgeSmooth at 0 or outside the person scope.
  const bool stabOnly =
      request.personScope && request.edgeSmooth > 0.001f && !request.revealWanted;
  if (!stabOnly && !request.revealWanted) {
    stabActive_ = revealActive_ = stabReady_ = false;
    return false;
  }
  if (!stabActive_) {
    stabilised_.RestartWarmup();
    reveal_.RestartWarmup();
  }
  if (request.revealWanted && !revealActive_) reveal_.RestartWarmup();
  stabActive_ = true;
  revealActive_ = request.revealWanted;

  // stabActive_ stays true when this fails; stabReady_ alone tells whether Run may draw.
  stabReady_ = EnsureStabilised(request);
  if (stabReady_ && request.revealWanted) EnsureReveal();
  return stabReady_;
}

GLuint StabStage::Run(const PassValues& values, const ffglex::FFGLScreenQuad& quad) {
  if (!stabReady_) return values.hostInput;
  const bool reveal = revealActive_ && reveal_.Exists() && revealPass_.EnsureBuilt();
  // Chosen before the pass runs, because the pass flips the pair and the choice depends on its
  // index.
  const GLuint framebuffer = reveal ? changed_.FramebufferFor(stabilised_)
                                    : stabilised_.Write().FramebufferName();
  stabilisation_.Run(stabilised_, framebuffer, values.hostInput, values.amin, values.threshold,
                     quad);
  if (reveal) revealPass_.Run(reveal_, stabilised_, changed_.Target(), values.decay, quad);
  return stabilised_.Read().TextureName();
}

bool StabStage::EnsureStabilised(const Request& request) {
  const Size size = StabilisedInputSize(request.hardwareWidth, request.hardwareHeight,
                                        request.render, request.scaled);
  if (size == size_ && stabilised_.Exists()) return true;
  // The changed texels' framebuffers are attached to the stabilised pair's textures, so they go
  // before those are recreated; EnsureReveal builds them anew.
  reveal_.Release();
  changed_.Release();
  reveal_.RestartWarmup();
  size_ = RecreateCleared(stabilised_, size, GL_RGBA8) ? size : Size{};
  return stabilised_.Exists();
}

void StabStage::EnsureReveal() {
  if (reveal_.Exists()) return;
  // A half float for the history: in 8 bits a trail stops fading where one frame's decay
  // is less than half a step, and leaves a ghost for good.
  if (!RecreateCleared(reveal_, RevealSize(size_), GL_R16F) || !changed_.Create(stabilised_)) {
    // Neither is kept without the other, and the next frame that wants the trail tries again.
    reveal_.Release();
    changed_.Release();
  }
  reveal_.RestartWarmup();
}

void StabStage::Release() {
  stabilisation_.Release();
  revealPass_.Release();
  Forget();
}

void StabStage::Forget() {
  stabilised_.Release();
  changed_.Release();
  reveal_.Release();
  size_ = Size{};
  stabActive_ = revealActive_ = stabReady_ = false;
}

}  // namespace fx
