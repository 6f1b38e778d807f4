/*
 * Decides from each frame's request whether the stabilised and reveal pairs are in use, and sizes
 * both from the input. Prepare settles the active flags first, because they show what has just
 * been switched on and needs a new warm-up; EnsureStabilised then keeps or recreates the main
 * pair, and EnsureReveal adds the other at the size recorded there. Switching off leaves the
 * targets allocated; only Release or a new size drops them.
 */
#include "StabStage.h"

namespace fx {

bool StabStage::Prepare(const Request& request) {
  const bool stabOnly =
      request.personScope && request.edgeSmooth > 0.001f && !request.revealWanted;
  if (!stabOnly && !request.revealWanted) {
    stabActive_ = revealActive_ = false;
    return false;
  }
  if (!stabActive_) {
    stabilised_.RestartWarmup();
    reveal_.RestartWarmup();
  }
  if (request.revealWanted && !revealActive_) reveal_.RestartWarmup();
  stabActive_ = true;
  revealActive_ = request.revealWanted;

  if (!EnsureStabilised(request)) return false;
  if (request.revealWanted) EnsureReveal();
  return true;
}

bool StabStage::EnsureStabilised(const Request& request) {
  const Size size = StabilisedInputSize(request.hardwareWidth, request.hardwareHeight,
                                        request.render, request.scaled);
  if (size == size_ && stabilised_.Exists()) return true;
  RenderTarget& first = stabilised_.Member(0);
  RenderTarget& second = stabilised_.Member(1);
  if (first.Recreate(size.width, size.height, GL_RGBA8))
    second.Recreate(size.width, size.height, GL_RGBA8);
  else
    second.Release();
  // The reveal pair still has the old size. Releasing it makes EnsureReveal, which returns early
  // for an existing pair, build it anew.
  reveal_.Release();
  size_ = size;
  stabilised_.RestartWarmup();
  reveal_.RestartWarmup();
  return stabilised_.Exists();
}

void StabStage::EnsureReveal() {
  if (reveal_.Member(0).Exists()) return;
  if (!reveal_.Recreate(size_.width, size_.height, GL_RGBA8)) reveal_.Release();
  reveal_.RestartWarmup();
}

void StabStage::Release() {
  stabilised_.Release();
  reveal_.Release();
  size_ = Size{};
  stabActive_ = revealActive_ = false;
}

}  // namespace fx
