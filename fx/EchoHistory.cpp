/*
 * Keeps copies of recent input frames and hands them to a later shader with their ages. Capture
 * sizes the slots, asks the ring what is due, draws the input into those slots and then records
 * it. BindResult maps ages to slots through the same ring, so slot contents and ring must change
 * together.
 */
#include "EchoHistory.h"

#include "Scopes.h"
#include "shaders/EchoCopy.h"
#include "shaders/FullScreen.h"

namespace fx {

namespace {

constexpr GLuint kFirstEchoUnit = 9;

}  // namespace

bool EchoHistory::Compile() { return copy_.Compile(kFullScreenVS, kEchoCopyFS); }

void EchoHistory::Release() {
  copy_.Release();
  for (RenderTarget& target : targets_) target.Release();
  size_ = Size{};
  ring_.Restart();
}

// Returns true even when a slot could not be made; size_ is then empty, which stops both Capture
// and BindResult.
bool EchoHistory::Ensure(Size size) {
  if (size == size_ && targets_[0].Exists()) return false;
  for (RenderTarget& target : targets_) target.Release();
  size_ = size;
  for (int slot = 0; slot < slots_; ++slot) {
    if (!targets_[slot].Create(size.width, size.height, GL_RGBA8)) {
      size_ = Size{};
      break;
    }
  }
  return true;
}

void EchoHistory::Capture(Size size, double now, float interval, GLuint input, float maxU,
                          float maxV, const ffglex::FFGLScreenQuad& quad) {
  const bool recreated = Ensure(size);
  // The ring is asked after Ensure, because new slots hold no picture yet and must all be filled.
  const EchoRing::Capture capture = ring_.Decide(now, interval, recreated);
  if (size_.IsEmpty() || capture == EchoRing::Capture::None) return;

  ffglex::ScopedViewport viewport(0, 0, size_.width, size_.height);
  ffglex::ScopedShaderBinding program(copy_.GetGLID());
  PassTextures textures(copy_);
  textures.Bind("inputTexture", 0, input);
  copy_.Set("maxUV", maxU, maxV);
  const bool all = capture == EchoRing::Capture::All;
  const int first = all ? 0 : ring_.WritePosition();
  const int last = all ? slots_ - 1 : first;
  for (int slot = first; slot <= last; ++slot) {
    ffglex::ScopedFBOBinding framebuffer(targets_[slot].FramebufferName());
    quad.Draw();
  }
  // Recorded after drawing, since this moves the write position that chose the slot.
  ring_.Captured(capture, now);
}

void EchoHistory::BindResult(ffglex::FFGLShader& shader, PassTextures& textures,
                             double now) const {
  if (size_.IsEmpty()) return;
  static const char* const kNames[EchoRing::kMaxSlots] = {"echoTex0", "echoTex1", "echoTex2",
                                                          "echoTex3"};
  float ages[EchoRing::kMaxSlots];
  // All four samplers are bound even with fewer slots. With two slots, echoTex2 and echoTex3
  // repeat the texture of echoTex1, while echoCount stays 2.
  for (int i = 0; i < EchoRing::kMaxSlots; ++i) {
    textures.Bind(kNames[i], kFirstEchoUnit + GLuint(i),
                  targets_[ring_.SlotOfAge(i)].TextureName());
    ages[i] = ring_.Age(i, now);
  }
  shader.Set("echoAge", ages[0], ages[1], ages[2], ages[3]);
  shader.Set("echoCount", slots_);
}

}  // namespace fx
